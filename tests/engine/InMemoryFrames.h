/*
 * Wraps in-memory images as stack frames, each with a name, the image's size and a loader
 * returning its own copy, captured by value.
 */
#pragma once

#include "engine/core/Image.h"
#include "engine/stacking/ImageStack.h"

#include <string>
#include <vector>

/// Stack inputs read from memory, named "frame 1", "frame 2", ... in order.
inline std::vector<engine::StackFrame> inMemory(const std::vector<engine::Image> &images) {
    std::vector<engine::StackFrame> frames;
    // Names count from one, so three images give "frame 1", "frame 2" and "frame 3".
    for (std::size_t i = 0; i < images.size(); ++i)
        frames.push_back({"frame " + std::to_string(i + 1), images[i].width, images[i].height, {},
                          [image = images[i]] { return image; }, {}});
    return frames;
}
