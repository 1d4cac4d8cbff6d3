// The real executable as a process: asked to end by the system (SIGTERM, SIGINT, SIGHUP), the
// headless runner and the window game write their last commit and exit 0, and a second signal
// still ends a game at once; a closed reader or a file-size limit fails a write without ending
// the game; a script that is a folder, a FIFO or a device is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

class SignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ivorela-signals-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        Stop();
        std::filesystem::remove_all(dir);
    }

    // Ends a copy still running (one that did not end when it should have).
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // `out` becomes its standard output (the parent's when -1); its errors go to Errors().
    void Start(std::vector<std::string> args, int out = -1) {
        args.insert(args.begin(), IVORELA_EXECUTABLE);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
        const std::string errors = dir + "/errors.txt";
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(started, 0);
    }

    std::string Errors() const {
        std::ifstream in(dir + "/errors.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The names in the data folder that a write left half done.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp-") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    std::string Store() const {
        std::ifstream in(dir + "/prefs.json");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Until the store holds `text`; false after 20 s.
    bool WaitForStore(const std::string& text) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (Store().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The exit status, or -signal when a signal ended it; -999 when it did not end in 20 s.
    int Wait() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -999;
    }

    // The integer stored under `key` in a document, -1 when it has none.
    static int Number(const std::string& doc, const std::string& key) {
        const size_t at = doc.find("\"" + key + "\": ");
        return at == std::string::npos ? -1 : std::atoi(doc.c_str() + at + key.size() + 4);
    }

    std::string Script(const std::string& text) const {
        const std::string path = dir + "/long.scn";
        std::ofstream(path) << text;
        return path;
    }

    std::string dir;
    pid_t pid = -1;
};

TEST_F(SignalTest, TheRunnerWritesItsLastCommitAndExitsCleanly) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string value = std::to_string(40 + number);  // this round's own
        Start({"--headless", "--data-dir", dir, "--script",
               Script("pref set _DIAMOND int " + value + "\nframes 100000000\n")});
        ASSERT_TRUE(WaitForStore("\"_DIAMOND\": " + value)) << Store();
        kill(pid, number);
        EXPECT_EQ(Wait(), 0) << "signal " << number;
        EXPECT_NE(Store().find("\"_DIAMOND\": " + value), std::string::npos);
        EXPECT_TRUE(Temporaries().empty()) << Temporaries().front();
    }
}

TEST_F(SignalTest, ASecondSignalEndsAGameThatIsStillQuitting) {
    Start({"--headless", "--data-dir", dir, "--script", Script("frames 100000000\n")});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Two at once: the first asks, the second does not wait for the frame to end.
    kill(pid, SIGTERM);
    kill(pid, SIGTERM);
    const int status = Wait();
    EXPECT_TRUE(status == 0 || status == -SIGTERM) << status;
}

TEST_F(SignalTest, TheWindowGameWritesItsLastCommitAndExitsCleanly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    Start({"--data-dir", dir, "--level", "2"});
    ASSERT_TRUE(WaitForStore("\"LevelIndex\": 2")) << Store();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window is up and playing
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(), 0);
    EXPECT_NE(Store().find("\"LevelIndex\": 2"), std::string::npos);
}

// A game killed at any moment (SIGKILL: nothing of ours runs) while it commits without pause
// leaves a store that reads and holds one committed state. Round r stores A<r> = k and then
// B<r> = k for k = 1, 2, ..., so a whole document has B<r> equal to A<r> or one behind it, and
// every earlier round's values exactly as the kill after that round left them.
TEST_F(SignalTest, KilledAtRandomMomentsTheStoreHoldsACommittedState) {
    std::srand(7);
    std::map<std::string, int> kept;  // what earlier rounds left
    int sawProgress = 0;
    for (int round = 0; round < 20; ++round) {
        const std::string a = "A" + std::to_string(round), b = "B" + std::to_string(round);
        std::string text;
        for (int k = 1; k <= 15000; ++k) {
            text += "pref set " + a + " int " + std::to_string(k) + "\npref set " + b + " int " +
                    std::to_string(k) + "\nframes 1\n";
        }
        text += "frames 100000000\n";  // a fast build may be done committing: it stays up
        Start({"--headless", "--data-dir", dir, "--script", Script(text)});
        // Once it is committing (a slow build takes a while to start), at a random moment.
        ASSERT_TRUE(WaitForStore("\"" + a + "\"")) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % 300));
        kill(pid, SIGKILL);
        ASSERT_EQ(Wait(), -SIGKILL) << "round " << round;
        const std::string doc = Store();
        if (doc.empty()) continue;  // killed before the first write of all
        ASSERT_EQ(doc.back(), '\n') << "a whole document: " << doc;
        for (const auto& [key, value] : kept) EXPECT_EQ(Number(doc, key), value) << key;
        const int va = Number(doc, a), vb = Number(doc, b);
        if (va < 0) continue;  // killed before this round's first write
        // Killed between the first two writes, the document holds A = 1 and no B yet.
        const int shownB = vb < 0 ? 0 : vb;
        EXPECT_TRUE(shownB == va || shownB == va - 1) << "round " << round << ": " << doc;
        kept[a] = va;
        if (vb >= 0) kept[b] = vb;
        if (va > 1) ++sawProgress;
    }
    EXPECT_GT(sawProgress, 0) << "the kills all came before any commit";
}

