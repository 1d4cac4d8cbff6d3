// The preference store's document: its JSON text and its parse, shared by every backend that
// keeps the store as text (a file on the desktop, the browser's storage on the web).
#include "platform/prefs_document.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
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
// rather than losing the whole document; a key that is not UTF-8 is left out like a NaN.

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

// ---------------------------------------------------------------------------------------------
// UTF-8

// The length of the UTF-8 sequence at `at`; 0 when the bytes there are not one (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, or cut short).
size_t Utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    // The second byte's range is narrower after the leads of overlong forms and surrogates.
    unsigned char low = 0x80, high = 0xBF;
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0 || at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

bool IsUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8Length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading. The store writes one flat object, so a player's progress is read value by value: a
// value the store never writes (a true, a null, an array, a nested object, a number no int32 or
// float holds, a text with bytes that are not UTF-8) is dropped on its own and the others are
// kept. Where the text stops being JSON (a trailing comma, a file cut short) the members read
// whole before that point are kept, and the error names the byte. An editor's byte order marks,
// UTF-16 with its mark, and NULs or spaces after the object (a file system's zero fill) are no
// fault at all.

std::string OverLimit(const char* what, size_t size, size_t limit) {
    return std::string(what) + " of " + std::to_string(size) + " bytes, over the limit of " +
           std::to_string(limit);
}

// UTF-16 (after its byte order mark) as UTF-8. A unit that is half of a surrogate pair, or a
// last byte with no partner, becomes a byte that is not UTF-8: a text holding it is dropped as
// damaged, and anywhere else it is where the document stops being JSON.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    const auto unit = [&](size_t at) -> uint32_t {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
        return bigEndian ? (byte(at) << 8) | byte(at + 1) : byte(at) | (byte(at + 1) << 8);
    };
    std::string out;
    out.reserve(bytes.size());
    size_t at = 2;
    for (; at + 1 < bytes.size(); at += 2) {
        uint32_t code = unit(at);
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        if (high && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 && unit(at + 2) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            out += '\xFF';
            continue;
        }
        AppendUtf8(out, code);
    }
    if (at < bytes.size()) out += '\xFF';
    return out;
}

bool IsUtf16(std::string_view text, bool& bigEndian) {
    if (text.size() < 2) return false;
    bigEndian = text[0] == '\xFE' && text[1] == '\xFF';
    return bigEndian || (text[0] == '\xFF' && text[1] == '\xFE');
}

void IntFromLexeme(std::string_view lexeme, std::optional<PrefValue>& value, std::string& why) {
    const bool negative = lexeme[0] == '-';
    int64_t magnitude = 0;
    for (const char digit : lexeme.substr(negative ? 1 : 0)) {
        magnitude = magnitude * 10 + (digit - '0');
        if (magnitude > (int64_t{1} << 31)) break;  // already too big, and kept from overflowing
    }
    const int64_t number = negative ? -magnitude : magnitude;
    if (number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
        why = "an integer beyond 32 bits";
        return;
    }
    value = static_cast<int32_t>(number);
}

void FloatFromLexeme(std::string_view lexeme, std::optional<PrefValue>& value, std::string& why) {
    // strtod reads the decimal point of the C locale, which a library may have changed.
    std::string digits(lexeme);
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') std::replace(digits.begin(), digits.end(), '.', point);
    const double number = std::strtod(digits.c_str(), nullptr);
    // At and beyond this a float rounds to infinity.
    if (!(std::fabs(number) < 0x1.ffffffp+127)) {
        why = "a number beyond a float";
        return;
    }
    value = static_cast<float>(number);
}

// One member as read, before it is kept.
struct Member {
    std::string key;
    std::optional<PrefValue> value;
    std::string why;  // set when the value is dropped
    bool number = false;
};

