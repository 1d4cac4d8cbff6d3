// The engine log: plain text lines, no level or tag, to one replaceable sink.
// Standard error by default; tests install a capture buffer.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void WriteLine(std::string_view line) = 0;
};

// Writes one line to the current sink. Safe to call from any thread.
void Log(std::string_view line);

// Installs a sink (nullptr restores standard error) and returns the previous one.
LogSink* SetLogSink(LogSink* sink);

// While it lives, this thread's lines go to `sink` and no other (null drops them): a replay on
// a worker thread keeps its run's lines to itself. Restores the thread's previous one.
class ThreadLogSink {
public:
    explicit ThreadLogSink(LogSink* sink);
    ~ThreadLogSink();
    ThreadLogSink(const ThreadLogSink&) = delete;
    ThreadLogSink& operator=(const ThreadLogSink&) = delete;

private:
    LogSink* previous_;
    bool hadOne_;
};

// Collects every line while it is alive; restores the previous sink when it goes.
class LogCapture : public LogSink {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void WriteLine(std::string_view line) override;
    std::vector<std::string> Lines() const;
    // Lines written since the previous call.
    std::vector<std::string> TakeLines();
    size_t Count(std::string_view fragment) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    LogSink* previous_;
};

// Keeps none of the lines it is given while it is alive (a long run's would grow without end,
// and a benchmark has no use for them); restores the previous sink when it goes.
class QuietLog : public LogSink {
public:
    QuietLog() : previous_(SetLogSink(this)) {}
    ~QuietLog() override { SetLogSink(previous_); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
    void WriteLine(std::string_view) override {}

private:
    LogSink* previous_;
};

}  // namespace engine
