#pragma once

#include "engine/core/Image.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace engine {

/// Frames of one size parked on disk as raw floats, one anonymous temporary file each (gone
/// when the store goes), so that a stack of many large frames is combined block by block
/// without holding them in memory: the operating system's cache keeps what fits. The files
/// live in the temporary folder (TMPDIR, else /tmp).
class FrameStore {
public:
    /// Raises 75 naming the folder and the sizes when the temporary folder has no room for
    /// every slot's frame, before anything is written: better at once than after minutes of
    /// aligning.
    FrameStore(std::size_t slots, int width, int height);
    ~FrameStore();
    FrameStore(const FrameStore &) = delete;
    FrameStore &operator=(const FrameStore &) = delete;

    /// Writes rows [firstRow, firstRow + rowCount) of a slot's frame, in any order. Different
    /// slots may be written from different threads. Raises 75 when the temporary file cannot
    /// be written (disk full).
    void putRows(std::size_t slot, int firstRow, int rowCount, const float *rows);
    /// Rows of a slot's frame mapped into memory straight from the operating system's cache,
    /// without a copy; unmapped when this goes.
    class MappedRows {
    public:
        MappedRows(MappedRows &&other) noexcept;
        MappedRows(const MappedRows &) = delete;
        MappedRows &operator=(const MappedRows &) = delete;
        MappedRows &operator=(MappedRows &&) = delete;
        ~MappedRows();
        const float *rows() const { return rows_; }

    private:
        friend class FrameStore;
        MappedRows(void *base, std::size_t length, const float *rows) : base_(base), length_(length), rows_(rows) {}

        void *base_;
        std::size_t length_;
        const float *rows_;
    };

    /// Rows [firstRow, firstRow + rowCount) of a slot, once every row of it is written.
    MappedRows mapRows(std::size_t slot, int firstRow, int rowCount) const;

private:
    int createFile() const;

    int width_, height_;
    std::filesystem::path folder_;
    std::vector<int> files_; // descriptors, -1 until a slot's first rows come
};

} // namespace engine
