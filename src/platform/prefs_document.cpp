// The preference store's document: its JSON text and its parse, shared by every backend that
// keeps the store as text (a file on the desktop, the browser's storage on the web).
#include "platform/prefs_document.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/log.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// The document. Integers are JSON integers and texts JSON strings. A float is written as the
// double nearest to its own shortest decimal digits (0.1f as 0.1, 1e-45f as 1e-45), which
// reads back bit for bit; the JSON writer always gives a float a '.' or an exponent (1.0f is
// "1.0"), so it never reads back as an integer. NaN and the infinities have no JSON number:
// such a key is left out of the document, with a log line, and keeps its value in memory
// until the game quits. A text that is not UTF-8 is written with U+FFFD for its bad bytes
// rather than losing the whole document.

// The web toolchain's library has no std::bit_cast.
bool SameBits(float a, float b) {
    uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

double FloatForJson(float value) {
    // The fewest digits that read back as the same float (nine always do). printf and strtod
    // rather than to_chars, which the web toolchain's library lacks for floating point.
    for (int digits = 1; digits <= 9; ++digits) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const double shortest = std::strtod(text, nullptr);
        if (SameBits(static_cast<float>(shortest), value)) {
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

}  // namespace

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
    // Every fault of the text reaches the reader's parse_error, so nothing throws here (the web
    // build has no exceptions).
    if (!Json::sax_parse(text, &reader)) return std::nullopt;
    return reader.TakeValues();
}

}  // namespace engine