class DocumentReader {
public:
    explicit DocumentReader(const std::string& text) : text_(text) {}
    DecodedPrefs Read();
    // The reading of a text that is already UTF-8 (a UTF-16 document's after conversion).
    DecodedPrefs ReadUtf8();

private:
    int Peek() const { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1; }
    bool Fail(const char* what);
    void SkipSpace();
    bool SkipDigits();
    bool ReadObject();
    bool ReadMembers();
    bool AfterObject();
    bool ReadMember(Member& member);
    void Keep(Member& member);
    bool ReadKey(std::string& key, const char*& damage);
    bool ReadValue(std::optional<PrefValue>& value, std::string& why);
    bool ReadText(std::optional<PrefValue>& value, std::string& why);
    bool ReadString(std::string& out, const char*& damage);
    void ReadEscape(std::string& out, const char*& damage);
    size_t PlainRun(size_t at) const;
    bool HexAt(size_t at, uint32_t& code) const;
    bool ReadNumber(std::optional<PrefValue>& value, std::string& why);
    bool ReadLiteral(std::string_view word);
    bool SkipNested();
    bool AfterNestedValue(std::vector<char>& closers);

    const std::string& text_;
    size_t at_ = 0;
    std::string error_;
    DecodedPrefs result_;
};

DecodedPrefs DocumentReader::Read() {
    if (text_.size() > kMaxPrefDocumentTextBytes) {
        result_.error = OverLimit("a document", text_.size(), kMaxPrefDocumentTextBytes);
        return std::move(result_);
    }
    bool bigEndian = false;
    if (IsUtf16(text_, bigEndian)) {
        const std::string utf8 = Utf16ToUtf8(text_, bigEndian);
        return DocumentReader(utf8).ReadUtf8();
    }
    return ReadUtf8();
}

DecodedPrefs DocumentReader::ReadUtf8() {
    // Byte order marks, as an editor may add one (or one more each time it saves).
    while (text_.compare(at_, 3, "\xEF\xBB\xBF") == 0) at_ += 3;
    if (!ReadObject()) result_.error = std::move(error_);
    // Measured as the store writes it, the same measure as a save's: a document that loads
    // can always be saved again.
    const size_t written = result_.values.empty() ? 0 : EncodePrefs(result_.values).size();
    if (written > kMaxPrefDocumentBytes) {
        DecodedPrefs refused;
        refused.error =
            OverLimit("a document", written, kMaxPrefDocumentBytes) + " as the store writes it";
        return refused;
    }
    return std::move(result_);
}

bool DocumentReader::Fail(const char* what) {
    error_ = std::string(what) + " at byte " + std::to_string(at_);
    return false;
}

void DocumentReader::SkipSpace() {
    for (int c = Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = Peek()) ++at_;
}

bool DocumentReader::SkipDigits() {
    const size_t start = at_;
    while (Peek() >= '0' && Peek() <= '9') ++at_;
    return at_ > start;
}

bool DocumentReader::ReadObject() {
    SkipSpace();
    if (Peek() != '{') return Fail(Peek() < 0 ? "no JSON value" : "not a JSON object");
    ++at_;
    SkipSpace();
    if (Peek() != '}' && !ReadMembers()) return false;
    ++at_;
    return AfterObject();
}

// Up to the closing '}'. Each member is kept as soon as it is read whole, so a fault further on
// costs only what follows it.
bool DocumentReader::ReadMembers() {
    for (;;) {
        Member member;
        if (!ReadMember(member)) return false;
        // A number is whole only once the ',' or '}' after it shows where it ends: "12" may be
        // the start of 125 in a file cut short, and "0" of "01" no value at all.
        if (!member.number) Keep(member);
        SkipSpace();
        const int c = Peek();
        if (member.number && (c == ',' || c == '}')) Keep(member);
        if (c == '}') return true;
        if (c != ',') return Fail("a ',' or '}' was expected");
        ++at_;
        SkipSpace();
    }
}

// Spaces and NULs may follow the object: a file system can leave zeros after a crash.
bool DocumentReader::AfterObject() {
    for (int c = Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0; c = Peek()) {
        ++at_;
    }
    return Peek() < 0 || Fail("more text after the document");
}

bool DocumentReader::ReadMember(Member& member) {
    const char* keyDamage = nullptr;
    if (!ReadKey(member.key, keyDamage)) return false;
    member.number = Peek() == '-' || (Peek() >= '0' && Peek() <= '9');
    if (!ReadValue(member.value, member.why)) return false;
    if (keyDamage) {
        member.why = std::string("a key ") + keyDamage;
    } else if (member.key.size() > kMaxPrefKeyBytes) {
        member.why = OverLimit("a key", member.key.size(), kMaxPrefKeyBytes);
    }
    return true;
}

