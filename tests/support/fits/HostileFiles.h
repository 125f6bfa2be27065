#pragma once

#include "engine/automation/Document.h"
#include "engine/core/Image.h"

#include <functional>
#include <string>
#include <vector>

/// Odd and hostile files as a user's disk holds them, shared by the engine's tests and the
/// program's (header viewer, group editor, batch run), so that every layer meets the same files.
namespace hostilefiles {

struct HostileFile {
    std::string name; // a file name ending in ".fit", so that the program's file lists show it
    std::function<void(const std::string &path)> write;
    int error; // the engine's error number at OpenFile; 0 when the file opens
    int width, height; // the image's size when it opens
    /// Expectations (gtest) on a document that opened the file at `path`.
    std::function<void(const engine::Document &, const std::string &path)> check;
};

/// The table. The files that open hold `sample` (at least 3 pixels) in their pixels or the
/// sample's size, except the one-pixel image; the others are refused by the engine.
std::vector<HostileFile> table(const engine::Image &sample);

} // namespace hostilefiles
