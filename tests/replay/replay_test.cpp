// Records replayed: the demo on every level, the monkey's runs and a script's pauses, ads,
// alerts and focus losses all replay to their checksums and claims; a changed record diverges
// at the frame it names or is refused; a window at 30, 60 or 120 Hz records the very same run;
// `ivorela --replay` says so with its exit status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/monkey.h"
#include "app/options.h"
#include "app/record_files.h"
#include "app/replay_run.h"
#include "app/scenario_runner.h"
#include "platform/run_tape.h"
#include "platform/window.h"
#include "progress/levels.h"
#include "replay/level_witness.h"
#include "replay/replay.h"
#include "scenes/next_landing.h"

namespace {

using engine::RunRecord;
using replay::Verdict;

// Every run a demo plays, recorded as `ivorela --demo ... --record` records it.
struct RecordedDemo {
    ivorela::DemoSummary summary;
    std::vector<RunRecord> records;
};

RecordedDemo PlayDemo(int level, uint64_t seed, uint64_t frames, bool relive,
                      engine::Screen screen = {}) {
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeDemoGame(level, seed, error);
    EXPECT_TRUE(game.backend) << error;
    RecordedDemo demo;
    if (!game.backend) return demo;
    game.backend->engine().SetScreen(screen);
    replay::LevelWitness witness;
    engine::RunRecorder recorder(game.backend->engine(), witness, replay::kSimulationStamp);
    recorder.onRecord = [&demo](const RunRecord& r) { demo.records.push_back(r); };
    ivorela::DemoOptions how;
    how.relive = relive;
    demo.summary = ivorela::DemoPlayer(*game.backend, seed, how).Play(frames);
    recorder.Finish();
    return demo;
}

// The replay of a demo's one record prints the demo's own summary line.
void ExpectReplaysAsPlayed(const RecordedDemo& demo) {
    ASSERT_EQ(demo.records.size(), 1u);
    const ivorela::ReplayReport report = ivorela::ReplayWithSummary(demo.records[0]);
    EXPECT_EQ(report.outcome.verdict, Verdict::Matches) << report.outcome.frame;
    EXPECT_EQ(report.summary.Line(), demo.summary.Line());
}

TEST(Replay, TheDemoOnEveryLevelReplaysToItsSummary) {
    for (int level = 1; level <= Marvolt::Skelda::kLevelCount; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const RecordedDemo demo = PlayDemo(level, 1, 20000, false);
        EXPECT_EQ(demo.summary.ended, "result screen");
        ExpectReplaysAsPlayed(demo);
    }
}

// A phone's run steers by CSS pixels: its record keeps the screen's pixel ratio, and the replay
// on an engine of ratio 1 steers by it too.
TEST(Replay, ARunOnADenseScreenReplaysAtItsOwnRatio) {
    const RecordedDemo demo = PlayDemo(4, 3, 3000, false, {1080, 2340, 3.0f});
    ASSERT_EQ(demo.records.size(), 1u);
    EXPECT_EQ(demo.records[0].start.pixelRatio, 3.0f);
    EXPECT_GT(demo.summary.score, 20) << "the demo's hand steers at the screen's ratio";
    ExpectReplaysAsPlayed(demo);
}

TEST(Replay, PowerJumpsBoostStageFiveAndReliveReplay) {
    // Seed 2 steers through every boost stage and five power jumps until the frames run out.
    const RecordedDemo far = PlayDemo(4, 2, 20000, false);
    EXPECT_EQ(far.summary.highestBoostStage, 5);
    EXPECT_GE(far.summary.powerJumps, 3);
    EXPECT_FALSE(far.records.at(0).finished);
    ExpectReplaysAsPlayed(far);
    // Relives bought with keys and by the advertisement, watched to its end.
    const RecordedDemo relived = PlayDemo(9, 1, 20000, true);
    EXPECT_GE(relived.summary.relives, 2);
    ExpectReplaysAsPlayed(relived);
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/ivorela-replay-XXXXXX";
        EXPECT_NE(::mkdtemp(pattern), nullptr) << std::strerror(errno);
        path_ = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<RunRecord> ReadAll(const std::vector<std::string>& files) {
    std::vector<RunRecord> records;
    for (const std::string& file : files) {
        std::string error;
        auto record = ivorela::ReadRecordFile(file, error);
        EXPECT_TRUE(record) << error;
        if (record) records.push_back(std::move(*record));
    }
    return records;
}

std::vector<std::string> FilesIn(const TempDir& dir) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files.push_back(entry.path().string());
    return files;
}

// `script` played by the scenario runner on level `level`, its runs recorded into `file`: the
// records read back, and the game left as the script left it (no records when it failed).
struct ScriptedRuns {
    ivorela::HeadlessGame game;
    std::vector<RunRecord> records;
};

ScriptedRuns RecordScript(int level, const std::string& script, const std::string& file) {
    ivorela::Options options;
    options.mode = ivorela::RunMode::Script;
    options.level = level;
    std::string error;
    ScriptedRuns runs{ivorela::MakeHeadlessGame(options, false, error), {}};
    if (!runs.game.backend ||
        !ivorela::StartFirstScene(runs.game.backend->engine(), options, error)) {
        ADD_FAILURE() << error;
        return runs;
    }
    std::vector<std::string> written;
    {
        ivorela::RecordFiles records(runs.game.backend->engine(), file);
        std::ostringstream out, err;
        ivorela::ScenarioRunner runner(*runs.game.backend, out, err);
        if (runner.Run(script, file) != 0) {
            ADD_FAILURE() << err.str();
            return runs;
        }
        records.Finish();
        written = records.Written();
    }
    runs.records = ReadAll(written);
    return runs;
}

// Taps, drags, loads, pauses, focus losses, advertisements and alerts answered, relaunches:
// every run of the soak replays.
TEST(Replay, EveryRunOfAMonkeySoakReplays) {
    TempDir dir;
    for (uint64_t seed : {1u, 3u}) {
        ivorela::Options options;
        options.mode = ivorela::RunMode::Monkey;
        options.seed = seed;
        options.seconds = 120;
        options.record = dir / ("monkey-" + std::to_string(seed) + ".ivr");
        ivorela::Monkey monkey(options);
        std::ostringstream out, err;
        ASSERT_EQ(monkey.Run(out, err), 0) << err.str();
    }
    const std::vector<RunRecord> records = ReadAll(FilesIn(dir));
    EXPECT_GE(records.size(), 10u);
    for (const RunRecord& record : records) {
        const replay::ReplayOutcome outcome = replay::Replay(record);
        EXPECT_EQ(outcome.verdict, Verdict::Matches)
            << "level " << record.start.level << ", " << record.claim.frames
            << " frames: diverges at " << outcome.frame;
    }
}

// What a script brings from outside mid-run: pauses, a focus loss, a store write, the relive
// advertisement's readiness and its end.
TEST(Replay, AScriptsOutsideEventsReplay) {
    TempDir dir;
    const std::string script =
        "pref set _KEY int 0\n"
        "ads ready none\n"
        "press 360 400\n"
        "seconds 2\n"
        "release\n"
        "seconds 1\n"
        "focus lost\n"
        "frames 5\n"
        "focus gained\n"
        "pref set swipeSensibility float 0.9\n"
        "press 360 400\n"
        "move 600 400\n"
        "ads ready both\n"
        "until PreOutScreenCanvas active 30\n"
        "release\n"
        "tap GameManager.ReLiveBtnClick()\n"
        "frames 2\n"
        "ads complete\n"
        "seconds 1\n"
        "press 360 400\n"
        "frames 1\n"
        "move 40 400\n"
        // No keys and the advertisement's relive used: the run is over at this fall.
        "until OutScreenCan active 30\n";
    const std::vector<RunRecord> records = RecordScript(2, script, dir / "script.ivr").records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].finished);
    int outside = 0;
    for (const engine::RunEntry& e : records[0].entries)
        outside += e.kind == engine::RunEntryKind::Outside;
    // The store write and the readiness before the first frame are where the run starts from.
    EXPECT_EQ(outside, 3);
    EXPECT_EQ(replay::Replay(records[0]).verdict, Verdict::Matches);
}

