// The window game: the game set up on a real engine in a desktop window, drawn by the OpenGL ES
// renderer and run by the desktop frame loop; and the scenario runner's offscreen screenshots.
#pragma once

#include "app/options.h"

namespace engine {
class Engine;
}

namespace ivorela {

class ScenarioRunner;

// How the window draws where the context is a software rasterizer, to keep its frame rate there:
// one sample a pixel (multisampling was most of a level frame), at three quarters of its size
// (the home screen's pictures over the whole screen are paid by the pixel) scaled up to the
// window, and pictures drawn at least at half their size sampled from that size alone (their
// smaller copies cost a panel popping in a quarter of its time). GPUs and the screenshots keep
// the full frame.
constexpr int kSoftwareWindowSamples = 1;
constexpr float kSoftwareWindowScale = 0.75f;
constexpr float kSoftwareWindowFullSizeShare = 0.5f;

// Sets the game up as the headless paths do, but on the default data directory unless
// --data-dir is given and with a clock seed unless --seed is; opens the window, starts on
// --level N (1..13) or the home screen, and plays until the window closes or the game quits;
// with --frame-times FILE (here and in a replay's window) it writes, for each picture it shows,
// the milliseconds on the system's steady clock, one a line.
// Returns 0 after a played session, 2 for a bad data directory or level, 3 when no window can
// be opened (no display).
int RunWindowGame(const Options& options);

// --replay FILE --window: the record's run shown in a window at its own pace, its input from
// the record; a click or the back key ends it early. The exit statuses of a headless replay
// (0 matches, 3 diverges, 2 no record), or 3 when no window can be opened.
int RunWindowReplay(const Options& options);

// Lets the runner's `screenshot FILE` draw `engine`'s current state once, offscreen, and write
// it as a PNG of the engine's screen size. The GL context is made at the first screenshot, so
// scripts without one need no GL. False (and nothing attached) in a build without the window.
bool AttachScreenshots(ScenarioRunner& runner, engine::Engine& engine);

}  // namespace ivorela
