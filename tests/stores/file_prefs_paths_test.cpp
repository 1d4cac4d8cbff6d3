// Tests for where the store's file backend writes: two writers on one document, names in the
// way of its temporary file, a document that is a symbolic link (and one set aside), and
// temporaries left by a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backends/desktop/file_prefs.h"
#include "platform/log.h"
#include "prefs_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using enginetest::FilePrefsTest;
using enginetest::LoadFresh;
using enginetest::PrefStoreOnDisk;
using enginetest::ReadBytes;
using enginetest::Temporaries;
using enginetest::WriteBytes;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A disk whose first sync waits until the test lets it go: its writer has written its
// temporary file and not yet renamed it.
class HeldBeforeSyncDisk : public PosixDisk {
public:
    bool SyncFile(const std::string& path) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        return PosixDisk::SyncFile(path);
    }
    void WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

// Two backends on one document (as two copies of the game would be): one writes between the
// other's steps, and each rename still puts a whole document of its own in place.
TEST_F(FilePrefsTest, TwoWritersOnOneDocumentNeitherTearNorDiscardTheOther) {
    auto held = std::make_shared<HeldBeforeSyncDisk>();
    FilePrefBackend first(path_, held);
    FilePrefBackend second(path_);
    first.Commit({{"writer", int32_t{1}}});
    held->WaitUntilHeld();
    second.Commit({{"writer", int32_t{2}}});
    second.Flush();
    EXPECT_EQ(LoadFresh(path_), (PrefSnapshot{{"writer", int32_t{2}}}));

    held->Release();
    first.Flush();
    EXPECT_EQ(first.Failed(), 0u);
    EXPECT_EQ(second.Failed(), 0u);
    EXPECT_EQ(LoadFresh(path_), (PrefSnapshot{{"writer", int32_t{1}}}));
    EXPECT_THAT(Temporaries(path_), IsEmpty());
    EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
}

