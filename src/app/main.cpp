// ivorela: the game in a window, the demo, the scenario runner or the monkey soak.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/monkey.h"
#include "app/online_play.h"
#include "app/options.h"
#include "app/quit_signals.h"
#include "app/record_files.h"
#include "app/replay_run.h"
#include "app/run_state.h"
#include "app/scenario_runner.h"
#include "app/script_file.h"
#include "app/window_run.h"

namespace {

// The run in progress is written too; a record that could not be written fails the command.
int FinishRecords(std::optional<ivorela::RecordFiles>& records, int status) {
    if (!records) return status;
    records->Finish();
    if (records->Error().empty()) return status;
    std::cerr << "ivorela: " << records->Error() << "\n";
    return status == 0 ? 2 : status;
}

int RunScript(const ivorela::Options& options) {
    std::string error;
    const std::optional<std::string> text = ivorela::ReadScriptFile(options.script, error);
    if (!text) {
        std::cerr << "ivorela: " << error << "\n";
        return 2;
    }
    ivorela::HeadlessGame game = ivorela::MakeHeadlessGame(options, false, error);
    if (!game.backend) {
        std::cerr << "ivorela: " << error << "\n";
        return 2;
    }
    engine::Engine& engine = game.backend->engine();
    // The game starts on the home screen, or straight in the level asked for.
    if (!ivorela::StartFirstScene(engine, options, error)) {
        std::cerr << "ivorela: " << error << "\n";
        return 2;
    }
    std::optional<ivorela::RecordFiles> records;
    if (options.record) records.emplace(engine, *options.record);
    ivorela::ScenarioRunner runner(*game.backend, std::cout, std::cerr);
    runner.SetStateReporter(ivorela::ReportRunState);
    ivorela::AttachScreenshots(runner, engine);
    const int status = runner.Run(*text, options.script);
    return FinishRecords(records, status);
}

// The demo's runs are recorded: for --record, and for the server when it plays online.
struct DemoRecords {
    std::optional<ivorela::RecordFiles> files;
    std::optional<ivorela::RecordFiles> online;  // kept in memory only
    engine::RunRecorder* Recorder() {
        if (files) return &files->Recorder();
        return online ? &online->Recorder() : nullptr;
    }
};

// Without --seed the demo plays a different run each time. Online, it waits for a ticket before
// the run and for the server's answer after it, and says it on a line of its own.
int RunDemo(ivorela::Options options) {
    if (options.level < 1) options.level = 1;
    const bool seeded = options.seed.has_value();
    if (!seeded) {
        options.seed =
            static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeHeadlessGame(options, false, error);
    if (!game.backend) {
        std::cerr << "ivorela: " << error << "\n";
        return 2;
    }
    engine::Engine& engine = game.backend->engine();
    DemoRecords records;
    if (options.record) records.files.emplace(engine, *options.record);
    engine::OnlineServices* online = ivorela::OnlineOf(engine);
    std::optional<ivorela::OnlineDemo> asker;
    std::optional<ivorela::OnlinePlay> play;
    int status = 0;
    if (online) {
        if (!records.files) records.online.emplace(engine, "", false);
        asker.emplace(*online);
        play.emplace(*records.Recorder(), *online);
        if (!asker->WaitForTicket(10.0)) {
            std::cout << "online: no ticket: the server cannot be reached; the run is played "
                         "without one\n";
            status = 4;
        }
    }
    if (!ivorela::StartFirstScene(engine, options, error)) {
        std::cerr << "ivorela: " << error << "\n";
        return 2;
    }
    ivorela::DemoOptions demo;
    demo.relive = options.relive;
    ivorela::DemoPlayer player(*game.backend, *options.seed, demo);
    const ivorela::DemoSummary summary = player.Play(options.frames.value_or(20000));
    std::cout << "demo " << summary.Line() << (seeded ? "" : " (unseeded)") << std::endl;
    status = FinishRecords(records.files, status);
    if (records.online) records.online->Finish();  // a run past its frames ends here, cut short
    if (online && status == 0) {
        const auto [line, answered] = asker->WaitForAnswer(*play, 20.0);
        std::cout << line << "\n";
        status = answered;
    }
    return status;
}

// What the game printed must all have reached its reader (a pipe closed early loses the rest):
// otherwise the command fails, once it has played to its end.
int ReportLostOutput(int status) {
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && std::cout && !std::ferror(stdout)) return status;
    const int why = errno;
    std::cerr << "ivorela: the output could not all be written"
              << (why != 0 ? std::string(": ") + std::strerror(why) : std::string()) << "\n";
    return status == 0 ? 2 : status;
}

int Play(const ivorela::Options& options) {
    switch (options.mode) {
        case ivorela::RunMode::Script:
            return RunScript(options);
        case ivorela::RunMode::Demo:
            return RunDemo(options);
        case ivorela::RunMode::Monkey:
            return ivorela::RunMonkey(options);
        case ivorela::RunMode::Replay:
            if (options.window) return ivorela::RunWindowReplay(options);
            return ivorela::ReplayRecordFile(options.replay, std::cout, std::cerr);
        case ivorela::RunMode::Window:
            break;
    }
    return ivorela::RunWindowGame(options);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any library opens a file: a closed reader or a file-size limit fails a write.
    engine::IgnoreWriteSignals();
    // Before anything can be lost: a terminated game still writes its last commit.
    engine::QuitOnTerminationSignals();
    const ivorela::ParsedOptions parsed =
        ivorela::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "ivorela: " << parsed.error << "\n" << ivorela::Usage();
        return 2;
    }
    const ivorela::Options& options = parsed.options;
    if (options.help) {
        std::cout << ivorela::Usage();
        return 0;
    }
    return ReportLostOutput(Play(options));
}
