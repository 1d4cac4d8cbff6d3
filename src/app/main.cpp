// ivorela: the game's executable. A window comes with the renderer; until then the headless
// modes run: the scenario runner, and an engine smoke run in place of the window.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/game_setup.h"
#include "app/options.h"
#include "app/scenario_runner.h"

namespace {

int RunScript(const ivorela::Options& options) {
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
    const int first = options.level >= 0 ? options.level : 0;
    if (engine.HasScene(first)) {
        engine.LoadSceneAsync(first);
    } else if (options.level >= 0) {
        std::cerr << "ivorela: there is no scene " << options.level << " in this build\n";
        return 2;
    }
    ivorela::ScenarioRunner runner(*game.backend, std::cout, std::cerr);
    return runner.Run(text.str(), options.script);
}

int SmokeRun() {
    engine::HeadlessBackend backend;
    backend.RunFrames(60);
    std::printf("ivorela: no window and no level yet; headless engine smoke run, %llu frames\n",
                static_cast<unsigned long long>(backend.engine().time().FrameCount()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
            std::cerr
                << "ivorela: the demo needs a level scene, which this build does not have yet\n";
            return 1;
        case ivorela::RunMode::Window:
            break;
    }
    return SmokeRun();
}
