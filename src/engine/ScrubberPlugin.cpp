#include "ScrubberPlugin.h"

#include "Document.h"
#include "ErrorNumbers.h"
#include "FrameCombiner.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {
namespace {

/// A pixel must stand this many noise sigmas above its 3x3 median to be an outlier. High
/// enough that pure Gaussian noise never gets there even in a 4096 x 4096 frame.
constexpr double sigmaThreshold = 7.0;

/// Flagged groups larger than this are structure (a hot column, a bright edge), not a hit.
constexpr std::size_t largestGroup = 25;

/// At most this many pixels go into the noise estimate.
constexpr std::size_t noiseSamples = std::size_t{1} << 20;

/// MAD-based sigma of pixel minus local median, from an even sample of the image.
double residualSigma(const Image &image, const cv::Mat &localMedian) {
    const std::size_t count = image.pixels.size();
    const std::size_t step = std::max<std::size_t>(1, count / noiseSamples);
    const float *median = localMedian.ptr<float>();
    std::vector<float> residuals;
    residuals.reserve(count / step + 1);
    for (std::size_t i = 0; i < count; i += step) {
        const float r = image.pixels[i] - median[i];
        if (!std::isnan(r))
            residuals.push_back(r);
    }
    if (residuals.empty())
        return 0.0;
    const float centre = medianInPlace(residuals.data(), residuals.size());
    for (float &r : residuals)
        r = std::abs(r - centre);
    return 1.4826 * medianInPlace(residuals.data(), residuals.size());
}

/// The typical level of each row or column (its median), or of the whole image.
std::vector<float> lineLevels(const Image &image, bool columns) {
    const int lines = columns ? image.width : image.height;
    const int length = columns ? image.height : image.width;
    std::vector<float> levels(static_cast<std::size_t>(lines));
#pragma omp parallel
    {
        std::vector<float> values(static_cast<std::size_t>(length));
#pragma omp for schedule(static)
        for (int line = 0; line < lines; ++line) {
            for (int i = 0; i < length; ++i)
                values[static_cast<std::size_t>(i)] = columns ? image.at(line, i) : image.at(i, line);
            levels[static_cast<std::size_t>(line)] = medianInPlace(values.data(), values.size());
        }
    }
    return levels;
}

float imageLevel(const Image &image) {
    const std::size_t step = std::max<std::size_t>(1, image.pixels.size() / noiseSamples);
    std::vector<float> values;
    for (std::size_t i = 0; i < image.pixels.size(); i += step)
        values.push_back(image.pixels[i]);
    return medianInPlace(values.data(), values.size());
}

/// The median of the unflagged pixels within `radius` of (x, y); NaN when there are none.
float medianOfGoodNeighbours(const Image &image, const std::vector<unsigned char> &flagged, int x, int y,
                             int radius) {
    std::vector<float> values;
    for (int v = std::max(0, y - radius); v <= std::min(image.height - 1, y + radius); ++v)
        for (int u = std::max(0, x - radius); u <= std::min(image.width - 1, x + radius); ++u)
            if (!flagged[static_cast<std::size_t>(v) * image.width + u])
                values.push_back(image.at(u, v));
    return values.empty() ? NAN : medianInPlace(values.data(), values.size());
}

} // namespace

void ScrubberPlugin::scrub(Document &document) {
    const bool byColumns = RowsOrColumns == "C" || RowsOrColumns == "c";
    if (DoRowAverage && !byColumns && RowsOrColumns != "R" && RowsOrColumns != "r")
        throw standardError(err::InvalidCall, "RowsOrColumns must be \"R\" or \"C\", not \"" + RowsOrColumns + "\"");
    if (ImageAvgIntensity < 0)
        throw standardError(err::InvalidCall, "ImageAvgIntensity must not be negative");
    Image &image = document.image();
    if (image.empty())
        throw standardError(err::ObjectNotSet, "the document holds no image to scrub");

    cv::Mat pixels(image.height, image.width, CV_32F, image.pixels.data());
    cv::Mat localMedian;
    cv::medianBlur(pixels, localMedian, 3);
    const double sigma = residualSigma(image, localMedian);

    // The margin above the local median, as a share of a typical level: per row or column,
    // or of the whole image, or none.
    const double share = ImageAvgIntensity / 100.0;
    std::vector<float> levels;
    if (DoRowAverage)
        levels = lineLevels(image, byColumns);
    else if (DoImageAverage)
        levels.assign(1, imageLevel(image));

    std::vector<unsigned char> flagged(image.pixels.size(), 0);
    std::vector<std::size_t> candidates;
    for (int y = 0; y < image.height; ++y) {
        const float *row = image.row(y);
        const float *median = localMedian.ptr<float>(y);
        for (int x = 0; x < image.width; ++x) {
            double margin = sigmaThreshold * sigma;
            if (!levels.empty()) {
                const float level = levels.size() == 1 ? levels.front()
                                                       : levels[static_cast<std::size_t>(byColumns ? x : y)];
                margin = std::max(margin, share * std::abs(level));
            }
            if (row[x] - median[x] > margin) {
                const std::size_t index = static_cast<std::size_t>(y) * image.width + x;
                flagged[index] = 1;
                candidates.push_back(index);
            }
        }
    }

    // Replace the pixels of each small group of touching outliers; leave larger groups alone.
    std::vector<unsigned char> visited(image.pixels.size(), 0);
    std::vector<std::size_t> group;
    for (const std::size_t start : candidates) {
        if (visited[start])
            continue;
        group.assign(1, start);
        visited[start] = 1;
        for (std::size_t next = 0; next < group.size(); ++next) {
            const int x = static_cast<int>(group[next] % image.width);
            const int y = static_cast<int>(group[next] / image.width);
            for (int v = std::max(0, y - 1); v <= std::min(image.height - 1, y + 1); ++v)
                for (int u = std::max(0, x - 1); u <= std::min(image.width - 1, x + 1); ++u) {
                    const std::size_t index = static_cast<std::size_t>(v) * image.width + u;
                    if (flagged[index] && !visited[index]) {
                        visited[index] = 1;
                        group.push_back(index);
                    }
                }
        }
        if (group.size() > largestGroup)
            continue;
        std::vector<float> replacements;
        for (const std::size_t index : group) {
            const int x = static_cast<int>(index % image.width);
            const int y = static_cast<int>(index / image.width);
            float value = medianOfGoodNeighbours(image, flagged, x, y, 1);
            if (std::isnan(value))
                value = medianOfGoodNeighbours(image, flagged, x, y, 2);
            replacements.push_back(std::isnan(value) ? localMedian.at<float>(y, x) : value);
        }
        for (std::size_t i = 0; i < group.size(); ++i)
            image.pixels[group[i]] = replacements[i];
    }
}

} // namespace engine
