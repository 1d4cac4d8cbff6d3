// The command line of ivorela: what to run and with which data, seed and advertisements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_services.h"

namespace ivorela {

enum class RunMode : uint8_t { Window, Demo, Script, Monkey, Replay };

struct Options {
    RunMode mode = RunMode::Window;
    int level = -1;  // --level N: straight into level N
    std::string script;
    std::optional<std::string> dataDir;
    std::optional<uint64_t> seed;
    std::optional<engine::AdReadiness> ads;
    std::optional<double> adSeconds;
    std::optional<int64_t> frames;      // --frames F of the demo
    std::optional<int64_t> seconds;     // --seconds N of simulated play for the monkey
    bool relive = false;                // --relive: the demo takes the relive offers
    std::optional<std::string> record;  // --record FILE: where the runs' records go
    std::string replay;                 // --replay FILE
    bool window = false;                // --window: the replay shown in a window
    std::optional<std::string>
        frameTimes;                     // --frame-times FILE: when the window showed each picture
    std::optional<std::string> online;  // --online URL: the game services' server
    bool help = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line is good
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);
const char* Usage();

}  // namespace ivorela
