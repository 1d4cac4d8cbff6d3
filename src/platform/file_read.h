// Reading one of the game's own small files whole: never blocked by a pipe, never fed for ever
// by a device, never more than a bound in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

struct FileRead {
    // 0 when `bytes` is the whole file; ENOENT when nothing is there; EFBIG when it is over
    // the bound (`size` then says how large, unread); any other errno as the system gave it
    // (EACCES for a file this account may not read).
    int error = 0;
    // What is there when it is not a regular file (a folder, a pipe, a device, a socket): it is
    // not read. "a folder", "a pipe", "a device" or "a socket".
    const char* notAFile = nullptr;
    std::string bytes;
    uint64_t size = 0;
};

// The whole file at `path` (a link is followed) when it is a regular file of at most `limit`
// bytes. Opened without waiting (a pipe there would hold the game up) and read no further than
// the bound even when it grows while being read.
FileRead ReadRegularFile(const std::string& path, size_t limit);

// What a failed read says in a log line: "is a pipe, not a file", "is N bytes, over the limit
// of L", "cannot be read (Permission denied)".
std::string FileReadFault(const FileRead& read, size_t limit);

}  // namespace engine
