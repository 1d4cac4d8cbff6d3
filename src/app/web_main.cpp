// The game in a browser page: the page's window, storage, resources and sound, the same
// renderer and game as the desktop, run on the browser's animation frames.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/best_runs.h"
#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/game_sound.h"
#include "app/online_play.h"
#include "app/options.h"
#include "app/run_state.h"
#include "app/state_dump.h"
#include "backends/gles/gles_renderer.h"
#include "backends/web/browser_resources.h"
#include "backends/web/browser_storage.h"
#include "backends/web/console_log.h"
#include "backends/web/fetch_http.h"
#include "backends/web/page_overlay.h"
#include "backends/web/web_loop.h"
#include "backends/web/web_window.h"
#include "home/main_screen_manager.h"
#include "platform/local_services.h"
#include "run/game_manager.h"
#include "scenes/controls.h"
#include "scenes/next_landing.h"

namespace ivorela {
namespace {

// The page address's query, without its '?' (freed here), when the page was served to its own
// tests (<meta name="ivorela-test-switches" content="on">); empty in a player's page, whose
// address never picks a level, a seed or the advertisements.
// clang-format off
EM_JS(char*, ivorela_page_query, (), {
    const meta = document.querySelector('meta[name="ivorela-test-switches"]');
    const query = meta && meta.content === "on" ? window.location.search.slice(1) : "";
    return allocateUTF8(query);
});
// clang-format on

// The page's own origin when the page that was served says its server serves the game services
// too (<meta name="ivorela-online" content="same-origin">); empty otherwise.
// clang-format off
EM_JS(char*, ivorela_page_server, (), {
    const meta = document.querySelector('meta[name="ivorela-online"]');
    const same = meta && meta.content === 'same-origin' && /^https?:$/.test(location.protocol);
    return allocateUTF8(same ? location.origin : "");
});
// clang-format on

std::string PageServer() {
    char* raw = ivorela_page_server();
    std::string origin = raw ? raw : "";
    std::free(raw);
    return origin;
}

// The few options a test page's address may carry (?level=3&seed=7&ads=none&ad-seconds=1),
// checked by the same parser as the command line; anything else is ignored. The game services'
// server is never the address's to choose: only the page's own origin, when it serves them.
Options PageOptions() {
    char* raw = ivorela_page_query();
    const std::string query = raw ? raw : "";
    std::free(raw);
    std::vector<std::string> args;
    for (size_t start = 0; start < query.size();) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        start = end + 1;
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = pair.substr(0, eq);
        if (key != "level" && key != "seed" && key != "ads" && key != "ad-seconds") continue;
        args.push_back("--" + key);
        args.push_back(pair.substr(eq + 1));
    }
    ParsedOptions parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "ivorela: the page address asks for %s; ignored\n",
                     parsed.error.c_str());
        parsed.options = Options{};
    }
    if (const std::string server = PageServer(); !server.empty()) parsed.options.online = server;
    return parsed.options;
}

uint64_t PageSeed(const Options& options) {
    if (options.seed) return *options.seed;
    return static_cast<uint64_t>(emscripten_get_now() * 1000.0) ^
           static_cast<uint64_t>(emscripten_random() * 4294967296.0);
}

// Everything the page's game is made of; it lives until the game quits.
struct PageGame {
    engine::Engine engine;
    engine::WebWindow window;
    engine::BrowserResources resources;
    std::unique_ptr<engine::GlesRenderer> renderer;
    std::unique_ptr<GameSound> sound;
    std::unique_ptr<BestRuns> bestRuns;
    std::unique_ptr<OnlinePlay> online;
    std::shared_ptr<const engine::StorageHealth> storage;
    bool toldUnkept = false;  // the player has heard that their progress is not kept
};

PageGame* game = nullptr;

