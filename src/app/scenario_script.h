// A scenario script: one command a line, checked whole before the first frame runs.
// docs/scenario-runner.md lists the commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace ivorela {

enum class ScriptOp : uint8_t {
    Frames,
    Seconds,
    Until,
    Press,
    Move,
    Release,
    Tap,
    Back,
    Alert,
    Focus,
    PrefSet,
    ClockSet,
    ClockAdvance,
    AdsReady,
    AdsComplete,
    AdsSkip,
    SignIn,
    Load,
    Screenshot,
    Autoplay,
    Dump,
};

enum class PrefKind : uint8_t { Int, Float, String };

// What `autoplay` steers until: a number of seconds, a boost stage, a power jump or a score.
enum class AutoplayGoal : uint8_t { Time, Boost, Power, Score };

struct ScriptCommand {
    ScriptOp op = ScriptOp::Dump;
    int line = 0;
    std::string name;     // object or control, pref key, file
    std::string text;     // a pref's text value, an ads word
    int64_t integer = 0;  // frames, alert button, scene index, clock seconds, int pref
    double number = 0.0;  // seconds, float pref
    engine::Vec2 point;   // press and move, in reference pixels
    bool flag = false;    // until active, focus gained, sign-in succeeds
    PrefKind prefKind = PrefKind::Int;
    int64_t dateTime = 0;                    // clock set: seconds since 0001-01-01
    AutoplayGoal goal = AutoplayGoal::Time;  // autoplay: integer holds the stage or score
};

struct ScriptError {
    int line = 0;
    std::string message;
};

struct Script {
    std::vector<ScriptCommand> commands;
    std::optional<ScriptError> error;
};

// Every line is checked; the first bad one is the error.
Script ParseScript(std::string_view text);

// Strict numbers: the whole word, finite, in range.
std::optional<int64_t> ParseInteger(std::string_view word, int64_t min, int64_t max);
std::optional<double> ParseNumber(std::string_view word, double min, double max);

}  // namespace ivorela
