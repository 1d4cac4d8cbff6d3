// Tests for the data folder's lock: while one copy of the game uses a folder, a second is
// refused with a message for the player, and the lock lasts as long as the first copy runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>

#include "app/game_setup.h"
#include "app/options.h"
#include "backends/desktop/desktop_storage.h"
#include "prefs_files.h"

namespace {

using ::testing::HasSubstr;
using DataFolderTest = enginetest::FilePrefsTest;

// Another copy of the game: a child process that opens the folder's storage and keeps it
// until Quit.
class OtherCopy {
public:
    explicit OtherCopy(const std::string& dir) {
        int ready[2], quit[2];
        if (::pipe(ready) != 0 || ::pipe(quit) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(quit[1]);  // so that the test's close is the last, and the read ends
            std::string error;
            const char opened = engine::DesktopStorage::Open(dir, error) ? 'y' : 'n';
            char done = 0;
            const bool told = ::write(ready[1], &opened, 1) == 1;
            ::_exit(told && ::read(quit[0], &done, 1) >= 0 ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(quit[0]);
        quit_ = quit[1];
        char opened = 0;
        opened_ = ::read(ready[0], &opened, 1) == 1 && opened == 'y';
        ::close(ready[0]);
    }
    ~OtherCopy() { Quit(); }
    void Quit() {
        if (pid_ <= 0) return;
        ::close(quit_);  // its read returns, and it ends
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool Opened() const { return opened_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int quit_ = -1;
    bool opened_ = false;
};

TEST_F(DataFolderTest, SecondCopyIsRefusedWhileTheFirstRuns) {
    OtherCopy first(dir_);
    ASSERT_TRUE(first.Opened());
    ivorela::Options options;
    options.dataDir = dir_;

    std::string error;
    EXPECT_EQ(ivorela::OpenDataDirStorage(options, false, error), nullptr);
    EXPECT_THAT(error, HasSubstr("the data folder " + dir_ +
                                 " is in use by another copy of the game (process " +
                                 std::to_string(first.Pid()) + ")"));
    error.clear();
    EXPECT_EQ(ivorela::MakeHeadlessGame(options, false, error).backend, nullptr);  // --script
    EXPECT_THAT(error, HasSubstr("in use by another copy"));

    first.Quit();
    error.clear();
    EXPECT_NE(ivorela::OpenDataDirStorage(options, false, error), nullptr) << error;
}

TEST_F(DataFolderTest, LockLastsAsLongAsTheProcessAndThisProcessMayOpenAgain) {
    std::string error;
    EXPECT_NE(engine::DesktopStorage::Open(dir_, error), nullptr);  // and gone at once
    EXPECT_NE(engine::DesktopStorage::Open(dir_, error), nullptr) << error;

    OtherCopy second(dir_);
    EXPECT_FALSE(second.Opened());
    // Anything that honours the lock sees it held, not only the game.
    const int fd = ::open((dir_ + "/.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

}  // namespace
