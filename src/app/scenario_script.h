// A scenario script: one command a line, checked whole before the first frame runs.
// docs/scenario-runner.md lists the commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/datetime.h"
#include "platform/input.h"
#include "platform/math.h"

namespace ivorela {

// One value a command, holding only what that command needs; docs/scenario-runner.md says what
// each does.
namespace cmd {

struct Frames {
    int64_t count = 0;
};
struct Seconds {
    double seconds = 0.0;  // of real time, rounded to the whole frames that cover it
};
struct Until {
    std::string name;  // may hold spaces
    bool active = true;
    double seconds = 60.0;  // how long before it fails
};
struct Press {
    engine::Vec2 at;  // in reference pixels
};
struct Move {
    engine::Vec2 at;
};
struct Release {};
struct Tap {
    std::string name;  // an object's name or a bound operation, `GameManager.ClickToHome()`
};
struct Back {};
// Typed into the text field that has the focus: text, or a key.
struct Type {
    engine::TextEdit edit;
};
struct Alert {
    int button = 0;
};
struct Focus {
    bool gained = false;
};
struct PrefSet {
    std::string key;
    std::variant<int32_t, float, std::string> value;  // as the store keeps it
};
struct ClockSet {
    engine::DateTime at;
};
struct ClockAdvance {
    int64_t seconds = 0;  // may be negative
};
struct AdsReady {
    std::string networks;  // audience, admob, both or none
};
struct AdsComplete {};
struct AdsSkip {};
struct SignIn {
    bool succeeds = false;
};
struct Load {
    int scene = 0;
};
struct Screenshot {
    std::string file;
};
// The demo player's hand steers for a time, or until the run reaches a goal.
struct Autoplay {
    struct Time {};
    struct Boost {
        int stage = 1;
    };
    struct Score {
        int points = 1;
    };
    struct Power {};

    std::variant<Time, Boost, Score, Power> goal;
    double seconds = 600.0;  // the time it steers for, or how long before a goal fails
};
struct Dump {};
// Frames run, with a little real time between them, until the game services have settled.
struct OnlineSettle {
    double seconds = 30.0;  // how long before it fails
};

}  // namespace cmd

using Command = std::variant<cmd::Frames, cmd::Seconds, cmd::Until, cmd::Press, cmd::Move,
                             cmd::Release, cmd::Tap, cmd::Back, cmd::Type, cmd::Alert, cmd::Focus,
                             cmd::PrefSet, cmd::ClockSet, cmd::ClockAdvance, cmd::AdsReady,
                             cmd::AdsComplete, cmd::AdsSkip, cmd::SignIn, cmd::Load,
                             cmd::Screenshot, cmd::Autoplay, cmd::Dump, cmd::OnlineSettle>;

// A command with the line it was written on, for the message when it fails.
struct ScriptCommand {
    int line = 0;
    Command command;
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

// A word as an error message shows it: in double quotes, with a control byte, a quote or a
// backslash escaped ("1\r" from a CRLF line), so nothing in it is invisible.
std::string Quoted(std::string_view word);

}  // namespace ivorela
