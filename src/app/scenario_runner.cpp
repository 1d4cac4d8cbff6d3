// Executing a scenario script on the headless backend.
#include "app/scenario_runner.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/demo_player.h"
#include "platform/datetime.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "run/game_manager.h"
#include "scenes/controls.h"

namespace ivorela {
namespace {

constexpr float kReferenceWidth = 720.0f;

using Marvolt::Skelda::GameManager;

bool GoalReached(const ScriptCommand& c, const GameManager& gm) {
    switch (c.goal) {
        case AutoplayGoal::Boost:
            return gm.BoostMode >= c.integer;
        case AutoplayGoal::Power:
            return gm.JumpPower;
        case AutoplayGoal::Score:
            return gm.point >= c.integer;
        case AutoplayGoal::Time:
            break;
    }
    return false;
}

std::string GoalText(const ScriptCommand& c) {
    switch (c.goal) {
        case AutoplayGoal::Boost:
            return "boost stage " + std::to_string(c.integer);
        case AutoplayGoal::Power:
            return "a power jump";
        case AutoplayGoal::Score:
            return "score " + std::to_string(c.integer);
        case AutoplayGoal::Time:
            break;
    }
    return "the end of its time";
}

bool AnyObjectNamed(const engine::Engine& engine, const std::string& name) {
    const engine::SceneObject* o = engine.FindObject(name);
    return o && engine.IsAlive(o);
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
    clockSeconds_ = static_cast<long long>(std::floor(engine_.time().RealTime()));
}

ScenarioRunner::~ScenarioRunner() { engine::Clock::UseSystemTime(); }

int ScenarioRunner::Run(const std::string& scriptText, const std::string& scriptName) {
    scriptName_ = scriptName;
    const Script script = ParseScript(scriptText);
    if (script.error) {
        err_ << scriptName_ << ":" << script.error->line << ": " << script.error->message << "\n";
        return 2;
    }
    for (const ScriptCommand& c : script.commands) {
        if (!Execute(c)) return 2;
        if (engine_.QuitRequested()) break;
    }
    engine_.prefs().Flush();
    return 0;
}

bool ScenarioRunner::Fail(const ScriptCommand& c, const std::string& message) {
    err_ << scriptName_ << ":" << c.line << ": " << message << "\n";
    return false;
}

// One frame at the fixed step; the clock follows the run's real time in whole seconds.
void ScenarioRunner::Frame() {
    backend_.RunFrame();
    const auto whole = static_cast<long long>(std::floor(engine_.time().RealTime() + 1e-6));
    if (whole != clockSeconds_) {
        engine::Clock::Advance(engine::TimeSpan::FromSeconds(whole - clockSeconds_));
        clockSeconds_ = whole;
    }
}

engine::Vec2 ScenarioRunner::ToScreen(engine::Vec2 reference) const {
    const float scale = static_cast<float>(engine_.screen().width) / kReferenceWidth;
    return {reference.x * scale, reference.y * scale};
}

bool ScenarioRunner::Execute(const ScriptCommand& c) {
    // The script's own finger, or a new scene, takes over from autoplay's.
    if (c.op == ScriptOp::Press || c.op == ScriptOp::Release || c.op == ScriptOp::Tap ||
        c.op == ScriptOp::Load) {
        handDown_ = false;
    }
    switch (c.op) {
        case ScriptOp::Frames:
            for (int64_t i = 0; i < c.integer && !engine_.QuitRequested(); ++i) Frame();
            return true;
        case ScriptOp::Seconds: {
            const int64_t frames = backend_.FramesFor(c.number);
            for (int64_t i = 0; i < frames && !engine_.QuitRequested(); ++i) Frame();
            return true;
        }
        case ScriptOp::Until:
            return Until(c);
        case ScriptOp::Press:
            backend_.Press(ToScreen(c.point));
            return true;
        case ScriptOp::Move:
            backend_.Move(ToScreen(c.point));
            return true;
        case ScriptOp::Release:
            backend_.Release();
            return true;
        case ScriptOp::Tap:
            return Tap(c);
        case ScriptOp::Back:
            backend_.Back();
            return true;
        case ScriptOp::Alert:
            return LocalControl(c);
        case ScriptOp::Focus:
            engine_.SetFocus(c.flag);
            return true;
        case ScriptOp::PrefSet:
            return SetPref(c);
        default:
            return Services(c);
    }
}

bool ScenarioRunner::Services(const ScriptCommand& c) {
    switch (c.op) {
        case ScriptOp::ClockSet:
            engine::Clock::Set(*engine::DateTime::Parse(c.text));
            return true;
        case ScriptOp::ClockAdvance:
            engine::Clock::Advance(engine::TimeSpan::FromSeconds(c.integer));
            return true;
        case ScriptOp::AdsReady:
        case ScriptOp::AdsComplete:
        case ScriptOp::AdsSkip:
        case ScriptOp::SignIn:
            return LocalControl(c);
        case ScriptOp::Load:
            if (!engine_.HasScene(static_cast<int>(c.integer))) {
                return Fail(c, "load: there is no scene " + std::to_string(c.integer));
            }
            engine_.LoadSceneAsync(static_cast<int>(c.integer));
            return true;
        case ScriptOp::Screenshot:
            return Screenshot(c);
        case ScriptOp::Autoplay:
            return Autoplay(c);
        case ScriptOp::Dump:
            out_ << dumper_.DumpLine(engine_, log_) << "\n";
            return true;
        default:
            return Fail(c, "internal: command not handled");
    }
}

// What the player does on the local services' screens; another provider has none to drive.
bool ScenarioRunner::LocalControl(const ScriptCommand& c) {
    engine::LocalServices* services = engine_.services().Local();
    if (!services) return Fail(c, "services: the local services are not in use");
    switch (c.op) {
        case ScriptOp::Alert:
            if (!services->AnswerAlert(static_cast<int>(c.integer))) {
                return Fail(c, "alert: no alert is open");
            }
            return true;
        case ScriptOp::AdsReady:
            services->SetAdReadiness(*engine::AdReadiness::Parse(c.text));
            return true;
        case ScriptOp::AdsComplete:
        case ScriptOp::AdsSkip:
            if (!services->CurrentAd()) return Fail(c, "ads: no advertisement is on screen");
            c.op == ScriptOp::AdsComplete ? services->CompleteAd() : services->SkipAd();
            return true;
        case ScriptOp::SignIn:
            services->SetSignInSucceeds(c.flag);
            return true;
        default:
            return Fail(c, "internal: command not handled");
    }
}

bool ScenarioRunner::Screenshot(const ScriptCommand& c) {
    if (!screenshotter_) return Fail(c, "screenshot: a headless run draws no frames");
    std::string error;
    if (!screenshotter_(c.name, error)) return Fail(c, "screenshot: " + error);
    return true;
}

// The demo player's hand steers the ball at every next landing tile, never missing, frame by
// frame, from a press of its own; its finger stays down at the end, and a following autoplay
// goes on steering from the same press.
bool ScenarioRunner::Autoplay(const ScriptCommand& c) {
    if (!GameManager::gameManagerRef) return Fail(c, "autoplay: no level is loaded");
    if (!handDown_) {
        // The press lands alone first: a drag in its frame would move the point the run
        // steers from, so a run resumed from its pause would swerve.
        hand_.StartSteering();
        handDown_ = true;
        Frame();
    }
    const int64_t budget = backend_.FramesFor(c.number);
    for (int64_t i = 0;; ++i) {
        const GameManager* gm = GameManager::gameManagerRef;
        if (!gm) return Fail(c, "autoplay: the level was left");
        if (GoalReached(c, *gm)) return true;
        if (gm->isGameOver) {
            return Fail(c, "autoplay: the ball fell at score " + std::to_string(gm->point) +
                               ", before " + GoalText(c));
        }
        if (i == budget) break;
        if (engine_.QuitRequested()) return true;
        hand_.Steer();
        Frame();
    }
    if (c.goal == AutoplayGoal::Time) return true;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", c.number);
    return Fail(c, "autoplay: " + GoalText(c) + " not reached after " + seconds + " s (score " +
                       std::to_string(GameManager::gameManagerRef->point) + ")");
}

bool ScenarioRunner::Until(const ScriptCommand& c) {
    const int64_t budget = backend_.FramesFor(c.number);
    for (int64_t i = 0;; ++i) {
        const engine::SceneObject* o = engine_.FindObject(c.name);
        const bool active = o && engine_.IsAlive(o) && o->ActiveInHierarchy();
        if (active == c.flag) return true;
        if (i == budget || engine_.QuitRequested()) break;
        Frame();
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", c.number);
    std::string why = "until: " + c.name + " was not " + (c.flag ? "active" : "inactive") +
                      " after " + seconds + " s";
    if (!AnyObjectNamed(engine_, c.name)) why += " (no object has that name)";
    return Fail(c, why);
}

bool ScenarioRunner::Tap(const ScriptCommand& c) {
    const engine::UiButton* button = FindActiveControl(engine_, c.name);
    const std::optional<engine::Vec2> centre = button ? ControlCentre(*button) : std::nullopt;
    if (!centre) {
        return Fail(c, "tap: no active control is named or bound to \"" + c.name + "\"");
    }
    backend_.Press(*centre);
    backend_.Release();
    return true;
}

bool ScenarioRunner::SetPref(const ScriptCommand& c) {
    engine::PrefStore& prefs = engine_.prefs();
    switch (c.prefKind) {
        case PrefKind::Int:
            prefs.SetInt(c.name, static_cast<int32_t>(c.integer));
            break;
        case PrefKind::Float:
            prefs.SetFloat(c.name, static_cast<float>(c.number));
            break;
        case PrefKind::String:
            prefs.SetString(c.name, c.text);
            break;
    }
    prefs.Save();
    return true;
}

}  // namespace ivorela
