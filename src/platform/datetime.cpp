// Calendar arithmetic for DateTime, the stored text form, and the process-wide clock.
#include "platform/datetime.h"

#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/log.h"

namespace engine {
namespace {

// Turns dates into a count of seconds since 0001-01-01 and back, so that arithmetic is integer
// addition held inside the calendar and only reading a year, month or day needs a conversion. Text
// passes a shape check and then a range check before it becomes a value. The current time comes
// from one mutex-guarded state: a frozen time if set, otherwise the system's local time plus an
// accumulated offset.
constexpr int64_t kSecondsPerDay = 86400;
// 0000-03-01 to 0001-01-01: the calendar below counts from a March so leap days fall last.
constexpr int64_t kMarchToJanuary = 306;
constexpr int64_t kDaysPer400Years = 146097;

// Days from 0001-01-01 to the given (valid) date.
constexpr int64_t DaysFromCivil(int year, int month, int day) {
    // January and February count as the end of the previous year, which puts 29 February on the
    // last day of a counted year.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = y / 400;
    const int64_t year_of_era = y - era * 400;
    const int64_t march_month = (month + 9) % 12;
    // The fraction yields the days before a month counted from March: 0 for March, 31 for April
    // (155 / 5), 61 for May (308 / 5).
    const int64_t day_of_year = (153 * march_month + 2) / 5 + day - 1;
    const int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * kDaysPer400Years + day_of_era - kMarchToJanuary;
}

// The last second of 9999-12-31.
constexpr int64_t kLastSecond = DaysFromCivil(10000, 1, 1) * kSecondsPerDay - 1;
// Traced: y is 1969, era 4, year_of_era 369 and day_of_year 306, so day_of_era is 135080 and
// 584388 + 135080 - 306 = 719162.
static_assert(DaysFromCivil(1970, 1, 1) == 719162);

struct CivilDate {
    int year;
    int month;
    int day;
};

// Inverse of DaysFromCivil for days >= 0.
CivilDate CivilFromDays(int64_t days) {
    const int64_t z = days + kMarchToJanuary;
    const int64_t era = z / kDaysPer400Years;
    const int64_t day_of_era = z - era * kDaysPer400Years;
    // Takes out the leap days before dividing, so a leap day stays in its own year. For day_of_era
    // 1460, (1460 - 1) / 365 gives 3 and day_of_year 365, which is 29 February of year 4; a plain
    // 1460 / 365 would give 4.
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t march_month = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * march_month + 2) / 5 + 1);
    const int month = static_cast<int>(march_month < 10 ? march_month + 3 : march_month - 9);
    const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, as it indexes the table; FromParts checks it first.
constexpr int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// base + delta within the calendar; base is always in [0, kLastSecond], so neither sum
// below can overflow.
int64_t ClampedSum(int64_t base, int64_t delta) {
    // The room left on each side is compared before adding, so even an extreme delta is never
    // added to base.
    if (delta > kLastSecond - base) return kLastSecond;
    if (delta < -base) return 0;
    return base + delta;
}

// base + count * unit within the calendar. Any count beyond the calendar's span saturates
// anyway, so it is held there before the multiplication can overflow.
int64_t ClampedShift(int64_t base, int64_t count, int64_t unit) {
    // One unit more than the whole span holds, so a capped count still passes either end from any
    // base. For days it is 3652058 + 1.
    const int64_t limit = kLastSecond / unit + 1;
    if (count > limit) count = limit;
    if (count < -limit) count = -limit;
    return ClampedSum(base, count * unit);
}

// ---- Text form ----

constexpr size_t kTextLength = 19;  // "yyyy-MM-dd HH:mm:ss"
// A 'd' stands for any digit; other characters must match exactly.
constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
// Counts input bytes, not output: an escaped byte can take four characters.
constexpr size_t kQuotedLimit = 40;

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool MatchesPattern(std::string_view text) {
    if (text.size() != kTextLength) return false;
    for (size_t i = 0; i < kTextLength; ++i) {
        const bool ok = kPattern[i] == 'd' ? IsAsciiDigit(text[i]) : text[i] == kPattern[i];
        if (!ok) return false;
    }
    return true;
}

// Relies on MatchesPattern having passed, since neither the digits nor the bounds are checked
// here.
int DigitsAt(std::string_view text, size_t pos, size_t count) {
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

void AppendEscaped(std::string& out, char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and break
    // the range test and the table index.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
        out += c;
    } else {
        // Control characters and non-ASCII bytes end up here, so a newline becomes \x0a and the
        // log entry stays on one line.
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    }
}

// Outside text as a safe, short, one-line quotation.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < kQuotedLimit; ++i) AppendEscaped(out, text[i]);
    out += '"';
    if (text.size() > kQuotedLimit) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// Fills from the right, so 7 at width 2 gives "07". The width must not exceed the 8-character
// buffer, and digits beyond the width are dropped.
void AppendPadded(std::string& out, int value, int width) {
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<size_t>(width));
}

