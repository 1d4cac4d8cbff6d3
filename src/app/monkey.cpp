// The monkey's fingers: taps on the controls that show, presses and drags anywhere, the back
// key, scene loads, clock jumps, focus losses and the answers to the platform's screens; the
// rules checked after every frame, and the game opened again when the player quits it.
#include "app/monkey.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <iostream>
#include <mutex>
#include <sstream>
#include <vector>

#include "app/demo_player.h"
#include "app/monkey_checks.h"
#include "app/scenario_runner.h"
#include "home/main_screen_manager.h"
#include "platform/datetime.h"
#include "platform/local_services.h"
#include "platform/log.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"
#include "scenes/controls.h"
#include "scenes/next_landing.h"

namespace ivorela {
namespace {

using Marvolt::Skelda::GameManager;
using Marvolt::Skelda::MainScreenManager;

constexpr double kDefaultSeconds = 60.0;
constexpr size_t kRecentLines = 20;
constexpr size_t kTrailLength = 12;
constexpr int kHomeScene = 0;

// The index of the weight drawn, each in proportion to its weight.
size_t Pick(engine::Random& random, std::initializer_list<int> weights) {
    int total = 0;
    for (int w : weights) total += w;
    int drawn = random.Range(0, total);
    size_t i = 0;
    for (int w : weights) {
        if (drawn < w) return i;
        drawn -= w;
        ++i;
    }
    return 0;
}

// Names of the active controls, in creation order: what a finger could tap this frame.
std::vector<std::string> ShowingControls(engine::Engine& engine, engine::Random& random) {
    std::vector<std::string> names;
    for (const auto& o : engine.Objects()) {
        if (!o->ActiveInHierarchy()) continue;
        const auto* button = o->GetComponent<engine::UiButton>();
        if (!button) continue;
        // By the object's name or by its operation, as a script may name either.
        const bool byOperation = !button->operation.empty() && random.Range(0, 2) == 0;
        names.push_back(byOperation ? button->operation : o->Name());
    }
    return names;
}

}  // namespace

// Keeps the last lines of the game's log, shown with a broken rule.
class Monkey::RecentLog : public engine::LogSink {
public:
    RecentLog() : previous_(engine::SetLogSink(this)) {}
    ~RecentLog() override { engine::SetLogSink(previous_); }
    RecentLog(const RecentLog&) = delete;
    RecentLog& operator=(const RecentLog&) = delete;

    void WriteLine(std::string_view line) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.emplace_back(line);
        if (lines_.size() > kRecentLines) lines_.pop_front();
    }
    std::deque<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
    engine::LogSink* previous_;
};

std::string MonkeySummary::Line() const {
    std::ostringstream line;
    line << "monkey seed " << seed << ": " << frames << " frames, " << taps << " taps, " << presses
         << " presses, " << moves << " moves, " << releases << " releases, " << backs
         << " back keys, " << loads << " scene loads, " << clockJumps << " clock jumps, "
         << focusLosses << " focus losses, " << adsAnswered << " advertisements answered, "
         << readinessChanges << " readiness changes, " << alertsAnswered << " alerts answered, "
         << relaunches << " relaunches; " << runsStarted << " runs, " << falls
         << " falls, best score " << bestScore;
    return line.str();
}

Monkey::Monkey(Options options)
    : options_(std::move(options)),
      random_(options_.seed.value_or(0) ^ 0x6d6f6e6b6579ULL),
      log_(std::make_unique<RecentLog>()) {
    summary_.seed = options_.seed.value_or(0);
}

Monkey::~Monkey() {
    records_.reset();  // it lets go of the engine first
    game_.backend.reset();
    engine::Clock::UseSystemTime();
}

bool Monkey::Launch(std::string& error) {
    game_ = MakeHeadlessGame(options_, false, error);
    if (!game_.backend) return false;
    if (records_) {
        records_->Attach(Game());
    } else {
        records_ = std::make_unique<RecordFiles>(Game(), options_.record.value_or(""),
                                                 options_.record.has_value());
    }
    clockSeconds_ = 0;
    down_ = false;
    return StartFirstScene(Game(), options_, error);
}