// The page's inspector, for bug reports and the browser tests: Module.ivorelaInspect.state()
// gives the scenario runner's dump of the game, .control(name) the centre of a control (by name
// or bound operation) in CSS pixels from the canvas's top-left, or null, .rect(name) the laid-out
// rectangle of an active UI object of that name as [left, top, width, height] in the same
// pixels, or null, and .nextTileX() the x
// of the tile the ball comes down on next, as a player sees the lane (null outside a run), and
// .pixel(fx, fy) the RGBA of the renderer's last frame at fractions of it from its top-left.
// clang-format off
EM_JS(void, ivorela_install_inspector, (), {
    Module.ivorelaInspect = {
        state: () => {
            const text = _ivorela_inspect_state();
            const json = UTF8ToString(text);
            _free(text);
            return JSON.parse(json);
        },
        control: (name) => {
            const out = _malloc(8);
            const text = allocateUTF8(name);
            const found = _ivorela_inspect_control(text, out);
            const point = found ? [HEAPF32[out >> 2], HEAPF32[(out >> 2) + 1]] : null;
            _free(text);
            _free(out);
            return point;
        },
        rect: (name) => {
            const out = _malloc(16);
            const text = allocateUTF8(name);
            const found = _ivorela_inspect_rect(text, out);
            const rect = found ? Array.from(HEAPF32.subarray(out >> 2, (out >> 2) + 4)) : null;
            _free(text);
            _free(out);
            return rect;
        },
        pixel: (fx, fy) => {
            const out = _malloc(4);
            const found = _ivorela_inspect_pixel(fx, fy, out);
            const rgba = found ? Array.from(HEAPU8.subarray(out, out + 4)) : null;
            _free(out);
            return rgba;
        },
        nextTileX: () => {
            const x = _ivorela_inspect_next_tile_x();
            return Number.isNaN(x) ? null : x;
        },
    };
});
// clang-format on

StateDumper& Dumper() {
    static StateDumper dumper = [] {
        StateDumper d;
        d.SetReporter(ReportRunState);
        return d;
    }();
    return dumper;
}

// The home screen with nothing over it: no panel, alert or advertisement, so a reload onto a
// new build loses nothing the player is in the middle of.
bool HomeCalm(engine::Engine& engine) {
    const auto* home = Marvolt::Skelda::MainScreenManager::mainScreenManagerRef;
    if (!home || home->AnyPanelOpen() || engine.PendingSceneIndex() >= 0) return false;
    const engine::LocalServices* local = engine.services().Local();
    return !local || (!local->CurrentAlert() && !local->CurrentAd());
}

// A moment the player can read a notice without losing anything by it: the home screen, a level
// before its run starts, or a run's result; nothing else over the game.
bool MomentToTell(engine::Engine& engine) {
    const engine::LocalServices* local = engine.services().Local();
    if (!local || local->CurrentAlert() || local->CurrentAd() || engine.PendingSceneIndex() >= 0)
        return false;
    if (Marvolt::Skelda::MainScreenManager::mainScreenManagerRef) return true;
    const auto* run = Marvolt::Skelda::GameManager::gameManagerRef;
    if (!run) return false;
    return !run->gameIsStarted || (run->OutScreenCan && run->OutScreenCan->ActiveInHierarchy());
}

// Once a page: the browser keeps none of the progress (its storage full, or blocked for the
// site), so what the player wins now is gone when the page closes. Trying again commits the
// store at once, for a player who has just made room.
void TellWhenProgressUnkept(PageGame& g) {
    if (g.toldUnkept || !g.storage || g.storage->failing == 0 || !MomentToTell(g.engine)) return;
    g.toldUnkept = true;
    g.engine.services().ShowAlert(
        "Progress not saved",
        "This browser is not keeping Ivorela's progress: its storage is full, or blocked for "
        "this site. What you win now is lost when the page closes.",
        "Try again", "Play on", [&g](int button) {
            if (button != 0) return;
            g.engine.prefs().Save();
            g.engine.services().ShowToast(
                g.storage->failing == 0 ? "Progress saved" : "Still not saved",
                engine::ToastLength::Short);
        });
}

engine::BrowserLoopHooks Hooks(PageGame& g) {
    engine::BrowserLoopHooks hooks;
    hooks.ready = [&g] { return g.resources.Ready(); };
    hooks.afterFrame = [&g] {
        engine::TellPageCalm(HomeCalm(g.engine));
        TellWhenProgressUnkept(g);
    };
    hooks.onContext = [&g](bool lost) {
        if (lost) {
            engine::ShowPageMessage("The picture was lost for a moment. Getting it back...");
        } else {
            g.renderer->ForgetGpuResources();
            engine::ShowPageMessage("");
        }
        engine::ShowCanvas(!lost);
    };
    hooks.onQuit = [] { engine::ShowClosingScreen(); };
    return hooks;
}