// ---- Clock ----

struct ClockState {
    std::mutex mutex;
    // While this holds a value, now is exactly that value and the offsets are not consulted.
    std::optional<DateTime> frozen;
    TimeSpan offset;
    int64_t offsetMicros = 0;  // beyond `offset`, moved within the second
};

ClockState& State() {
    // Built on first use, so the clock also works when called during another file's static
    // initialisation.
    static ClockState state;
    return state;
}

// The epoch second as a calendar date-time, used when the local zone cannot be read.
DateTime FromUnixSeconds(std::time_t seconds) {
    // The dereference holds because 1970-01-01 is a valid date. The result reads as UTC, without a
    // zone shift.
    return DateTime::FromParts(1970, 1, 1)->AddSeconds(static_cast<int64_t>(seconds));
}

// The local wall time of a whole system second.
DateTime WholeSystemSecond(std::time_t now) {
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return FromUnixSeconds(now);
    // A leap second reads as the last second of its minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    const auto parts = DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                           local.tm_hour, local.tm_min, second);
    // FromParts comes back empty if the local year lies outside 1 to 9999; the fallback then
    // clamps to the calendar.
    return parts ? *parts : FromUnixSeconds(now);
}

// The system's local time with its microseconds, so a lock made in the middle of a second is
// seen to have begun before the stored whole second three hours on.
DateTime SystemLocalTime() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    // Before 1970 the remainder is negative, and AddMicroseconds borrows a second to bring it back
    // into range.
    return WholeSystemSecond(static_cast<std::time_t>(micros / 1000000))
        .AddMicroseconds(micros % 1000000);
}

}  // namespace

// ---- DateTime ----

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute,
                                            int second) {
    // The month is checked before DaysInMonth uses it as an index.
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    const int64_t seconds_of_day = int64_t{hour} * 3600 + minute * 60 + second;
    return DateTime(DaysFromCivil(year, month, day) * kSecondsPerDay + seconds_of_day);
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    std::optional<DateTime> parsed;
    // The shape check guarantees digits at the fixed positions read below; FromParts then rejects
    // impossible values such as month 13.
    if (MatchesPattern(text)) {
        parsed = FromParts(DigitsAt(text, 0, 4), DigitsAt(text, 5, 2), DigitsAt(text, 8, 2),
                           DigitsAt(text, 11, 2), DigitsAt(text, 14, 2), DigitsAt(text, 17, 2));
    }
    if (!parsed) {
        Log("DateTime: unreadable date-time " + Quoted(text) + ", expected yyyy-MM-dd HH:mm:ss");
    }
    return parsed;
}

DateTime DateTime::Now() { return Clock::Now(); }

void DateTime::Civil(int& year, int& month, int& day) const {
    const auto civil = CivilFromDays(seconds_ / kSecondsPerDay);
    year = civil.year;
    month = civil.month;
    day = civil.day;
}

int DateTime::Year() const { return CivilFromDays(seconds_ / kSecondsPerDay).year; }
int DateTime::Month() const { return CivilFromDays(seconds_ / kSecondsPerDay).month; }
int DateTime::Day() const { return CivilFromDays(seconds_ / kSecondsPerDay).day; }

// The fraction is carried over unchanged, even when the seconds are held at an end of the
// calendar.
DateTime DateTime::AddSeconds(int64_t seconds) const {
    return DateTime(ClampedSum(seconds_, seconds), micros_);
}

DateTime DateTime::AddHours(int64_t hours) const {
    return DateTime(ClampedShift(seconds_, hours, 3600), micros_);
}

