// The executable's end-of-program signals: SIGTERM and SIGINT ask the game to quit, so its loop
// ends after the frame, the store's last commit is written and the program exits 0.
#pragma once

namespace engine {

// Installs the handlers once. A second signal while the game is still quitting ends the
// program at once, the system's way, so a game that hangs can still be stopped.
void QuitOnTerminationSignals();

}  // namespace engine
