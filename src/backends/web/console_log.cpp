// console.info for the engine's lines.
#include "backends/web/console_log.h"

#include <emscripten/emscripten.h>

#include <string>

namespace engine {
namespace {

// clang-format off
EM_JS(void, ivorela_console_info, (const char* line), {
    console.info(UTF8ToString(line));
});
// clang-format on

}  // namespace

void ConsoleLog::WriteLine(std::string_view line) {
    const std::string text(line);
    ivorela_console_info(text.c_str());
}

}  // namespace engine
