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

// A document over this, measured as the store writes it (EncodePrefs), is refused whole at a
// load and at a save alike: the game's own is a few kilobytes, and reading or writing a runaway
// one would stall every start and every save. One measure at both ends, so that whatever loads
// can be saved again.
inline constexpr size_t kMaxPrefDocumentBytes = 1024 * 1024;
// The most text read to find that out: a document edited by hand may be looser than the store
// writes it (other spacing, escapes for plain letters).
inline constexpr size_t kMaxPrefDocumentTextBytes = 4 * kMaxPrefDocumentBytes;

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
    // Set where the text stops being a JSON object: why, with the byte offset. `values` then
    // holds the members read whole before that point. Over the size limit nothing is read.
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
