// Holds one connection to the X display for the whole test process, so the virtual X server
// does not reset between the process's windows.
#include <gtest/gtest.h>
// After the test library: Xlib's macros (None, Status...) would rename its names.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A virtual X server resets when its last client leaves, and a window opened during the reset
// cannot reach it (one case in four, on a loaded machine, when window cases run one after the
// other). Held open, the server never resets under this process's windows; the first
// connection waits out a reset that the previous process's exit began.
class DisplayKeeper : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) return;  // the cases skip themselves
        XInitThreads();  // before any other connection: the windows' library uses threads
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(display_ = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Still none: the cases say why when their own window cannot open.
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
    }

private:
    Display* display_ = nullptr;
};

[[maybe_unused]] const auto* const keeper = ::testing::AddGlobalTestEnvironment(new DisplayKeeper);

}  // namespace
