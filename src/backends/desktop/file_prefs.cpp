// The desktop storage backend: the store's document written atomically on a writer thread,
// the moving aside of a damaged document, and the data directory.
#include "backends/desktop/file_prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/file_read.h"
#include "platform/log.h"

namespace engine {
namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::string ValueCount(size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

// ---------------------------------------------------------------------------------------------
// Files.

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Closes `fd`, keeping `ok` and its errno. A close can report a write error deferred by the
// file system; an interrupted close has still released the descriptor, so it is not retried.
bool CloseKeeping(int fd, bool ok) {
    const int saved = errno;
    if (::close(fd) != 0 && errno != EINTR && ok) return false;
    errno = saved;
    return ok;
}

bool SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return CloseKeeping(fd, result == 0);
}

// The first "<path>.corrupt-<n>" not taken, so an earlier damaged document is never replaced.
std::string FreeAsideName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string candidate = path + ".corrupt-" + std::to_string(n);
        // A name that cannot even be checked is tried too: the rename then says what is wrong.
        struct stat info;
        if (::lstat(candidate.c_str(), &info) != 0) return candidate;
    }
}

std::string JoinPath(std::string base, const std::string& name) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/" + name;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadLink(const std::string& path, std::string& target) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);  // it may have been cut short
    }
}

// Where the document really is: `path`, or when that is a symbolic link the file it points
// to, followed link by link (each relative to its own folder). A write goes there, so a link
// the player made stays a link. False (errno set) when a link cannot be followed.
bool ResolveDocument(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        // Not there yet (the write makes it), or not a link: the write goes here, and reports
        // any other fault of the path itself.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = current;
            return true;
        }
        std::string link;
        if (!ReadLink(current, link)) return false;
        current = link[0] == '/' ? link : JoinPath(DirectoryOf(current), link);
    }
    errno = ELOOP;
    return false;
}

// The process that made a "<file>.tmp-<pid>-<n>" from the part after ".tmp-"; 0 when the
// name is not one of ours.
pid_t TemporaryOwner(const std::string& suffix) {
    const size_t dash = suffix.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == suffix.size()) return 0;
    const auto digits = [](const std::string& text) {
        return text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(suffix.substr(0, dash)) || !digits(suffix.substr(dash + 1))) return 0;
    if (dash > 9) return 0;  // no pid is that long
    return static_cast<pid_t>(std::stol(suffix.substr(0, dash)));
}

bool ProcessRuns(pid_t pid) {
    if (pid == ::getpid()) return true;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A file-size limit (ulimit -f) would end the game with SIGXFSZ at the first write past it.
// Ignored, such a write fails with EFBIG like a full disk, and the old document stays. A
// handler the game or a library installed is left alone.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current = {};
        if (::sigaction(SIGXFSZ, nullptr, &current) != 0) return;
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
            ::signal(SIGXFSZ, SIG_IGN);
        }
    });
}

// Numbers the temporary files of every backend in this process, so no two writers share one.
std::atomic<uint64_t> temporaryCount{0};

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return home;
    // A session without HOME (a service, a bare job): the account's own home.
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir) {
        return account->pw_dir;
    }
    return ".";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PosixDisk

bool PosixDisk::WriteNewFile(const std::string& path, const std::string& bytes) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // The owner's alone: the services' record holds the player's secret for the server.
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return false;
    return CloseKeeping(fd, WriteAll(fd, bytes));
}

bool PosixDisk::SyncFile(const std::string& path) { return SyncPath(path, O_RDONLY | O_NOFOLLOW); }

bool PosixDisk::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixDisk::SyncDirectory(const std::string& directory) {
    if (SyncPath(directory, O_RDONLY | O_DIRECTORY)) return true;
    // Some file systems cannot sync a directory at all; the rename is as safe as it gets.
    return errno == EINVAL;
}

bool PosixDisk::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// ---------------------------------------------------------------------------------------------
// FilePrefBackend

FilePrefBackend::FilePrefBackend(std::string path, std::shared_ptr<Disk> disk)
    : path_(std::move(path)), disk_(disk ? std::move(disk) : std::make_shared<PosixDisk>()) {
    IgnoreFileSizeSignal();
    writer_ = std::thread([this] { WriterLoop(); });
}

FilePrefBackend::~FilePrefBackend() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

