// Opened without blocking (a FIFO with no writer would wait for ever), checked to be a regular
// file, and read to at most the bound even if it grows meanwhile.
#include "app/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ivorela {
namespace {

std::string Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

std::string Named(const std::string& path) { return "the script " + path; }

// Up to limit + 1 bytes, so a file past the bound is seen to be.
bool ReadAll(int fd, size_t limit, std::string& text) {
    char buffer[64 * 1024];
    while (text.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadScriptFile(const std::string& path, std::string& error,
                                          size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + Named(path) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info = {};
    std::string text;
    if (::fstat(fd, &info) != 0) {
        error = "cannot read " + Named(path) + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = Named(path) + " is " + Kind(info.st_mode) + ", not a file";
    } else if (static_cast<uintmax_t>(info.st_size) > limit) {
        error = Named(path) + " is " + std::to_string(info.st_size) + " bytes, over the limit of " +
                std::to_string(limit);
    } else if (!ReadAll(fd, limit, text)) {
        error = "cannot read " + Named(path) + ": " + std::strerror(errno);
    } else if (text.size() > limit) {
        error = Named(path) + " grew past the limit of " + std::to_string(limit) +
                " bytes while it was read";
    }
    ::close(fd);
    if (!error.empty()) return std::nullopt;
    return text;
}

}  // namespace ivorela
