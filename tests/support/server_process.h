// ivorela-server as a process of a test's own, on loopback: a free port, the executable started
// with the test's arguments, asked until it serves, and stopped or killed like a real one.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace servertest {

// A loopback socket of `port`, connected; -1 when nothing listens.
inline int ConnectLoopback(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// A port no one listens on now.
inline uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Whether `GET /healthz` on the port answers 200.
inline bool Healthy(uint16_t port) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return false;
    const std::string ask = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::string answer;
    if (::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size())) {
        char chunk[512];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) answer.append(chunk, n);
    }
    ::close(fd);
    return answer.rfind("HTTP/1.1 200", 0) == 0;
}

// Starts the executable with `args`; its pid, or -1. It is killed when the test's process
// ends however it ends, so a crashed test leaves no server holding the test run's output.
inline pid_t SpawnServer(std::vector<std::string> args) {
    args.insert(args.begin(), IVORELA_SERVER_EXECUTABLE);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the test ended before the line above
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    return pid;
}

// The exit status, -signal, or -999 when it has not ended within `seconds`.
inline int WaitForExit(pid_t pid, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -999;
}

inline bool WaitUntilHealthy(uint16_t port, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (Healthy(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A server on SQLite in a folder of its own, on a port of its own that stays the same when it
// is started again (after a stop or a kill), so a client can find it back.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> extra = {}) : extra_(std::move(extra)) {
        char pattern[] = "/tmp/ivorela-served-XXXXXX";
        if (::mkdtemp(pattern)) dir_ = pattern;
        port_ = FreePort();
    }
    ~ServerProcess() {
        Kill();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Start() {
        std::vector<std::string> args = {
            "--data-dir", dir_, "--listen", "127.0.0.1:" + std::to_string(port_), "--workers", "2"};
        args.insert(args.end(), extra_.begin(), extra_.end());
        pid_ = SpawnServer(args);
        return pid_ > 0 && WaitUntilHealthy(port_);
    }
    // SIGTERM: the server drains and exits 0.
    int Stop() { return End(SIGTERM); }
    int Kill() { return End(SIGKILL); }

    uint16_t Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int End(int signal) {
        if (pid_ <= 0) return 0;
        ::kill(pid_, signal);
        const int status = WaitForExit(pid_);
        pid_ = -1;
        return status;
    }

    std::vector<std::string> extra_;
    std::string dir_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace servertest
