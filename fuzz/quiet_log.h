// A log sink that drops every line: the readers log each bad input, and a fuzzer feeds them
// millions.
#pragma once

#include <string_view>

#include "platform/log.h"

namespace fuzz {

class QuietLog : public engine::LogSink {
public:
    void WriteLine(std::string_view) override {}
};

// Installs the quiet sink once, for the life of the process.
inline void Quiet() {
    static QuietLog sink;
    static const bool installed = (engine::SetLogSink(&sink), true);
    (void)installed;
}

}  // namespace fuzz