PrefSnapshot FilePrefBackend::Load() {
    RemoveStaleTemporaries();
    const FileRead read = ReadRegularFile(path_, kMaxPrefDocumentTextBytes);
    if (read.error == ENOENT) return {};
    if (read.error == EACCES || read.error == EPERM) {
        // Not damage: the progress is there, only out of this account's reach. Nothing may be
        // saved over what could not be read.
        unreadable_ = true;
        Log("prefs: " + path_ + " " + FileReadFault(read, kMaxPrefDocumentTextBytes) +
            "; it is left where it is, and nothing is saved over it while the game runs");
        return {};
    }
    if (read.error != 0) {
        SetAside(FileReadFault(read, kMaxPrefDocumentTextBytes), "started empty");
        return {};
    }
    DecodedPrefs decoded = DecodePrefs(read.bytes);
    if (!decoded.Damaged()) return std::move(decoded.values);
    LogDroppedPrefs(path_, decoded);
    if (!decoded.error.empty()) {
        if (decoded.values.empty()) {
            SetAside("is not a preference document (" + decoded.error + ")", "started empty");
        } else {
            SetAside("stops being a preference document part way (" + decoded.error + ")",
                     "kept the " + ValueCount(decoded.values.size()) + " read before that");
        }
    } else {
        SetAside("has values that do not read", "kept the others");
    }
    // Written back at once, so that a start before the game's next save still finds them.
    if (!decoded.values.empty()) Commit(decoded.values);
    return std::move(decoded.values);
}

bool DocumentReadable(const std::string& path, int& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    error = errno;
    return error != EACCES && error != EPERM;
}

// Logs what was wrong with the document at load, where it went, and what the store did.
void FilePrefBackend::SetAside(const std::string& why, const std::string& then) {
    std::string aside;
    if (MoveAside(aside)) {
        const std::string where = aside.empty() ? "it is gone already" : "moved it to " + aside;
        Log("prefs: " + path_ + " " + why + "; " + where + " and " + then);
        return;
    }
    const int error = errno;
    Log("prefs: " + path_ + " " + why + " and could not be moved to " + aside + " (" +
        ErrorText(error) + "); " + then + ", and nothing is saved over it until it is moved");
}

// Renames the damaged document to the first free "<file>.corrupt-<n>" beside it. A link is
// moved aside itself, never what it points to: that may be anything, anywhere (a device, a
// file of another program). True when it is out of the way: moved to `aside`, or gone (`aside`
// empty then); false with errno set while it is still there.
bool FilePrefBackend::MoveAside(std::string& aside) {
    aside = FreeAsideName(path_);
    const bool moved = disk_->Rename(path_, aside);
    if (!moved && errno != ENOENT) {
        asideOwed_ = true;
        return false;
    }
    if (!moved) aside.clear();
    asideOwed_ = false;
    return true;
}

// On the writer: a damaged document that could not be moved aside at load is tried again, and
// nothing is written while it stays.
bool FilePrefBackend::ClearTheWay() {
    if (!asideOwed_) return true;
    std::string aside;
    if (!MoveAside(aside)) {
        const int error = errno;
        return SaveFailed("the damaged document there could not be moved to " + aside + " (" +
                          ErrorText(error) + "), and nothing is written over it");
    }
    if (!aside.empty()) Log("prefs: moved the damaged " + path_ + " to " + aside);
    return true;
}

// A write that a crash cut short leaves a "<file>.tmp-<pid>-<n>"; one whose process is gone
// is removed. One of a running process (this one too) is left alone: it may be mid-write.
void FilePrefBackend::RemoveStaleTemporaries() {
    std::string document;
    if (!ResolveDocument(path_, document)) return;
    const std::string prefix = BaseName(document) + ".tmp-";
    std::error_code error;
    const std::filesystem::directory_iterator end;
    for (auto it = std::filesystem::directory_iterator(DirectoryOf(document), error);
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const pid_t owner = TemporaryOwner(name.substr(prefix.size()));
        if (owner <= 0 || ProcessRuns(owner)) continue;
        std::error_code typeError;
        if (it->symlink_status(typeError).type() != std::filesystem::file_type::regular) continue;
        disk_->Remove(it->path().string());
    }
}

void FilePrefBackend::Commit(const PrefSnapshot& snapshot) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pending_) pending_ = spare_ ? std::move(spare_) : std::make_unique<PrefSnapshot>();
        *pending_ = snapshot;  // an unhandled older snapshot is stale: overwrite it in place
        ++committed_;
    }
    wake_.notify_one();
}

void FilePrefBackend::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t target = committed_;
    done_.wait(lock, [&] { return handled_ >= target; });
}

uint64_t FilePrefBackend::Written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

uint64_t FilePrefBackend::Failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

