// The screen scripts of scripts/screens.d played on the real game, headless, as scripts/screens
// plays them (seed 1, from the home screen), each `screenshot` handed to the caller's check.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/run_state.h"
#include "app/scenario_runner.h"

namespace screenscripts {

// Called at each `screenshot NAME.png` with the state's name (NAME); false with `error` set
// stops the script there.
using StateCheck =
    std::function<bool(engine::Engine& engine, const std::string& state, std::string& error)>;

inline std::vector<std::filesystem::path> Scripts() {
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(IVORELA_SCREENS_DIR)) {
        if (entry.path().extension() == ".scn") scripts.push_back(entry.path());
    }
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

struct Played {
    int status = 0;
    std::string err;
};

inline Played Play(const std::filesystem::path& script, const StateCheck& check) {
    std::ifstream in(script, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ivorela::Options options;
    options.mode = ivorela::RunMode::Script;
    options.seed = 1;
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeHeadlessGame(options, false, error);
    if (!game.backend || !ivorela::StartFirstScene(game.backend->engine(), options, error)) {
        return {2, error};
    }
    engine::Engine& engine = game.backend->engine();
    std::ostringstream out, err;
    Played played;
    {
        ivorela::ScenarioRunner runner(*game.backend, out, err);
        runner.SetStateReporter(ivorela::ReportRunState);
        runner.SetScreenshotter([&engine, &check](const std::string& file, std::string& why) {
            const std::string state = std::filesystem::path(file).stem().string();
            return check(engine, state, why);
        });
        played.status = runner.Run(text.str(), script.filename().string());
    }
    played.err = err.str();
    return played;
}

}  // namespace screenscripts
