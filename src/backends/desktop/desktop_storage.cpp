// The data folder's files, each opened through its own backend, and the folder's lock that
// keeps a second copy of the game out.
#include "backends/desktop/desktop_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include "backends/desktop/file_prefs.h"
#include "backends/desktop/run_folder.h"
#include "backends/desktop/share_folder.h"
#include "platform/log.h"

namespace engine {
namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

// The lock files this process holds, by device and inode. Each stays open, and so locked,
// until the process ends; a lock is per open file, so opening the same one again here would
// be refused by our own lock. The holder's pid too: a forked child is another process.
struct HeldLock {
    dev_t device;
    ino_t inode;
    pid_t holder;
};

struct HeldLocks {
    std::mutex mutex;
    std::vector<HeldLock> files;
};

HeldLocks& Held() {
    static HeldLocks held;
    return held;
}

// The lock file, made if need be, never through a link; read-only when it cannot be written.
int OpenLockFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || (errno != EACCES && errno != EROFS)) return fd;
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

// " (process <pid>)" from the lock file of the copy that holds it, when it wrote its pid.
std::string Holder(int fd) {
    char text[24] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return {};
    const std::string pid(text, static_cast<size_t>(n));
    if (pid.find_first_not_of("0123456789\n") != std::string::npos) return {};
    return " (process " + pid.substr(0, pid.find('\n')) + ")";
}

// For the message of a copy that finds the folder taken; without it that message only lacks
// the pid, so a failure here changes nothing else.
void WritePid(int fd) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0) return;
    if (::pwrite(fd, pid.data(), pid.size(), 0) < 0) return;
}

// False, with `error` for the player, when another process holds the folder's lock.
bool LockDataFolder(const std::string& dir, std::string& error) {
    const std::string path = dir + "/.lock";
    const int fd = OpenLockFile(path);
    if (fd < 0) {
        Log("storage: cannot make the lock " + path + " (" + ErrorText(errno) +
            "); opening the data folder without it");
        return true;
    }
    HeldLocks& held = Held();
    std::lock_guard<std::mutex> guard(held.mutex);
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    for (const HeldLock& lock : held.files) {
        if (known && lock.device == info.st_dev && lock.inode == info.st_ino &&
            lock.holder == ::getpid()) {
            ::close(fd);
            return true;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        if (why == EWOULDBLOCK) {
            error = "the data folder " + dir + " is in use by another copy of the game" +
                    Holder(fd) + "; close that one first, or give this one another --data-dir";
        } else {
            Log("storage: cannot lock " + path + " (" + ErrorText(why) +
                "); opening the data folder without the lock");
        }
        ::close(fd);
        return why != EWOULDBLOCK;
    }
    if (known) held.files.push_back({info.st_dev, info.st_ino, ::getpid()});
    WritePid(fd);
    return true;  // fd stays open: the lock lasts as long as the process
}

}  // namespace

std::unique_ptr<DesktopStorage> DesktopStorage::Open(std::string dataDir, std::string& error) {
    if (!LockDataFolder(dataDir, error)) return nullptr;
    return std::unique_ptr<DesktopStorage>(new DesktopStorage(std::move(dataDir)));
}

std::unique_ptr<PrefBackend> DesktopStorage::OpenStore() {
    return std::make_unique<FilePrefBackend>(dataDir_ + "/prefs.json");
}

std::unique_ptr<PrefBackend> DesktopStorage::OpenServicesRecord() {
    return std::make_unique<FilePrefBackend>(dataDir_ + "/game_services.json");
}

std::unique_ptr<ShareTarget> DesktopStorage::OpenShareTarget() {
    return std::make_unique<FolderShareTarget>(dataDir_ + "/shared");
}

Settings DesktopStorage::LoadSettings() const { return Settings::Load(dataDir_); }

std::unique_ptr<RunShelf> DesktopStorage::OpenRunShelf() {
    return std::make_unique<FolderRunShelf>(dataDir_ + "/replays");
}

}  // namespace engine
