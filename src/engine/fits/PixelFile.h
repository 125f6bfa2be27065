#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

/// A file opened for reading bytes where they lie (pread), so that any number of threads
/// may read it at once; closed with the object.
class PixelFile {
public:
    /// Opens path for reading; the object reads nothing (isOpen() false) when it cannot.
    explicit PixelFile(const std::string &path);
    ~PixelFile();
    PixelFile(PixelFile &&other) noexcept;
    PixelFile &operator=(PixelFile &&other) noexcept;
    PixelFile(const PixelFile &) = delete;
    PixelFile &operator=(const PixelFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    /// True when path still names the file opened (not one put in its place since).
    bool isStill(const std::string &path) const;
    /// Reads count bytes from offset into out; false when the file ends first or a read fails.
    bool read(std::uint64_t offset, unsigned char *out, std::size_t count) const;

private:
    int fd_ = -1;
};

} // namespace engine
