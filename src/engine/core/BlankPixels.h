#pragma once

#include "engine/core/Image.h"

#include <cstddef>
#include <vector>

namespace engine {

/// Sets the blank (NaN or infinite) pixels of an image aside while a filter runs: they take
/// the median of the finite pixels, so that no filter spreads them, and become blank again
/// (NaN) when the guard goes, whether the filter finished or failed. The image must keep its
/// size while guarded.
class BlankPixelGuard {
public:
    explicit BlankPixelGuard(Image &image);
    /// Blank pixels take `fill` instead: e.g. the lowest float, which a maximum filter never picks.
    BlankPixelGuard(Image &image, float fill);
    ~BlankPixelGuard();
    BlankPixelGuard(const BlankPixelGuard &) = delete;
    BlankPixelGuard &operator=(const BlankPixelGuard &) = delete;

    bool any() const { return !blanks_.empty(); }
    /// 1 where a pixel is blank, else 0, as an image of the guarded size.
    Image blankMask() const;

private:
    void fillWith(float value);

    Image &image_;
    std::vector<std::size_t> blanks_;
};

} // namespace engine
