#pragma once

#include "BloomedFrame.h"

#include "engine/automation/Document.h"
#include "engine/plugins/QuillonPlugin.h"
#include "engine/plugins/RemoveBloomingPlugin.h"

#include <algorithm>
#include <cmath>
#include <functional>

// Running the bloom-removal plug-ins on BloomedFrame images, and measuring the result.

using Repair = std::function<void(engine::Document &)>;

inline engine::Image repaired(const engine::Image &image, const Repair &repair) {
    engine::Document document;
    document.image() = image;
    repair(document);
    return document.image();
}

inline Repair starizona(double saturation = 55000, int length = 25, int width = 3) {
    return [=](engine::Document &document) {
        int flag = 0;
        engine::RemoveBloomingPlugin().RemoveBlooms(saturation, length, width, flag, document);
    };
}

inline Repair quillon(const std::function<void(engine::QuillonPlugin &)> &configure = {}) {
    return [=](engine::Document &document) {
        engine::QuillonPlugin plugin;
        if (configure)
            configure(plugin);
        plugin.quillonize(document);
    };
}

/// Residual statistics of the repaired trail where the truth is plain sky (the bloomed
/// star's own light below a quarter sigma), in noise sigmas.
struct TrailResidual {
    int pixels = 0;
    double rms = 0.0;
    double largest = 0.0;
    double shareBeyond3Sigma = 0.0;
};

inline TrailResidual trailResidual(const BloomedFrame &frame, const engine::Image &result) {
    TrailResidual residual;
    int beyond = 0;
    for (int y = 0; y < frame.size; ++y)
        for (int x = 0; x < frame.size; ++x) {
            if (frame.bloom.at(x, y) <= 0.0f || frame.bloomedStarLight(x, y) > BloomedFrame::sigma / 4)
                continue;
            const double r = (result.at(x, y) - frame.truth.at(x, y)) / BloomedFrame::sigma;
            ++residual.pixels;
            residual.rms += r * r;
            residual.largest = std::max(residual.largest, std::abs(r));
            beyond += std::abs(r) > 3.0 ? 1 : 0;
        }
    residual.rms = std::sqrt(residual.rms / std::max(1, residual.pixels));
    residual.shareBeyond3Sigma = static_cast<double>(beyond) / std::max(1, residual.pixels);
    return residual;
}


/// RMS residual, in noise sigmas, of the pixels near the trail (within 3 columns of its
/// centre) where the bloomed star's own light is above a quarter sigma but the star does
/// not saturate by itself: the star's top and bottom that the trail covered.
inline double starEdgeResidual(const BloomedFrame &frame, const engine::Image &result) {
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < frame.size; ++y)
        for (int x = frame.centre - 3; x <= frame.centre + 3; ++x) {
            const double light = frame.bloomedStarLight(x, y);
            if (light <= BloomedFrame::sigma / 4 || BloomedFrame::sky + light >= BloomedFrame::saturation)
                continue;
            const double r = (result.at(x, y) - frame.truth.at(x, y)) / BloomedFrame::sigma;
            sum += r * r;
            ++count;
        }
    return std::sqrt(sum / std::max(1, count));
}
