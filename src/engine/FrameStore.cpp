/*
 * Keeps each frame of a combine in its own anonymous temporary file, one per slot. A frame can
 * then be dropped from memory after put and read back later, a range of rows at a time, with
 * readRows.
 */
#include "FrameStore.h"

#include "ErrorNumbers.h"

namespace engine {

FrameStore::FrameStore(std::size_t slots, int width, int height) : width_(width), height_(height), files_(slots) {}

void FrameStore::put(std::size_t slot, const Image &frame) {
    std::unique_ptr<std::FILE, Closer> file(std::tmpfile());
    // The flush brings a write failure, such as a full disk, to light here rather than at
    // read-back.
    if (!file || std::fwrite(frame.pixels.data(), sizeof(float), frame.pixels.size(), file.get()) != frame.pixels.size() ||
        std::fflush(file.get()) != 0)
        throw standardError(err::PathFileAccess, "cannot write a temporary file for frame " + std::to_string(slot + 1) +
                                                     " of the combine (is the temporary folder full?)");
    // Writing a slot a second time closes the file it held before.
    files_[slot] = std::move(file);
}

void FrameStore::readRows(std::size_t slot, int firstRow, int rowCount, float *out) const {
    std::FILE *file = files_[slot].get();
    const std::size_t count = static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(width_);
    // Row y starts y * width * 4 bytes into the file; a slot never written has no file and raises
    // the same error.
    const long offset = static_cast<long>(static_cast<std::size_t>(firstRow) * static_cast<std::size_t>(width_) * sizeof(float));
    if (!file || firstRow < 0 || firstRow + rowCount > height_ || std::fseek(file, offset, SEEK_SET) != 0 ||
        std::fread(out, sizeof(float), count, file) != count)
        throw standardError(err::PathFileAccess,
                            "cannot read back the temporary file of frame " + std::to_string(slot + 1) + " of the combine");
}

} // namespace engine
