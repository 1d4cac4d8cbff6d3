// The desktop storage backend: the store's JSON document, its atomic write on a writer thread,
// the moving aside of a damaged document, and the data directory.
#include "backends/desktop/file_prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/log.h"

namespace engine {
namespace {

using Json = nlohmann::json;

std::string ErrorText(int error) { return std::generic_category().message(error); }

// ---------------------------------------------------------------------------------------------
// The document. Integers are JSON integers and texts JSON strings. A float is written as the
// double nearest to its own shortest decimal digits (0.1f as 0.1, 1e-45f as 1e-45), which
// reads back bit for bit; the JSON writer always gives a float a '.' or an exponent (1.0f is
// "1.0"), so it never reads back as an integer. NaN and the infinities have no JSON number:
// such a key is left out of the document, with a log line, and keeps its value in memory
// until the game quits. A text that is not UTF-8 is written with U+FFFD for its bad bytes
// rather than losing the whole document.

double FloatForJson(float value) {
    // The fewest digits that read back as the same float (nine always do). printf and strtod
    // rather than to_chars, which the web toolchain's library lacks for floating point.
    for (int digits = 1; digits <= 9; ++digits) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const double shortest = std::strtod(text, nullptr);
        if (std::bit_cast<uint32_t>(static_cast<float>(shortest)) ==
            std::bit_cast<uint32_t>(value)) {
            return shortest;
        }
    }
    return value;  // the exact widening always reads back
}

Json ToJson(const PrefValue& value) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) return Json(static_cast<int64_t>(*i));
    if (const float* f = std::get_if<float>(&value)) return Json(FloatForJson(*f));
    return Json(std::get<std::string>(value));
}

bool IsNonFinite(const PrefValue& value) {
    const float* f = std::get_if<float>(&value);
    return f && !std::isfinite(*f);
}

// Reads the document straight into a snapshot. Every callback that meets something the store
// never writes (a bool, null, an array, a nested object, a number no int32 or float holds)
// stops the parse.
class DocumentReader {
public:
    bool null() { return false; }
    bool boolean(bool) { return false; }
    bool number_integer(Json::number_integer_t value) {
        if (value < std::numeric_limits<int32_t>::min()) return false;
        if (value > std::numeric_limits<int32_t>::max()) return false;
        return Put(static_cast<int32_t>(value));
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        return Put(static_cast<int32_t>(value));
    }
    bool number_float(Json::number_float_t value, const std::string& lexeme) {
        // Digits alone are an integer too long for 64 bits, not a float.
        if (lexeme.find_first_of(".eE") == std::string::npos) return false;
        // At and beyond this a float rounds to infinity.
        if (!(std::fabs(value) < 0x1.ffffffp+127)) return false;
        return Put(static_cast<float>(value));
    }
    bool string(std::string& value) { return Put(std::move(value)); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) {
        if (inObject_ || done_) return false;
        inObject_ = true;
        return true;
    }
    bool end_object() {
        inObject_ = false;
        done_ = true;
        return true;
    }
    bool start_array(std::size_t) { return false; }
    bool end_array() { return false; }
    bool key(std::string& key) {
        key_ = std::move(key);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

    PrefSnapshot TakeValues() { return std::move(values_); }

private:
    bool Put(PrefValue value) {
        if (!inObject_) return false;
        values_[key_] = std::move(value);  // a repeated key: the last one wins
        return true;
    }

    PrefSnapshot values_;
    std::string key_;
    bool inObject_ = false;
    bool done_ = false;
};

// ---------------------------------------------------------------------------------------------
// Files.

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

struct FileRead {
    int error = 0;
    std::string bytes;
};

FileRead ReadWholeFile(const std::string& path) {
    FileRead read;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        read.error = errno;
        return read;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            read.bytes.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            read.error = errno;
            break;
        }
    }
    ::close(fd);
    return read;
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

bool PosixDisk::WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    return CloseKeeping(fd, WriteAll(fd, bytes));
}

bool PosixDisk::SyncFile(const std::string& path) { return SyncPath(path, O_RDONLY); }

bool PosixDisk::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixDisk::SyncDirectory(const std::string& directory) {
    if (SyncPath(directory, O_RDONLY | O_DIRECTORY)) return true;
    // Some file systems cannot sync a directory at all; the rename is as safe as it gets.
    return errno == EINVAL;
}

// ---------------------------------------------------------------------------------------------
// The document

std::string EncodePrefs(const PrefSnapshot& snapshot) {
    Json document = Json::object();
    std::string leftOut;
    for (const auto& [key, value] : snapshot) {
        if (IsNonFinite(value)) {
            leftOut += (leftOut.empty() ? "" : ", ") + key;
        } else {
            document[key] = ToJson(value);
        }
    }
    if (!leftOut.empty()) Log("prefs: not a finite number, left out of the document: " + leftOut);
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<PrefSnapshot> DecodePrefs(const std::string& text) {
    DocumentReader reader;
    try {
        if (!Json::sax_parse(text, &reader)) return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    return reader.TakeValues();
}

// ---------------------------------------------------------------------------------------------
// FilePrefBackend

FilePrefBackend::FilePrefBackend(std::string path, std::shared_ptr<Disk> disk)
    : path_(std::move(path)),
      directory_(DirectoryOf(path_)),
      disk_(disk ? std::move(disk) : std::make_shared<PosixDisk>()),
      writer_([this] { WriterLoop(); }) {}

FilePrefBackend::~FilePrefBackend() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

// A "<path>.tmp" left by a crash is never read: the next write truncates and replaces it.
PrefSnapshot FilePrefBackend::Load() {
    FileRead read = ReadWholeFile(path_);
    if (read.error == ENOENT) return {};
    if (read.error != 0) {
        MoveAside("cannot be read (" + ErrorText(read.error) + ")");
        return {};
    }
    std::optional<PrefSnapshot> values = DecodePrefs(read.bytes);
    if (!values) {
        MoveAside("is not a preference document");
        return {};
    }
    return std::move(*values);
}

void FilePrefBackend::MoveAside(const std::string& why) {
    const std::string aside = FreeAsideName(path_);
    if (disk_->Rename(path_, aside)) {
        Log("prefs: " + path_ + " " + why + "; moved it to " + aside + " and started empty");
        return;
    }
    const int error = errno;
    Log("prefs: " + path_ + " " + why + " and could not be moved to " + aside + " (" +
        ErrorText(error) + "); started empty");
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
    const std::string temporary = path_ + ".tmp";
    const char* step = nullptr;
    const std::string* target = &temporary;
    if (!disk_->WriteFile(temporary, bytes)) {
        step = "write";
    } else if (!disk_->SyncFile(temporary)) {
        step = "sync";
    } else if (!disk_->Rename(temporary, path_)) {
        step = "rename";
    } else if (!disk_->SyncDirectory(directory_)) {
        step = "sync directory";
        target = &directory_;
    } else {
        return true;
    }
    const int error = errno;
    Log("prefs: could not save " + path_ + ": " + step + " " + *target + " failed (" +
        ErrorText(error) + "); the values stay in memory and the next save tries again");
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
    Log("prefs: cannot create the directory " + dir + ": " + error.message());
    return false;
}

}  // namespace engine
