#include "engine/stacking/FrameStore.h"

#include "engine/core/ErrorNumbers.h"

namespace engine {

FrameStore::FrameStore(std::size_t slots, int width, int height) : width_(width), height_(height), files_(slots) {}

namespace {

long offsetOf(int firstRow, int width) {
    return static_cast<long>(static_cast<std::size_t>(firstRow) * static_cast<std::size_t>(width) * sizeof(float));
}

} // namespace

void FrameStore::putRows(std::size_t slot, int firstRow, int rowCount, const float *rows) {
    if (!files_[slot])
        files_[slot].reset(std::tmpfile());
    std::FILE *file = files_[slot].get();
    const std::size_t count = static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(width_);
    if (!file || std::fseek(file, offsetOf(firstRow, width_), SEEK_SET) != 0 ||
        std::fwrite(rows, sizeof(float), count, file) != count || std::fflush(file) != 0)
        throw standardError(err::PathFileAccess, "cannot write a temporary file for frame " + std::to_string(slot + 1) +
                                                     " of the combine (is the temporary folder full?)");
}

void FrameStore::readRows(std::size_t slot, int firstRow, int rowCount, float *out) const {
    std::FILE *file = files_[slot].get();
    const std::size_t count = static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(width_);
    if (!file || firstRow < 0 || firstRow + rowCount > height_ || std::fseek(file, offsetOf(firstRow, width_), SEEK_SET) != 0 ||
        std::fread(out, sizeof(float), count, file) != count)
        throw standardError(err::PathFileAccess,
                            "cannot read back the temporary file of frame " + std::to_string(slot + 1) + " of the combine");
}

} // namespace engine
