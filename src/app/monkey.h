// The monkey soak (ivorela --monkey): a headless game played at random the way a player's
// fingers would, with the rules of monkey_checks.h checked after every frame.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/game_setup.h"
#include "app/options.h"
#include "app/record_files.h"
#include "platform/random.h"

namespace ivorela {

// What the fingers did and what the game went through.
struct MonkeySummary {
    uint64_t seed = 0;
    uint64_t frames = 0;
    int taps = 0;     // on active controls, found as the runner's `tap` finds them
    int presses = 0;  // a finger put down anywhere, then dragged
    int moves = 0;
    int releases = 0;
    int backs = 0;
    int loads = 0;       // scene loads asked for by the monkey (home or a level)
    int clockJumps = 0;  // the phone's clock moved by hand
    int focusLosses = 0;
    int adsAnswered = 0;  // watched to the end, closed or backed out of early
    int readinessChanges = 0;
    int alertsAnswered = 0;
    int relaunches = 0;  // the player quit through the exit question and opened the game again
    int runsStarted = 0;
    int falls = 0;  // a run going over, after a relive too
    int bestScore = 0;

    std::string Line() const;
};

class Monkey {
public:
    // Plays for options.seconds of simulated time (at 60 frames a second), seeded by
    // options.seed, in memory unless options.dataDir is set.
    explicit Monkey(Options options);
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    // Start, then Play; 2 when the game cannot be set up.
    int Run(std::ostream& out, std::ostream& err);
    // Sets the game up as the options say, its first scene asked for; false with the reason on
    // `err` when it cannot be.
    bool Start(std::ostream& err);
    // 0 once every frame has run with every rule holding (the summary line goes to `out`); 1 at
    // the first broken rule, with its frame, the seed and what broke on `err`.
    int Play(std::ostream& out, std::ostream& err);
    const MonkeySummary& Summary() const { return summary_; }
    // The game being played, once started.
    engine::Engine& Game() { return game_.backend->engine(); }

private:
    class RecentLog;

    engine::HeadlessBackend& Backend() { return *game_.backend; }
    bool Launch(std::string& error);
    bool Relaunch(std::string& error);
    void Frame();
    void Observe();
    bool Broken(std::ostream& err);
    void Report(std::ostream& err, const std::string& what);
    // Writes the record of the run in progress; where it went, or what failed.
    std::string WriteFailedRun();

    // The fingers, before each frame.
    void Act();
    bool PlatformScreen();
    void Drag();
    void Aim(float width);
    void Reach();
    void Tap();
    void Press();
    void Load();
    void JumpClock();
    void LoseFocus();
    void ChangeReadiness();
    void Release();
    bool Chance(int oneIn) { return random_.Range(0, oneIn) == 0; }
    // Keeps what the fingers did, with its frame, for the report of a broken rule.
    void Did(std::string what);
    bool InRun();

    Options options_;
    HeadlessGame game_;
    // Every run's record: written with --record, else kept for the report of a broken rule.
    std::unique_ptr<RecordFiles> records_;
    engine::Random random_;
    std::unique_ptr<RecentLog> log_;
    std::deque<std::string> trail_;  // the fingers' last actions
    MonkeySummary summary_;
    uint64_t frame_ = 0;          // frames over every launch
    long long clockSeconds_ = 0;  // whole seconds of real time already added to the clock
    bool down_ = false;
    engine::Vec2 finger_;
    float velocity_ = 0.0f;   // pixels a frame, sideways
    float pressX_ = 0.0f;     // where the finger went down
    bool skilled_ = false;    // this press steers at the next landing tile
    float aimedFor_ = -1.0f;  // the landing z the current aim belongs to
    float aimX_ = 0.0f;
    int unfocusedFor_ = 0;  // frames left out of focus
    uint64_t lastRun_ = 0;  // the run controller's object id, 0 for none
    int lastLaunch_ = 0;
    bool lastStarted_ = false;
    bool lastOver_ = false;
};

// The --monkey mode: plays, prints the summary or the fault, returns the exit status.
int RunMonkey(const Options& options);

}  // namespace ivorela
