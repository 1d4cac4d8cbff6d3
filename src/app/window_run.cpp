// Setting up and playing the window game; drawing the scenario runner's screenshots offscreen.
#include "app/window_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/best_runs.h"
#include "app/game_setup.h"
#include "app/game_sound.h"
#include "app/online_play.h"
#include "app/record_files.h"
#include "app/scenario_runner.h"
#include "backends/desktop/desktop_loop.h"
#include "backends/desktop/desktop_storage.h"
#include "backends/desktop/file_prefs.h"
#include "backends/desktop/folder_resources.h"
#include "backends/desktop/share_folder.h"
#include "backends/desktop/window_state.h"
#include "backends/gles/gles_renderer.h"
#include "backends/gles/offscreen_context.h"
#include "backends/glfw/glfw_window.h"
#include "platform/run_tape.h"
#include "replay/level_witness.h"
#include "replay/replay.h"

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

// The window's icon at every size the build drew (assets/CMakeLists.txt: icons/ivorela-N.png).
std::vector<engine::Picture> LoadIcons(const std::string& assets) {
    std::vector<engine::Picture> icons;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(assets + "/icons", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ivorela-", 0) != 0 || entry.path().extension() != ".png") continue;
        engine::Picture icon = engine::ReadPngFile(entry.path().string());
        if (!icon.Empty()) icons.push_back(std::move(icon));
    }
    // Smallest first, as the desktop lists them.
    std::sort(icons.begin(), icons.end(),
              [](const engine::Picture& a, const engine::Picture& b) { return a.width < b.width; });
    if (icons.empty()) std::cerr << "ivorela: no window icon in " << assets << "/icons\n";
    return icons;
}

// The data folder of this session, where the window keeps its own record.
std::string DataDirOf(const engine::Storage& storage) {
    const auto* desktop = dynamic_cast<const engine::DesktopStorage*>(&storage);
    return desktop ? desktop->DataDir() : "";
}

// --frame-times FILE: a line for each picture the window showed, the milliseconds on the steady
// clock when it went up, so a measure can tell the frames a second the player saw and how evenly.
class FrameTimes {
public:
    FrameTimes(const std::optional<std::string>& file, const engine::GlesRenderer& renderer)
        : renderer_(renderer) {
        if (file) out_.open(*file);
        if (file && !out_) std::cerr << "ivorela: cannot write " << *file << "\n";
    }
    void AfterFrame() {
        if (!out_.is_open() || renderer_.FramesDrawn() == drawn_) return;
        drawn_ = renderer_.FramesDrawn();
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        out_ << std::fixed << std::chrono::duration<double, std::milli>(now).count() << "\n";
    }

private:
    const engine::GlesRenderer& renderer_;
    std::ofstream out_;
    int drawn_ = 0;
};

int Play(engine::Engine& engine, engine::GlfwWindow& window, const Options& options,
         const std::string& stateFile, const std::function<void()>& afterFrame = {}) {
    const engine::FolderResources resources(engine::AssetsBesideExecutable());
    window.SetIcon(LoadIcons(resources.Root()));
    engine::GlesRenderer renderer(resources);
    renderer.SetSoftwareSamples(kSoftwareWindowSamples);
    renderer.SetSoftwareRenderScale(kSoftwareWindowScale);
    renderer.SetSoftwareFullSizeShare(kSoftwareWindowFullSizeShare);
    // The first poll reports the picture's size, before the first frame is drawn; the picture
    // keeps 9:16 in the middle of whatever the framebuffer is.
    window.onResize = [&renderer, &window](int width, int height) {
        renderer.SetViewport(width, height);
        const engine::GameArea area = window.Area();
        renderer.SetScreenPlacement(area.x, area.y, area.framebufferWidth, area.framebufferHeight);
    };
    const auto remember = [&window, &stateFile] {
        if (!stateFile.empty()) engine::WriteWindowState(stateFile, window.State());
    };
    window.onStateChanged = remember;
    FrameTimes times(options.frameTimes, renderer);
    const int status = engine::RunWindowLoop(engine, window, &renderer, [&] {
        times.AfterFrame();
        if (afterFrame) afterFrame();
    });
    window.onResize = nullptr;
    window.onStateChanged = nullptr;
    remember();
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

// How a replay shown in a window ended, as a headless replay tells it.
int WindowReplayVerdict(engine::Engine& engine, const engine::RunFeeder& feeder) {
    if (feeder.StopAsked() && !feeder.Done()) {
        std::cout << "replay: stopped at frame " << feeder.Frame() << "\n";
        return 0;
    }
    if (feeder.DivergedAt() || !feeder.MatchesClaim(engine)) {
        std::cout << "replay: diverges at frame " << feeder.DivergedAt().value_or(feeder.Frame())
                  << "\n";
        return 3;
    }
    std::cout << "replay: matches\n";
    return 0;
}

int RunWindowReplay(const Options& options) {
    std::string error;
    const std::optional<engine::RunRecord> record = ReadRecordFile(options.replay, error);
    if (record && !replay::RefusalOf(*record).empty())
        error = options.replay + ": " + replay::RefusalOf(*record);
    if (!record || !error.empty()) {
        std::cerr << "ivorela: " << error << "\n";
        return 2;
    }
    engine::Engine engine;
    engine.SetCapabilities(engine::DesktopCapabilities());
    GameSound sound(engine);
    SetUpGame(engine, options, nullptr, 0);
    replay::StartAt(engine, *record);
    replay::LevelWitness witness;
    engine::RunFeeder feeder(*record, witness, true);
    engine.SetTap(&feeder);
    engine::GlfwWindow window;
    if (!window.Open(std::nullopt, "Ivorela - replay", error)) {
        std::cerr << "ivorela: cannot open a window: " << error << "\n";
        return 3;
    }
    const int status = Play(engine, window, options, "", [&engine, &feeder] {
        if (feeder.Done() || feeder.StopAsked() || feeder.DivergedAt()) engine.Quit();
    });
    engine.SetTap(nullptr);
    return status != 0 ? status : WindowReplayVerdict(engine, feeder);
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
    BestRuns bestRuns(engine, storage->OpenRunShelf());
    std::optional<OnlinePlay> online;
    if (engine::OnlineServices* services = OnlineOf(engine)) {
        online.emplace(bestRuns.Recorder(), *services);
        bestRuns.WatchFrom(*services);
    }
    if (!LoadFirstScene(engine, options)) return 2;

    const std::string dataDir = DataDirOf(*storage);
    const std::string stateFile = dataDir.empty() ? "" : engine::WindowStateFile(dataDir);
    engine::GlfwWindow window;
    const auto remembered = stateFile.empty() ? std::nullopt : engine::ReadWindowState(stateFile);
    if (!window.Open(remembered, "Ivorela", error)) {
        std::cerr << "ivorela: cannot open a window: " << error << "\n"
                  << "ivorela: without a display, try --demo or --headless --script FILE\n";
        return 3;
    }
    return Play(engine, window, options, stateFile);
}

}  // namespace ivorela
