/*
 * Maps a frame's sky level onto the reference's as a scale and offset, and turns given or
 * noise-based weights into weights over the included frames that sum to their count. The
 * normalised weights are also written back into each included outcome.
 */
#include "engine/stacking/FrameNormalisation.h"

#include "engine/stacking/ImageStack.h"

namespace engine {

LinearLevel levelOnto(const SkyLevel &frame, const SkyLevel &reference, Normalisation normalisation) {
    switch (normalisation) {
    case Normalisation::None: return {};
    // Only shifts the level: a frame at 100 onto a reference at 120 gets offset 20.
    case Normalisation::Additive: return {1.0, reference.level - frame.level};
    case Normalisation::Multiplicative:
        if (frame.level > 0.0 && reference.level > 0.0)
            return {reference.level / frame.level, 0.0};
        // A level that is not positive cannot be divided by, so this falls back to the additive
        // shift.
        return {1.0, reference.level - frame.level};
    case Normalisation::AdditiveScale: {
        const double scale = frame.noise > 0.0 && reference.noise > 0.0 ? reference.noise / frame.noise : 1.0;
        // The offset is chosen so the frame's level lands on the reference's: level 100 with noise
        // 5 onto level 120 with noise 10 gives scale 2 and offset -80, and 100 * 2 - 80 = 120.
        return {scale, reference.level - frame.level * scale};
    }
    }
    return {};
}

std::vector<float> frameWeights(std::vector<FrameOutcome> &frames, const CombineOptions &options) {
    std::vector<double> weights;
    std::vector<FrameOutcome *> included;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].included) {
            included.push_back(&frames[i]);
            // options.weights is indexed over all frames, not just the included ones, so when it
            // is given it must be as long as frames.
            weights.push_back(options.weights.empty() ? 1.0 : options.weights[i]);
        }
    if (options.weighting == FrameWeighting::Noise) {
        double measured = 0.0;
        int count = 0;
        std::vector<double> inverseVariance(included.size(), 0.0);
        for (std::size_t i = 0; i < included.size(); ++i) {
            // Noise is taken after normalisation, so a frame scaled up also has its noise scaled
            // up.
            const double noise = included[i]->skyNoise * included[i]->skyScale;
            if (noise > 0.0) {
                inverseVariance[i] = 1.0 / (noise * noise);
                measured += inverseVariance[i];
                ++count;
            }
        }
        for (std::size_t i = 0; i < included.size(); ++i)
            weights[i] *= inverseVariance[i] > 0.0 ? inverseVariance[i] : (count > 0 ? measured / count : 1.0);
    } else if (options.weights.empty()) {
        return {};
    }
    double total = 0.0;
    for (const double w : weights)
        total += w;
    std::vector<float> normalised;
    for (std::size_t i = 0; i < included.size(); ++i) {
        // Dividing by the total and multiplying by the count makes the weights sum to the count: 1
        // and 3 become 0.5 and 1.5.
        const double w = weights[i] * static_cast<double>(included.size()) / total;
        included[i]->weight = w;
        normalised.push_back(static_cast<float>(w));
    }
    return normalised;
}

} // namespace engine
