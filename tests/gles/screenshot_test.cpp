// The scenario runner's `screenshot` on an offscreen context: the PNG of the engine's screen,
// unchanged frames after it, a file that cannot be written, and a run drawn every frame that
// replays undrawn. Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/scenario_runner.h"
#include "app/window_run.h"
#include "backends/desktop/folder_resources.h"
#include "backends/gles/gles_renderer.h"
#include "backends/gles/offscreen_context.h"
#include "backends/headless/headless.h"
#include "platform/camera.h"
#include "platform/run_tape.h"
#include "platform/ui.h"
#include "replay/level_witness.h"
#include "replay/replay.h"

using engine::Engine;
using engine::SceneObject;

namespace {

constexpr int kWidth = 180;  // not the default screen, so the picture must follow the engine's
constexpr int kHeight = 320;
constexpr const char* kNoContext = "no GL context";

// A camera on a spinning cube, and a label.
class Spin : public engine::Component {
public:
    // The turn is a fixed 5 degrees a call and does not look at the time, so the rotation counts
    // the frames run: after 3 calls it is 15 degrees, and one stray extra frame would leave a
    // different angle.
    void OnFrame() override {
        Object().SetLocalRotation(Object().LocalRotation() * engine::Quat::Euler(0, 5, 0));
    }
};

void BuildScene(Engine& e) {
    e.CreateObject("Camera").AddComponent<engine::Camera>();
    SceneObject& cube = e.CreateObject("Cube");
    cube.SetLocalPosition({0, 0, 4});
    cube.AddComponent<engine::MeshRenderer>().material.baseColor = {0.8f, 0.3f, 0.1f, 1};
    cube.AddComponent<Spin>();
    SceneObject& canvas = e.CreateObject("Canvas");
    canvas.AddComponent<engine::UiCanvas>();
    SceneObject& label = e.CreateObject("Label", &canvas);
    label.AddComponent<engine::UiRect>().sizeDelta = {400, 100};
    label.AddComponent<engine::UiText>().text = "Ivorela";
}

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs one script in a fresh headless engine and hands back its status and both streams. Two calls
// share no backend, so they start from the same state and their outputs can be compared.
Outcome RunWithScreenshots(const std::string& script) {
    engine::HeadlessOptions options;
    options.screen = {kWidth, kHeight, 1.0f};
    engine::HeadlessBackend backend(options);
    backend.engine().RegisterScene(1, BuildScene);
    backend.engine().LoadSceneAsync(1);
    std::ostringstream out, err;
    Outcome o;
    {
        // The runner is destroyed at the end of this block, before the streams are copied, so text
        // written as late as its destructor would still reach the outcome.
        ivorela::ScenarioRunner runner(backend, out, err);
        // An EXPECT, because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(ivorela::AttachScreenshots(runner, backend.engine()));
        o.status = runner.Run(script, "test.scn");
    }
    o.out = out.str();
    o.err = err.str();
    return o;
}

// A file that cannot be opened gives an empty vector, which the caller's size check catches.
// Binary mode keeps the line-end bytes of the signature as they are on every platform.
std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// IHDR's width or height: big-endian, after the signature and the chunk's length and type.
uint32_t HeaderField(const std::vector<unsigned char>& png, size_t at) {
    // Each step moves the earlier bytes up by eight bits: 00 00 01 40 gives 1, then 1 * 256 + 64 =
    // 320. The caller must have checked that four bytes exist from `at`, as the indexing is
    // unchecked.
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | png[at + i];
    return v;
}

std::string TempPng(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

TEST(ScriptScreenshot, WritesAPngOfTheEngineScreenAndLeavesTheFramesAlone) {
    const std::string file = TempPng("ivorela_screenshot_test.png");
    // A picture left by an earlier run would otherwise pass for this one's.
    std::filesystem::remove(file);
    const Outcome shot = RunWithScreenshots("frames 3\nscreenshot " + file + "\nframes 3\ndump\n");
    // Looked at before any other check, so a machine without GL skips the test and does not fail
    // it.
    if (shot.err.find(kNoContext) != std::string::npos) GTEST_SKIP() << shot.err;
    ASSERT_EQ(shot.status, 0) << shot.err;
    const std::vector<unsigned char> png = ReadBytes(file);
    // 24 bytes reach the end of the height: 8 of signature, 4 of length, 4 of type, then the width
    // at 16 and the height at 20. It must be an ASSERT, since the reads below would run past a
    // shorter file.
    ASSERT_GE(png.size(), 24u);
    const std::vector<unsigned char> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    EXPECT_EQ(HeaderField(png, 16), static_cast<uint32_t>(kWidth));
    EXPECT_EQ(HeaderField(png, 20), static_cast<uint32_t>(kHeight));
    // The frames are split 3 and 3 here too, so the two scripts differ by the screenshot line
    // alone.
    const Outcome plain = RunWithScreenshots("frames 3\nframes 3\ndump\n");
    EXPECT_EQ(shot.out, plain.out) << "drawing must not change the frames that follow";
    std::filesystem::remove(file);
}

TEST(ScriptScreenshot, AFileThatCannotBeWrittenStopsAtItsLine) {
    // The screenshot is on the script's second line, which is the 2 in the expected message, and
    // the dump after it is what would fill `out` if the run went on.
    const Outcome o = RunWithScreenshots("frames 1\nscreenshot /nonexistent/dir/shot.png\ndump\n");
    if (o.err.find(kNoContext) != std::string::npos) GTEST_SKIP() << o.err;
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("test.scn:2: screenshot: cannot write /nonexistent/dir/shot.png"),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(o.out.empty()) << "the run stops before the dump";
}

}  // namespace

namespace {

// A run drawn every frame, as a window draws it, is the run its record replays headless:
// drawing only reads the state.
TEST(DrawnRun, ReplaysUndrawnToTheSameChecksums) {
    // Declared first so that it is destroyed last, after the renderer that draws through it.
    engine::OffscreenGlContext context;
    std::string why;
    if (!context.Open(kWidth, kHeight, why)) GTEST_SKIP() << why;
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeDemoGame(6, 3, error);
    ASSERT_TRUE(game.backend) << error;
    engine::Engine& e = game.backend->engine();
    e.SetScreen({kWidth, kHeight, 1.0f});
    const engine::FolderResources assets(engine::AssetsBesideExecutable());
    engine::GlesRenderer renderer(assets);
    e.SetRenderer(&renderer);
    replay::LevelWitness witness;
    engine::RunRecorder recorder(e, witness, replay::kSimulationStamp);
    std::vector<engine::RunRecord> records;
    // The record arrives by reference, so a copy is kept for the replay below.
    recorder.onRecord = [&records](const engine::RunRecord& r) { records.push_back(r); };
    ivorela::DemoPlayer(*game.backend, 3).Play(900);
    recorder.Finish();
    // The renderer is declared after the game and so is destroyed before it; the engine must let
    // go of it first.
    e.SetRenderer(nullptr);
    ASSERT_EQ(records.size(), 1u);
    // A run that scored next to nothing would match its replay too easily to prove much.
    EXPECT_GT(records[0].claim.score, 5);
    EXPECT_EQ(replay::Replay(records[0]).verdict, replay::Verdict::Matches);
}

}  // namespace