// A run left from its pause by the back key is over there: its record is finished (so it can be
// posted and kept) and replays to its claim, back keys and the answered alert included.
TEST(Replay, ARunLeftByTheBackKeyRecordsAsFinishedAndReplays) {
    TempDir dir;
    const std::string script =
        "frames 1\n"
        "autoplay until score 5\n"
        "back\n"
        "seconds 1\n"
        "back\n"
        "frames 2\n"
        "alert 0\n"
        "frames 3\n";
    const ScriptedRuns runs = RecordScript(3, script, dir / "left.ivr");
    ASSERT_TRUE(runs.game.backend);
    EXPECT_EQ(runs.game.backend->engine().ActiveSceneIndex(), 0);
    const std::vector<RunRecord>& records = runs.records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].finished);
    EXPECT_GE(records[0].claim.score, 5);
    int backs = 0;
    for (const engine::RunEntry& e : records[0].entries)
        backs += e.kind == engine::RunEntryKind::Back;
    EXPECT_EQ(backs, 2);
    EXPECT_EQ(replay::Replay(records[0]).verdict, Verdict::Matches);
}

RunRecord ADemoRun() { return PlayDemo(1, 1, 20000, false).records.at(0); }

// Records kept from this simulation: a change that plays any of them otherwise changes what runs
// come to, and must raise the simulation's stamp (and make them again: tests/replays/make).
TEST(Replay, TheKeptRecordsOfThisSimulationStillReplay) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(IVORELA_REPLAYS_DIR)) {
        if (entry.path().extension() == ".ivr") files.push_back(entry.path().string());
    }
    ASSERT_GE(files.size(), 4u);
    for (const std::string& file : files) {
        std::string error;
        const auto record = ivorela::ReadRecordFile(file, error);
        ASSERT_TRUE(record) << error;
        ASSERT_EQ(record->stamp, replay::kSimulationStamp)
            << file << " is from another simulation: make the records again (tests/replays/make)";
        const replay::ReplayOutcome outcome = replay::Replay(*record);
        EXPECT_EQ(outcome.verdict, Verdict::Matches)
            << file << " now plays otherwise (from frame " << outcome.frame
            << "): if the change is meant, raise kSimulationStamp in src/replay/level_witness.h "
               "and make the records again with tests/replays/make";
    }
}

