// The preference store's document: one JSON object of integers, floats and texts, the same
// text in every backend that keeps the store as text (the desktop file, the browser's storage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs.h"

namespace engine {

// A document over this is refused whole: the game's own is a few kilobytes, and reading or
// writing a runaway one would stall every start and every save.
inline constexpr size_t kMaxPrefDocumentBytes = 1024 * 1024;

// Integers as JSON integers, texts as strings, floats with the fewest digits that read back bit
// for bit and always a '.' or an exponent; a NaN or infinite float, and a key that is not UTF-8,
// are left out, with a log line.
std::string EncodePrefs(const PrefSnapshot& snapshot);

// A value of the document that does not read, and why.
struct DroppedPref {
    std::string key;
    std::string why;
};

struct DecodedPrefs {
    // Every value that reads.
    PrefSnapshot values;
    // The values that do not (a true, a null, a number no int32 or float holds, a text with bad
    // bytes, a key or text over its limit): each left out on its own.
    std::vector<DroppedPref> dropped;
    // Set when the text is not a JSON object at all (or is over kMaxPrefDocumentBytes): why,
    // with the byte offset; nothing is read then.
    std::string error;

    bool Damaged() const { return !error.empty() || !dropped.empty(); }
};

// Reads every value of the document that the store could have written.
DecodedPrefs DecodePrefs(const std::string& text);

// One log line per dropped value of `document` (a file, a storage key), naming its key and why.
void LogDroppedPrefs(const std::string& document, const DecodedPrefs& decoded);

// A code point (below U+110000) appended to `out` as UTF-8.
void AppendUtf8(std::string& out, uint32_t code);

// A key as it appears in log lines: quoted and escaped, cut after a few dozen bytes.
std::string PrefKeyForLog(std::string_view key);

}  // namespace engine
