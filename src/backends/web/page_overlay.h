// The page's own screens over the canvas: a short message (the graphics context lost, no
// WebGL 2) and the closing screen shown when the game quits; and what the page is told of the
// game's moment (whether a new build may take over now).
#pragma once

#include <string>

namespace engine {

// Shows `text` in the page's message overlay; an empty text hides it.
void ShowPageMessage(const std::string& text);
// Hides the canvas while it has no picture (the graphics context lost), or shows it again.
void ShowCanvas(bool shown);
// Hides the canvas and shows the closing screen, so a quit game leaves no frozen frame.
void ShowClosingScreen();
// Tells the page whether the game is calm: nothing in play or open that a reload would lose (the
// home screen with no panel, alert or advertisement). The page's script applies a new build's
// waiting files only then. Called every frame; the page hears only the changes.
void TellPageCalm(bool calm);

}  // namespace engine
