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

// The lock file, made if need be, never through a link, never waiting on a pipe there;
// read-only when it cannot be written. -1 with errno set when it cannot be opened, and
// `readOnlyFolder` set when that is because the folder takes no new file.
int OpenLockFile(const std::string& path, bool& readOnlyFolder) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    if (fd >= 0 || (errno != EACCES && errno != EROFS)) return fd;
    const int cannotMake = errno;
    const int readOnly = ::open(path.c_str(), O_RDONLY | flags);
    if (readOnly < 0 && errno == ENOENT) {
        readOnlyFolder = true;
        errno = cannotMake;  // the reason it is not there, not that it is not
    }
    return readOnly;
}

// " (process <pid>)" from the lock file of the copy that holds it. That copy writes its pid
// just after taking the lock, so a lock found held with no pid yet is read again a few times.
std::string Holder(int fd) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        char text[24] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        const std::string pid(text, n > 0 ? static_cast<size_t>(n) : 0);
        const size_t end = pid.find('\n');
        if (end != std::string::npos && end > 0 && pid.find_first_not_of("0123456789") == end) {
            return " (process " + pid.substr(0, end) + ")";
        }
        ::usleep(20 * 1000);
    }
    return {};
}

// For the message of a copy that finds the folder taken. Written over the old pid and then cut
// to length, so that the file is never seen empty; a failure here changes nothing else.
void WritePid(int fd) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) return;
    if (::ftruncate(fd, static_cast<off_t>(pid.size())) != 0) return;
}

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a link";
    return "not a file";
}

// Why the folder is not opened when its lock cannot be had: without it a second copy of the
// game could write over this one's progress.
std::string Refusal(const std::string& dir, const std::string& why) {
    return "cannot lock the data folder " + dir + ": " + why +
           "; without the lock another copy of the game could write over this one's progress." +
           " Give this copy another --data-dir";
}

// The lock's path when it is in the way (a folder, a link, a pipe): says what it is.
std::string InTheWay(const std::string& path, int error) {
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return path + " is " + KindOf(info.st_mode) + "; remove it";
    }
    return "cannot open " + path + " (" + ErrorText(error) + ")";
}

int TakeLock(FolderLock lock, int fd) {
    int result;
    do {
        result = lock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
}

// False, with `error` for the player, when another process holds the folder's lock or the
// lock cannot be taken at all.
bool LockDataFolder(const std::string& dir, FolderLock lock, std::string& error) {
    const std::string path = dir + "/.lock";
    bool readOnlyFolder = false;
    const int fd = OpenLockFile(path, readOnlyFolder);
    if (fd < 0 && readOnlyFolder) {
        // No copy can save in such a folder either, so none can write over another's progress.
        Log("storage: cannot make the lock " + path + " (" + ErrorText(errno) +
            "); the folder cannot be written, so it opens without the lock and nothing is saved");
        return true;
    }
    if (fd < 0) {
        error = Refusal(dir, InTheWay(path, errno));
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = Refusal(dir, InTheWay(path, errno));
        return false;
    }
    HeldLocks& held = Held();
    std::lock_guard<std::mutex> guard(held.mutex);
    for (const HeldLock& taken : held.files) {
        if (taken.device == info.st_dev && taken.inode == info.st_ino &&
            taken.holder == ::getpid()) {
            ::close(fd);
            return true;
        }
    }
    if (TakeLock(lock, fd) != 0) {
        const int why = errno;
        if (why == EWOULDBLOCK) {
            error = "the data folder " + dir + " is in use by another copy of the game" +
                    Holder(fd) + "; close that one first, or give this one another --data-dir";
        } else {
            error = Refusal(dir, "cannot lock " + path + " (" + ErrorText(why) + ")");
        }
        ::close(fd);
        return false;
    }
    held.files.push_back({info.st_dev, info.st_ino, ::getpid()});
    WritePid(fd);
    return true;  // fd stays open: the lock lasts as long as the process
}

// The store's documents that this account may not read: the progress is there, out of reach,
// and a game started without it would save an empty store over it.
bool DocumentsReadable(const std::string& dir, std::string& error) {
    for (const char* name : {"prefs.json", "game_services.json"}) {
        const std::string path = dir + "/" + name;
        int why = 0;
        if (DocumentReadable(path, why)) continue;
        error = "cannot read " + path + " (" + ErrorText(why) +
                "); it is left as it is, and the game does not start without it. Let this " +
                "account read and write it, or give this copy another --data-dir";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<DesktopStorage> DesktopStorage::Open(std::string dataDir, std::string& error) {
    return Open(std::move(dataDir), error, ::flock);
}

std::unique_ptr<DesktopStorage> DesktopStorage::Open(std::string dataDir, std::string& error,
                                                     FolderLock lock) {
    if (!LockDataFolder(dataDir, lock, error) || !DocumentsReadable(dataDir, error)) {
        Log("storage: " + error);
        return nullptr;
    }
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
