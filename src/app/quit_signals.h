// The executable's signals: SIGTERM, SIGINT and SIGHUP ask the game to quit, so its loop ends
// after the frame, the store's last commit is written and the program exits 0; SIGPIPE and
// SIGXFSZ are ignored, so a closed reader or a file-size limit fails a write instead of ending
// the game.
#pragma once

namespace engine {

// Installs the handlers once. A second signal while the game is still quitting ends the
// program at once, the system's way, so a game that hangs can still be stopped.
void QuitOnTerminationSignals();

// A write to a closed pipe, or one past a file-size limit (ulimit -f), then fails with EPIPE or
// EFBIG like a full disk and is reported; the store keeps its last whole document. Called first
// thing in `main`, before any library (the sound library's included) can touch a file.
void IgnoreWriteSignals();

}  // namespace engine
