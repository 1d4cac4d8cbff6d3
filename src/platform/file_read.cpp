// Reading one of the game's own small files whole, bounded and without waiting.
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace engine {
namespace {

int OpenWithoutWaiting(const std::string& path) {
    int fd;
    do {
        // With O_NONBLOCK a pipe that has no writer opens at once, so its kind can be checked on
        // the open descriptor.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Expects a mode already known not to be a regular file; whatever the three tests miss counts as a
// device.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// The bound is tested after each append, so bytes can briefly exceed limit by up to one buffer; an
// interrupted read leaves error at 0 and goes round again.
void ReadUpTo(int fd, size_t limit, FileRead& read) {
    char buffer[16384];
    while (read.error == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            read.bytes.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            return;
        } else if (errno != EINTR) {
            read.error = errno;
        }
        if (read.bytes.size() > limit) {  // it grew while being read
            read.error = EFBIG;
            read.size = read.bytes.size();
            read.bytes.clear();
        }
    }
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, size_t limit) {
    FileRead read;
    const int fd = OpenWithoutWaiting(path);
    if (fd < 0) {
        read.error = errno;
        return read;
    }
    struct stat info;
    // Asking the descriptor, not the path, ties these checks to the very file that is read, even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        read.error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        read.notAFile = KindOf(info.st_mode);
        read.error = EINVAL;
    } else if (static_cast<uint64_t>(info.st_size) > limit) {
        read.error = EFBIG;
        read.size = static_cast<uint64_t>(info.st_size);
    } else {
        ReadUpTo(fd, limit, read);
    }
    ::close(fd);
    return read;
}

std::string FileReadFault(const FileRead& read, size_t limit) {
    // Tested first, because the EINVAL set along with notAFile would otherwise end in the system's
    // general message below.
    if (read.notAFile) return std::string("is ") + read.notAFile + ", not a file";
    if (read.error == EFBIG) {
        return "is " + std::to_string(read.size) + " bytes, over the limit of " +
               std::to_string(limit);
    }
    return "cannot be read (" + std::generic_category().message(read.error) + ")";
}

}  // namespace engine
