#include "engine/processing/BackgroundRemoval.h"

#include "engine/core/ImageMat.h"
#include "engine/core/ParallelRows.h"
#include "engine/core/PixelStatistics.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace engine {
namespace {

/// At most about this many pixels of a cell go into its median.
constexpr int samplesPerCell = 1024;
/// At most about this many pixels go into the plane fit.
constexpr std::size_t planeSamples = std::size_t{1} << 16;

/// The sigma-clipped median of the finite pixels of one cell; NaN when more than a quarter
/// of the cell is blank, since the level of the rest would sit off the cell's centre.
float cellLevel(const Image &image, int x0, int y0, int width, int height) {
    const int step = std::max(1, static_cast<int>(std::sqrt(double(width) * height / samplesPerCell)));
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>((width / step + 1) * (height / step + 1)));
    std::size_t looked = 0;
    for (int y = y0; y < y0 + height; y += step) {
        const float *row = image.row(y);
        for (int x = x0; x < x0 + width; x += step, ++looked)
            if (std::isfinite(row[x]))
                values.push_back(row[x]);
    }
    if (values.empty() || 4 * values.size() < 3 * looked)
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sigmaClippedMedian(values));
}

struct Plane {
    double a = 0.0, b = 0.0, c = 0.0; // value = a x + b y + c
    double at(double x, double y) const { return a * x + b * y + c; }
};

struct Sample {
    float x, y, value;
};

Plane fitPlane(const std::vector<Sample> &samples, std::size_t count) {
    cv::Matx33d normal = cv::Matx33d::zeros();
    cv::Vec3d right(0, 0, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const cv::Vec3d row(samples[i].x, samples[i].y, 1.0);
        normal += row * row.t();
        right += row * static_cast<double>(samples[i].value);
    }
    cv::Vec3d solution(0, 0, 0);
    if (!cv::solve(normal, right, solution, cv::DECOMP_SVD))
        return {};
    return {solution[0], solution[1], solution[2]};
}

/// Cells without a level (mostly blank) take the plane through the others, which follows a
/// gradient into a blank corner; with fewer than three others, their median.
void fillEmptyCells(cv::Mat &grid) {
    std::vector<Sample> cells;
    for (int y = 0; y < grid.rows; ++y)
        for (int x = 0; x < grid.cols; ++x)
            if (std::isfinite(grid.at<float>(y, x)))
                cells.push_back({static_cast<float>(x), static_cast<float>(y), grid.at<float>(y, x)});
    if (cells.size() == static_cast<std::size_t>(grid.total()))
        return;
    Plane plane;
    if (cells.size() >= 3) {
        plane = fitPlane(cells, cells.size());
    } else {
        std::vector<float> levels;
        for (const Sample &cell : cells)
            levels.push_back(cell.value);
        plane.c = levels.empty() ? 0.0 : robustLevel(levels).median;
    }
    for (int y = 0; y < grid.rows; ++y)
        for (int x = 0; x < grid.cols; ++x)
            if (!std::isfinite(grid.at<float>(y, x)))
                grid.at<float>(y, x) = static_cast<float>(plane.at(x, y));
}

/// The value one cell past `edge`, continuing the curve through the edge cell and the next
/// two inward (a quadratic), or the line through two, or the edge itself when alone.
float continued(const float *line, std::ptrdiff_t stride, int count) {
    const float edge = line[0], inner = line[stride];
    if (count >= 3)
        return 3.0f * edge - 3.0f * inner + line[2 * stride];
    return count == 2 ? 2.0f * edge - inner : edge;
}

/// The grid with one more cell on every side continuing its curvature, so that the
/// interpolation follows a gradient or vignetting out to the image's border instead of
/// flattening there.
cv::Mat extendedByOneCell(const cv::Mat &grid) {
    cv::Mat out(grid.rows + 2, grid.cols + 2, CV_32F);
    grid.copyTo(out(cv::Rect(1, 1, grid.cols, grid.rows)));
    for (int y = 1; y <= grid.rows; ++y) {
        float *row = out.ptr<float>(y);
        row[0] = continued(row + 1, 1, grid.cols);
        row[grid.cols + 1] = continued(row + grid.cols, -1, grid.cols);
    }
    const auto stride = static_cast<std::ptrdiff_t>(out.step1());
    for (int x = 0; x < out.cols; ++x) {
        out.at<float>(0, x) = continued(out.ptr<float>(1) + x, stride, grid.rows);
        out.at<float>(grid.rows + 1, x) = continued(out.ptr<float>(grid.rows) + x, -stride, grid.rows);
    }
    return out;
}

/// Catmull-Rom weights of the four samples around a point a fraction t past the second: the
/// cubic that follows planes and quadratics exactly (OpenCV's bicubic, with a = -0.75, bends
/// a plane by a fifth of a cell's slope).
std::array<double, 4> catmullRomWeights(double t) {
    const double t2 = t * t, t3 = t2 * t;
    return {-0.5 * t3 + t2 - 0.5 * t, 1.5 * t3 - 2.5 * t2 + 1.0, -1.5 * t3 + 2.0 * t2 + 0.5 * t, 0.5 * t3 - 0.5 * t2};
}

/// Where pixel i falls among the samples of a grid of cells of `cellSide` pixels extended by
/// two cells each side: the first of its four samples and their weights.
struct Tap {
    int first;
    std::array<double, 4> weights;
};

