// Executing a scenario script on the headless backend.
#include "app/scenario_runner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <thread>
#include <variant>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "platform/datetime.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "run/game_manager.h"
#include "scenes/controls.h"

namespace ivorela {
namespace {

// Parses a script, then plays its commands in order on a headless engine until one fails or the
// engine is asked to quit. Each command is a variant, and std::visit picks the Do overload for the
// type it holds; a Do returns false once Fail has written the reason. The runner steps the backend
// only in Frame, which also moves the engine's clock, so commands that do not call it act between
// two frames. Script pointer commands and autoplay share one finger, and handDown_ tells whether
// autoplay's press still holds it.
constexpr float kReferenceWidth = 720.0f;

using Marvolt::Skelda::GameManager;

// Whether the run has reached autoplay's goal; steering for a time has none.
bool Reached(cmd::Autoplay::Time, const GameManager&) { return false; }
// A stage past the goal counts too: with a goal of 2, a run already at stage 3 ends autoplay
// before it steers.
bool Reached(cmd::Autoplay::Boost goal, const GameManager& gm) {
    return gm.BoostMode >= goal.stage;
}
bool Reached(cmd::Autoplay::Score goal, const GameManager& gm) { return gm.point >= goal.points; }
// The autoplay loop reads this flag between frames, so a flag raised and cleared within one frame
// goes unnoticed.
bool Reached(cmd::Autoplay::Power, const GameManager& gm) { return gm.JumpPower; }

std::string Describe(cmd::Autoplay::Time) { return "the end of its time"; }
std::string Describe(cmd::Autoplay::Boost goal) {
    return "boost stage " + std::to_string(goal.stage);
}
std::string Describe(cmd::Autoplay::Score goal) { return "score " + std::to_string(goal.points); }
std::string Describe(cmd::Autoplay::Power) { return "a power jump"; }

// Overload resolution picks the test from the goal's type, so a new goal type needs its own
// Reached and Describe before this compiles.
bool GoalReached(const cmd::Autoplay& c, const GameManager& gm) {
    return std::visit([&](auto goal) { return Reached(goal, gm); }, c.goal);
}

std::string GoalText(const cmd::Autoplay& c) {
    return std::visit([](auto goal) { return Describe(goal); }, c.goal);
}

// A stored value, as the store keeps its kind.
// "%g" seconds, as a script writes them.
std::string SecondsText(double seconds) {
    // "%g" keeps six significant digits, so the text stays far below 32 characters: 2.5 gives
    // "2.5" and 1000000 gives "1e+06".
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

bool AnyObjectNamed(const engine::Engine& engine, const std::string& name) {
    return engine.FindObject(name) != nullptr;
}

}  // namespace

ScenarioRunner::ScenarioRunner(engine::HeadlessBackend& backend, std::ostream& out,
                               std::ostream& err)
    : backend_(backend),
      engine_(backend.engine()),
      out_(out),
      err_(err),
      hand_(backend, 0, DemoOptions{0.0f, false}) {
    engine::Clock::Set(*engine::DateTime::Parse(kScenarioStartTime));
    clockMicros_ = RealMicroseconds();
}

// The clock is set through static calls and would outlive the runner, so it is handed back to
// system time here.
ScenarioRunner::~ScenarioRunner() { engine::Clock::UseSystemTime(); }

// The whole script is parsed before the first command runs, so a typo on the last line is reported
// without playing a frame.
int ScenarioRunner::Run(const std::string& scriptText, const std::string& scriptName) {
    scriptName_ = scriptName;
    const Script script = ParseScript(scriptText);
    if (script.error) {
        err_ << scriptName_ << ":" << script.error->line << ": " << script.error->message << "\n";
        return 2;
    }
    for (const ScriptCommand& c : script.commands) {
        if (!Execute(c)) return 2;
        // Checked after each command: once the game has quit, the remaining commands are skipped
        // and the result is still 0.
        if (engine_.QuitRequested()) break;
    }
    engine_.prefs().Flush();
    return 0;
}

// Each command's own step, given only its own values.
bool ScenarioRunner::Execute(const ScriptCommand& c) {
    line_ = c.line;
    // Every alternative of the command variant needs a Do overload, or this call does not compile.
    return std::visit([this](const auto& command) { return Do(command); }, c.command);
}

// Returns false so that a command can report and stop in one `return Fail(...)`. It relies on
// line_, which Execute sets before the command starts.
bool ScenarioRunner::Fail(const std::string& message) {
    err_ << scriptName_ << ":" << line_ << ": " << message << "\n";
    return false;
}

// The run's real time to the clock's own precision; rounded, so 60 frames of 1/60 s are one
// whole second however the sum of their steps falls.
int64_t ScenarioRunner::RealMicroseconds() const {
    return std::llround(engine_.time().RealTime() * 1e6);
}

// One frame at the fixed step; the clock moves with the frame's real time as a player's does,
// so a 3-hour lock made before it shows 02 : 59 : 59 after it.
void ScenarioRunner::Frame() {
    backend_.RunFrame();
    const int64_t now = RealMicroseconds();
    engine::Clock::AdvanceMicroseconds(now - clockMicros_);
    clockMicros_ = now;
}

engine::Vec2 ScenarioRunner::ToScreen(engine::Vec2 reference) const {
    // Both axes use the width's factor. On a screen 1080 wide the scale is 1.5, so (360, 640)
    // becomes (540, 960) whatever the height.
    const float scale = static_cast<float>(engine_.screen().width) / kReferenceWidth;
    return {reference.x * scale, reference.y * scale};
}

bool ScenarioRunner::Do(const cmd::Frames& c) {
    for (int64_t i = 0; i < c.count && !engine_.QuitRequested(); ++i) Frame();
    return true;
}

bool ScenarioRunner::Do(const cmd::Seconds& c) {
    const int64_t frames = backend_.FramesFor(c.seconds);
    for (int64_t i = 0; i < frames && !engine_.QuitRequested(); ++i) Frame();
    return true;
}

bool ScenarioRunner::Do(const cmd::Until& c) {
    const int64_t budget = backend_.FramesFor(c.seconds);
    for (int64_t i = 0;; ++i) {
        const engine::SceneObject* o = engine_.FindObject(c.name);
        const bool active = o && o->ActiveInHierarchy();
        if (active == c.active) return true;
        if (i == budget || engine_.QuitRequested()) break;
        Frame();
    }
    std::string why = "until: " + c.name + " was not " + (c.active ? "active" : "inactive") +
                      " after " + SecondsText(c.seconds) + " s";
    if (!AnyObjectNamed(engine_, c.name)) why += " (no object has that name)";
    return Fail(why);
}

// The network's answers come in real time: a frame, then a little of it, over and over.
bool ScenarioRunner::Do(const cmd::OnlineSettle& c) {
    const engine::OnlineServices* online = OnlineOf(engine_);
    if (!online) return Fail("online settle: the game services are not online (--online URL)");
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(c.seconds);
    while (true) {
        Frame();
        const engine::OnlineBoards* boards = OnlineOf(engine_)->Boards();
        const bool loading = boards && boards->View().state == engine::BoardScreenState::Loading &&
                             Local() && Local()->ShownBoards();
        if (online->Settled() && !loading) return true;
        if (std::chrono::steady_clock::now() >= end || engine_.QuitRequested()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Fail("online settle: the game services had not settled after " + SecondsText(c.seconds) +
                " s");
}

bool ScenarioRunner::Do(const cmd::ClockSet& c) {
    engine::Clock::Set(c.at);
    return true;
}

bool ScenarioRunner::Do(const cmd::ClockAdvance& c) {
    engine::Clock::Advance(engine::TimeSpan::FromSeconds(c.seconds));
    return true;
}

// The script's own finger (press, release, tap) takes over from autoplay's.
bool ScenarioRunner::Do(const cmd::Press& c) {
    handDown_ = false;
    backend_.Press(ToScreen(c.at));
    return true;
}

bool ScenarioRunner::Do(const cmd::Move& c) {
    // A move leaves handDown_ as it is, so a later autoplay goes on from the press it already
    // holds.
    backend_.Move(ToScreen(c.at));
    return true;
}

bool ScenarioRunner::Do(const cmd::Release&) {
    handDown_ = false;
    backend_.Release();
    return true;
}

bool ScenarioRunner::Do(const cmd::Tap& c) {
    handDown_ = false;
    const engine::UiButton* button = FindActiveControl(engine_, c.name);
    const std::optional<engine::Vec2> centre = button ? ControlCentre(*button) : std::nullopt;
    if (!centre) return Fail("tap: no active control is named or bound to \"" + c.name + "\"");
    // Press and release are both sent before the next frame runs, at the control's centre in
    // screen coordinates, so ToScreen is not applied.
    backend_.Press(*centre);
    backend_.Release();
    return true;
}

bool ScenarioRunner::Do(const cmd::Back&) {
    backend_.Back();
    return true;
}

bool ScenarioRunner::Do(const cmd::Type& c) {
    engine_.input().QueueText(c.edit);
    return true;
}

bool ScenarioRunner::Do(const cmd::Focus& c) {
    engine_.SetFocus(c.gained);
    return true;
}

// The demo player's hand steers the ball at every next landing tile, never missing, frame by
// frame, from a press of its own; its finger stays down at the end, and a following autoplay
// goes on steering from the same press.
bool ScenarioRunner::Do(const cmd::Autoplay& c) {
    if (!GameManager::gameManagerRef) return Fail("autoplay: no level is loaded");
    if (!handDown_) {
        // The press lands alone first: a drag in its frame would move the point the run
        // steers from, so a run resumed from its pause would swerve.
        hand_.StartSteering();
        handDown_ = true;
        Frame();
    }
    // The frame for the press above is not part of this budget.
    const int64_t budget = backend_.FramesFor(c.seconds);
    for (int64_t i = 0;; ++i) {
        // Read again on each pass, because the frame just run may have removed or replaced the
        // controller.
        const GameManager* gm = GameManager::gameManagerRef;
        if (!gm) return Fail("autoplay: the level was left");
        // The goal is tested before the fall, so a score reached in the very frame that ends the
        // run still succeeds.
        if (GoalReached(c, *gm)) return true;
        if (gm->isGameOver) {
            return Fail("autoplay: the ball fell at score " + std::to_string(gm->point) +
                        ", before " + GoalText(c));
        }
        if (i == budget) break;
        // Quitting is no failure here; Run sees the same request after this command and ends with
        // 0.
        if (engine_.QuitRequested()) return true;
        hand_.Steer();
        Frame();
    }
    // A timed autoplay has no goal to miss, so using up its seconds is its success. For the
    // others, the controller read below was checked in the last pass, with no frame since.
    if (std::holds_alternative<cmd::Autoplay::Time>(c.goal)) return true;
    return Fail("autoplay: " + GoalText(c) + " not reached after " + SecondsText(c.seconds) +
                " s (score " + std::to_string(GameManager::gameManagerRef->point) + ")");
}

// What the player does on the local services' screens; another provider has none to drive.
engine::LocalServices* ScenarioRunner::Local() {
    engine::LocalServices* services = engine_.services().Local();
    if (!services) Fail("services: the local services are not in use");
    return services;
}

// The services' answers and the store's writes come from outside the game: delivered so that a
// run's record keeps them.
bool ScenarioRunner::Outside(engine::OutsideKind kind, int value) {
    return engine::DeliverOutside(engine_, engine::OutsideEvent::Of(kind, value));
}

bool ScenarioRunner::Do(const cmd::Alert& c) {
    if (!Local()) return false;
    if (!Outside(engine::OutsideKind::AlertAnswered, c.button))
        return Fail("alert: no alert is open");
    return true;
}

bool ScenarioRunner::Do(const cmd::AdsReady& c) {
    if (!Local()) return false;
    return Outside(engine::OutsideKind::AdReadiness,
                   engine::AdReadiness::Parse(c.networks)->Bits());
}

bool ScenarioRunner::Do(const cmd::AdsComplete&) {
    if (!Local()) return false;
    if (!Outside(engine::OutsideKind::AdCompleted))
        return Fail("ads: no advertisement is on screen");
    return true;
}

bool ScenarioRunner::Do(const cmd::AdsSkip&) {
    if (!Local()) return false;
    if (!Outside(engine::OutsideKind::AdSkipped)) return Fail("ads: no advertisement is on screen");
    return true;
}

bool ScenarioRunner::Do(const cmd::SignIn& c) {
    if (!Local()) return false;
    return Outside(engine::OutsideKind::SignInOutcome, c.succeeds ? 1 : 0);
}

bool ScenarioRunner::Do(const cmd::PrefSet& c) {
    std::visit(
        [&](const auto& value) {
            engine::DeliverOutside(engine_, engine::OutsideEvent::StoreWrite(c.key, value));
        },
        c.value);
    return true;
}

// A new scene takes over from autoplay's hand too; it replaces the scene in the next frame.
bool ScenarioRunner::Do(const cmd::Load& c) {
    handDown_ = false;
    // The parser checks only the index's range, so whether the scene exists is settled here.
    if (!engine_.HasScene(c.scene))
        return Fail("load: there is no scene " + std::to_string(c.scene));
    engine_.LoadSceneAsync(c.scene);
    return true;
}

bool ScenarioRunner::Do(const cmd::Screenshot& c) {
    if (!screenshotter_) return Fail("screenshot: a headless run draws no frames");
    std::string error;
    if (!screenshotter_(c.file, error)) return Fail("screenshot: " + error);
    return true;
}

bool ScenarioRunner::Do(const cmd::Dump&) {
    out_ << dumper_.DumpLine(engine_, log_) << "\n";
    return true;
}

}  // namespace ivorela