// The player answered yes to the exit question and opens the game again: the store as the
// game left it (its files, or the values it held in memory), the home screen first.
bool Monkey::Relaunch(std::string& error) {
    Game().prefs().Flush();
    const engine::PrefSnapshot kept = Game().prefs().Values();
    records_->Detach();
    game_.backend.reset();
    if (auto left = StaticReferenceLeft()) {
        error = *left;
        return false;
    }
    ++summary_.relaunches;
    options_.level = -1;
    if (!Launch(error)) return false;
    if (!options_.dataDir) Game().prefs().Open(std::make_unique<engine::MemoryPrefBackend>(kept));
    return true;
}

int Monkey::Run(std::ostream& out, std::ostream& err) { return Start(err) ? Play(out, err) : 2; }

bool Monkey::Start(std::ostream& err) {
    engine::Clock::Set(*engine::DateTime::Parse(kScenarioStartTime));
    std::string error;
    if (Launch(error)) return true;
    err << "ivorela: " << error << "\n";
    return false;
}

int Monkey::Play(std::ostream& out, std::ostream& err) {
    const double seconds =
        options_.seconds ? static_cast<double>(*options_.seconds) : kDefaultSeconds;
    const auto frames = static_cast<uint64_t>(Backend().FramesFor(seconds));
    std::string error;
    for (frame_ = 1; frame_ <= frames; ++frame_) {
        if (frame_ > 1) Act();
        Frame();
        if (Broken(err)) return 1;
        Observe();
        if (Game().QuitRequested() && !Relaunch(error)) {
            Report(err, error);
            return 1;
        }
    }
    summary_.frames = frames;
    out << summary_.Line() << "; every rule held\n";
    records_->Finish();
    if (!records_->Error().empty()) {
        err << "ivorela: " << records_->Error() << "\n";
        return 2;
    }
    return 0;
}

// One frame at the fixed step; the clock follows the run's real time in whole seconds.
void Monkey::Frame() {
    Backend().RunFrame();
    const auto whole = static_cast<long long>(std::floor(Game().time().RealTime() + 1e-6));
    if (whole != clockSeconds_) {
        engine::Clock::Advance(engine::TimeSpan::FromSeconds(whole - clockSeconds_));
        clockSeconds_ = whole;
    }
}

bool Monkey::Broken(std::ostream& err) {
    const std::optional<std::string> broken = BrokenRule(Game());
    if (!broken) return false;
    Report(err, *broken);
    return true;
}

void Monkey::Report(std::ostream& err, const std::string& what) {
    const int scene = game_.backend ? Game().ActiveSceneIndex() : -1;
    err << "monkey: frame " << frame_ << " (scene " << scene << "), seed " << summary_.seed << ": "
        << what << "\n";
    err << "  the fingers' last actions:\n";
    for (const std::string& action : trail_) err << "    " << action << "\n";
    err << "  the last lines of the game's log:\n";
    for (const std::string& line : log_->Lines()) err << "    " << line << "\n";
    summary_.frames = frame_;
    err << "  " << summary_.Line() << "\n";
    err << "  " << WriteFailedRun() << "\n";
}

// The failing run is a file anyone can replay: the last of --record's files, or one named after
// the seed in the working folder.
std::string Monkey::WriteFailedRun() {
    if (!records_) return "no run was recorded";
    records_->Finish();
    std::string file;
    if (options_.record) {
        if (!records_->Written().empty()) file = records_->Written().back();
    } else {
        file = records_->WriteLast("monkey-" + std::to_string(summary_.seed) + ".ivr");
    }
    if (file.empty()) return "the run's record was not written: " + records_->Error();
    return "the run's record: " + file + " (ivorela --replay " + file + ")";
}

void Monkey::Did(std::string what) {
    trail_.push_back("frame " + std::to_string(frame_) + ": " + std::move(what));
    if (trail_.size() > kTrailLength) trail_.pop_front();
}