void DocumentReader::Keep(Member& member) {
    if (member.why.empty()) {
        // A repeated key: the last one wins.
        result_.values[std::move(member.key)] = std::move(*member.value);
    } else {
        result_.dropped.push_back({std::move(member.key), std::move(member.why)});
    }
}

// A key, its ':' and the space after it.
bool DocumentReader::ReadKey(std::string& key, const char*& damage) {
    if (Peek() != '"') return Fail("a key in quotes was expected");
    if (!ReadString(key, damage)) return false;
    SkipSpace();
    if (Peek() != ':') return Fail("a ':' was expected");
    ++at_;
    SkipSpace();
    return true;
}

// False only when the text stops being JSON; a value the store cannot hold leaves `value` empty
// and says `why`.
bool DocumentReader::ReadValue(std::optional<PrefValue>& value, std::string& why) {
    switch (Peek()) {
        case '"':
            return ReadText(value, why);
        case '{':
            why = "an object";
            return SkipNested();
        case '[':
            why = "an array";
            return SkipNested();
        case 't':
            why = "true, not a number or a text";
            return ReadLiteral("true");
        case 'f':
            why = "false, not a number or a text";
            return ReadLiteral("false");
        case 'n':
            why = "null";
            return ReadLiteral("null");
        default:
            return ReadNumber(value, why);
    }
}

bool DocumentReader::ReadText(std::optional<PrefValue>& value, std::string& why) {
    std::string text;
    const char* damage = nullptr;
    if (!ReadString(text, damage)) return false;
    if (damage) {
        why = std::string("a text ") + damage;
    } else if (text.size() > kMaxPrefTextBytes) {
        why = OverLimit("a text", text.size(), kMaxPrefTextBytes);
    } else {
        value = std::move(text);
    }
    return true;
}

// From the opening quote past the closing one. Bytes a JSON text may not hold set `damage` (the
// first fault found) and the reading goes on: the quotes still say where the text ends.
bool DocumentReader::ReadString(std::string& out, const char*& damage) {
    const size_t start = at_++;
    for (;;) {
        const int c = Peek();
        if (c < 0) {
            at_ = start;
            return Fail("a text that never ends");
        }
        if (c == '"') {
            ++at_;
            return true;
        }
        if (c == '\\') {
            ReadEscape(out, damage);
            continue;
        }
        if (const size_t plain = PlainRun(at_)) {
            out.append(text_, at_, plain);
            at_ += plain;
            continue;
        }
        size_t length = c < 0x20 ? 0 : Utf8Length(text_, at_);
        if (length == 0) {
            // Kept as it is, so that a log line shows the key with its bad byte replaced.
            if (!damage) damage = c < 0x20 ? "with a raw control character" : "that is not UTF-8";
            length = 1;
        }
        out.append(text_, at_, length);
        at_ += length;
    }
}

// After a backslash: the escaped character, or `damage` for an escape JSON has not (an unknown
// letter, \u without four hex digits, half of a surrogate pair).
void DocumentReader::ReadEscape(std::string& out, const char*& damage) {
    static constexpr std::string_view kLetters = "\"\\/bfnrt";
    static constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
    ++at_;
    const int c = Peek();
    if (c < 0) return;  // the text never ends: ReadString says so
    ++at_;
    const size_t simple = kLetters.find(static_cast<char>(c));
    uint32_t code = 0;
    if (simple != std::string_view::npos) {
        out += kMeanings[simple];
        return;
    }
    if (c == 'u' && HexAt(at_, code)) {
        at_ += 4;
        uint32_t low = 0;
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        if (high && text_.compare(at_, 2, "\\u") == 0 && HexAt(at_ + 2, low) && low >= 0xDC00 &&
            low <= 0xDFFF) {
            at_ += 6;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code < 0xD800 || code > 0xDFFF) {
            AppendUtf8(out, code);
            return;
        }
    }
    if (!damage) damage = "with a bad escape";
}

