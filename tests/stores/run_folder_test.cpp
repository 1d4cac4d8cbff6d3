// The desktop's shelf of best runs: one file a level in <data dir>/replays/, made when missing,
// written whole, left alone when it is not a run this game keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "backends/desktop/desktop_storage.h"
#include "backends/desktop/run_folder.h"
#include "platform/log.h"
#include "prefs_files.h"

namespace {

using enginetest::ReadBytes;
using enginetest::WriteBytes;

class RunFolderTest : public enginetest::FilePrefsTest {};

TEST_F(RunFolderTest, KeepsEachLevelsRunInItsOwnFileMadeWhole) {
    std::string error;
    const auto storage = engine::DesktopStorage::Open(dir_, error);
    ASSERT_TRUE(storage) << error;
    const auto shelf = storage->OpenRunShelf();
    EXPECT_FALSE(shelf->Load(3));  // no folder yet
    const std::string bytes("IVRR\0\x01 a record", 14);
    ASSERT_TRUE(shelf->Keep(3, bytes));
    ASSERT_TRUE(shelf->Keep(12, "another"));
    EXPECT_EQ(ReadBytes(dir_ + "/replays/level-03.ivr"), bytes);
    EXPECT_EQ(ReadBytes(dir_ + "/replays/level-12.ivr"), "another");
    EXPECT_TRUE(enginetest::Temporaries(dir_ + "/replays/level-03.ivr").empty());
    // Another session finds them.
    EXPECT_EQ(storage->OpenRunShelf()->Load(3), bytes);
    ASSERT_TRUE(shelf->Keep(3, "better"));
    EXPECT_EQ(shelf->Load(3), "better");
}

TEST_F(RunFolderTest, WhatIsNoRunItKeepsIsLeftAloneAndAFailedKeepIsLogged) {
    engine::LogCapture log;
    engine::FolderRunShelf shelf(dir_ + "/replays");
    std::filesystem::create_directories(dir_ + "/replays/level-04.ivr");  // a folder, not a file
    EXPECT_FALSE(shelf.Load(4));
    WriteBytes(shelf.PathOf(5), std::string(engine::kMaxKeptRunBytes + 1, 'x'));
    EXPECT_FALSE(shelf.Load(5));
    EXPECT_EQ(ReadBytes(shelf.PathOf(5))->size(), engine::kMaxKeptRunBytes + 1);  // still there
    if (::geteuid() != 0) {  // root writes anywhere
        ::chmod((dir_ + "/replays").c_str(), 0500);
        EXPECT_FALSE(shelf.Keep(6, "run"));
        ::chmod((dir_ + "/replays").c_str(), 0700);
    }
    EXPECT_FALSE(log.Lines().empty());
}

}  // namespace
