// The scenario runner: plays a checked script on the headless backend, frame by frame, and
// prints one JSON line per dump. A script and a seed replay the same frames every time.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/demo_player.h"
#include "app/scenario_script.h"
#include "app/state_dump.h"
#include "backends/headless/headless.h"
#include "platform/log.h"

namespace ivorela {

// The clock a run starts at unless its script sets one; it moves with the run's real time, frame
// by frame.
inline constexpr const char* kScenarioStartTime = "2026-01-01 12:00:00";

// Writes the current state, drawn, as a PNG file; false with `error` set when it cannot.
using Screenshotter = std::function<bool(const std::string& file, std::string& error)>;

class ScenarioRunner {
public:
    // Dumps go to `out`, the first error (with its line) to `err`.
    ScenarioRunner(engine::HeadlessBackend& backend, std::ostream& out, std::ostream& err);
    ~ScenarioRunner();

    // Extra state for dumps (the run controller's, when a level is loaded).
    void SetStateReporter(StateReporter reporter) { dumper_.SetReporter(std::move(reporter)); }

    // What `screenshot FILE` calls; without one the command fails, since headless frames are not
    // drawn. It must only read the engine's state, so that the frames that follow stay the same.
    void SetScreenshotter(Screenshotter screenshotter) {
        screenshotter_ = std::move(screenshotter);
    }

    // 0 when the script ran to its end or the game quit, 2 at the first bad line.
    int Run(const std::string& scriptText, const std::string& scriptName);

private:
    bool Execute(const ScriptCommand& c);
    bool Fail(const std::string& message);  // at the line that is running
    void Frame();
    engine::Vec2 ToScreen(engine::Vec2 reference) const;
    // The local services, whose screens the script drives; null, with the failure written,
    // under another provider.
    engine::LocalServices* Local();
    bool Outside(engine::OutsideKind kind, int value = 0);

    // Time.
    bool Do(const cmd::Frames& c);
    bool Do(const cmd::Seconds& c);
    bool Do(const cmd::Until& c);
    bool Do(const cmd::ClockSet& c);
    bool Do(const cmd::ClockAdvance& c);
    // The player: the pointer, the back key, the window's focus, autoplay's hand.
    bool Do(const cmd::Press& c);
    bool Do(const cmd::Move& c);
    bool Do(const cmd::Release& c);
    bool Do(const cmd::Tap& c);
    bool Do(const cmd::Back& c);
    bool Do(const cmd::Type& c);
    bool Do(const cmd::Focus& c);
    bool Do(const cmd::Autoplay& c);
    // The services' screens and their outcomes.
    bool Do(const cmd::Alert& c);
    bool Do(const cmd::AdsReady& c);
    bool Do(const cmd::AdsComplete& c);
    bool Do(const cmd::AdsSkip& c);
    bool Do(const cmd::SignIn& c);
    // The store, the scene, and what is seen of them.
    bool Do(const cmd::PrefSet& c);
    bool Do(const cmd::Load& c);
    bool Do(const cmd::Screenshot& c);
    bool Do(const cmd::Dump& c);
    bool Do(const cmd::OnlineSettle& c);

    engine::HeadlessBackend& backend_;
    engine::Engine& engine_;
    std::ostream& out_;
    std::ostream& err_;
    std::string scriptName_;
    int line_ = 0;  // of the command running
    engine::LogCapture log_;
    StateDumper dumper_;
    Screenshotter screenshotter_;
    int64_t RealMicroseconds() const;
    int64_t clockMicros_ = 0;  // the real time already added to the clock
    // `autoplay`'s hand, which never misses; its finger is down from its own press until the
    // script presses, releases, taps or loads a scene.
    DemoPlayer hand_;
    bool handDown_ = false;
};

}  // namespace ivorela
