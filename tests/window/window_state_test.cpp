// The window's own record: what a damaged or hostile file gives, and the fit of a remembered
// window to the monitors of this launch.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/desktop/window_state.h"
#include "platform/log.h"

namespace {

using engine::ScreenRect;
using engine::WindowState;

TEST(WindowStateFile, KeepsSizePlaceAndChoiceAcrossAWriteAndARead) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("window_state_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = engine::WindowStateFile(dir.string());
    EXPECT_FALSE(engine::ReadWindowState(file));  // a first launch
    const WindowState saved{600, 900, true, -20, 35, true};
    ASSERT_TRUE(engine::WriteWindowState(file, saved));
    const auto read = engine::ReadWindowState(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 600);
    EXPECT_EQ(read->height, 900);
    EXPECT_TRUE(read->hasPosition);
    EXPECT_EQ(read->x, -20);
    EXPECT_EQ(read->y, 35);
    EXPECT_TRUE(read->fullscreen);
    // Written atomically: nothing but the file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
    std::filesystem::remove_all(dir);
}

TEST(WindowStateFile, ADamagedOrHostileFileIsIgnored) {
    const std::vector<std::string> texts = {
        "",                                             // empty
        "{\"width\": 600, \"height\"",                  // torn
        "[600, 900]",                                   // not an object
        "{\"width\": \"600\", \"height\": 900}",        // a size as text
        "{\"width\": 0, \"height\": 900}",              // no size
        "{\"width\": 600, \"height\": 99999999999}",    // past any display
        "{\"width\": 600, \"height\": 900, \"x\": 5}",  // half a position
        "{\"width\": 600, \"height\": 900, \"x\": 1.5, \"y\": 2}",
        "{\"width\": 600, \"height\": 900, \"fullscreen\": 1}",
    };
    for (const std::string& text : texts) {
        std::string why;
        EXPECT_FALSE(engine::DecodeWindowState(text, why)) << text.substr(0, 60);
        EXPECT_FALSE(why.empty()) << text.substr(0, 60);
    }
    // Only the size is needed; a position and the choice are optional.
    std::string why;
    const auto least = engine::DecodeWindowState("{\"width\": 300, \"height\": 500}", why);
    ASSERT_TRUE(least);
    EXPECT_FALSE(least->hasPosition);
    EXPECT_FALSE(least->fullscreen);
}

TEST(WindowStateFile, ALargeFileOrAPipeIsRefusedUnreadWithALogLine) {
    const std::string file = std::filesystem::temp_directory_path() /
                             ("window_state_big_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << "{\"width\": 600, \"height\": 900, \"pad\": \"" << std::string(9000, 'x')
                        << "\"}";
    engine::LogCapture log;
    EXPECT_FALSE(engine::ReadWindowState(file));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ignoring " + file), std::string::npos) << lines[0];
    std::filesystem::remove(file);

    // A pipe in its place would hold the launch up: it is passed over, unread.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(engine::ReadWindowState(file));
    EXPECT_EQ(log.Count("it is not a file"), 1u);
    std::filesystem::remove(file);
}

TEST(WindowStateFit, ARememberedWindowStaysOnTheMonitorsThereAreNow) {
    const std::vector<ScreenRect> monitors = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1000}};
    struct Case {
        WindowState remembered;
        WindowState expected;
    };
    const std::vector<Case> cases = {
        {{600, 900, true, 100, 50}, {600, 900, true, 100, 50}},  // as it was
        {{9000, 9000, true, 10, 10}, {1920, 1050, true, 0, 0}},  // clamped to its monitor
        {{20, 30, false}, {engine::kMinWindowWidth, engine::kMinWindowHeight, false}},
        {{600, 900, true, 3000, 500}, {600, 900, true, 2600, 100}},  // moved inside the second
        {{600, 900, true, 5000, 50}, {600, 900, false, 5000, 50}},   // its monitor is gone
        {{1800, 1040, true, 2000, 0}, {1280, 1000, true, 1920, 0}},  // too big for the second
    };
    for (const Case& c : cases) {
        const WindowState got = engine::FitToMonitors(c.remembered, monitors);
        EXPECT_EQ(got.width, c.expected.width) << c.remembered.x << "," << c.remembered.y;
        EXPECT_EQ(got.height, c.expected.height) << c.remembered.x << "," << c.remembered.y;
        EXPECT_EQ(got.hasPosition, c.expected.hasPosition) << c.remembered.x;
        if (got.hasPosition) {
            EXPECT_EQ(got.x, c.expected.x) << c.remembered.x << "," << c.remembered.y;
            EXPECT_EQ(got.y, c.expected.y) << c.remembered.x << "," << c.remembered.y;
        }
    }
}

}  // namespace
