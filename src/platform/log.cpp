// The engine log's sink switch and the capture buffer.
#include "platform/log.h"

#include <cstdio>

namespace engine {
namespace {

class StderrSink : public LogSink {
public:
    void WriteLine(std::string_view line) override {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
};

std::mutex& SinkMutex() {
    // Built on first use, so a Log call made while another file's statics are being initialised
    // still finds a working mutex.
    static std::mutex mutex;
    return mutex;
}

LogSink*& CurrentSink() {
    static LogSink* sink = nullptr;
    return sink;
}

// This thread's own sink, when it has one.
struct ThreadSink {
    LogSink* sink = nullptr;
    bool set = false;
};
thread_local ThreadSink threadSink;

}  // namespace

ThreadLogSink::ThreadLogSink(LogSink* sink)
    : previous_(threadSink.sink), hadOne_(threadSink.set) {
    threadSink = {sink, true};
}

// Guards on one thread must end in reverse order, since each puts back the state it found,
// including "no sink of its own".
ThreadLogSink::~ThreadLogSink() { threadSink = {previous_, hadOne_}; }

void Log(std::string_view line) {
    // The flag, not the pointer, decides: set with a null sink drops the line, while unset falls
    // through to the shared sink.
    if (threadSink.set) {
        if (threadSink.sink) threadSink.sink->WriteLine(line);
        return;
    }
    static StderrSink fallback;
    // Held through WriteLine, so a shared sink must not call SetLogSink, or Log back into this
    // path: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(SinkMutex());
    LogSink* sink = CurrentSink();
    (sink ? sink : &fallback)->WriteLine(line);
}

LogSink* SetLogSink(LogSink* sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    LogSink* previous = CurrentSink();
    CurrentSink() = sink;
    return previous;
}

LogCapture::LogCapture() : previous_(SetLogSink(this)) {}

LogCapture::~LogCapture() { SetLogSink(previous_); }

void LogCapture::WriteLine(std::string_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(line);
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::TakeLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
}

size_t LogCapture::Count(std::string_view fragment) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const std::string& line : lines_) {
        // Counts lines, not occurrences: "aa" searched for "a" adds 1. An empty fragment matches
        // every line.
        if (line.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

}  // namespace engine