// Whatever sits at the old fixed temporary name (a folder, a link to another file, a link to
// nowhere) neither blocks a save nor is written through.
TEST_F(FilePrefsTest, NothingAtATemporaryNameBlocksASaveOrIsWrittenThrough) {
    struct Case {
        const char* what;
        void (*make)(const std::string& at, const std::string& victim);
    };
    const std::vector<Case> cases = {
        {"a folder", [](const std::string& at, const std::string&) { fs::create_directory(at); }},
        {"a link to another file",
         [](const std::string& at, const std::string& victim) {
             WriteBytes(victim, "not the game's");
             fs::create_symlink(victim, at);
         }},
        {"a link to nowhere",
         [](const std::string& at, const std::string& victim) { fs::create_symlink(victim, at); }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string path = dir_ + "/in-the-way-" + std::to_string(i) + ".json";
        const std::string victim = dir_ + "/victim-" + std::to_string(i);
        cases[i].make(path + ".tmp", victim);
        const std::optional<std::string> victimBefore = ReadBytes(victim);
        {
            PrefStoreOnDisk store(path, nullptr);
            store.SaveInt("coins", 3);
            EXPECT_EQ(store.backend().Written(), 1u);
        }
        EXPECT_EQ(LoadFresh(path), (PrefSnapshot{{"coins", int32_t{3}}}));
        EXPECT_EQ(ReadBytes(victim), victimBefore);
        EXPECT_TRUE(fs::exists(fs::symlink_status(path + ".tmp")));
    }
}

TEST_F(FilePrefsTest, NewFileIsNeverMadeOverAnythingOrThroughALink) {
    const std::string mine = dir_ + "/mine";
    WriteBytes(mine, "kept");
    fs::create_symlink(mine, dir_ + "/link");
    fs::create_symlink(dir_ + "/nowhere", dir_ + "/dangling");
    fs::create_directory(dir_ + "/folder");
    PosixDisk disk;
    for (const char* name : {"mine", "link", "dangling", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(disk.WriteNewFile(dir_ + "/" + name, "written"));
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(ReadBytes(mine), "kept");
    EXPECT_FALSE(fs::exists(dir_ + "/nowhere"));
}

// A document that is a symbolic link (the player keeps it elsewhere) is written where it
// points, in that folder, and stays a link.
TEST_F(FilePrefsTest, DocumentThatIsALinkIsWrittenWhereItPoints) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, where it points
        std::string target;                                      // the file written
        std::optional<std::string> stored;                       // its bytes before
    };
    const std::string good = R"({"coins": 1})";
    const std::vector<Case> cases = {
        {"absolute", {{"prefs.json", "@/real/prefs.json"}}, "real/prefs.json", good},
        {"relative", {{"prefs.json", "real/prefs.json"}}, "real/prefs.json", good},
        {"not made yet", {{"prefs.json", "real/new.json"}}, "real/new.json", std::nullopt},
        {"a chain", {{"hop", "real/prefs.json"}, {"prefs.json", "hop"}}, "real/prefs.json", good},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string folder = dir_ + "/case-" + std::to_string(i);
        fs::create_directories(folder + "/real");
        for (const auto& [name, to] : c.links) {
            fs::create_symlink(to[0] == '@' ? folder + to.substr(1) : to, folder + "/" + name);
        }
        const std::string target = folder + "/" + c.target;
        if (c.stored) WriteBytes(target, *c.stored);
        const std::string path = folder + "/prefs.json";
        {
            LogCapture log;
            PrefStoreOnDisk store(path, nullptr);
            const PrefSnapshot stored = {{"coins", int32_t{1}}};
            EXPECT_EQ(store.store().Values(), c.stored ? stored : PrefSnapshot{});
            store.SaveInt("coins", 2);
            EXPECT_EQ(store.backend().Written(), 1u);
        }
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_EQ(LoadFresh(target), (PrefSnapshot{{"coins", int32_t{2}}}));
        EXPECT_THAT(Temporaries(target), IsEmpty());
    }
}

// Setting a damaged document aside never touches what a link points to, wherever that is: the
// link itself is moved aside, and a file of the store's own takes its place. Nor is a file
// ever written in the place of something that is not one.
TEST_F(FilePrefsTest, DamagedDocumentBehindALinkIsSetAsideAsTheLinkItself) {
    const std::string outside = dir_ + "/elsewhere";
    fs::create_directories(outside);
    const std::string victim = outside + "/victim.txt";
    WriteBytes(victim, "a letter, not the game's");
    const std::string socket = outside + "/socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string folder = dir_ + "/data";
    fs::create_directories(folder);
    const std::string path = folder + "/prefs.json";

    for (const std::string& target : {victim, socket}) {
        SCOPED_TRACE(target);
        fs::remove(path + ".corrupt-1");
        fs::create_symlink(target, path);
        const fs::file_type type = fs::status(target).type();
        {
            LogCapture log;
            PrefStoreOnDisk store(path, nullptr);
            EXPECT_TRUE(store.store().Values().empty());
            store.SaveInt("coins", 2);
        }
        EXPECT_EQ(fs::status(target).type(), type);
        EXPECT_EQ(fs::read_symlink(path + ".corrupt-1"), target);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(LoadFresh(path), (PrefSnapshot{{"coins", int32_t{2}}}));
        fs::remove(path);
    }
    EXPECT_EQ(ReadBytes(victim), "a letter, not the game's");

    // A link made to a non-file while the game runs: that save is refused, nothing replaced.
    LogCapture log;
    PrefStoreOnDisk store(path, nullptr);
    fs::create_symlink(socket, path);
    store.SaveInt("coins", 3);
    EXPECT_EQ(store.backend().Failed(), 1u);
    EXPECT_EQ(log.Count(socket + " is not a file, and nothing is written in its place"), 1u);
    EXPECT_TRUE(fs::is_socket(socket));
    ::close(listener);
}

// A link that loops is no document: the link itself is moved aside and the game saves anew.
TEST_F(FilePrefsTest, LinkThatLoopsIsMovedAsideWithAMessage) {
    fs::create_symlink("loop", path_);
    fs::create_symlink("prefs.json", dir_ + "/loop");
    LogCapture log;
    {
        PrefStoreOnDisk store(path_, nullptr);
        store.SaveInt("coins", 2);
        EXPECT_EQ(store.backend().Written(), 1u);
    }
    EXPECT_EQ(log.Count(std::strerror(ELOOP)), 1u);
    EXPECT_EQ(fs::read_symlink(path_ + ".corrupt-1"), "loop");
    EXPECT_EQ(fs::read_symlink(dir_ + "/loop"), "prefs.json");
    EXPECT_EQ(LoadFresh(path_), (PrefSnapshot{{"coins", int32_t{2}}}));
}

// A crash mid-write leaves a temporary; the next start removes it once its process is gone,
// and leaves alone any that a running process may still be writing.
TEST_F(FilePrefsTest, TemporaryOfAProcessThatIsGoneIsRemovedAtLoad) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string stale = path_ + ".tmp-" + std::to_string(gone) + "-1";
    const std::vector<std::string> alive = {
        path_ + ".tmp-1-1",                                   // a running process's
        path_ + ".tmp-" + std::to_string(::getpid()) + "-9",  // this one's
        path_ + ".tmp-x-1",                                   // not a name the store makes
    };
    WriteBytes(stale, "{\"coins\": ");
    for (const std::string& name : alive) WriteBytes(name, "{}");
    fs::create_directory(path_ + ".tmp-" + std::to_string(gone) + "-2");  // not a file

    EXPECT_TRUE(LoadFresh(path_).empty());
    EXPECT_FALSE(fs::exists(stale));
    for (const std::string& name : alive) EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_TRUE(fs::is_directory(path_ + ".tmp-" + std::to_string(gone) + "-2"));
}

}  // namespace
}  // namespace engine
