// The scenario-script parser on arbitrary text: it never crashes, an error names a line of the
// text, and commands come in the order of their lines.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/scenario_script.h"
#include "quiet_log.h"

namespace {

[[noreturn]] void Broken(const char* what, int line) {
    std::fprintf(stderr, "%s (line %d)\n", what, line);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ivorela::Script script = ivorela::ParseScript(text);
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (script.error && (script.error->line < 1 || script.error->line > lines)) {
        Broken("the error names a line the text does not have", script.error->line);
    }
    int previous = 0;
    for (const ivorela::ScriptCommand& c : script.commands) {
        if (c.line <= previous || c.line > lines) Broken("a command is out of line order", c.line);
        previous = c.line;
    }
    return 0;
}