// Replays on several threads at once, as the game services' workers run them: each is its own
// run, and each matches.
TEST(Replay, ReplaysOnSeveralThreadsAtOnceEachMatch) {
    std::vector<RunRecord> records;
    for (int level : {1, 4, 8, 13})
        records.push_back(PlayDemo(level, 1, 20000, true).records.at(0));
    std::vector<Verdict> verdicts(records.size() * 2, Verdict::Refused);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < verdicts.size(); ++i) {
        workers.emplace_back(
            [&, i] { verdicts[i] = replay::Replay(records[i % records.size()]).verdict; });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < verdicts.size(); ++i) EXPECT_EQ(verdicts[i], Verdict::Matches) << i;
}

TEST(Replay, AChangedRecordDivergesWhereItChangesOrIsRefused) {
    const RunRecord played = ADemoRun();
    ASSERT_EQ(replay::Replay(played).verdict, Verdict::Matches);

    RunRecord boasted = played;  // a score it did not play
    boasted.claim.score += 1;
    const replay::ReplayOutcome claim = replay::Replay(boasted);
    EXPECT_EQ(claim.verdict, Verdict::Diverges);
    EXPECT_EQ(claim.frame, played.claim.frames);

    RunRecord nudged = played;  // one drag of the hand, two pixels further
    size_t moves = 0;
    uint32_t at = 0;
    for (engine::RunEntry& e : nudged.entries) {
        if (e.kind == engine::RunEntryKind::Move && ++moves == 600) {
            e.position.x += 2.0f;
            at = e.frame;
        }
    }
    const replay::ReplayOutcome nudge = replay::Replay(nudged);
    EXPECT_EQ(nudge.verdict, Verdict::Diverges);
    EXPECT_GT(nudge.frame, at);
    EXPECT_LE(nudge.frame, at + engine::kChecksumInterval + 1);

    RunRecord lucky = played;  // another draw of the tiles
    lucky.start.progressRandom.words[0] ^= 1;
    EXPECT_EQ(replay::Replay(lucky).verdict, Verdict::Diverges);

    RunRecord older = played;
    older.stamp = replay::kSimulationStamp + 1;
    const replay::ReplayOutcome stamp = replay::Replay(older);
    EXPECT_EQ(stamp.verdict, Verdict::Refused);
    EXPECT_NE(stamp.reason.find("simulation"), std::string::npos);

    RunRecord home = played;
    home.start.level = 0;
    EXPECT_EQ(replay::Replay(home).verdict, Verdict::Refused);
}