// Counts runs and their ends, once the rules have found the run controller alive. A run is
// told from the one before by its object's id (an address may be used again).
void Monkey::Observe() {
    const GameManager* run = GameManager::gameManagerRef;
    const uint64_t id = run ? run->Object().Id() : 0;
    const bool started = run && run->gameIsStarted;
    const bool over = run && run->isGameOver;
    if (id != lastRun_ || summary_.relaunches != lastLaunch_) lastStarted_ = lastOver_ = false;
    if (started && !lastStarted_) ++summary_.runsStarted;
    if (over && !lastOver_) ++summary_.falls;
    if (run) summary_.bestScore = std::max(summary_.bestScore, run->point);
    lastRun_ = id;
    lastLaunch_ = summary_.relaunches;
    lastStarted_ = started;
    lastOver_ = over;
}

bool Monkey::InRun() {
    const GameManager* run = GameManager::gameManagerRef;
    return run && run->gameIsStarted && !run->isGameOver;
}

void Monkey::Act() {
    if (unfocusedFor_ > 0) {
        if (--unfocusedFor_ == 0) Game().SetFocus(true);
        return;
    }
    if (PlatformScreen()) return;
    if (down_) {
        Drag();
    } else if (Chance(InRun() ? 30 : 12)) {
        Reach();
    }
}

// An advertisement, an alert or a game-services screen over the game: now and then the player
// answers it. True while one is up.
bool Monkey::PlatformScreen() {
    engine::LocalServices* local = Game().services().Local();
    if (!local || !local->Capturing()) return false;
    if (down_) {
        Release();
        return true;
    }
    if (!Chance(45)) return true;
    if (local->CurrentAlert()) {
        // Mostly "No" to the exit question; now and then "Yes", and the game is opened again.
        const int button = Pick(random_, {85, 15}) == 0 ? 1 : 0;
        engine::DeliverOutside(
            Game(), engine::OutsideEvent::Of(engine::OutsideKind::AlertAnswered, button));
        Did("alert " + std::to_string(button));
        ++summary_.alertsAnswered;
        return true;
    }
    const bool ad = local->CurrentAd() != nullptr;
    summary_.adsAnswered += ad ? 1 : 0;
    const size_t how = Pick(random_, {40, 30, 30});
    if (how == 0 && ad) {
        engine::DeliverOutside(Game(), engine::OutsideEvent::Of(engine::OutsideKind::AdCompleted));
        Did("ads complete");
    } else if (how <= 1) {
        Backend().Back();
        Did("back on a platform screen");
    } else {
        const engine::Screen& screen = Game().screen();
        Backend().Press(
            {static_cast<float>(screen.width) - 4.0f, static_cast<float>(screen.height) - 4.0f});
        Backend().Release();
        Did("tap on the close control");
    }
    return true;
}

// A finger that is down drags on and lifts now and then: after seconds in a run, at once
// elsewhere. In a skilled run it follows the tile of the next landing, as the demo does.
void Monkey::Drag() {
    const engine::Screen& screen = Game().screen();
    const float width = static_cast<float>(screen.width);
    if (skilled_ && InRun()) {
        Aim(width);
    } else {
        velocity_ = std::clamp(velocity_ + random_.Range(-3.0f, 3.0f), -40.0f, 40.0f);
        finger_.x = std::clamp(finger_.x + velocity_, 0.0f, width);
    }
    finger_.y =
        std::clamp(finger_.y + random_.Range(-4.0f, 4.0f), 0.0f, static_cast<float>(screen.height));
    if (!Chance(5)) {
        Backend().Move(finger_);
        ++summary_.moves;
    }
    if (Chance(400)) Backend().Press(finger_);  // a second finger: not the game's pointer
    if (Chance(InRun() ? (skilled_ ? 1800 : 240) : 15)) Release();
}

// Over the tile of the next landing, missed by up to a tile's width now and then.
void Monkey::Aim(float width) {
    const GameManager* run = GameManager::gameManagerRef;
    if (run->posZTarget != aimedFor_) {
        aimedFor_ = run->posZTarget;
        aimX_ = NextLandingTileX(Game()) + 1.1f * (random_.Value() + random_.Value() - 1.0f);
    }
    const float stored = Game().prefs().Get(Marvolt::Skelda::StoredKeys::SwipeSensibility);
    const float perUnit = 100.0f / (std::clamp(stored, 0.0f, 1.0f) + 1.0f);
    finger_.x = std::clamp(pressX_ + aimX_ * perUnit + 0.01f, 1.0f, width - 1.0f);
}

