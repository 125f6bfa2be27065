#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine {

/// An allocator whose elements made without a value are left as they are, not zeroed: a
/// frame about to be read or computed into would otherwise be written twice.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U> &) noexcept {}
    template <class U>
    void construct(U *place) noexcept {
        ::new (static_cast<void *>(place)) U;
    }
    template <class U, class... Args>
    void construct(U *place, Args &&...args) {
        ::new (static_cast<void *>(place)) U(std::forward<Args>(args)...);
    }
};

/// An image's pixels, row by row.
using Pixels = std::vector<float, UnfilledAllocator<float>>;

/// A single-plane image of float pixels, row by row from the first FITS row (y = 0).
struct Image {
    int width = 0;
    int height = 0;
    Pixels pixels;

    Image() = default;
    Image(int w, int h, float fill = 0.0f)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    /// An image whose pixels hold whatever the memory held: for one about to be overwritten
    /// whole.
    static Image unfilled(int w, int h) {
        Image image;
        image.width = w;
        image.height = h;
        image.pixels = Pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        return image;
    }

    float &at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    float at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    float *row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const float *row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
    bool empty() const { return pixels.empty(); }
};

/// True when no pixel is NaN or infinite. Branch-free, so that it vectorises.
inline bool allFinite(const Image &image) {
    int nonFinite = 0;
    for (const float v : image.pixels)
        nonFinite |= !(v - v == 0.0f); // NaN - NaN and Inf - Inf are NaN
    return nonFinite == 0;
}

} // namespace engine
