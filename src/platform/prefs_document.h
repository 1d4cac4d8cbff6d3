// The preference store's document: one JSON object of integers, floats and texts, the same
// text in every backend that keeps the store as text (the desktop file, the browser's storage).
#pragma once

#include <optional>
#include <string>

#include "platform/prefs.h"

namespace engine {

// Integers as JSON integers, texts as strings, floats with the fewest digits that read back bit
// for bit and always a '.' or an exponent; a NaN or infinite float is left out, with a log line.
std::string EncodePrefs(const PrefSnapshot& snapshot);
// Empty when the text is not a JSON object of integers, floats and texts.
std::optional<PrefSnapshot> DecodePrefs(const std::string& text);

}  // namespace engine
