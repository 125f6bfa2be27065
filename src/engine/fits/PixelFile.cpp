#include "engine/fits/PixelFile.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

/// Descriptors are numbered from the lowest free one, so a high number says that many are
/// open. Past half the process's limit a reader does without its own: each reader also
/// holds cfitsio's, and as many frames must open at once as before.
bool leavesRoom(int fd) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
           (limit.rlim_cur == RLIM_INFINITY || static_cast<rlim_t>(fd) < limit.rlim_cur / 2);
}

} // namespace

PixelFile::PixelFile(const std::string &path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0 && !leavesRoom(fd_)) {
        ::close(fd_);
        fd_ = -1;
    }
}

PixelFile::~PixelFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

PixelFile::PixelFile(PixelFile &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PixelFile &PixelFile::operator=(PixelFile &&other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

bool PixelFile::isStill(const std::string &path) const {
    struct stat opened {}, named {};
    return fd_ >= 0 && ::fstat(fd_, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool PixelFile::read(std::uint64_t offset, unsigned char *out, std::size_t count) const {
    while (count > 0) {
        const ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace engine
