// The game as a process of a test's, as a shell starts it, with its output in files.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server_process.h"

namespace onlinetest {

// The game as a process of the test's, its output in files.
class Game {
public:
    // Its output in files of its own beside `dir`; it runs in `cwd` (the test's own by default).
    Game(const std::string& dir, std::vector<std::string> args, const std::string& cwd = "")
        : out_(dir + "-" + std::to_string(++count_) + ".out"),
          err_(dir + "-" + std::to_string(count_) + ".err") {
        args.insert(args.begin(), IVORELA_EXECUTABLE);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string& err = err_;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Game() {
        if (pid_ > 0) Kill();
    }
    // Its exit status (kept: asking again gives it again).
    int Wait(double seconds = 60.0) {
        if (pid_ > 0) {
            status_ = servertest::WaitForExit(pid_, seconds);
            pid_ = -1;
        }
        return status_;
    }
    int Kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        return Wait();
    }
    std::string Out() const { return Read(out_); }
    std::string Err() const { return Read(err_); }
    // The score on the demo's summary line (a ticket's seeds, not --seed, decide the run).
    int Score() const {
        const std::string out = Out();
        const size_t at = out.find(", score ");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 8);
    }
    // How many of the log's lines say `text`.
    int Logged(const std::string& text) const {
        std::istringstream log(Read(err_));
        int n = 0;
        for (std::string line; std::getline(log, line);) n += line.find(text) != std::string::npos;
        return n;
    }
    // Waits until the output holds `text`.
    bool Says(const std::string& text, double seconds = 60.0) {
        for (int i = 0; i < seconds * 100; ++i) {
            if (Out().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static inline int count_ = 0;
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace onlinetest