void Monkey::Release() {
    Backend().Release();
    down_ = false;
    Did("release");
    ++summary_.releases;
}

void Monkey::Reach() {
    switch (Pick(random_, {InRun() ? 10 : 45, InRun() ? 60 : 30, 5, 2, 4, 2, 3, 1})) {
        case 0:
            return Tap();
        case 1:
            return Press();
        case 2:
            Backend().Back();
            Did("back");
            ++summary_.backs;
            return;
        case 3:
            return Load();
        case 4:
            return JumpClock();
        case 5:
            return LoseFocus();
        case 6:
            return ChangeReadiness();
        default:
            Backend().Release();
            Did("release with no finger down");
            ++summary_.releases;
    }
}

// The same lookup as the runner's `tap`: the first active control of that name or operation.
void Monkey::Tap() {
    const std::vector<std::string> names = ShowingControls(Game(), random_);
    if (names.empty()) return;
    const std::string& name =
        names[static_cast<size_t>(random_.Range(0, static_cast<int>(names.size())))];
    const engine::UiButton* button = FindActiveControl(Game(), name);
    const std::optional<engine::Vec2> centre = button ? ControlCentre(*button) : std::nullopt;
    if (!centre) return;
    Backend().Press(*centre);
    Backend().Release();
    Did("tap " + name);
    ++summary_.taps;
}

// Anywhere on the screen, now and then on its very edge (a press at x = 0 is a case of its own
// for the run). A third of the presses in a level steer well.
void Monkey::Press() {
    const engine::Screen& screen = Game().screen();
    const float width = static_cast<float>(screen.width);
    finger_ = {Chance(50) ? 0.0f : random_.Range(0.0f, width),
               random_.Range(0.0f, static_cast<float>(screen.height))};
    pressX_ = finger_.x;
    velocity_ = 0.0f;
    skilled_ = Game().ActiveSceneIndex() != kHomeScene && Chance(3);
    aimedFor_ = -1.0f;
    Backend().Press(finger_);
    down_ = true;
    Did("press " + std::to_string(static_cast<int>(finger_.x)) + " " +
        std::to_string(static_cast<int>(finger_.y)) + (skilled_ ? ", steering well" : ""));
    ++summary_.presses;
}

void Monkey::Load() {
    const int scene = Chance(3) ? kHomeScene : random_.Range(1, MainScreenManager::kLevels + 1);
    Game().LoadSceneAsync(scene);
    Did("load " + std::to_string(scene));
    ++summary_.loads;
}

// The player sets the phone's clock: minutes or hours on, past a day, some days on, or back.
void Monkey::JumpClock() {
    int64_t seconds = 0;
    switch (Pick(random_, {40, 25, 15, 20})) {
        case 0:
            seconds = random_.Range(1, 2 * 3600);
            break;
        case 1:
            seconds = random_.Range(23 * 3600, 49 * 3600);
            break;
        case 2:
            seconds = int64_t{86400} * random_.Range(3, 31);
            break;
        default:
            seconds = -random_.Range(60, 48 * 3600);
    }
    engine::Clock::Advance(engine::TimeSpan::FromSeconds(seconds));
    Did("clock advance " + std::to_string(seconds));
    ++summary_.clockJumps;
}

// The game goes to the background for up to three seconds; the finger comes off the screen.
void Monkey::LoseFocus() {
    if (down_) Release();
    Game().SetFocus(false);
    unfocusedFor_ = random_.Range(1, 180);
    Did("focus lost for " + std::to_string(unfocusedFor_) + " frames");
    ++summary_.focusLosses;
}

void Monkey::ChangeReadiness() {
    if (!Game().services().Local()) return;
    static const char* const kWords[] = {"both", "none", "audience", "admob"};
    const char* word = kWords[random_.Range(0, 4)];
    engine::DeliverOutside(Game(),
                           engine::OutsideEvent::Of(engine::OutsideKind::AdReadiness,
                                                    engine::AdReadiness::Parse(word)->Bits()));
    Did(std::string("ads ready ") + word);
    ++summary_.readinessChanges;
}

int RunMonkey(const Options& options) {
    Monkey monkey(options);
    return monkey.Run(std::cout, std::cerr);
}

}  // namespace ivorela
