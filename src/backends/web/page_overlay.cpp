// The overlays are the page's elements #message and #closed; the calm goes to the page's
// window.ivorelaCalm.
#include "backends/web/page_overlay.h"

#include <emscripten/emscripten.h>

namespace engine {
namespace {

// clang-format off
EM_JS(void, ivorela_page_message, (const char* text), {
    const box = document.getElementById("message");
    if (!box) return;
    const message = UTF8ToString(text);
    box.textContent = message;
    box.hidden = message.length === 0;
});
// clang-format on

// clang-format off
EM_JS(void, ivorela_page_canvas, (int shown), {
    if (Module.canvas) Module.canvas.style.visibility = shown ? "visible" : "hidden";
});
// clang-format on

// clang-format off
EM_JS(void, ivorela_page_closed, (), {
    if (Module.canvas) Module.canvas.style.display = "none";
    const message = document.getElementById("message");
    if (message) message.hidden = true;
    const closed = document.getElementById("closed");
    if (closed) closed.hidden = false;
    document.title = "Ivorela";
});
// clang-format on

// clang-format off
EM_JS(void, ivorela_page_calm, (int calm), {
    if (typeof window.ivorelaCalm === "function") window.ivorelaCalm(calm !== 0);
});
// clang-format on

}  // namespace

void ShowPageMessage(const std::string& text) { ivorela_page_message(text.c_str()); }

void ShowCanvas(bool shown) { ivorela_page_canvas(shown ? 1 : 0); }

void ShowClosingScreen() { ivorela_page_closed(); }

void TellPageCalm(bool calm) {
    static int told = -1;  // nothing told yet
    if (told == (calm ? 1 : 0)) return;
    told = calm ? 1 : 0;
    ivorela_page_calm(told);
}

}  // namespace engine
