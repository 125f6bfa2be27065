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

/// Bilinear: each missing colour is the mean of that colour's pixels among the 3 x 3
/// neighbours, which on a Bayer cell are the 2 or 4 nearest of that colour.
std::array<Image, 3> bilinear(const Image &mosaic, const BayerPattern &pattern) {
    std::array<Image, 3> planes{Image(mosaic.width, mosaic.height), Image(mosaic.width, mosaic.height),
                                Image(mosaic.width, mosaic.height)};
    parallelRows(mosaic.height, [&](int y) {
        for (int x = 0; x < mosaic.width; ++x)
            debayerBilinearPixel(mosaic, pattern, x, y, planes);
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
void keepBilinearFlux(std::array<Image, 3> &planes, const std::array<Image, 3> &bilinearPlanes,
                      const BayerPattern &pattern) {
    // px: wide enough that the restored flux does not gather at the star's edge as a coloured
    // ring, narrow enough that it stays within a photometric aperture of 3 FWHM.
    constexpr double kSmoothing = 3.0;
    for (std::size_t c = 0; c < 3; ++c) {
        Image &plane = planes[c];
        Image difference(plane.width, plane.height);
        for (std::size_t i = 0; i < plane.pixels.size(); ++i) {
            const float d = bilinearPlanes[c].pixels[i] - plane.pixels[i];
            difference.pixels[i] = std::isnan(d) ? 0.0f : d;
        }
        cv::GaussianBlur(matOf(difference), matOf(difference), cv::Size(), kSmoothing, kSmoothing,
                         cv::BORDER_REFLECT);
        const float share = static_cast<CfaColour>(c) == CfaColour::Green ? 0.5f : 0.75f;
        parallelRows(plane.height, [&](int y) {
            float *row = plane.row(y);
            const float *correction = difference.row(y);
            for (int x = 0; x < plane.width; ++x)
                if (static_cast<std::size_t>(pattern.colourAt(x, y)) != c)
                    row[x] += correction[x] / share;
        });
    }
}

} // namespace

void debayerBilinearPixel(const Image &mosaic, const BayerPattern &pattern, int x, int y,
                          std::array<Image, 3> &planes) {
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
    for (int c = 0; c < 3; ++c)
        planes[static_cast<std::size_t>(c)].at(x, y) =
            c == own ? mosaic.at(x, y) : count[c] > 0 ? sum[c] / static_cast<float>(count[c]) : NAN;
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
        keepBilinearFlux(planes, bilinear(mosaic, pattern), pattern);
        return planes;
    }
    }
    return bilinear(mosaic, pattern);
}

} // namespace engine
