// Best runs as files in the data folder's replays/.
#include "backends/desktop/run_folder.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "backends/desktop/file_prefs.h"
#include "platform/file_read.h"
#include "platform/log.h"

namespace engine {

// Load and Keep both name a level's file through here, so they cannot disagree. The number is
// padded to two digits and grows past them: level 7 gives level-07.ivr, level 123 gives
// level-123.ivr. The longest int still fits the 32 bytes.
std::string FolderRunShelf::PathOf(int level) const {
    char name[32];
    std::snprintf(name, sizeof name, "level-%02d.ivr", level);
    return folder_ + "/" + name;
}

std::optional<std::string> FolderRunShelf::Load(int level) {
    const std::string path = PathOf(level);
    FileRead read = ReadRegularFile(path, kMaxKeptRunBytes);
    // A level with no kept run yet is an ordinary case, so it is not logged.
    if (read.error == ENOENT) return std::nullopt;
    if (read.error != 0) {
        Log("replays: " + path + " is not a run this game keeps (it " +
            FileReadFault(read, kMaxKeptRunBytes) + "); left alone");
        return std::nullopt;
    }
    return std::move(read.bytes);
}

bool FolderRunShelf::Keep(int level, const std::string& bytes) {
    // The folder must be there first, because the atomic write puts its temporary file beside the
    // target.
    if (!EnsureDirectory(folder_)) {
        Log("replays: cannot make " + folder_ + "; the run of level " + std::to_string(level) +
            " is not kept");
        return false;
    }
    PosixDisk disk;
    std::string failure;
    if (WriteFileAtomically(disk, PathOf(level), bytes, failure)) return true;
    Log("replays: the run of level " + std::to_string(level) + " is not kept: " + failure);
    return false;
}

}  // namespace engine