// A second copy on the same data folder is refused while the first plays on and keeps its store.
TEST_F(SignalTest, ASecondCopyOnOneFolderIsRefusedAndTheFirstKeepsItsStore) {
    Start({"--headless", "--data-dir", dir, "--script",
           Script("pref set _KEY int 5\nframes 100000000\n")});
    ASSERT_TRUE(WaitForStore("\"_KEY\": 5")) << Store();
    const pid_t first = pid;
    Start({"--headless", "--data-dir", dir, "--script", Script("pref set _KEY int 9\n")});
    EXPECT_EQ(Wait(), 2) << "the second copy";
    pid = first;
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(), 0);
    EXPECT_NE(Store().find("\"_KEY\": 5"), std::string::npos) << Store();
}

// A run recorded headless shown again in a window at its own pace, to its end: it matches.
TEST_F(SignalTest, AReplayInAWindowPlaysTheRecordToItsEnd) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    const std::string record = dir + "/fall.ivr";
    Start({"--headless", "--level", "1", "--ads", "none", "--record", record, "--script",
           Script("press 360 400\nframes 1\nmove 700 400\nuntil PreOutScreenCanvas active 20\n"
                  "release\ntap GameManager.NoThanksBtnClick()\nuntil OutScreenCan active 5\n")});
    ASSERT_EQ(Wait(), 0);
    ASSERT_TRUE(std::filesystem::exists(record));
    Start({"--replay", record, "--window"});
    EXPECT_EQ(Wait(), 0);
}

// `ivorela --script S | head -c 10`: the script plays on past the reader's going, its later
// lines included, and the command fails saying why.
TEST_F(SignalTest, AClosedReaderFailsTheOutputButTheScriptPlaysOn) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);  // the reader has gone before the first line
    std::string text;
    for (int i = 0; i < 20; ++i) text += "dump\nframes 1\n";
    text += "pref set _AFTER int 7\n";
    Start({"--headless", "--data-dir", dir, "--script", Script(text)}, pipeEnds[1]);
    close(pipeEnds[1]);
    EXPECT_EQ(Wait(), 2);
    EXPECT_NE(Store().find("\"_AFTER\": 7"), std::string::npos) << Store();
    EXPECT_NE(Errors().find("the output could not all be written"), std::string::npos) << Errors();
}

// Under `ulimit -f 0` every write of the store fails as on a full disk: the game says so and
// ends on its own, never by SIGXFSZ.
TEST_F(SignalTest, AFileSizeLimitFailsWritesWithoutEndingTheGame) {
    const std::string script = Script("pref set _KEY int 5\nframes 2\n");
    std::vector<std::string> args = {"/bin/sh",
                                     "-c",
                                     "ulimit -f 0 && exec \"$0\" \"$@\"",
                                     IVORELA_EXECUTABLE,
                                     "--headless",
                                     "--data-dir",
                                     dir,
                                     "--script",
                                     script};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const int status = Wait();
    EXPECT_GE(status, 0) << "ended by signal " << -status;
}

// A script that is not a regular file is refused at once with a reason of one line: a folder,
// a FIFO no one writes to (opening it would wait for ever), a device without end.
TEST_F(SignalTest, AScriptThatIsNotAFileIsRefused) {
    const std::string fifo = dir + "/fifo.scn";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& script : {dir, fifo, std::string("/dev/zero")}) {
        Start({"--headless", "--data-dir", dir + "/data", "--script", script});
        EXPECT_EQ(Wait(), 2) << script;
        Stop();
        const std::string errors = Errors();
        EXPECT_NE(errors.find(script), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

}  // namespace
