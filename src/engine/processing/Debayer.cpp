#include "engine/processing/Debayer.h"

#include "engine/core/ImageMat.h"
#include "engine/core/ParallelRows.h"
#include "engine/processing/DebayerMethods.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {
namespace {

/// The three colours at pixel (x, y) by bilinear interpolation: its own colour from the
/// mosaic, each other colour the mean of that colour's non-blank pixels among its 3 x 3
/// neighbours (NaN when there is none).
std::array<float, 3> bilinearAt(const Image &mosaic, const BayerPattern &pattern, int x, int y) {
    const int w = mosaic.width, h = mosaic.height;
    const int own = static_cast<int>(pattern.colourAt(x, y));
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int count[3] = {0, 0, 0};
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
            const float v = mosaic.at(nx, ny);
            const int c = static_cast<int>(pattern.colourAt(nx, ny));
            if (c == own || std::isnan(v))
                continue;
            sum[c] += v;
            ++count[c];
        }
    std::array<float, 3> values{};
    for (int c = 0; c < 3; ++c)
        values[static_cast<std::size_t>(c)] =
            c == own ? mosaic.at(x, y) : count[c] > 0 ? sum[c] / static_cast<float>(count[c]) : NAN;
    return values;
}

/// Sets row y of three planes (out[0..2], each w floats) by bilinear interpolation, as
/// debayerBilinearPixel does pixel by pixel. Inside the frame each site's neighbours of the
/// other colours lie in fixed places: the same sums in the same order give the same
/// floats, and a sum that meets a blank (NaN) is done again by the general rule.
void bilinearRow(const Image &mosaic, const BayerPattern &pattern, int y, const std::array<float *, 3> &out) {
    const int w = mosaic.width, h = mosaic.height;
    const auto generalPixel = [&](int x) {
        const std::array<float, 3> values = bilinearAt(mosaic, pattern, x, y);
        for (std::size_t c = 0; c < 3; ++c)
            out[c][x] = values[c];
    };
    if (y == 0 || y == h - 1 || w < 3) {
        for (int x = 0; x < w; ++x)
            generalPixel(x);
        return;
    }
    const float *up = mosaic.row(y - 1), *mid = mosaic.row(y), *down = mosaic.row(y + 1);
    // A green site: its row's other colour left and right, the third colour above and below.
    const auto greenSite = [&](int x) {
        const auto across = static_cast<std::size_t>(pattern.colourAt(x - 1, y));
        const auto along = static_cast<std::size_t>(pattern.colourAt(x, y - 1));
        const float a = ((0.0f + mid[x - 1]) + mid[x + 1]) / 2.0f;
        const float b = ((0.0f + up[x]) + down[x]) / 2.0f;
        if (std::isnan(a) || std::isnan(b))
            return generalPixel(x);
        out[1][x] = mid[x];
        out[across][x] = a;
        out[along][x] = b;
    };
    // A red or blue site: green at the four sides, the opposite colour at the four corners.
    const auto redBlueSite = [&](int x) {
        const auto own = static_cast<std::size_t>(pattern.colourAt(x, y));
        const float g = ((((0.0f + up[x]) + mid[x - 1]) + mid[x + 1]) + down[x]) / 4.0f;
        const float o = ((((0.0f + up[x - 1]) + up[x + 1]) + down[x - 1]) + down[x + 1]) / 4.0f;
        if (std::isnan(g) || std::isnan(o))
            return generalPixel(x);
        out[own][x] = mid[x];
        out[1][x] = g;
        out[2 - own][x] = o;
    };
    generalPixel(0);
    const bool greenFirst = pattern.colourAt(1, y) == CfaColour::Green;
    int x = 1;
    for (; x + 1 < w - 1; x += 2) {
        if (greenFirst) {
            greenSite(x);
            redBlueSite(x + 1);
        } else {
            redBlueSite(x);
            greenSite(x + 1);
        }
    }
    if (x < w - 1)
        greenFirst ? greenSite(x) : redBlueSite(x);
    generalPixel(w - 1);
}

