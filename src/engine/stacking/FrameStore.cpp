#include "engine/stacking/FrameStore.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/core/MemoryPolicy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace engine {
namespace {

std::size_t offsetOf(int firstRow, int width) {
    return static_cast<std::size_t>(firstRow) * static_cast<std::size_t>(width) * sizeof(float);
}

/// TMPDIR when set, else /tmp: where the user expects temporary files (std::tmpfile ignores TMPDIR).
std::filesystem::path temporaryFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        const char *named = std::getenv("TMPDIR");
        throw standardError(err::PathFileAccess, std::string("the temporary folder ") + (named ? named : "") +
                                                     " (TMPDIR) for the combine's frames does not exist");
    }
    return folder;
}

/// "3.4 GB", "524.3 MB": one decimal, so that two small sizes that differ do not read alike.
std::string sizeText(std::uintmax_t bytes) {
    const double megabytes = static_cast<double>(bytes) / 1e6;
    const bool giga = megabytes >= 999.95;
    const long long tenths = static_cast<long long>((giga ? megabytes / 1000.0 : megabytes) * 10.0 + 0.5);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (giga ? " GB" : " MB");
}

} // namespace

FrameStore::FrameStore(std::size_t slots, int width, int height)
    : width_(width), height_(height), folder_(temporaryFolder()), files_(slots, -1) {
    const std::uintmax_t needed = static_cast<std::uintmax_t>(slots) * static_cast<std::uintmax_t>(width) *
                                  static_cast<std::uintmax_t>(height) * sizeof(float);
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder_, error);
    if (!error && space.available < needed)
        throw standardError(err::PathFileAccess,
                            "the combine needs " + sizeText(needed) + " in the temporary folder " + folder_.string() +
                                " for " + std::to_string(slots) + " frames of " + std::to_string(width) + " x " +
                                std::to_string(height) + ", but only " + sizeText(space.available) +
                                " is free there (TMPDIR chooses another folder)");
}

FrameStore::~FrameStore() {
    for (const int fd : files_)
        if (fd >= 0)
            ::close(fd);
}

// An anonymous file: its name goes at once, so nothing is left behind even after a crash.
int FrameStore::createFile() const {
    std::string name = (folder_ / "morvane-frame-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

void FrameStore::putRows(std::size_t slot, int firstRow, int rowCount, const float *rows) {
    if (files_[slot] < 0)
        files_[slot] = createFile();
    const int fd = files_[slot];
    const auto *bytes = reinterpret_cast<const char *>(rows);
    const std::size_t size = static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(width_) * sizeof(float);
    const auto offset = offsetOf(firstRow, width_);
    std::size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t written = ::pwrite(fd, bytes + done, std::min(fileWritePiece, size - done),
                                         static_cast<off_t>(offset + done));
        if (written > 0)
            done += static_cast<std::size_t>(written);
        else if (!(written < 0 && errno == EINTR))
            break;
    }
    if (done < size)
        throw standardError(err::PathFileAccess, "cannot write a temporary file for frame " + std::to_string(slot + 1) +
                                                     " of the combine in " + folder_.string() + " (is it full?)");
}

FrameStore::MappedRows::MappedRows(MappedRows &&other) noexcept
    : base_(std::exchange(other.base_, nullptr)), length_(other.length_), rows_(other.rows_) {}

FrameStore::MappedRows::~MappedRows() {
    if (base_)
        ::munmap(base_, length_);
}

// Mapped, not read: the combine reads the parked frames several times over, and a copy of
// every row out of the cache costs more than mapping it. The files are this store's own,
// unlinked at once, so nothing can cut them short under the mapping.
FrameStore::MappedRows FrameStore::mapRows(std::size_t slot, int firstRow, int rowCount) const {
    const int fd = files_[slot];
    const auto fail = [slot] {
        return standardError(err::PathFileAccess,
                             "cannot read back the temporary file of frame " + std::to_string(slot + 1) + " of the combine");
    };
    if (fd < 0 || firstRow < 0 || rowCount <= 0 || firstRow + rowCount > height_)
        throw fail();
    // A mapping starts on a page: the rows begin somewhere in the first one.
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto offset = offsetOf(firstRow, width_);
    const std::size_t start = offset / page * page;
    const std::size_t length = offset - start + static_cast<std::size_t>(rowCount) * width_ * sizeof(float);
    void *base = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
    if (base == MAP_FAILED)
        throw fail();
    return MappedRows(base, length, reinterpret_cast<const float *>(static_cast<const char *>(base) + (offset - start)));
}

} // namespace engine
