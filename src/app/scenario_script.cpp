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

constexpr int64_t kMaxFrames = 100'000'000;
constexpr double kMaxSeconds = 1'000'000.0;
constexpr double kMaxCoordinate = 100'000.0;

struct Line {
    int number = 0;
    std::vector<std::string_view> words;
    std::string_view rest;  // the text after the first two words, trimmed (pref values, names)
};

std::string_view Trim(std::string_view s) {
    const size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

// A '#' at the start of a word begins a comment.
std::string_view StripComment(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    }
    return s;
}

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
    s = Trim(s);
    for (size_t n = 0; n < skip; ++n) {
        const size_t space = s.find_first_of(" \t");
        if (space == std::string_view::npos) return {};
        s = Trim(s.substr(space));
    }
    return s;
}

class Parser {
public:
    explicit Parser(const Line& line) : line_(line) { command_.line = line.number; }

    std::optional<ScriptError> Parse(ScriptCommand& out);

private:
    using Rule = std::function<bool(Parser&)>;

    bool Fail(std::string message) {
        error_ = ScriptError{line_.number, std::move(message)};
        return false;
    }
    bool Count(size_t min, size_t max, const char* usage);
    std::string_view Word(size_t i) const { return line_.words[i]; }
    // Words first to last with the spaces between them, as written.
    std::string Span(size_t first, size_t last) const {
        const char* begin = Word(first).data();
        return std::string(begin, Word(last).data() + Word(last).size());
    }
    bool Integer(size_t i, int64_t min, int64_t max, int64_t& out, const char* what);
    bool Number(size_t i, double min, double max, double& out, const char* what);
    bool Choice(size_t i, std::string_view a, std::string_view b, bool& isA, const char* usage);

    bool Frames();
    bool Seconds();
    bool Until();
    bool Pointer(engine::Vec2& point, const char* usage);
    bool Tap();
    bool Alert();
    bool Focus();
    bool Pref();
    bool Clock();
    bool Ads();
    bool Services();
    bool Load();
    bool Screenshot();
    bool Autoplay();
    bool Bare(ScriptOp op, const char* usage);

    const Line& line_;
    ScriptCommand command_;
    std::optional<ScriptError> error_;
};

bool Parser::Count(size_t min, size_t max, const char* usage) {
    const size_t n = line_.words.size();
    if (n < min || n > max) return Fail(std::string("usage: ") + usage);
    return true;
}

bool Parser::Integer(size_t i, int64_t min, int64_t max, int64_t& out, const char* what) {
    const std::optional<int64_t> v = ParseInteger(Word(i), min, max);
    if (!v) {
        return Fail(std::string(what) + " must be a whole number from " + std::to_string(min) +
                    " to " + std::to_string(max) + ", not \"" + std::string(Word(i)) + "\"");
    }
    out = *v;
    return true;
}

bool Parser::Number(size_t i, double min, double max, double& out, const char* what) {
    const std::optional<double> v = ParseNumber(Word(i), min, max);
    if (!v) {
        return Fail(std::string(what) + " must be a number from " + std::to_string(min) + " to " +
                    std::to_string(max) + ", not \"" + std::string(Word(i)) + "\"");
    }
    out = *v;
    return true;
}

bool Parser::Choice(size_t i, std::string_view a, std::string_view b, bool& isA,
                    const char* usage) {
    if (Word(i) != a && Word(i) != b) return Fail(std::string("usage: ") + usage);
    isA = Word(i) == a;
    return true;
}

bool Parser::Frames() {
    command_.op = ScriptOp::Frames;
    return Count(2, 2, "frames N") && Integer(1, 0, kMaxFrames, command_.integer, "N");
}

bool Parser::Seconds() {
    command_.op = ScriptOp::Seconds;
    return Count(2, 2, "seconds S") && Number(1, 0.0, kMaxSeconds, command_.number, "S");
}

// until NAME active|inactive [S]; the name may hold spaces, so it is read from the ends.
bool Parser::Until() {
    constexpr const char* usage = "until NAME active|inactive [S]";
    command_.op = ScriptOp::Until;
    command_.number = 60.0;
    if (!Count(3, SIZE_MAX, usage)) return false;
    size_t state = line_.words.size() - 1;
    if (Word(state) != "active" && Word(state) != "inactive") {
        --state;
        if (state < 2) return Fail(std::string("usage: ") + usage);
        if (!Number(state + 1, 0.0, kMaxSeconds, command_.number, "S")) return false;
    }
    if (!Choice(state, "active", "inactive", command_.flag, usage)) return false;
    command_.name = Span(1, state - 1);
    return true;
}