// Takes the newest snapshot, writes it with the lock released, and repeats; at stop it still
// writes what is pending.
void FilePrefBackend::WriterLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) return;
        std::unique_ptr<PrefSnapshot> snapshot = std::move(pending_);
        const uint64_t covers = committed_;
        lock.unlock();
        bool ok = false;
        try {
            ok = WriteDocument(EncodePrefs(*snapshot));
        } catch (const std::exception& error) {
            Log("prefs: could not save " + path_ + ": " + error.what());
        }
        lock.lock();
        Handled(snapshot, covers, ok);
        lock.unlock();
        snapshot.reset();  // when not kept: freed without holding up a commit
        lock.lock();
    }
}

// Under the lock: counts the write, wakes Flush, and keeps the snapshot for the next commit.
void FilePrefBackend::Handled(std::unique_ptr<PrefSnapshot>& snapshot, uint64_t covers, bool ok) {
    ++(ok ? written_ : failed_);
    handled_ = covers;
    if (!spare_) spare_ = std::move(snapshot);
    done_.notify_all();
}

bool FilePrefBackend::WriteDocument(const std::string& bytes) {
    if (unreadable_) {
        if (!std::exchange(unreadableSaid_, true)) {  // said once for the whole run
            Log("prefs: not saving " + path_ +
                ": it could not be read at the start, and nothing is saved over it");
        }
        return false;
    }
    if (!ClearTheWay()) return false;
    // A document this large would be refused at the next load and the progress in it lost.
    if (bytes.size() > kMaxPrefDocumentBytes) {
        return SaveFailed("the document would be " + std::to_string(bytes.size()) +
                          " bytes, over the limit of " + std::to_string(kMaxPrefDocumentBytes));
    }
    std::string target;
    if (!ResolveDocument(path_, target)) {
        const int error = errno;
        return SaveFailed("cannot follow the link " + path_ + " (" + ErrorText(error) + ")");
    }
    // A link to a device or a pipe: the rename would put a file in its place.
    struct stat info;
    if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return SaveFailed(target + " is not a file, and nothing is written in its place");
    }
    return WriteAtomically(target, bytes);
}

bool FilePrefBackend::WriteAtomically(const std::string& target, const std::string& bytes) {
    std::string failure;
    if (WriteFileAtomically(*disk_, target, bytes, failure)) return true;
    return SaveFailed(failure);
}

namespace {

// Writes `bytes` to a new "<target>.tmp-<pid>-<n>" beside the target. A name that is taken (a
// crashed run's, or anything else there) is passed over and left as it is. `temporary` names
// the file made, even torn; it is empty when every name tried was taken.
bool CreateTemporary(Disk& disk, const std::string& target, const std::string& bytes,
                     std::string& temporary) {
    const std::string stem = target + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(++temporaryCount);
        if (disk.WriteNewFile(name, bytes)) {
            temporary = name;
            return true;
        }
        if (errno == EEXIST) continue;
        temporary = name;  // it may be there, torn: the caller removes it
        return false;
    }
    return false;
}

}  // namespace

bool WriteFileAtomically(Disk& disk, const std::string& target, const std::string& bytes,
                         std::string& failure) {
    const std::string directory = DirectoryOf(target);
    std::string temporary;
    const char* step = nullptr;
    const std::string* where = &temporary;
    if (!CreateTemporary(disk, target, bytes, temporary)) {
        step = "write";
    } else if (!disk.SyncFile(temporary)) {
        step = "sync";
    } else if (!disk.Rename(temporary, target)) {
        step = "rename";
    } else if (!disk.SyncDirectory(directory)) {
        step = "sync directory";
        where = &directory;
    } else {
        return true;
    }
    const int error = errno;
    // A temporary, whole or torn, is never read; it goes now, or at a later start if a crash
    // comes first. One that was renamed is the document.
    if (where == &temporary && !temporary.empty()) disk.Remove(temporary);
    const std::string what = where->empty() ? "a temporary file beside " + target : *where;
    failure = std::string(step) + " " + what + " failed (" + ErrorText(error) + ")";
    return false;
}

bool FilePrefBackend::SaveFailed(const std::string& what) {
    Log("prefs: could not save " + path_ + ": " + what +
        "; the values stay in memory and the next save tries again");
    return false;
}

// ---------------------------------------------------------------------------------------------
// The data directory

std::string DefaultDataDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return JoinPath(dataHome, "ivorela");
    return JoinPath(HomeDirectory(), ".local/share/ivorela");
}

bool EnsureDirectory(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (!error && std::filesystem::is_directory(dir, error)) return true;
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    Log("files: cannot create the directory " + dir + ": " + error.message());
    return false;
}

}  // namespace engine