// How many bytes from `at` need no check (printable ASCII other than '"' and '\\').
size_t DocumentReader::PlainRun(size_t at) const {
    size_t end = at;
    for (; end < text_.size(); ++end) {
        const unsigned char c = static_cast<unsigned char>(text_[end]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
    }
    return end - at;
}

bool DocumentReader::HexAt(size_t at, uint32_t& code) const {
    if (at + 4 > text_.size()) return false;
    code = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text_[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        code = code * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

// A JSON number: digits alone are an integer, with a '.' or an exponent a float.
bool DocumentReader::ReadNumber(std::optional<PrefValue>& value, std::string& why) {
    const size_t start = at_;
    if (Peek() == '-') ++at_;
    if (Peek() == '0') {
        ++at_;
    } else if (!SkipDigits()) {
        at_ = start;
        return Fail("not a JSON value");
    }
    bool integral = true;
    if (Peek() == '.') {
        ++at_;
        integral = false;
        if (!SkipDigits()) return Fail("a digit was expected");
    }
    if (Peek() == 'e' || Peek() == 'E') {
        ++at_;
        integral = false;
        if (Peek() == '+' || Peek() == '-') ++at_;
        if (!SkipDigits()) return Fail("a digit was expected");
    }
    const std::string_view lexeme(text_.data() + start, at_ - start);
    if (integral) {
        IntFromLexeme(lexeme, value, why);
    } else {
        FloatFromLexeme(lexeme, value, why);
    }
    return true;
}

bool DocumentReader::ReadLiteral(std::string_view word) {
    if (text_.compare(at_, word.size(), word) != 0) return Fail("not a JSON value");
    at_ += word.size();
    return true;
}

// Steps over an object or an array, however deep, checking that it is JSON; nothing in it is
// kept. A list of open brackets rather than recursion, so no depth can exhaust the stack.
bool DocumentReader::SkipNested() {
    std::vector<char> closers;
    do {
        const int c = Peek();
        if (c == '{' || c == '[') {
            closers.push_back(c == '{' ? '}' : ']');
            ++at_;
            SkipSpace();
            if (Peek() != closers.back()) {
                std::string key;
                const char* damage = nullptr;
                if (closers.back() == '}' && !ReadKey(key, damage)) return false;
                continue;  // on to the first value inside
            }
            ++at_;
            closers.pop_back();
        } else {
            std::optional<PrefValue> unused;
            std::string why;
            if (!ReadValue(unused, why)) return false;
        }
        if (!AfterNestedValue(closers)) return false;
    } while (!closers.empty());
    return true;
}

// After a value inside the brackets: closes those that end here, then steps past the ',' (and
// in an object the next key) to the next value.
bool DocumentReader::AfterNestedValue(std::vector<char>& closers) {
    while (!closers.empty()) {
        SkipSpace();
        if (Peek() == closers.back()) {
            ++at_;
            closers.pop_back();
            continue;
        }
        if (Peek() != ',') return Fail("a ',' or a closing bracket was expected");
        ++at_;
        SkipSpace();
        std::string key;
        const char* damage = nullptr;
        return closers.back() != '}' || ReadKey(key, damage);
    }
    return true;
}

}  // namespace

std::string EncodePrefs(const PrefSnapshot& snapshot) {
    Json document = Json::object();
    std::string leftOut;
    for (const auto& [key, value] : snapshot) {
        if (!IsUtf8(key)) {
            // Written with U+FFFD for its bad bytes, it could meet a real key of that spelling
            // and one of the two would be lost at the next load.
            Log("prefs: the key " + PrefKeyForLog(key) + " is not UTF-8; left out of the document");
        } else if (IsNonFinite(value)) {
            leftOut += (leftOut.empty() ? "" : ", ") + key;
        } else {
            document[key] = ToJson(value);
        }
    }
    if (!leftOut.empty()) Log("prefs: not a finite number, left out of the document: " + leftOut);
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

DecodedPrefs DecodePrefs(const std::string& text) { return DocumentReader(text).Read(); }

void LogDroppedPrefs(const std::string& document, const DecodedPrefs& decoded) {
    for (const DroppedPref& dropped : decoded.dropped) {
        Log("prefs: " + document + ": the value of " + PrefKeyForLog(dropped.key) +
            " does not read (" + dropped.why + "); left out");
    }
}

std::string PrefKeyForLog(std::string_view key) {
    constexpr size_t kShown = 60;
    const std::string shown(key.substr(0, kShown));
    // Escaped, so that a key with a line break or bad bytes still makes one readable line.
    std::string quoted = Json(shown).dump(-1, ' ', false, Json::error_handler_t::replace);
    return key.size() > kShown ? quoted + "..." : quoted;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    const int tail = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    static constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLead[tail] | (code >> (6 * tail)));
    for (int i = tail - 1; i >= 0; --i) out += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
}

}  // namespace engine
