// The window game and the screenshots of a build made without the window (IVORELA_WINDOW off).
#include <iostream>

#include "app/window_run.h"

namespace ivorela {

int RunWindowGame(const Options& options) {
    (void)options;
    std::cerr << "ivorela: this build has no window; try --demo or --headless --script FILE\n";
    return 3;
}

int RunWindowReplay(const Options& options) {
    (void)options;
    std::cerr << "ivorela: this build has no window; replay without --window\n";
    return 3;
}

// With no renderer the runner keeps refusing `screenshot`.
bool AttachScreenshots(ScenarioRunner& runner, engine::Engine& engine) {
    (void)runner;
    (void)engine;
    return false;
}

}  // namespace ivorela
