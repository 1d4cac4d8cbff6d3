// Local wall-clock date-times with whole seconds, spans between them, the stored text form
// "yyyy-MM-dd HH:mm:ss", and the clock that says what "now" is (settable by tests and the
// scenario runner).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A signed number of whole seconds. Building and combining spans saturates at the int64
// limits rather than overflowing.
class TimeSpan {
public:
    constexpr TimeSpan() = default;
    static constexpr TimeSpan FromSeconds(int64_t s) { return TimeSpan(s); }
    static constexpr TimeSpan FromMinutes(int64_t m) { return Scaled(m, 60); }
    static constexpr TimeSpan FromHours(int64_t h) { return Scaled(h, 3600); }
    static constexpr TimeSpan FromDays(int64_t d) { return Scaled(d, 86400); }

    constexpr int64_t TotalSeconds() const { return seconds_; }
    double TotalHours() const { return static_cast<double>(seconds_) / 3600.0; }
    // Components of the span, each carrying the span's sign: 1 day 2:05:09 has Days 1,
    // Hours 2 (0 to 23), Minutes 5, Seconds 9.
    constexpr int64_t Days() const { return seconds_ / 86400; }
    constexpr int Hours() const { return static_cast<int>(seconds_ / 3600 % 24); }
    constexpr int Minutes() const { return static_cast<int>(seconds_ / 60 % 60); }
    constexpr int Seconds() const { return static_cast<int>(seconds_ % 60); }

    constexpr TimeSpan operator-() const { return TimeSpan(seconds_ == kMin ? kMax : -seconds_); }
    constexpr TimeSpan operator+(TimeSpan o) const {
        if (o.seconds_ > 0 && seconds_ > kMax - o.seconds_) return TimeSpan(kMax);
        if (o.seconds_ < 0 && seconds_ < kMin - o.seconds_) return TimeSpan(kMin);
        return TimeSpan(seconds_ + o.seconds_);
    }
    constexpr TimeSpan operator-(TimeSpan o) const {
        if (o.seconds_ < 0 && seconds_ > kMax + o.seconds_) return TimeSpan(kMax);
        if (o.seconds_ > 0 && seconds_ < kMin + o.seconds_) return TimeSpan(kMin);
        return TimeSpan(seconds_ - o.seconds_);
    }
    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    static constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    static constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

    constexpr explicit TimeSpan(int64_t s) : seconds_(s) {}
    // n * unit, held at the int64 limits.
    static constexpr TimeSpan Scaled(int64_t n, int64_t unit) {
        if (n > kMax / unit) return TimeSpan(kMax);
        if (n < kMin / unit) return TimeSpan(kMin);
        return TimeSpan(n * unit);
    }

    int64_t seconds_ = 0;
};

// A local date and time of day, years 1 to 9999, as seconds since 0001-01-01 00:00:00 of
// the proleptic Gregorian calendar, with the microseconds of the second that the clock's now
// carries (stored texts, parsed ones and built ones have none). Arithmetic is on the wall clock
// (no time zones).
class DateTime {
public:
    static constexpr int kMinYear = 1;
    static constexpr int kMaxYear = 9999;

    // 0001-01-01 00:00:00.
    constexpr DateTime() = default;
    // Empty when a component is out of range (month 13, 30 February, hour 24, ...).
    static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0,
                                             int minute = 0, int second = 0);
    // "yyyy-MM-dd HH:mm:ss" exactly; anything else is empty and logged.
    static std::optional<DateTime> Parse(std::string_view text);
    // The clock's now (see Clock).
    static DateTime Now();

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(SecondOfDay() / 3600); }
    int Minute() const { return static_cast<int>(SecondOfDay() / 60 % 60); }
    int Second() const { return static_cast<int>(SecondOfDay() % 60); }
    // The same day at 00:00:00.
    DateTime Date() const { return DateTime(seconds_ - SecondOfDay()); }

    // Arithmetic saturates at the first and last second of the calendar, so a damaged
    // stored value can never overflow.
    DateTime AddSeconds(int64_t seconds) const;
    // Within the second and beyond it; a fraction kept below a whole second.
    DateTime AddMicroseconds(int64_t microseconds) const;
    DateTime AddHours(int64_t hours) const;
    DateTime AddDays(int64_t days) const;
    DateTime operator+(TimeSpan span) const { return AddSeconds(span.TotalSeconds()); }
    DateTime operator-(TimeSpan span) const;
    // The whole seconds between the two, the fraction dropped towards zero: 2:59:59.6 ahead is
    // 2:59:59.
    TimeSpan operator-(DateTime other) const;
    constexpr auto operator<=>(const DateTime&) const = default;

    // "yyyy-MM-dd HH:mm:ss", the form every stored date-time uses (the fraction dropped).
    std::string ToString() const;
    int64_t SecondsSinceEpoch() const { return seconds_; }
    int Microsecond() const { return micros_; }

private:
    constexpr explicit DateTime(int64_t seconds, int32_t micros = 0)
        : seconds_(seconds), micros_(micros) {}
    int64_t SecondOfDay() const { return seconds_ % 86400; }
    void Civil(int& year, int& month, int& day) const;

    int64_t seconds_ = 0;
    int32_t micros_ = 0;  // 0 to 999,999
};

// Where "now" comes from: the system's local time, or a time set by a test or a script that
// then moves only when advanced. One clock serves the whole process.
class Clock {
public:
    static DateTime Now();
    // Freezes the clock at `now`.
    static void Set(DateTime now);
    // Moves a set clock (a running system clock is moved by an offset).
    static void Advance(TimeSpan span);
    // Moves it by a part of a second too (the scenario runner's clock follows each frame).
    static void AdvanceMicroseconds(int64_t microseconds);
    // Back to the system's local time.
    static void UseSystemTime();
    static bool IsSet();
};

}  // namespace engine
