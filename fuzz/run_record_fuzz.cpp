// A run's record from arbitrary bytes, as `ivorela --replay FILE` reads and plays it: decoding
// never crashes and says why it refuses; a record that decodes encodes to a form that decodes
// to the same again; a short one replays without crashing, whatever its start and entries hold.
// Each input is tried as it is and with its trailer made to match, so the search reaches past
// the check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/run_record.h"
#include "quiet_log.h"
#include "replay/replay.h"

namespace {

// Replays longer than this take the fuzzer's time without reaching anything new.
constexpr uint32_t kMostReplayedFrames = 600;

std::string Resealed(std::string_view bytes) {
    std::string sealed(bytes.substr(0, bytes.size() < 4 ? 0 : bytes.size() - 4));
    const uint32_t crc = engine::Crc32(sealed);
    for (int i = 0; i < 4; ++i) sealed += static_cast<char>((crc >> (8 * i)) & 0xff);
    return sealed;
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Try(const std::string& bytes) {
    std::string error;
    const auto record = engine::DecodeRunRecord(bytes, error);
    if (!record) {
        if (error.empty()) Fail("a refused record without a reason");
        return;
    }
    const std::string encoded = engine::EncodeRunRecord(*record);
    const auto again = engine::DecodeRunRecord(encoded, error);
    if (!again) Fail("a decoded record does not decode once encoded");
    if (engine::EncodeRunRecord(*again) != encoded) Fail("a record changes when encoded again");
    if (record->claim.frames <= kMostReplayedFrames) replay::Replay(*record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Try(std::string(bytes));
    Try(Resealed(bytes));
    return 0;
}
