// The desktop window's own record: its size, position and fullscreen choice between launches,
// kept as a small JSON file in the data folder beside the store (never in the store itself).
//
// Contract: ReadWindowState gives nothing for a missing file and, with a log line, for one that
// is damaged, too large or holds values of the wrong kind or out of range; WriteWindowState
// writes the file atomically (backends/desktop/file_prefs.h: WriteFileAtomically) and logs a
// failure; FitToMonitors keeps a remembered window on the monitors there are now.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

// A rectangle in screen coordinates (a monitor's work area).
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The windowed size and position (kept while fullscreen, to come back to) and the choice.
struct WindowState {
    int width = 0, height = 0;
    bool hasPosition = false;
    int x = 0, y = 0;
    bool fullscreen = false;
};

// The smallest window a remembered size may ask for, in screen coordinates.
inline constexpr int kMinWindowWidth = 90;
inline constexpr int kMinWindowHeight = 160;

// <data dir>/window.json
std::string WindowStateFile(const std::string& dataDir);

std::optional<WindowState> ReadWindowState(const std::string& path);
bool WriteWindowState(const std::string& path, const WindowState& state);

// The text form, and its reader (nothing, with `why` set, for text that is not a whole state).
std::string EncodeWindowState(const WindowState& state);
std::optional<WindowState> DecodeWindowState(const std::string& text, std::string& why);

// `state` with its size clamped to the largest work area (and at least the minimum) and its
// position kept only where its top-left corner lies in a work area, moved so that the window
// lies inside that area. No work areas known leaves it as it is.
WindowState FitToMonitors(WindowState state, const std::vector<ScreenRect>& workAreas);

}  // namespace engine