int Start() {
    static engine::ConsoleLog console;
    engine::SetLogSink(&console);
    const Options options = PageOptions();
    game = new PageGame();  // the page's frames use it after main returns
    std::string error;
    if (!game->window.Open(error)) {
        // The player's next step: a browser that draws it, or the drawing its own settings
        // turned off.
        engine::ShowPageMessage("Ivorela cannot start here: " + error +
                                ".\nTry another browser, or turn on hardware acceleration in "
                                "this browser's settings.");
        return 3;
    }
    game->engine.SetCapabilities(game->window.GetCapabilities());
    game->sound = std::make_unique<GameSound>(game->engine);
    engine::BrowserStorage storage;
    game->storage = storage.Health();
    UseHttpClients([] { return std::make_unique<engine::FetchHttpClient>(); });
    SetUpGame(game->engine, options, &storage, PageSeed(options));
    game->bestRuns = std::make_unique<BestRuns>(game->engine, storage.OpenRunShelf());
    if (engine::OnlineServices* online = OnlineOf(game->engine)) {
        game->online = std::make_unique<OnlinePlay>(game->bestRuns->Recorder(), *online);
        game->bestRuns->WatchFrom(*online);
    }
    if (!StartFirstScene(game->engine, options, error)) {
        engine::ShowPageMessage("Ivorela cannot start: " + error + ".");
        return 2;
    }
    ivorela_install_inspector();
    game->resources.Prepare();
    game->renderer = std::make_unique<engine::GlesRenderer>(game->resources);
    game->window.onResize = [](int w, int h) { game->renderer->SetViewport(w, h); };
    engine::RunBrowserLoop(game->engine, game->window, game->renderer.get(), Hooks(*game));
    return 0;
}

}  // namespace
}  // namespace ivorela

extern "C" {
EMSCRIPTEN_KEEPALIVE char* ivorela_inspect_state() {
    engine::LogCapture none;  // the page's log goes to the console, not into the dump
    const std::string line = ivorela::Dumper().DumpLine(ivorela::game->engine, none);
    char* out = static_cast<char*>(std::malloc(line.size() + 1));
    std::copy(line.c_str(), line.c_str() + line.size() + 1, out);
    return out;
}

// Reads the whole frame back, which stalls the GPU: for tests and bug reports only.
EMSCRIPTEN_KEEPALIVE int ivorela_inspect_pixel(float fx, float fy, uint8_t* out) {
    const engine::Picture frame = ivorela::game->renderer->ReadFrame();
    if (frame.Empty() || fx < 0 || fy < 0 || fx >= 1 || fy >= 1) return 0;
    const size_t x = static_cast<size_t>(fx * static_cast<float>(frame.width));
    const size_t y = static_cast<size_t>(fy * static_cast<float>(frame.height));
    std::copy_n(frame.rgba.begin() + static_cast<std::ptrdiff_t>((y * frame.width + x) * 4), 4,
                out);
    return 1;
}

EMSCRIPTEN_KEEPALIVE float ivorela_inspect_next_tile_x() {
    if (!Marvolt::Skelda::GameManager::gameManagerRef) return std::nanf("");
    return ivorela::NextLandingTileX(ivorela::game->engine);
}

EMSCRIPTEN_KEEPALIVE int ivorela_inspect_control(const char* name, float* out) {
    engine::Engine& engine = ivorela::game->engine;
    engine::UiButton* button = ivorela::FindActiveControl(engine, name);
    if (!button) return 0;
    const std::optional<engine::Vec2> centre = ivorela::ControlCentre(*button);
    if (!centre) return 0;
    const engine::Screen& screen = engine.screen();
    const float ratio = screen.pixelRatio > 0 ? screen.pixelRatio : 1.0f;
    out[0] = centre->x / ratio;
    out[1] = (static_cast<float>(screen.height) - centre->y) / ratio;
    return 1;
}

EMSCRIPTEN_KEEPALIVE int ivorela_inspect_rect(const char* name, float* out) {
    engine::Engine& engine = ivorela::game->engine;
    for (const auto& o : engine.Objects()) {
        if (!o->ActiveInHierarchy() || o->Name() != name) continue;
        const auto* rect = o->GetComponent<engine::UiRect>();
        const engine::UiCanvas* canvas = rect ? rect->Canvas() : nullptr;
        if (!canvas) continue;
        const engine::Rect r = rect->CanvasRect();
        const float ratio = engine::CssPixelRatio(engine.screen());
        const engine::Vec2 at = canvas->CanvasToScreen({r.x, r.y + r.height});
        const engine::Vec2 size = canvas->CanvasToScreen({r.width, r.height});
        out[0] = at.x / ratio;
        out[1] = (static_cast<float>(engine.screen().height) - at.y) / ratio;
        out[2] = size.x / ratio;
        out[3] = size.y / ratio;
        return 1;
    }
    return 0;
}
}

int main() { return ivorela::Start(); }
