// The window game: the game set up on a real engine in a desktop window, drawn by the OpenGL ES
// renderer and run by the desktop frame loop.
#pragma once

#include "app/options.h"

namespace ivorela {

// Sets the game up as the headless paths do, but on the default data directory unless
// --data-dir is given and with a clock seed unless --seed is; opens the window, starts on
// --level N (1..13) or the home screen, and plays until the window closes or the game quits.
// Returns 0 after a played session, 2 for a bad data directory or level, 3 when no window can
// be opened (no display).
int RunWindowGame(const Options& options);

}  // namespace ivorela
