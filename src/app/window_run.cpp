// Setting up and playing the window game; drawing the scenario runner's screenshots offscreen.
#include "app/window_run.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "app/game_setup.h"
#include "app/game_sound.h"
#include "app/scenario_runner.h"
#include "backends/desktop/desktop_loop.h"
#include "backends/desktop/folder_resources.h"
#include "backends/desktop/share_folder.h"
#include "backends/gles/gles_renderer.h"
#include "backends/gles/offscreen_context.h"
#include "backends/glfw/glfw_window.h"

namespace ivorela {
namespace {

// A player's session differs each time unless a seed is asked for.
uint64_t SessionSeed(const Options& options) {
    if (options.seed) return *options.seed;
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// The home screen, or straight into the level asked for; false when there is no such scene.
bool LoadFirstScene(engine::Engine& engine, const Options& options) {
    std::string error;
    if (StartFirstScene(engine, options, error)) return true;
    std::cerr << "ivorela: " << error << "\n";
    return false;
}

int Play(engine::Engine& engine, engine::GlfwWindow& window, GameSound& sound) {
    const engine::FolderResources resources(engine::AssetsBesideExecutable());
    engine::GlesRenderer renderer(resources);
    // The first poll reports the framebuffer's size, before the first frame is drawn.
    window.onResize = [&renderer](int width, int height) { renderer.SetViewport(width, height); };
    const int status =
        engine::RunWindowLoop(engine, window, &renderer, [&sound] { sound.Update(); });
    window.onResize = nullptr;
    return status;
}

// Made at the first screenshot. The renderer is declared last so that it goes first, while its
// context is current and still exists.
struct Screenshots {
    ~Screenshots() {
        if (renderer) context.MakeCurrent();
    }
    engine::FolderResources resources{engine::AssetsBesideExecutable()};
    engine::OffscreenGlContext context;
    std::unique_ptr<engine::GlesRenderer> renderer;
};

bool EnsureRenderer(Screenshots& shots, const engine::Engine& engine, std::string& error) {
    if (shots.renderer) {
        if (shots.context.MakeCurrent()) return true;
        error = "the GL context was lost";
        return false;
    }
    std::string why;
    if (!shots.context.Open(engine.screen().width, engine.screen().height, why)) {
        error = "no GL context to draw with (" + why + ")";
        return false;
    }
    shots.renderer = std::make_unique<engine::GlesRenderer>(shots.resources);
    return true;
}

// Drawing reads the state only and the renderer is not the engine's, so the frames that follow
// are the same as without the screenshot.
bool TakeScreenshot(Screenshots& shots, engine::Engine& engine, const std::string& file,
                    std::string& error) {
    if (!EnsureRenderer(shots, engine, error)) return false;
    shots.renderer->DrawFrame(engine);
    const engine::Picture picture = shots.renderer->ReadFrame();
    if (picture.Empty()) {
        error = "the frame could not be drawn";
        return false;
    }
    if (!engine::WritePng(file, picture)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace

bool AttachScreenshots(ScenarioRunner& runner, engine::Engine& engine) {
    auto shots = std::make_shared<Screenshots>();
    runner.SetScreenshotter([shots, &engine](const std::string& file, std::string& error) {
        return TakeScreenshot(*shots, engine, file, error);
    });
    return true;
}

int RunWindowGame(const Options& options) {
    std::string error;
    const std::unique_ptr<engine::Storage> storage = OpenDataDirStorage(options, true, error);
    if (!storage) {
        std::cerr << "ivorela: " << error << "\n";
        return 2;
    }
    engine::Engine engine;
    engine.SetCapabilities(engine::DesktopCapabilities());
    GameSound sound(engine);
    SetUpGame(engine, options, storage.get(), SessionSeed(options));
    if (!LoadFirstScene(engine, options)) return 2;

    engine::GlfwWindow window;
    if (!window.Open(engine::kDefaultWindowWidth, engine::kDefaultWindowHeight, "Ivorela", error)) {
        std::cerr << "ivorela: cannot open a window: " << error << "\n"
                  << "ivorela: without a display, try --demo or --headless --script FILE\n";
        return 3;
    }
    return Play(engine, window, sound);
}

}  // namespace ivorela
