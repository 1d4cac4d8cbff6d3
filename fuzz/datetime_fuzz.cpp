// The stored date-time text on arbitrary bytes: what parses formats back to the same text and
// parses again to the same value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = engine::DateTime::Parse(text);
    if (!parsed) return 0;
    const std::string formatted = parsed->ToString();
    const auto again = engine::DateTime::Parse(formatted);
    if (!again || *again != *parsed || formatted != text) {
        std::fprintf(stderr, "format then parse changed the value: %s\n", formatted.c_str());
        std::abort();
    }
    return 0;
}
