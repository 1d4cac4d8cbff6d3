// Tests for the data folder's lock: while one copy of the game uses a folder, a second is
// refused with a message for the player, and the lock lasts as long as the first copy runs; a
// lock that cannot be taken, or a document that cannot be read, refuses the folder too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/game_setup.h"
#include "app/options.h"
#include "backends/desktop/desktop_storage.h"
#include "platform/log.h"
#include "prefs_files.h"

namespace {

using engine::LogCapture;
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

// A lock that cannot be had refuses the folder with the reason: opened without it, a second
// copy of the game could write over this one's progress.
TEST_F(DataFolderTest, LockThatCannotBeTakenRefusesTheFolderWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        engine::FolderLock lock;
        const char* reason;
    };
    const auto noLocks = [](int, int) {
        errno = ENOLCK;
        return -1;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const std::string& lock) { std::filesystem::create_directory(lock); },
         ::flock, "/.lock is a folder; remove it"},
        {"a link",
         [](const std::string& lock) { std::filesystem::create_symlink("elsewhere", lock); },
         ::flock, "/.lock is a link; remove it"},
        {"no locks on its file system", [](const std::string&) {}, noLocks,
         "cannot lock the data folder"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string dir = dir_ + "/folder-" + std::to_string(i);
        std::filesystem::create_directory(dir);
        cases[i].make(dir + "/.lock");
        LogCapture log;
        std::string error;
        EXPECT_EQ(engine::DesktopStorage::Open(dir, error, cases[i].lock), nullptr);
        EXPECT_THAT(error, HasSubstr(cases[i].reason));
        EXPECT_THAT(error, HasSubstr("another copy of the game could write over"));
        EXPECT_EQ(log.Count(error), 1u);
    }
    std::string error;
    engine::DesktopStorage::Open(dir_ + "/folder-2", error, cases[2].lock);
    EXPECT_THAT(error, HasSubstr(std::strerror(ENOLCK)));
}

// The copy that holds the folder writes its pid just after taking the lock; a copy refused in
// between still names it.
TEST_F(DataFolderTest, RefusalNamesTheHolderEvenWhenItsPidComesJustAfterTheLock) {
    const int holder = ::open((dir_ + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    std::thread late([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(::pwrite(holder, "4242\n", 5, 0), 5);
    });
    std::string error;
    EXPECT_EQ(engine::DesktopStorage::Open(dir_, error), nullptr);
    late.join();
    EXPECT_THAT(error, HasSubstr("in use by another copy of the game (process 4242)"));
    ::close(holder);
}

// A folder where no lock can be made says why; no copy can save there, so it opens.
TEST_F(DataFolderTest, ReadOnlyFolderSaysTheTrueReasonForNoLock) {
    const std::string dir = dir_;
    EXPECT_TRUE(enginetest::AsPlainAccount(dir_, [&] {
        if (::chmod(dir.c_str(), 0555) != 0) return false;
        LogCapture log;
        std::string error;
        const bool opened = engine::DesktopStorage::Open(dir, error) != nullptr;
        const bool said = log.Count("cannot make the lock " + dir + "/.lock (" +
                                    std::strerror(EACCES) + ")") == 1 &&
                          log.Count(std::strerror(ENOENT)) == 0;
        for (const std::string& line : log.Lines()) std::fprintf(stderr, "%s\n", line.c_str());
        return opened && said;
    }));
}

// A document there that this account may not read refuses the folder: the player's progress is
// in it, and a game started without it would save an empty store over it.
TEST_F(DataFolderTest, DocumentThatCannotBeReadRefusesTheFolderWithTheReason) {
    const std::string dir = dir_;
    for (const char* name : {"prefs.json", "game_services.json"}) {
        SCOPED_TRACE(name);
        const std::string path = dir_ + "/" + name;
        enginetest::WriteBytes(path, R"({"coins": 5})");
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        EXPECT_TRUE(enginetest::AsPlainAccount(dir_, [&] {
            std::string error;
            const bool refused = engine::DesktopStorage::Open(dir, error) == nullptr;
            std::fprintf(stderr, "%s\n", error.c_str());
            return refused && error.find("cannot read " + path + " (" + std::strerror(EACCES) +
                                         "); it is left as it is") != std::string::npos;
        }));
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(enginetest::ReadBytes(path), R"({"coins": 5})");
        std::filesystem::remove(path);
    }
}

}  // namespace
