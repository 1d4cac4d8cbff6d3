// ivorela: the game in a window, the demo, the scenario runner or the monkey soak.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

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
    std::error_code folder;
    if (std::filesystem::is_directory(options.script, folder)) {
        std::cerr << "ivorela: the script " << options.script << " is a folder, not a file\n";
        return 2;
    }
    std::ifstream in(options.script, std::ios::binary);
    if (!in) {
        std::cerr << "ivorela: cannot read the script " << options.script << "\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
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
    const int status = runner.Run(text.str(), options.script);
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

}  // namespace

int main(int argc, char** argv) {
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
