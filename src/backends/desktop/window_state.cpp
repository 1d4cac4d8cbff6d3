// The window's record: its text form, the checks a hostile file meets, and the fit to the
// monitors of this launch.
#include "backends/desktop/window_state.h"

#include <algorithm>
#include <cerrno>

#include <nlohmann/json.hpp>

#include "backends/desktop/file_prefs.h"
#include "platform/file_read.h"
#include "platform/log.h"

namespace engine {
namespace {

// A real record is well under a hundred bytes; anything much larger is not one.
constexpr size_t kMaxWindowStateBytes = 4096;
// Beyond any real display: a coordinate or size past this is damage, not a place.
constexpr long long kMaxCoordinate = 1 << 20;

// False for a missing key, a value such as 800.0 or "800", or one out of range, with `out` left as
// it was. The range is checked on the wide value, before the cast to int could change it.
bool ReadInteger(const nlohmann::json& document, const char* key, long long low, int& out) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_number_integer()) return false;
    const long long value = it->get<long long>();
    if (value < low || value > kMaxCoordinate) return false;
    out = static_cast<int>(value);
    return true;
}

// The right and top limits are outside: an area at x 0 of width 1920 holds 0 to 1919, so 1920
// belongs to a neighbour that starts there.
bool Contains(const ScreenRect& area, int x, int y) {
    return x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height;
}

}  // namespace

std::string WindowStateFile(const std::string& dataDir) { return dataDir + "/window.json"; }

std::string EncodeWindowState(const WindowState& state) {
    nlohmann::json document = {
        {"width", state.width}, {"height", state.height}, {"fullscreen", state.fullscreen}};
    // An unknown position is left out rather than written as 0, 0, which would read back as a real
    // place.
    if (state.hasPosition) {
        document["x"] = state.x;
        document["y"] = state.y;
    }
    return document.dump() + "\n";
}

std::optional<WindowState> DecodeWindowState(const std::string& text, std::string& why) {
    // With exceptions off, bad text comes back as a discarded value, tested next.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        why = "it is not whole JSON";
        return std::nullopt;
    }
    if (!document.is_object()) {
        why = "it is not a JSON object";
        return std::nullopt;
    }
    WindowState state;
    if (!ReadInteger(document, "width", 1, state.width) ||
        !ReadInteger(document, "height", 1, state.height)) {
        why = "its size is missing or out of range";
        return std::nullopt;
    }
    // Without this key the choice stays false; a value of another kind refuses the whole record.
    const auto fullscreen = document.find("fullscreen");
    if (fullscreen != document.end()) {
        if (!fullscreen->is_boolean()) {
            why = "its fullscreen choice is not true or false";
            return std::nullopt;
        }
        state.fullscreen = fullscreen->get<bool>();
    }
    // Either key calls for both, so an x alone is refused rather than paired with a y of 0.
    const bool hasX = document.contains("x"), hasY = document.contains("y");
    if (hasX || hasY) {
        // Negative values are valid: a monitor left of the main one has them.
        if (!ReadInteger(document, "x", -kMaxCoordinate, state.x) ||
            !ReadInteger(document, "y", -kMaxCoordinate, state.y)) {
            why = "its position is incomplete or out of range";
            return std::nullopt;
        }
        state.hasPosition = true;
    }
    return state;
}

std::optional<WindowState> ReadWindowState(const std::string& path) {
    const FileRead read = ReadRegularFile(path, kMaxWindowStateBytes);
    if (read.error == ENOENT) return std::nullopt;  // a first launch
    std::string why;
    std::optional<WindowState> state;
    if (read.notAFile) {
        why = "it is not a file";  // a pipe or a device there would hold the launch up
    } else if (read.error == EFBIG) {
        why = "it is over " + std::to_string(kMaxWindowStateBytes) + " bytes";
    } else if (read.error != 0) {
        why = "it " + FileReadFault(read, kMaxWindowStateBytes);
    } else {
        state = DecodeWindowState(read.bytes, why);
    }
    // Each way to an empty state has set `why` by now.
    if (!state) Log("window: ignoring " + path + ": " + why + "; the window opens at its default");
    return state;
}

bool WriteWindowState(const std::string& path, const WindowState& state) {
    PosixDisk disk;
    std::string failure;
    if (WriteFileAtomically(disk, path, EncodeWindowState(state), failure)) return true;
    Log("window: could not save " + path + ": " + failure);
    return false;
}

// The size is first held to the widest and the tallest area taken separately: 1920x1080 and
// 1080x1920 together allow 1920x1920. Only a window with a known position is then fitted to one
// monitor.
WindowState FitToMonitors(WindowState state, const std::vector<ScreenRect>& workAreas) {
    if (workAreas.empty()) return state;
    int maxWidth = 0, maxHeight = 0;
    for (const ScreenRect& area : workAreas) {
        maxWidth = std::max(maxWidth, area.width);
        maxHeight = std::max(maxHeight, area.height);
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    state.width = std::clamp(state.width, kMinWindowWidth, std::max(kMinWindowWidth, maxWidth));
    state.height =
        std::clamp(state.height, kMinWindowHeight, std::max(kMinWindowHeight, maxHeight));
    if (!state.hasPosition) return state;
    // Where areas overlap, the first in the list that holds the corner wins.
    const auto home = std::find_if(workAreas.begin(), workAreas.end(), [&](const ScreenRect& a) {
        return Contains(a, state.x, state.y);
    });
    // A monitor that was unplugged: the system places the window.
    if (home == workAreas.end()) {
        state.hasPosition = false;
        return state;
    }
    // The size shrinks before the position moves, since the limits below depend on the final size.
    state.width = std::min(state.width, std::max(kMinWindowWidth, home->width));
    state.height = std::min(state.height, std::max(kMinWindowHeight, home->height));
    // For an area at x 1920 of width 1280, a window 800 wide at 2900 moves to 1920 + 1280 - 800 =
    // 2400. One wider than its area starts at the area's left edge.
    state.x = std::clamp(state.x, home->x, std::max(home->x, home->x + home->width - state.width));
    state.y =
        std::clamp(state.y, home->y, std::max(home->y, home->y + home->height - state.height));
    return state;
}

}  // namespace engine