DateTime DateTime::AddDays(int64_t days) const {
    return DateTime(ClampedShift(seconds_, days, kSecondsPerDay), micros_);
}

DateTime DateTime::AddMicroseconds(int64_t microseconds) const {
    // Both terms are under a million in size, so the sum needs at most one correction. Adding
    // -1300000 to a fraction of 200000 gives -100000, which becomes 900000 with a carry of -2: 5.2
    // s less 1.3 s is 3.9 s.
    int64_t micros = micros_ + microseconds % 1000000;
    int64_t carry = microseconds / 1000000;
    if (micros < 0) {
        micros += 1000000;
        --carry;
    } else if (micros >= 1000000) {
        micros -= 1000000;
        ++carry;
    }
    return DateTime(ClampedSum(seconds_, carry), static_cast<int32_t>(micros));
}

TimeSpan DateTime::operator-(DateTime other) const {
    int64_t seconds = seconds_ - other.seconds_;
    // A whole second not fully elapsed is taken back towards zero: 10.2 less 7.6 starts at 3 and
    // becomes 2, while 7.6 less 10.2 starts at -3 and becomes -2.
    if (seconds > 0 && micros_ < other.micros_) --seconds;
    if (seconds < 0 && micros_ > other.micros_) ++seconds;
    return TimeSpan::FromSeconds(seconds);
}

DateTime DateTime::operator-(TimeSpan span) const {
    // Compared, not negated: the span may be INT64_MIN seconds.
    const int64_t s = span.TotalSeconds();
    // A span reaching before the first second stops there; the next test catches a negative span
    // that would run past the last.
    if (s > seconds_) return DateTime(0, micros_);
    if (s < seconds_ - kLastSecond) return DateTime(kLastSecond, micros_);
    return DateTime(seconds_ - s, micros_);
}

std::string DateTime::ToString() const {
    int year = 0, month = 0, day = 0;
    Civil(year, month, day);
    std::string out;
    out.reserve(kTextLength);
    AppendPadded(out, year, 4);
    out += '-';
    AppendPadded(out, month, 2);
    out += '-';
    AppendPadded(out, day, 2);
    out += ' ';
    AppendPadded(out, Hour(), 2);
    out += ':';
    AppendPadded(out, Minute(), 2);
    out += ':';
    AppendPadded(out, Second(), 2);
    return out;
}

// ---- Clock ----

DateTime Clock::Now() {
    ClockState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.frozen) return *state.frozen;
    // The offset applies to a fresh reading on each call, so a moved clock keeps running.
    // AddMicroseconds settles the fraction, including a negative one.
    return (SystemLocalTime() + state.offset).AddMicroseconds(state.offsetMicros);
}

void Clock::Set(DateTime now) {
    ClockState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.frozen = now;
    // Earlier shifts are dropped, so they cannot reappear once the clock is unfrozen.
    state.offset = TimeSpan();
    state.offsetMicros = 0;
}

void Clock::Advance(TimeSpan span) {
    ClockState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.frozen) {
        // Moves the frozen time itself, which stops at the ends of the calendar.
        state.frozen = *state.frozen + span;
    } else {
        state.offset = state.offset + span;
    }
}

void Clock::AdvanceMicroseconds(int64_t microseconds) {
    ClockState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.frozen) {
        state.frozen = state.frozen->AddMicroseconds(microseconds);
        return;
    }
    // Whole seconds go to the offset, so the part within the second stays small.
    const int64_t micros = state.offsetMicros + microseconds % 1000000;
    // Two carries are added: whole seconds of the argument and those formed by the fractions. With
    // 700000 stored, adding 1500000 makes micros 1200000, so the offset grows by 1 + 1 and 200000
    // remains.
    state.offset = state.offset + TimeSpan::FromSeconds(microseconds / 1000000 + micros / 1000000);
    state.offsetMicros = micros % 1000000;
}

void Clock::UseSystemTime() {
    ClockState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Clears the shifts as well as the frozen time, so a clock moved without being set also
    // returns to real time.
    state.frozen.reset();
    state.offset = TimeSpan();
    state.offsetMicros = 0;
}

bool Clock::IsSet() {
    ClockState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // True only for a frozen clock; one merely shifted by Advance reports false.
    return state.frozen.has_value();
}

}  // namespace engine
