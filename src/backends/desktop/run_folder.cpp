// Best runs as files in the data folder's replays/.
#include "backends/desktop/run_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/desktop/file_prefs.h"
#include "platform/log.h"

namespace engine {

std::string FolderRunShelf::PathOf(int level) const {
    char name[32];
    std::snprintf(name, sizeof name, "level-%02d.ivr", level);
    return folder_ + "/" + name;
}

std::optional<std::string> FolderRunShelf::Load(int level) {
    const std::string path = PathOf(level);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxKeptRunBytes) {
        Log("replays: " + path + " is not a run this game keeps; left alone");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) return std::nullopt;
    return bytes.str();
}

bool FolderRunShelf::Keep(int level, const std::string& bytes) {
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