bool Parser::Pointer(engine::Vec2& point, const char* usage) {
    double x = 0.0;
    double y = 0.0;
    if (!Count(3, 3, usage) || !Number(1, -kMaxCoordinate, kMaxCoordinate, x, "X") ||
        !Number(2, -kMaxCoordinate, kMaxCoordinate, y, "Y")) {
        return false;
    }
    point = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

bool Parser::Tap() {
    command_.op = ScriptOp::Tap;
    if (!Count(2, SIZE_MAX, "tap NAME")) return false;
    command_.name = Span(1, line_.words.size() - 1);
    return true;
}

bool Parser::Alert() {
    command_.op = ScriptOp::Alert;
    return Count(2, 2, "alert 0|1") && Integer(1, 0, 1, command_.integer, "BUTTON");
}

bool Parser::Focus() {
    command_.op = ScriptOp::Focus;
    return Count(2, 2, "focus lost|gained") &&
           Choice(1, "gained", "lost", command_.flag, "focus lost|gained");
}

bool Parser::Pref() {
    constexpr const char* usage = "pref set KEY int|float|string VALUE";
    command_.op = ScriptOp::PrefSet;
    if (!Count(4, SIZE_MAX, usage) || Word(1) != "set") return Fail(std::string("usage: ") + usage);
    command_.name = std::string(Word(2));
    const std::string_view kind = Word(3);
    if (kind == "string") {
        command_.prefKind = PrefKind::String;
        command_.text = std::string(line_.rest);
        return true;
    }
    if (line_.words.size() != 5) return Fail(std::string("usage: ") + usage);
    if (kind == "int") {
        command_.prefKind = PrefKind::Int;
        return Integer(4, INT32_MIN, INT32_MAX, command_.integer, "an int value");
    }
    if (kind == "float") {
        command_.prefKind = PrefKind::Float;
        return Number(4, -3.4e38, 3.4e38, command_.number, "a float value");
    }
    return Fail(std::string("usage: ") + usage);
}

bool Parser::Clock() {
    if (line_.words.size() >= 2 && Word(1) == "advance") {
        command_.op = ScriptOp::ClockAdvance;
        return Count(3, 3, "clock advance SECONDS") &&
               Integer(2, -kMaxFrames * 100, kMaxFrames * 100, command_.integer, "SECONDS");
    }
    command_.op = ScriptOp::ClockSet;
    if (!Count(4, 4, "clock set YYYY-MM-DD HH:MM:SS | clock advance SECONDS") || Word(1) != "set") {
        return Fail("usage: clock set YYYY-MM-DD HH:MM:SS | clock advance SECONDS");
    }
    const std::string text = std::string(Word(2)) + " " + std::string(Word(3));
    const std::optional<engine::DateTime> at = engine::DateTime::Parse(text);
    if (!at) return Fail("clock set needs a date-time YYYY-MM-DD HH:MM:SS, not \"" + text + "\"");
    command_.dateTime = at->SecondsSinceEpoch();
    command_.text = text;
    return true;
}

bool Parser::Ads() {
    constexpr const char* usage = "ads ready audience|admob|both|none | ads complete | ads skip";
    if (line_.words.size() == 2 && Word(1) == "complete") return Bare(ScriptOp::AdsComplete, usage);
    if (line_.words.size() == 2 && Word(1) == "skip") return Bare(ScriptOp::AdsSkip, usage);
    command_.op = ScriptOp::AdsReady;
    if (!Count(3, 3, usage) || Word(1) != "ready" || Word(2) == "ready") {
        return Fail(std::string("usage: ") + usage);
    }
    if (Word(2) != "audience" && Word(2) != "admob" && Word(2) != "both" && Word(2) != "none") {
        return Fail(std::string("usage: ") + usage);
    }
    command_.text = std::string(Word(2));
    return true;
}

bool Parser::Services() {
    constexpr const char* usage = "services signin ok|fail";
    command_.op = ScriptOp::SignIn;
    if (!Count(3, 3, usage) || Word(1) != "signin") return Fail(std::string("usage: ") + usage);
    return Choice(2, "ok", "fail", command_.flag, usage);
}

bool Parser::Load() {
    command_.op = ScriptOp::Load;
    return Count(2, 2, "load INDEX") && Integer(1, 0, 1000, command_.integer, "INDEX");
}

bool Parser::Screenshot() {
    command_.op = ScriptOp::Screenshot;
    if (!Count(2, 2, "screenshot FILE")) return false;
    command_.name = std::string(Word(1));
    return true;
}

// autoplay S | autoplay until boost N|score N|power [S]
bool Parser::Autoplay() {
    constexpr const char* usage = "autoplay S | autoplay until boost N|score N|power [S]";
    command_.op = ScriptOp::Autoplay;
    const size_t n = line_.words.size();
    if (n == 2) {
        command_.goal = AutoplayGoal::Time;
        return Number(1, 0.0, kMaxSeconds, command_.number, "S");
    }
    if (n < 3 || Word(1) != "until") return Fail(std::string("usage: ") + usage);
    command_.number = 600.0;
    size_t next = 3;
    if (Word(2) == "power") {
        command_.goal = AutoplayGoal::Power;
    } else if (Word(2) == "boost" && n >= 4) {
        command_.goal = AutoplayGoal::Boost;
        if (!Integer(3, 1, 5, command_.integer, "the boost stage")) return false;
        next = 4;
    } else if (Word(2) == "score" && n >= 4) {
        command_.goal = AutoplayGoal::Score;
        if (!Integer(3, 1, INT32_MAX, command_.integer, "the score")) return false;
        next = 4;
    } else {
        return Fail(std::string("usage: ") + usage);
    }
    if (n > next + 1) return Fail(std::string("usage: ") + usage);
    return n == next || Number(next, 0.0, kMaxSeconds, command_.number, "S");
}

bool Parser::Bare(ScriptOp op, const char* usage) {
    command_.op = op;
    return Count(line_.words.size(), line_.words.size(), usage);
}

std::optional<ScriptError> Parser::Parse(ScriptCommand& out) {
    static const std::map<std::string_view, Rule> rules = {
        {"frames", &Parser::Frames},
        {"seconds", &Parser::Seconds},
        {"until", &Parser::Until},
        {"press",
         [](Parser& p) {
             p.command_.op = ScriptOp::Press;
             return p.Pointer(p.command_.point, "press X Y");
         }},
        {"move",
         [](Parser& p) {
             p.command_.op = ScriptOp::Move;
             return p.Pointer(p.command_.point, "move X Y");
         }},
        {"release",
         [](Parser& p) {
             p.command_.op = ScriptOp::Release;
             return p.Count(1, 1, "release");
         }},
        {"tap", &Parser::Tap},
        {"back",
         [](Parser& p) {
             p.command_.op = ScriptOp::Back;
             return p.Count(1, 1, "back");
         }},
        {"alert", &Parser::Alert},
        {"focus", &Parser::Focus},
        {"pref", &Parser::Pref},
        {"clock", &Parser::Clock},
        {"ads", &Parser::Ads},
        {"services", &Parser::Services},
        {"load", &Parser::Load},
        {"screenshot", &Parser::Screenshot},
        {"autoplay", &Parser::Autoplay},
        {"dump",
         [](Parser& p) {
             p.command_.op = ScriptOp::Dump;
             return p.Count(1, 1, "dump");
         }},
    };
    const auto rule = rules.find(Word(0));
    if (rule == rules.end()) {
        return ScriptError{line_.number, "unknown command \"" + std::string(Word(0)) + "\""};
    }
    if (!rule->second(*this)) return error_;
    out = std::move(command_);
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> ParseInteger(std::string_view word, int64_t min, int64_t max) {
    if (word.empty() || word.size() > 20) return std::nullopt;
    const std::string text(word);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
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

Script ParseScript(std::string_view text) {
    Script script;
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        const std::string_view raw = StripComment(text.substr(start, end - start));
        start = end + 1;
        Line line{number, Words(raw), After(raw, 4)};
        if (line.words.empty()) continue;
        ScriptCommand command;
        if (auto error = Parser(line).Parse(command)) {
            script.error = error;
            return script;
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

}  // namespace ivorela
