#include "engine/processing/Debayer.h"

#include "engine/core/ParallelRows.h"
#include "engine/processing/DebayerMethods.h"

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
    case DebayerMethod::RCD:
        return debayerRcd(mosaic, pattern);
    }
    return bilinear(mosaic, pattern);
}

} // namespace engine
