// A log that keeps nothing while it lives: a run's log lines cost time and memory, and a
// benchmark has no use for them.
#pragma once

#include <string_view>

#include "platform/log.h"

namespace bench {

class QuietLog : public engine::LogSink {
public:
    QuietLog() : previous_(engine::SetLogSink(this)) {}
    ~QuietLog() override { engine::SetLogSink(previous_); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
    void WriteLine(std::string_view) override {}

private:
    engine::LogSink* previous_;
};

}  // namespace bench