Tap tapFor(int pixel, int cellSide) {
    const double position = (pixel + 0.5) / cellSide - 0.5 + 2.0; // cell centres at whole numbers
    const int index = static_cast<int>(std::floor(position));
    return {index - 1, catmullRomWeights(position - index)};
}

/// Subtracts the bicubic interpolation of the twice-extended grid less its mean over the
/// image, in one pass without building the full-size model.
void subtractInterpolated(Image &image, const cv::Mat &extended, int cellSide) {
    std::vector<Tap> columns(static_cast<std::size_t>(image.width));
    for (int x = 0; x < image.width; ++x)
        columns[static_cast<std::size_t>(x)] = tapFor(x, cellSide);
    // Interpolate along the rows of the grid first: a few rows of full width.
    cv::Mat across(extended.rows, image.width, CV_64F);
    std::vector<double> rowSums(static_cast<std::size_t>(extended.rows), 0.0);
    for (int r = 0; r < extended.rows; ++r) {
        const float *cells = extended.ptr<float>(r);
        double *out = across.ptr<double>(r);
        for (int x = 0; x < image.width; ++x) {
            const Tap &tap = columns[static_cast<std::size_t>(x)];
            out[x] = 0.0;
            for (int k = 0; k < 4; ++k)
                out[x] += tap.weights[k] * cells[tap.first + k];
            rowSums[static_cast<std::size_t>(r)] += out[x];
        }
    }
    std::vector<Tap> rows(static_cast<std::size_t>(image.height));
    double total = 0.0;
    for (int y = 0; y < image.height; ++y) {
        const Tap &tap = rows[static_cast<std::size_t>(y)] = tapFor(y, cellSide);
        for (int k = 0; k < 4; ++k)
            total += tap.weights[k] * rowSums[static_cast<std::size_t>(tap.first + k)];
    }
    const double level = total / (static_cast<double>(image.width) * image.height);
    parallelRows(image.height, [&](int y) {
        const Tap &tap = rows[static_cast<std::size_t>(y)];
        const double *lines[4];
        for (int k = 0; k < 4; ++k)
            lines[k] = across.ptr<double>(tap.first + k);
        float *row = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            const double model = tap.weights[0] * lines[0][x] + tap.weights[1] * lines[1][x] +
                                 tap.weights[2] * lines[2][x] + tap.weights[3] * lines[3][x];
            row[x] = static_cast<float>(row[x] - (model - level));
        }
    });
}

} // namespace

void flattenBackground(Image &image) {
    const int cellSide = std::max(64, std::max(image.width, image.height) / 32);
    const int columns = (image.width + cellSide - 1) / cellSide;
    const int rows = (image.height + cellSide - 1) / cellSide;
    cv::Mat grid(rows, columns, CV_32F);
    parallelRows(rows * columns, [&](int cell) {
        const int gx = cell % columns;
        const int gy = cell / columns;
        const int x0 = gx * cellSide, y0 = gy * cellSide;
        grid.at<float>(gy, gx) =
            cellLevel(image, x0, y0, std::min(cellSide, image.width - x0), std::min(cellSide, image.height - y0));
    });
    fillEmptyCells(grid);

    subtractInterpolated(image, extendedByOneCell(extendedByOneCell(grid)), cellSide);
}

void removeGradient(Image &image) {
    const std::size_t count = image.pixels.size();
    const int step = std::max(1, static_cast<int>(std::sqrt(double(count) / planeSamples)));
    std::vector<Sample> samples;
    for (int y = step / 2; y < image.height; y += step)
        for (int x = step / 2; x < image.width; x += step)
            if (std::isfinite(image.at(x, y)))
                samples.push_back({static_cast<float>(x), static_cast<float>(y), image.at(x, y)});
    if (samples.size() < 3)
        return; // no background to fit

    std::size_t kept = samples.size();
    Plane plane = fitPlane(samples, kept);
    std::vector<float> residuals;
    for (int round = 0; round < 10; ++round) {
        residuals.resize(kept);
        for (std::size_t i = 0; i < kept; ++i)
            residuals[i] = static_cast<float>(samples[i].value - plane.at(samples[i].x, samples[i].y));
        const RobustLevel spread = robustLevel(residuals);
        const double limit = 3.0 * spread.sigma;
        const auto end = std::partition(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(kept),
                                        [&](const Sample &s) {
                                            return std::abs(s.value - plane.at(s.x, s.y) - spread.median) <= limit;
                                        });
        const auto survivors = static_cast<std::size_t>(end - samples.begin());
        if (survivors == kept || survivors < 3)
            break;
        kept = survivors;
        plane = fitPlane(samples, kept);
    }

    // The plane's mean over the image is its value at the centre.
    const double level = plane.at((image.width - 1) / 2.0, (image.height - 1) / 2.0);
    const auto slope = static_cast<float>(plane.a);
    parallelRows(image.height, [&](int y) {
        float *row = image.row(y);
        const auto rowOffset = static_cast<float>(plane.b * static_cast<double>(y) + plane.c - level);
        for (int x = 0; x < image.width; ++x)
            row[x] -= slope * static_cast<float>(x) + rowOffset;
    });
}

} // namespace engine
