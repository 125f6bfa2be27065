/*
 * Sets an image's non-finite pixels to one fill value for the guard's lifetime and makes them NaN
 * again in the destructor. Their indices are gathered once at construction, so filling, restoring
 * and the mask all touch the same pixels. The default fill is the median of a finite-pixel sample,
 * or 0 when no pixel is finite.
 */
#include "engine/core/BlankPixels.h"

#include "engine/core/PixelStatistics.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {
std::vector<std::size_t> blankIndices(const Image &image) {
    std::vector<std::size_t> blanks;
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        if (!std::isfinite(image.pixels[i]))
            blanks.push_back(i);
    return blanks;
}
} // namespace

BlankPixelGuard::BlankPixelGuard(Image &image) : image_(image), blanks_(blankIndices(image)) {
    // With no blanks the costly sampling and median are skipped.
    if (blanks_.empty())
        return;
    std::vector<float> sample = finitePixelSample(image);
    fillWith(sample.empty() ? 0.0f : medianInPlace(sample.data(), sample.size()));
}

BlankPixelGuard::BlankPixelGuard(Image &image, float fill) : image_(image), blanks_(blankIndices(image)) {
    fillWith(fill);
}

void BlankPixelGuard::fillWith(float value) {
    for (const std::size_t i : blanks_)
        image_.pixels[i] = value;
}

BlankPixelGuard::~BlankPixelGuard() {
    for (const std::size_t i : blanks_)
        image_.pixels[i] = std::numeric_limits<float>::quiet_NaN();
}

Image BlankPixelGuard::blankMask() const {
    Image mask(image_.width, image_.height);
    for (const std::size_t i : blanks_)
        mask.pixels[i] = 1.0f;
    return mask;
}

} // namespace engine
