#include "engine/display/DisplayMapping.h"

#include "engine/core/Image.h"
#include "engine/core/ParallelRows.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Strengths of the curves: how much the faint end is lifted.
constexpr double kLogStrength = 1000.0;
constexpr double kAsinhStrength = 10.0;

} // namespace

double curveAt(StretchCurve curve, double t) {
    switch (curve) {
    case StretchCurve::Linear:
        return t;
    case StretchCurve::SquareRoot:
        return std::sqrt(t);
    case StretchCurve::Logarithmic:
        return std::log1p(kLogStrength * t) / std::log1p(kLogStrength);
    case StretchCurve::Asinh:
        return std::asinh(kAsinhStrength * t) / std::asinh(kAsinhStrength);
    }
    return t;
}

double midtonesTransfer(double midtone, double x) {
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    return (midtone - 1.0) * x / ((2.0 * midtone - 1.0) * x - midtone);
}

double midtoneBringing(double from, double to) {
    // The transfer is its own inverse in this sense: the midtone that takes `from` to `to`
    // is the transfer of `from` with `to` as midtone.
    return midtonesTransfer(to, from);
}

DisplayLut displayLut(StretchCurve curve, double midtone) {
    DisplayLut lut;
    const double last = static_cast<double>(kDisplayLutSize - 1);
    for (std::size_t i = 0; i < kDisplayLutSize; ++i) {
        const double level = 255.0 * midtonesTransfer(midtone, curveAt(curve, static_cast<double>(i) / last));
        lut[i] = static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
    }
    return lut;
}

void mapToGrey(const Image &image, double black, double white, const DisplayLut &lut, std::uint8_t *out,
               std::size_t stride) {
    constexpr float kLast = static_cast<float>(kDisplayLutSize - 1);
    const float offset = static_cast<float>(black);
    // A collapsed range is a step at the black point.
    const float scale = white > black ? static_cast<float>(kLast / (white - black)) : INFINITY;
    parallelRows(image.height, [&](int y) {
        const float *in = image.row(y);
        std::uint8_t *line = out + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < image.width; ++x) {
            // std::max(0, NaN) is 0: blank pixels take the black entry.
            const float t = std::min(kLast, std::max(0.0f, (in[x] - offset) * scale));
            line[x] = lut[static_cast<std::size_t>(t)];
        }
    });
}

} // namespace engine
