// The page's own screens over the canvas: a short message (the graphics context lost, no
// WebGL 2) and the closing screen shown when the game quits.
#pragma once

#include <string>

namespace engine {

// Shows `text` in the page's message overlay; an empty text hides it.
void ShowPageMessage(const std::string& text);
// Hides the canvas while it has no picture (the graphics context lost), or shows it again.
void ShowCanvas(bool shown);
// Hides the canvas and shows the closing screen, so a quit game leaves no frozen frame.
void ShowClosingScreen();

}  // namespace engine