TEST(Replay, TheReplayCommandTellsByItsExitStatus) {
    TempDir dir;
    const RunRecord played = ADemoRun();
    std::string error;
    ASSERT_TRUE(ivorela::WriteRecordFile(dir / "good.ivr", played, error)) << error;
    RunRecord boasted = played;
    boasted.claim.keys += 3;
    ASSERT_TRUE(ivorela::WriteRecordFile(dir / "boasted.ivr", boasted, error));
    RunRecord older = played;
    older.stamp += 1;
    ASSERT_TRUE(ivorela::WriteRecordFile(dir / "older.ivr", older, error));
    std::string bytes = engine::EncodeRunRecord(played);
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x10;
    std::ofstream(dir / "flipped.ivr", std::ios::binary) << flipped;
    std::ofstream(dir / "cut.ivr", std::ios::binary) << bytes.substr(0, bytes.size() - 9);
    std::ofstream(dir / "text.ivr", std::ios::binary) << "frames 10\n";
    struct Case {
        const char* file;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"good.ivr", 0, "replay: matches"},
        {"boasted.ivr", 3, "replay: diverges at frame "},
        {"older.ivr", 2, "this build runs simulation"},
        {"flipped.ivr", 2, "damaged"},
        {"cut.ivr", 2, "damaged"},
        {"text.ivr", 2, "not a run record"},
        {"missing.ivr", 2, "cannot read"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(ivorela::ReplayRecordFile(dir / c.file, out, err), c.status) << c.file;
        EXPECT_NE((out.str() + err.str()).find(c.says), std::string::npos)
            << c.file << ": " << out.str() << err.str();
    }
    std::ostringstream out, err;
    ivorela::ReplayRecordFile(dir / "good.ivr", out, err);
    EXPECT_EQ(out.str().rfind("replay level 1: ", 0), 0u) << out.str();
}

// A window whose finger is a hand that moves 30 times a second, whatever the display's rate:
// the press at the start, then every thirtieth of a second a drag towards the next tile.
class PacedWindow : public engine::Window {
public:
    explicit PacedWindow(int hertz) : hertz_(hertz) {}
    void Poll(engine::Engine& engine) override {
        if (polls_ == 0) {
            engine.SetScreen({720, 1280, 1.0f});
            engine.input().QueuePress({360.0f, 400.0f});
        }
        const int beat = polls_ * 30 / hertz_;
        if (beat != lastBeat_ && polls_ > 0) {
            const float x = 360.0f + std::round(ivorela::NextLandingTileX(engine) * 66.0f);
            engine.input().QueueMove({std::clamp(x, 1.0f, 719.0f), 400.0f});
        }
        lastBeat_ = beat;
        ++polls_;
    }
    void Present() override {}
    bool ShouldClose() const override { return false; }
    engine::Screen FramebufferScreen() const override { return {720, 1280, 1.0f}; }
    engine::Capabilities GetCapabilities() const override { return {false, true, false, false}; }

private:
    int hertz_;
    int polls_ = 0;
    int lastBeat_ = 0;
};

// Eighty seconds of play at a display's rate, recorded.
std::string RecordAtPace(int hertz) {
    engine::Engine engine;
    ivorela::Options options;
    options.level = 3;
    ivorela::SetUpGame(engine, options, nullptr, 21);
    std::string error;
    EXPECT_TRUE(ivorela::StartFirstScene(engine, options, error));
    replay::LevelWitness witness;
    engine::RunRecorder recorder(engine, witness, replay::kSimulationStamp);
    std::vector<RunRecord> records;
    recorder.onRecord = [&records](const RunRecord& r) { records.push_back(r); };
    PacedWindow window(hertz);
    for (int shown = 0; shown < 80 * hertz && records.empty(); ++shown) {
        EXPECT_TRUE(engine::StepWindowFrame(engine, window, 1.0f / static_cast<float>(hertz)));
    }
    recorder.Finish();
    EXPECT_EQ(records.size(), 1u);
    if (records.empty()) return {};
    EXPECT_GT(records[0].claim.score, 20);
    EXPECT_EQ(replay::Replay(records[0]).verdict, Verdict::Matches);
    return engine::EncodeRunRecord(records[0]);
}

TEST(Replay, AWindowAt30And60And120HertzRecordsTheSameRun) {
    const std::string at60 = RecordAtPace(60);
    ASSERT_FALSE(at60.empty());
    EXPECT_EQ(RecordAtPace(120), at60);
    EXPECT_EQ(RecordAtPace(30), at60);
}

}  // namespace
