// The desktop storage backend: the preference store as one JSON document in the data
// directory, written by one writer thread so that a commit never stalls a frame.
//
// Contract it fills (see platform/prefs.h): Load reads the document, keeping every value that
// reads (platform/prefs_document.h); a document with values that do not, or that stops being
// JSON part way, is moved aside whole and the kept values are written back at once; one that
// is not a file (a pipe, a device), is over the size limit or cannot be read is moved aside,
// logged, and the store starts empty. A link is moved aside itself, never what it points to.
// Until a damaged document is moved aside nothing is written over it: each commit tries again.
// One this account may not read (EACCES) is no damage: it stays where it is, logged, and no
// save of this run writes over it.
// Commit hands the newest snapshot to the writer thread and returns; Flush waits until that
// snapshot is on disk or its write has failed and been logged.
//
// A write never leaves a torn document: it writes a new "<file>.tmp-<pid>-<n>" (created
// exclusively, never through a link), flushes it to disk, renames it over the document and
// flushes the directory, so two writers on one file never tear or discard each other's
// document. When the document is a symbolic link the write goes where it points and the link
// stays. A failed write (read-only or full disk, a file-size limit) is logged; the values stay
// in memory and the next commit tries again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/prefs.h"
#include "platform/prefs_document.h"

namespace engine {

// The file operations of one write, each a step a crash can fall between. Tests replace it
// to stop after any step or to fail like a full disk.
class Disk {
public:
    virtual ~Disk() = default;
    // Each returns false (with errno set) on failure.
    // Creates `path` and writes `bytes` to it; EEXIST when anything is there already (a link
    // there is not followed), so a write never lands in another's file.
    virtual bool WriteNewFile(const std::string& path, const std::string& bytes) = 0;
    virtual bool SyncFile(const std::string& path) = 0;
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool SyncDirectory(const std::string& directory) = 0;
    // Removes a temporary file that a failed write left.
    virtual bool Remove(const std::string& path) = 0;
};

// The real file system (POSIX).
class PosixDisk : public Disk {
public:
    bool WriteNewFile(const std::string& path, const std::string& bytes) override;
    bool SyncFile(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool SyncDirectory(const std::string& directory) override;
    bool Remove(const std::string& path) override;
};

// Writes `bytes` as `target` so that a crash at any point leaves the old file or the new one
// whole: a new temporary file beside it, flushed, renamed over it, the directory flushed.
// False with `failure` saying which step failed and why (the temporary is removed).
bool WriteFileAtomically(Disk& disk, const std::string& target, const std::string& bytes,
                         std::string& failure);

// False, with `error` (EACCES, EPERM), when the document at `path` is there but this account
// may not read it; true when it can be opened or any other fault is the load's to report.
bool DocumentReadable(const std::string& path, int& error);

// Where the game keeps its files: $XDG_DATA_HOME/ivorela when that is an absolute path, else
// $HOME/.local/share/ivorela.
std::string DefaultDataDirectory();
// Creates `dir` and its missing parents; false (and a log line) when it is not a directory then.
bool EnsureDirectory(const std::string& dir);

class FilePrefBackend : public PrefBackend {
public:
    // `path` is the document, e.g. <data dir>/prefs.json; its directory must exist.
    explicit FilePrefBackend(std::string path, std::shared_ptr<Disk> disk = nullptr);
    ~FilePrefBackend() override;
    FilePrefBackend(const FilePrefBackend&) = delete;
    FilePrefBackend& operator=(const FilePrefBackend&) = delete;

    PrefSnapshot Load() override;
    void Commit(const PrefSnapshot& snapshot) override;
    void Flush() override;

    const std::string& Path() const { return path_; }
    // Writes that reached the disk whole, and writes that failed, since the backend opened.
    uint64_t Written() const;
    uint64_t Failed() const;

private:
    void WriterLoop();
    bool WriteDocument(const std::string& bytes);
    bool WriteAtomically(const std::string& target, const std::string& bytes);
    bool SaveFailed(const std::string& what);
    void SetAside(const std::string& why, const std::string& then);
    bool MoveAside(std::string& aside);
    bool ClearTheWay();
    void RemoveStaleTemporaries();
    void Handled(std::unique_ptr<PrefSnapshot>& snapshot, uint64_t covers, bool ok);

    std::string path_;
    std::shared_ptr<Disk> disk_;
    // A damaged document is still where the next write would go.
    std::atomic<bool> asideOwed_{false};
    // The document was there but this account may not read it: nothing is written over it.
    std::atomic<bool> unreadable_{false};
    bool unreadableSaid_ = false;  // the writer's: its refusal was logged

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the writer: a snapshot is waiting, or stop
    std::condition_variable done_;  // Flush: the waiting snapshot was handled
    std::unique_ptr<PrefSnapshot> pending_;
    // The writer's last snapshot, given back so that a commit copies into its nodes.
    std::unique_ptr<PrefSnapshot> spare_;
    uint64_t committed_ = 0;  // snapshots handed over
    uint64_t handled_ = 0;    // snapshots written or failed (the writer skips stale ones)
    uint64_t written_ = 0;
    uint64_t failed_ = 0;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace engine
