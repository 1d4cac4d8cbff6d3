// Parsing scenario scripts into commands, with the line number of the first bad line.
#include "app/scenario_script.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "platform/datetime.h"

namespace ivorela {
namespace {

// Turns the text of a scenario script into a list of typed commands, or stops at the first line it
// cannot accept. ParseScript cuts the text into lines, drops comments, splits each line into words
// and gives it to a fresh Parser. The Parser looks up the first word in a table of rules; the rule
// checks the remaining words and either stores one command or records one error with the line
// number. ParseInteger and ParseNumber do the strict number checks, and Quoted makes a rejected
// word readable in the message. Words are views into the script text, so that text must stay alive
// until parsing ends.
constexpr int64_t kMaxFrames = 100'000'000;
constexpr double kMaxSeconds = 1'000'000.0;
constexpr double kMaxCoordinate = 100'000.0;

struct Line {
    int number = 0;
    std::vector<std::string_view> words;
    std::string_view rest;  // the text after the first two words, trimmed (pref values, names)
};

// Also drops carriage returns at the ends, which Words does not treat as separators. A blank text
// gives an empty view.
std::string_view Trim(std::string_view s) {
    const size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

// A '#' at the start of a word begins a comment.
std::string_view StripComment(std::string_view s) {
    // Only a '#' at the start of the line or after a space or tab counts, so `tap Door#2` keeps
    // its name while `tap Door #2` becomes `tap Door `. This runs before words are split, so a
    // text value cannot hold a word that starts with '#'.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    }
    return s;
}

// Runs of spaces and tabs count as one separator, so no word is ever empty. A carriage return
// stays in its word: `frames 1` with a CRLF ending yields "1\r", which the number check then
// refuses.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The text after the first `skip` words.
std::string_view After(std::string_view s, size_t skip) {
    // Each round cuts the text at the first space and trims again, so the next word is always at
    // the front. With fewer words than `skip`, or nothing after them, the result is empty.
    s = Trim(s);
    for (size_t n = 0; n < skip; ++n) {
        const size_t space = s.find_first_of(" \t");
        if (space == std::string_view::npos) return {};
        s = Trim(s.substr(space));
    }
    return s;
}

constexpr const char* kAutoplayUsage = "autoplay S | autoplay until boost N|score N|power [S]";

class Parser {
public:
    // Keeps a reference, not a copy, so the Line must outlive the parser.
    explicit Parser(const Line& line) : line_(line) {}

    std::optional<ScriptError> Parse(Command& out);

private:
    using Rule = std::function<bool(Parser&)>;

    // Always returns false, so a rule can record its error and leave in one `return`.
    bool Fail(std::string message) {
        error_ = ScriptError{line_.number, std::move(message)};
        return false;
    }
    bool Usage(const char* usage) { return Fail(std::string("usage: ") + usage); }
    // The line's command, once every word of it is checked.
    template <typename T>
    bool Set(T command) {
        // Returning true lets a rule end its chain of `&&` checks with Set, which is then reached
        // only when every check before it has passed.
        command_ = std::move(command);
        return true;
    }
    bool Count(size_t min, size_t max, const char* usage);
    // There is no bounds check here, so a rule must check the word count before it asks for a
    // word.
    std::string_view Word(size_t i) const { return line_.words[i]; }
    // Words first to last with the spaces between them, as written.
    std::string Span(size_t first, size_t last) const {
        // Works because both words are views into the same line: the copy runs from the start of
        // the first to the end of the last. `tap Main  Menu` keeps both spaces. `first` must not
        // be past `last`.
        const char* begin = Word(first).data();
        return std::string(begin, Word(last).data() + Word(last).size());
    }
    // `min` and `max` are within what T holds.
    template <typename T>
    bool Integer(size_t i, int64_t min, int64_t max, T& out, const char* what);
    bool Number(size_t i, double min, double max, double& out, const char* what);
    bool Choice(size_t i, std::string_view a, std::string_view b, bool& isA, const char* usage);

    bool Frames();
    bool Seconds();
    bool Until();
    template <typename T>
    bool Pointer(const char* usage);
    template <typename T>
    bool Alone(const char* usage);
    bool Tap();
    bool Type();
    bool Key();
    bool Alert();
    bool Focus();
    bool Pref();
    bool PrefNumber(std::string_view kind, cmd::PrefSet& c);
    bool Clock();
    bool ClockAdvance();
    bool Ads();
    bool Services();
    bool Online();
    bool Load();
    bool Screenshot();
    bool Autoplay();
    bool AutoplayGoal(cmd::Autoplay& c, size_t& next);

    const Line& line_;
    Command command_;
    std::optional<ScriptError> error_;
};

bool Parser::Count(size_t min, size_t max, const char* usage) {
    const size_t n = line_.words.size();
    if (n < min || n > max) return Usage(usage);
    return true;
}

template <typename T>
bool Parser::Integer(size_t i, int64_t min, int64_t max, T& out, const char* what) {
    const std::optional<int64_t> v = ParseInteger(Word(i), min, max);
    if (!v) {
        return Fail(std::string(what) + " must be a whole number from " + std::to_string(min) +
                    " to " + std::to_string(max) + ", not " + Quoted(Word(i)));
    }
    // The range check has already passed, so the cast loses nothing as long as the caller's bounds
    // fit T.
    out = static_cast<T>(*v);
    return true;
}

bool Parser::Number(size_t i, double min, double max, double& out, const char* what) {
    const std::optional<double> v = ParseNumber(Word(i), min, max);
    if (!v) {
        return Fail(std::string(what) + " must be a number from " + std::to_string(min) + " to " +
                    std::to_string(max) + ", not " + Quoted(Word(i)));
    }
    out = *v;
    return true;
}

// `a` is the word that sets `isA` to true, so the order of the two arguments matters even where
// the usage text lists them the other way round, as in Focus.
bool Parser::Choice(size_t i, std::string_view a, std::string_view b, bool& isA,
                    const char* usage) {
    if (Word(i) != a && Word(i) != b) return Usage(usage);
    isA = Word(i) == a;
    return true;
}

bool Parser::Frames() {
    cmd::Frames c;
    // The order matters: Count must come first, because Integer reads the second word without
    // checking that it exists.
    return Count(2, 2, "frames N") && Integer(1, 0, kMaxFrames, c.count, "N") && Set(c);
}

bool Parser::Seconds() {
    cmd::Seconds c;
    return Count(2, 2, "seconds S") && Number(1, 0.0, kMaxSeconds, c.seconds, "S") && Set(c);
}

// until NAME active|inactive [S]; the name may hold spaces, so it is read from the ends.
bool Parser::Until() {
    constexpr const char* usage = "until NAME active|inactive [S]";
    cmd::Until c;
    if (!Count(3, SIZE_MAX, usage)) return false;
    // Take `until Big Door active 5`: the last word, at index 4, is no state, so `state` moves
    // back to 3 and the 5 is read as seconds. The name is then words 1 to 2, "Big Door". Without a
    // number `state` stays on the last word and the command keeps its default time.
    size_t state = line_.words.size() - 1;
    if (Word(state) != "active" && Word(state) != "inactive") {
        --state;
        // Index 1 has to be left for the name, so `until active 5` is refused here; Span would
        // otherwise be asked for words 1 to 0.
        if (state < 2) return Usage(usage);
        if (!Number(state + 1, 0.0, kMaxSeconds, c.seconds, "S")) return false;
    }
    if (!Choice(state, "active", "inactive", c.active, usage)) return false;
    c.name = Span(1, state - 1);
    return Set(std::move(c));
}

// press X Y, move X Y
template <typename T>
bool Parser::Pointer(const char* usage) {
    double x = 0.0;
    double y = 0.0;
    if (!Count(3, 3, usage) || !Number(1, -kMaxCoordinate, kMaxCoordinate, x, "X") ||
        !Number(2, -kMaxCoordinate, kMaxCoordinate, y, "Y")) {
        return false;
    }
    return Set(T{{static_cast<float>(x), static_cast<float>(y)}});
}

// A command that is its word alone: release, back, dump.
template <typename T>
bool Parser::Alone(const char* usage) {
    return Count(1, 1, usage) && Set(T{});
}

bool Parser::Tap() {
    // The name is the whole remainder of the line, so names with spaces need no quotes.
    return Count(2, SIZE_MAX, "tap NAME") && Set(cmd::Tap{Span(1, line_.words.size() - 1)});
}

bool Parser::Type() {
    return Count(2, SIZE_MAX, "type TEXT") &&
           Set(cmd::Type{
               {engine::TextEditKind::Type, std::string(Span(1, line_.words.size() - 1))}});
}

// key enter|erase|cancel
bool Parser::Key() {
    static const std::map<std::string_view, engine::TextEditKind> keys = {
        {"enter", engine::TextEditKind::Submit},
        {"erase", engine::TextEditKind::Erase},
        {"cancel", engine::TextEditKind::Cancel}};
    // A wrong number of words is treated like an unknown key, so both end in the same usage
    // message and Word(1) is read only when it exists.
    const auto key = line_.words.size() == 2 ? keys.find(Word(1)) : keys.end();
    if (key == keys.end()) return Usage("key enter|erase|cancel");
    return Set(cmd::Type{{key->second, {}}});
}

bool Parser::Alert() {
    cmd::Alert c;
    return Count(2, 2, "alert 0|1") && Integer(1, 0, 1, c.button, "BUTTON") && Set(c);
}

bool Parser::Focus() {
    cmd::Focus c;
    return Count(2, 2, "focus lost|gained") &&
           Choice(1, "gained", "lost", c.gained, "focus lost|gained") && Set(c);
}

// pref set KEY int|float|string VALUE; a text is the rest of the line.
bool Parser::Pref() {
    constexpr const char* usage = "pref set KEY int|float|string VALUE";
    // Four words are enough because a string value may be empty: `pref set K string` stores an
    // empty text. The numeric kinds need exactly five, which is checked further down.
    if (!Count(4, SIZE_MAX, usage) || Word(1) != "set") return Usage(usage);
    cmd::PrefSet c{std::string(Word(2)), {}};
    const std::string_view kind = Word(3);
    if (kind == "string") {
        c.value = std::string(line_.rest);
        return Set(std::move(c));
    }
    if (line_.words.size() != 5) return Usage(usage);
    return PrefNumber(kind, c) && Set(std::move(c));
}

bool Parser::PrefNumber(std::string_view kind, cmd::PrefSet& c) {
    if (kind == "int") {
        int32_t value = 0;
        if (!Integer(4, INT32_MIN, INT32_MAX, value, "an int value")) return false;
        // The type assigned picks the variant's alternative, so `int 1` is held as an int32_t and
        // `float 1` as a float. Assigning the wider parsed type would lose that distinction.
        c.value = value;
        return true;
    }
    if (kind == "float") {
        double value = 0.0;
        // The bounds lie just inside the range of a float, so the narrowing below cannot overflow.
        if (!Number(4, -3.4e38, 3.4e38, value, "a float value")) return false;
        c.value = static_cast<float>(value);
        return true;
    }
    return Usage("pref set KEY int|float|string VALUE");
}

bool Parser::Clock() {
    constexpr const char* usage = "clock set YYYY-MM-DD HH:MM:SS | clock advance SECONDS";
    // Tested before the count because `advance` takes three words in all while `set` takes four.
    if (line_.words.size() >= 2 && Word(1) == "advance") return ClockAdvance();
    if (!Count(4, 4, usage) || Word(1) != "set") return Usage(usage);
    // The date and the time were split into two words, so they are joined again with one space,
    // however many stood between them.
    const std::string text = std::string(Word(2)) + " " + std::string(Word(3));
    const std::optional<engine::DateTime> at = engine::DateTime::Parse(text);
    if (!at) return Fail("clock set needs a date-time YYYY-MM-DD HH:MM:SS, not " + Quoted(text));
    return Set(cmd::ClockSet{*at});
}

bool Parser::ClockAdvance() {
    cmd::ClockAdvance c;
    // The bound works out to 10,000,000,000 seconds in either direction, more than 32 bits hold;
    // the field and the check are both 64-bit.
    return Count(3, 3, "clock advance SECONDS") &&
           Integer(2, -kMaxFrames * 100, kMaxFrames * 100, c.seconds, "SECONDS") && Set(c);
}

bool Parser::Ads() {
    constexpr const char* usage = "ads ready audience|admob|both|none | ads complete | ads skip";
    // The two-word forms are taken first, since the count check below accepts only three words.
    // `ads complete now` passes that count but is refused because its second word is not `ready`.
    if (line_.words.size() == 2 && Word(1) == "complete") return Set(cmd::AdsComplete{});
    if (line_.words.size() == 2 && Word(1) == "skip") return Set(cmd::AdsSkip{});
    if (!Count(3, 3, usage) || Word(1) != "ready") return Usage(usage);
    const std::string_view networks = Word(2);
    if (networks != "audience" && networks != "admob" && networks != "both" && networks != "none") {
        return Usage(usage);
    }
    return Set(cmd::AdsReady{std::string(networks)});
}

bool Parser::Services() {
    constexpr const char* usage = "services signin ok|fail";
    cmd::SignIn c;
    if (!Count(3, 3, usage) || Word(1) != "signin") return Usage(usage);
    return Choice(2, "ok", "fail", c.succeeds, usage) && Set(c);
}

bool Parser::Online() {
    constexpr const char* usage = "online settle [S]";
    cmd::OnlineSettle c;
    if (!Count(2, 3, usage) || Word(1) != "settle") return Usage(usage);
    // When the time is left out, the default in cmd::OnlineSettle stands.
    if (line_.words.size() == 3 && !Number(2, 0.0, kMaxSeconds, c.seconds, "S")) return false;
    return Set(c);
}

bool Parser::Load() {
    cmd::Load c;
    // Only the range is checked here, not whether a scene with that index exists.
    return Count(2, 2, "load INDEX") && Integer(1, 0, 1000, c.scene, "INDEX") && Set(c);
}

bool Parser::Screenshot() {
    // The file name is a single word, so one with a space makes three words and gets the usage
    // message.
    return Count(2, 2, "screenshot FILE") && Set(cmd::Screenshot{std::string(Word(1))});
}

// autoplay S | autoplay until boost N|score N|power [S]
bool Parser::Autoplay() {
    const size_t n = line_.words.size();
    cmd::Autoplay c;
    // The goal keeps its default, the variant's first alternative Time, so `seconds` is here how
    // long to steer. After `until` the same field is the time limit for the goal.
    if (n == 2) return Number(1, 0.0, kMaxSeconds, c.seconds, "S") && Set(c);
    if (n < 3 || Word(1) != "until") return Usage(kAutoplayUsage);
    size_t next = 0;
    if (!AutoplayGoal(c, next)) return false;
    // `next` is where an optional time would stand. `autoplay until boost 3 20` has five words and
    // `next` 4, so word 4 is the time; a sixth word would be refused. With `power`, which has no
    // number, the time is word 3.
    if (n > next + 1) return Usage(kAutoplayUsage);
    return (n == next || Number(next, 0.0, kMaxSeconds, c.seconds, "S")) && Set(c);
}

// power | boost N | score N, from the third word; `next` is the word after it.
bool Parser::AutoplayGoal(cmd::Autoplay& c, size_t& next) {
    // Guards the reads of word 3 below: `autoplay until boost` has only three words and falls
    // through to the usage message.
    const bool counted = line_.words.size() >= 4;
    next = 4;
    if (Word(2) == "power") {
        next = 3;
        c.goal = cmd::Autoplay::Power{};
        return true;
    }
    if (Word(2) == "boost" && counted) {
        cmd::Autoplay::Boost boost;
        if (!Integer(3, 1, 5, boost.stage, "the boost stage")) return false;
        c.goal = boost;
        return true;
    }
    if (Word(2) == "score" && counted) {
        cmd::Autoplay::Score score;
        if (!Integer(3, 1, INT32_MAX, score.points, "the score")) return false;
        c.goal = score;
        return true;
    }
    return Usage(kAutoplayUsage);
}

std::optional<ScriptError> Parser::Parse(Command& out) {
    // Built once and shared by all parsers, so a rule gets its parser as an argument. The
    // templated rules are wrapped in lambdas to supply their type and usage text. A new command
    // needs an entry here and an alternative in Command.
    static const std::map<std::string_view, Rule> rules = {
        {"frames", &Parser::Frames},
        {"seconds", &Parser::Seconds},
        {"until", &Parser::Until},
        {"press", [](Parser& p) { return p.Pointer<cmd::Press>("press X Y"); }},
        {"move", [](Parser& p) { return p.Pointer<cmd::Move>("move X Y"); }},
        {"release", [](Parser& p) { return p.Alone<cmd::Release>("release"); }},
        {"tap", &Parser::Tap},
        {"back", [](Parser& p) { return p.Alone<cmd::Back>("back"); }},
        {"type", &Parser::Type},
        {"key", &Parser::Key},
        {"alert", &Parser::Alert},
        {"focus", &Parser::Focus},
        {"pref", &Parser::Pref},
        {"clock", &Parser::Clock},
        {"ads", &Parser::Ads},
        {"services", &Parser::Services},
        {"online", &Parser::Online},
        {"load", &Parser::Load},
        {"screenshot", &Parser::Screenshot},
        {"autoplay", &Parser::Autoplay},
        {"dump", [](Parser& p) { return p.Alone<cmd::Dump>("dump"); }},
    };
    // Needs at least one word, which ParseScript ensures by skipping empty lines.
    const auto rule = rules.find(Word(0));
    if (rule == rules.end()) {
        return ScriptError{line_.number, "unknown command " + Quoted(Word(0))};
    }
    // A rule that returns false must have set `error_` through Fail or Usage. If it did not, this
    // would return no error and the line would count as accepted with an unset command.
    if (!rule->second(*this)) return error_;
    out = std::move(command_);
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> ParseInteger(std::string_view word, int64_t min, int64_t max) {
    // The longest 64-bit value, -9223372036854775808, is 20 characters long, so a longer word
    // cannot be one without padding.
    if (word.empty() || word.size() > 20) return std::nullopt;
    const std::string text(word);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll by itself skips leading white space and accepts a '+', so the first character must
    // be a digit or '-'. A lone "-" converts nothing and leaves `end` on the '-', and "5x" leaves
    // it on the 'x'; both are refused. A value too large for 64 bits shows up in errno, which is
    // why it is cleared first.
    if (errno != 0 || *end != '\0' ||
        !(text[0] == '-' || std::isdigit(static_cast<unsigned char>(text[0]))))
        return {};
    if (v < min || v > max) return std::nullopt;
    return v;
}

std::optional<double> ParseNumber(std::string_view word, double min, double max) {
    if (word.empty() || word.size() > 40) return std::nullopt;
    const std::string text(word);
    // Plain decimals only: no hexadecimal, infinities or not-a-number.
    for (char c : text) {
        // Exponents are allowed, so "1e3" is 1000. Characters in a wrong order, such as "1-2",
        // pass this filter and are caught below, where strtod stops before the end.
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.' &&
            c != 'e' && c != 'E') {
            return std::nullopt;
        }
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < min || v > max) return {};
    return v;
}

std::string Quoted(std::string_view word) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : word) {
        // Unsigned, because a plain char may be negative: a UTF-8 byte such as 0xC3 would then
        // compare below 0x20 and be escaped. As it is, bytes from 0x80 up are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\r' || c == '\n' || c == '\t') {
            out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            // One hex digit for each half of the byte: 0x1b gives 1 and b, written as \x1b.
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

Script ParseScript(std::string_view text) {
    Script script;
    int number = 0;
    size_t start = 0;
    // `<=` lets an empty last line through, which is harmless because it has no words. When no
    // newline is left, `end` is the text's size and `start` becomes one more, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        const std::string_view raw = StripComment(text.substr(start, end - start));
        start = end + 1;
        // Four words are skipped because `rest` serves `pref set KEY string VALUE`: for `pref set
        // K string a  b` it is "a  b", inner spaces kept.
        Line line{number, Words(raw), After(raw, 4)};
        // Blank and comment lines make no command but have already been counted, so line numbers
        // match the file.
        if (line.words.empty()) continue;
        ScriptCommand command{number, {}};
        if (auto error = Parser(line).Parse(command.command)) {
            // The commands parsed before the bad line stay in the result, so a caller must look at
            // `error` before running any of them.
            script.error = error;
            return script;
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

}  // namespace ivorela
