// Parsing the command line; every value is checked and a bad one named.
#include "app/options.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "app/scenario_script.h"
#include "progress/levels.h"

namespace ivorela {
namespace {

// Turns the argument list into Options plus an error text that is empty when the command line is
// good. Parse walks the arguments and hands each option to Flag, which stores a plain flag or has
// Value fetch the next argument and then checks it. The first failure stops the walk. Rules about
// which options go together wait until the walk is over, so the order of the options does not
// matter to them. The methods share error_; when it is set, the Options returned beside it may be
// only partly filled.
class OptionParser {
public:
    explicit OptionParser(const std::vector<std::string>& args) : args_(args) {}
    ParsedOptions Parse();

private:
    bool Value(size_t& i, std::string& out);
    bool Flag(const std::string& name, size_t& i);
    bool Mode(RunMode mode);
    std::string error_;
    // A reference, so the argument vector must outlive the parser.
    const std::vector<std::string>& args_;
    Options o_;
    bool headless_ = false;
};

// Value looks names up here too: a flag missing from this list would be swallowed as the value of
// the option before it.
const char* const kFlags[] = {"--headless", "--demo", "--monkey", "--relive",
                              "--window",   "--help", "-h"};
// Flag calls a name unknown when it is neither one of its plain flags nor in this list, so a new
// valued option needs an entry here as well as a branch there.
const char* const kValued[] = {"--script", "--data-dir",   "--level",  "--seed",
                               "--ads",    "--ad-seconds", "--frames", "--seconds",
                               "--record", "--replay",     "--online", "--frame-times"};

template <size_t N>
bool Listed(const char* const (&names)[N], const std::string& name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// An option where a value should be ("--data-dir --frames 5") is a value left out, never the
// value itself.
bool OptionParser::Value(size_t& i, std::string& out) {
    if (i + 1 >= args_.size() || Listed(kFlags, args_[i + 1]) || Listed(kValued, args_[i + 1])) {
        error_ = args_[i] + " needs a value";
        if (i + 1 < args_.size()) error_ += ", not the option " + args_[i + 1];
        return false;
    }
    // Moves the caller's index onto the value, so Parse's own ++i goes past it: with --frames at 0
    // and 5 at 1, i becomes 1 here and 2 in the loop.
    out = args_[++i];
    return true;
}

// One mode a command line: the demo, the monkey or a script (the window when none is named).
bool OptionParser::Mode(RunMode mode) {
    // Naming the same mode twice passes; only a second, different one is refused.
    if (o_.mode != RunMode::Window && o_.mode != mode) {
        error_ = "choose one of --demo, --monkey, --script and --replay";
    }
    o_.mode = mode;
    return error_.empty();
}

bool OptionParser::Flag(const std::string& name, size_t& i) {
    std::string v;
    if (name == "--headless") {
        headless_ = true;
        return true;
    }
    if (name == "--demo" || name == "--monkey") {
        return Mode(name == "--demo" ? RunMode::Demo : RunMode::Monkey);
    }
    if (name == "--relive" || name == "--window") {
        (name == "--relive" ? o_.relive : o_.window) = true;
        return true;
    }
    if (name == "--help" || name == "-h") {
        o_.help = true;
        return true;
    }
    // Tested before Value, so a misspelt option is called unknown rather than short of a value.
    if (!Listed(kValued, name)) {
        error_ = "unknown option " + name;
        return false;
    }
    if (!Value(i, v)) return false;
    if (name == "--script") {
        // Mode's answer can be dropped: its error stays in error_ for the return at the end.
        Mode(RunMode::Script);
        o_.script = v;
    } else if (name == "--replay") {
        Mode(RunMode::Replay);
        if (v.empty()) error_ = "--replay needs a record file";
        o_.replay = v;
    } else if (name == "--record") {
        if (v.empty()) error_ = "--record needs a file";
        o_.record = v;
    } else if (name == "--frame-times") {
        if (v.empty()) error_ = "--frame-times needs a file";
        o_.frameTimes = v;
    } else if (name == "--online") {
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
            error_ = "--online takes the server's address, such as http://127.0.0.1:8787";
        o_.online = v;
    } else if (name == "--data-dir") {
        if (v.empty()) error_ = "--data-dir needs a directory";
        o_.dataDir = v;
    } else if (name == "--level") {
        const auto n = ParseInteger(v, 0, Marvolt::Skelda::kLevelCount);
        if (!n) {
            error_ = "--level takes a level from 0 to " +
                     std::to_string(Marvolt::Skelda::kLevelCount) + ", not " + Quoted(v);
        }
        // -1 stands for no level, since 0 is a valid one; Parse tests for level >= 0.
        o_.level = n ? static_cast<int>(*n) : -1;
    } else if (name == "--seed") {
        // INT64_MAX as the upper limit keeps the cast to uint64_t exact.
        const auto n = ParseInteger(v, 0, INT64_MAX);
        if (!n) error_ = "--seed takes a whole number, not " + Quoted(v);
        o_.seed = n ? static_cast<uint64_t>(*n) : 0;
    } else if (name == "--ads") {
        o_.ads = engine::AdReadiness::Parse(v);
        // The word "both" is refused here even if Parse takes it.
        if (!o_.ads || v == "both") error_ = "--ads takes ready, none, audience or admob";
    } else if (name == "--ad-seconds") {
        o_.adSeconds = ParseNumber(v, 0.0, 3600.0);
        if (!o_.adSeconds) error_ = "--ad-seconds takes seconds from 0 to 3600, not " + Quoted(v);
    } else if (name == "--frames") {
        o_.frames = ParseInteger(v, 1, 100'000'000);
        if (!o_.frames) error_ = "--frames takes a count from 1 to 100000000, not " + Quoted(v);
    } else if (name == "--seconds") {
        o_.seconds = ParseInteger(v, 1, 1'000'000);
        if (!o_.seconds) {
            error_ = "--seconds takes whole seconds from 1 to 1000000, not " + Quoted(v);
        }
    }
    return error_.empty();
}

ParsedOptions OptionParser::Parse() {
    for (size_t i = 0; i < args_.size(); ++i) {
        if (!Flag(args_[i], i)) return {o_, error_};
    }
    if (o_.mode == RunMode::Script && !headless_) return {o_, "--script runs with --headless"};
    // The monkey is always headless; saying so is allowed.
    if (headless_ && o_.mode != RunMode::Script && o_.mode != RunMode::Monkey) {
        return {o_, "--headless needs --script FILE or --monkey"};
    }
    if (o_.seconds && o_.mode != RunMode::Monkey) return {o_, "--seconds runs with --monkey"};
    if (o_.record && o_.mode != RunMode::Demo && o_.mode != RunMode::Script &&
        o_.mode != RunMode::Monkey) {
        return {o_, "--record runs with --demo, --script or --monkey"};
    }
    if (o_.window && o_.mode != RunMode::Replay) return {o_, "--window runs with --replay FILE"};
    // --window has already been tied to --replay above, so !o_.window lets through just the replay
    // in a window.
    if (o_.frameTimes && o_.mode != RunMode::Window && !o_.window)
        return {o_, "--frame-times runs with the game in a window or --replay FILE --window"};
    if (o_.online && o_.mode != RunMode::Window && o_.mode != RunMode::Demo &&
        o_.mode != RunMode::Script)
        return {o_, "--online runs with the game in a window, --demo or --script"};
    // Level 0 and seed 0 count as given: the level is unset only at -1, and the seed is an
    // optional. --seconds, --record and --online need no mention, as the checks above have refused
    // them for a replay.
    if (o_.mode == RunMode::Replay && (o_.level >= 0 || o_.seed || o_.dataDir || o_.ads ||
                                       o_.adSeconds || o_.frames || o_.relive)) {
        return {o_,
                "--replay FILE takes only --window and --frame-times: the record holds the rest"};
    }
    return {o_, {}};
}

}  // namespace

// The parser lives only for this expression; Parse returns its result by value, so nothing refers
// to it afterwards.
ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    return OptionParser(args).Parse();
}

const char* Usage() {
    return "usage: ivorela [--level N] [--data-dir DIR] [--seed N] [--ads "
           "ready|none|audience|admob]\n"
           "               [--ad-seconds S] [--online URL] [--frame-times FILE]\n"
           "       ivorela --demo [--level N] [--seed S] [--frames F] [--relive] [--record FILE]\n"
           "               [--online URL --data-dir DIR]\n"
           "       ivorela --headless --script FILE [--data-dir DIR] [--seed N] [--ads ...]\n"
           "               [--ad-seconds S] [--record FILE] [--online URL]\n"
           "       ivorela --monkey [--seconds N] [--seed S] [--level N] [--data-dir DIR]\n"
           "               [--ads ...] [--ad-seconds S] [--record FILE]\n"
           "       ivorela --replay FILE [--window [--frame-times FILE]]\n";
}

}  // namespace ivorela
