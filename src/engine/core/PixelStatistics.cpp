#include "engine/core/PixelStatistics.h"


#include <algorithm>
#include <cmath>

namespace engine {

float medianInPlace(float *values, std::size_t count) {
    float *middle = values + count / 2;
    std::nth_element(values, middle, values + count);
    if (count % 2 == 1)
        return *middle;
    // The lower middle value is the largest of the half that nth_element left below.
    const float lower = *std::max_element(values, middle);
    return lower + (*middle - lower) * 0.5f;
}


std::vector<float> finitePixelSample(const float *pixels, std::size_t count, std::size_t maxCount) {
    // An odd step does not fall into step with the rows of an even width.
    const std::size_t step = (count / std::max<std::size_t>(1, maxCount)) | 1;
    std::vector<float> values;
    values.reserve(count / step + 1);
    for (std::size_t i = 0; i < count; i += step)
        if (std::isfinite(pixels[i]))
            values.push_back(pixels[i]);
    return values;
}

RobustLevel robustLevel(std::vector<float> &values) {
    if (values.empty())
        return {};
    const double median = medianInPlace(values.data(), values.size());
    std::vector<float> deviations(values.size());
    std::transform(values.begin(), values.end(), deviations.begin(),
                   [median](float v) { return static_cast<float>(std::abs(v - median)); });
    return {median, 1.4826 * medianInPlace(deviations.data(), deviations.size())};
}

double sigmaClippedMedian(std::vector<float> &values, double kappa, int iterations, std::size_t *kept) {
    std::size_t count = values.size();
    double median = 0.0;
    for (int round = 0; count > 0; ++round) {
        const auto end = values.begin() + static_cast<std::ptrdiff_t>(count);
        std::vector<float> current(values.begin(), end);
        const RobustLevel level = robustLevel(current);
        median = level.median;
        if (round == iterations)
            break;
        const double limit = kappa * level.sigma;
        const auto survivorsEnd =
            std::partition(values.begin(), end, [&](float v) { return std::abs(v - median) <= limit; });
        const auto survivors = static_cast<std::size_t>(survivorsEnd - values.begin());
        if (survivors == count || survivors == 0)
            break;
        count = survivors;
    }
    if (kept)
        *kept = count;
    return median;
}

double skyBackground(const Image &image) {
    // A quarter of a million pixels place the level far inside the noise.
    std::vector<float> sample = finitePixelSample(image, std::size_t{1} << 18);
    return sigmaClippedMedian(sample);
}

} // namespace engine