/// Bilinear: each missing colour is the mean of that colour's pixels among the 3 x 3
/// neighbours, which on a Bayer cell are the 2 or 4 nearest of that colour.
std::array<Image, 3> bilinear(const Image &mosaic, const BayerPattern &pattern) {
    std::array<Image, 3> planes{Image(mosaic.width, mosaic.height), Image(mosaic.width, mosaic.height),
                                Image(mosaic.width, mosaic.height)};
    parallelRows(mosaic.height, [&](int y) {
        bilinearRow(mosaic, pattern, y, {planes[0].row(y), planes[1].row(y), planes[2].row(y)});
    });
    return planes;
}

/// Gives an interpolated result the low spatial frequencies of the bilinear one. Bilinear
/// interpolation keeps each colour's flux: every sample is spread with weights that add up
/// to the cell's area. A ratio-corrected method does not: in a star's core, which changes
/// faster than the red and blue sites sample it, its ratios take up to a sixth off a star's
/// red or blue flux. Adding the smoothed difference back at the interpolated sites (scaled
/// by their share of the pixels, so that its sum is the difference's) restores every
/// colour's flux and keeps the method's detail and its own-colour pixels.
void keepBilinearFlux(std::array<Image, 3> &planes, const Image &mosaic, const BayerPattern &pattern) {
    // px: wide enough to even out the 2 x 2 cell, narrow enough that the restored flux stays
    // in the star's core, within any photometric aperture.
    constexpr double kSmoothing = 1.5;
    const int w = mosaic.width, h = mosaic.height;
    std::array<Image, 3> differences{Image(w, h), Image(w, h), Image(w, h)};
    // The bilinear rows are made in place in the differences, one row at a time.
    parallelRows(h, [&](int y) {
        const std::array<float *, 3> rows{differences[0].row(y), differences[1].row(y), differences[2].row(y)};
        bilinearRow(mosaic, pattern, y, rows);
        for (std::size_t c = 0; c < 3; ++c) {
            const float *method = planes[c].row(y);
            for (int x = 0; x < w; ++x) {
                const float d = rows[c][x] - method[x];
                rows[c][x] = std::isnan(d) ? 0.0f : d;
            }
        }
    });
    // The three blurs side by side, one plane each.
    parallelRows(3, [&](int c) {
        cv::Mat difference = matOf(differences[static_cast<std::size_t>(c)]);
        cv::GaussianBlur(difference, difference, cv::Size(), kSmoothing, kSmoothing, cv::BORDER_REFLECT);
    });
    parallelRows(h, [&](int y) {
        for (std::size_t c = 0; c < 3; ++c) {
            const float share = static_cast<CfaColour>(c) == CfaColour::Green ? 0.5f : 0.75f;
            float *row = planes[c].row(y);
            const float *correction = differences[c].row(y);
            for (int x = 0; x < w; ++x)
                if (static_cast<std::size_t>(pattern.colourAt(x, y)) != c)
                    row[x] += correction[x] / share;
        }
    });
}

} // namespace

void debayerBilinearPixel(const Image &mosaic, const BayerPattern &pattern, int x, int y,
                          std::array<Image, 3> &planes) {
    const std::array<float, 3> values = bilinearAt(mosaic, pattern, x, y);
    for (std::size_t c = 0; c < 3; ++c)
        planes[c].at(x, y) = values[c];
}

std::optional<DebayerMethod> debayerMethodFromName(const std::string &name) {
    std::string upper;
    for (const char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "BILINEAR")
        return DebayerMethod::Bilinear;
    if (upper == "RCD")
        return DebayerMethod::RCD;
    return std::nullopt;
}

const char *debayerMethodName(DebayerMethod method) {
    switch (method) {
    case DebayerMethod::Bilinear:
        return "Bilinear";
    case DebayerMethod::RCD:
        return "RCD";
    }
    return "Bilinear";
}

std::array<Image, 3> debayer(const Image &mosaic, const BayerPattern &pattern, DebayerMethod method) {
    switch (method) {
    case DebayerMethod::Bilinear:
        break;
    case DebayerMethod::RCD: {
        std::array<Image, 3> planes = debayerRcd(mosaic, pattern);
        keepBilinearFlux(planes, mosaic, pattern);
        return planes;
    }
    }
    return bilinear(mosaic, pattern);
}

} // namespace engine
