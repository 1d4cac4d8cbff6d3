// Reading a scenario script from its file: only a regular file, and only up to a bound, so a
// FIFO, a device or a huge file is refused with a reason instead of hanging or exhausting memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ivorela {

// Far beyond any script written or generated for the game (the longest are about a megabyte).
inline constexpr size_t kMaxScriptBytes = 64 * 1024 * 1024;

// The whole text, or empty with `error` set to a one-line reason naming the file.
std::optional<std::string> ReadScriptFile(const std::string& path, std::string& error,
                                          size_t limit = kMaxScriptBytes);

}  // namespace ivorela
