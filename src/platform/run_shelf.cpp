// Choosing which run a shelf keeps, and the text form of its bytes.
#include "platform/run_shelf.h"

#include "platform/log.h"

namespace engine {
namespace {

// A character's position is its six-bit value, so this order and DigitValue's offsets must agree:
// 'a' stands at 26, '0' at 52.
constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<std::string> MemoryRunShelf::Load(int level) {
    auto it = kept_.find(level);
    if (it == kept_.end()) return std::nullopt;
    return it->second;
}

bool MemoryRunShelf::Keep(int level, const std::string& bytes) {
    kept_[level] = bytes;
    return true;
}

// A kept run that fails to decode is logged and then counts as none, which lets KeepIfBest replace
// it whatever it scored.
std::optional<RunRecord> LoadBest(RunShelf& shelf, int level) {
    const std::optional<std::string> bytes = shelf.Load(level);
    if (!bytes) return std::nullopt;
    std::string error;
    std::optional<RunRecord> record = DecodeRunRecord(*bytes, error);
    if (!record) Log("replays: the kept run of level " + std::to_string(level) + " is " + error);
    return record;
}

bool KeepIfBest(RunShelf& shelf, const RunRecord& record) {
    if (!record.finished) return false;
    const int level = record.start.level;
    const std::optional<RunRecord> kept = LoadBest(shelf, level);
    // Scores are compared only under one stamp; a kept run with another stamp gives way even to a
    // lower score. A tie keeps the older run: with 500 kept, a new 500 is turned away.
    if (kept && kept->stamp == record.stamp && kept->claim.score >= record.claim.score) {
        return false;
    }
    const std::string bytes = EncodeRunRecord(record);
    // The limit counts the binary form; as text, 65536 bytes become 87384 characters.
    if (bytes.size() > kMaxKeptRunBytes) {
        Log("replays: the run of level " + std::to_string(level) + " is " +
            std::to_string(bytes.size()) + " bytes, over the " + std::to_string(kMaxKeptRunBytes) +
            " a kept run may take; not kept");
        return false;
    }
    return shelf.Keep(level, bytes);
}

std::string ToBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Through uint8_t first, since a signed char of 0x80 or more would spread ones over the
        // bits above. The single byte 0x4D gives n = 0x4D0000, so digits 19 and 16 and two pads:
        // "TQ==".
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        text += kDigits[(n >> 18) & 63];
        text += kDigits[(n >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return text;
}

std::optional<std::string> FromBase64(std::string_view text) {
    // Empty text passes and gives empty bytes, not nothing.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding only at the very end, and only in the last two places.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // A digit after a pad fails, as in "TQ=A", and so does a '=' anywhere else, for which
            // DigitValue gives -1.
            if (pad > 0 || (v[k] = DigitValue(c)) < 0) return std::nullopt;
        }
        const uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        bytes += static_cast<char>((n >> 16) & 0xff);
        // Each pad means one byte less: "TQ==" has two, so only 0x4D comes out.
        if (pad < 2) bytes += static_cast<char>((n >> 8) & 0xff);
        if (pad < 1) bytes += static_cast<char>(n & 0xff);
    }
    return bytes;
}

}  // namespace engine
