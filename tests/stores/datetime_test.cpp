// Tests for DateTime, TimeSpan and the clock: the stored text form, calendar arithmetic,
// saturation at the ends of the calendar, and setting and advancing "now".
#include "platform/datetime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"

namespace engine {
namespace {

using ::testing::HasSubstr;

// Checks date arithmetic against known texts, an independent day count and the int64 limits, then
// checks the clock against the system's local time. A DateTime counts from 0001-01-01 00:00:00 and
// carries microseconds, while a TimeSpan gives whole seconds. Results beyond the calendar or the
// int64 range are clamped, not wrapped, and many cases sit exactly on those edges. Clock state is
// shared by the whole process, so its tests use a fixture that returns it to system time after
// each one.
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// Builds a moment inside an expression, where ASSERT cannot be used because the function returns a
// value. Invalid parts record a failure and give the default DateTime, so the test runs on and may
// report further mismatches that follow from the first.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    auto value = DateTime::FromParts(y, mo, d, h, mi, s);
    EXPECT_TRUE(value.has_value())
        << y << "-" << mo << "-" << d << " " << h << ":" << mi << ":" << s;
    return value.value_or(DateTime());
}

// A default DateTime is the calendar's first moment, zero seconds from the epoch, and not a
// separate "unset" value.
DateTime First() { return DateTime(); }
DateTime Last() { return At(9999, 12, 31, 23, 59, 59); }

// ---- Text form ----

TEST(DateTimeTextTest, RoundTripsThroughStoredText) {
    struct Case {
        int y, mo, d, h, mi, s;
        const char* text;
    };
    // The rows sit on edges: both ends of the calendar, the leap days of 2024 and 2000, the step
    // from 28 February to 1 March in 1900, which has no leap day, and the year 999, which must be
    // padded to "0999".
    const Case cases[] = {
        {2024, 2, 29, 23, 59, 59, "2024-02-29 23:59:59"},
        {1, 1, 1, 0, 0, 0, "0001-01-01 00:00:00"},
        {9999, 12, 31, 23, 59, 59, "9999-12-31 23:59:59"},
        {1970, 1, 1, 0, 0, 0, "1970-01-01 00:00:00"},
        {1900, 2, 28, 12, 0, 0, "1900-02-28 12:00:00"},
        {1900, 3, 1, 0, 0, 1, "1900-03-01 00:00:01"},
        {2000, 2, 29, 7, 8, 9, "2000-02-29 07:08:09"},
        {999, 10, 5, 1, 2, 3, "0999-10-05 01:02:03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DateTime value = At(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(value.ToString(), c.text);
        const auto parsed = DateTime::Parse(c.text);
        // ASSERT stops the test here, since the lines below dereference parsed.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, value);
        EXPECT_EQ(parsed->Year(), c.y);
        EXPECT_EQ(parsed->Month(), c.mo);
        EXPECT_EQ(parsed->Day(), c.d);
        EXPECT_EQ(parsed->Hour(), c.h);
        EXPECT_EQ(parsed->Minute(), c.mi);
        EXPECT_EQ(parsed->Second(), c.s);
    }
}

TEST(DateTimeTextTest, RejectsMalformedTextWithOneLogLine) {
    using namespace std::string_literals;
    // Each text misses the form in some way, and many keep the right length of 19, so a length
    // check alone would not catch them. The s suffix keeps embedded zero bytes, which a plain
    // literal would end at. The text with a zero byte before "10:00:00" is split in two because \0
    // followed by 10 would be read as the single octal escape \010.
    const std::string cases[] = {
        "",
        "garbage",
        "2026-02-30 10:00:00",
        "1900-02-29 10:00:00",
        "2026-1-5 10:00:00",
        "2026-01-05T10:00:00",
        "2026/01/05 10:00:00",
        "2026-01-05 24:00:00",
        "2026-01-05 10:60:00",
        "2026-01-05 10:00:60",
        "2026-13-01 10:00:00",
        "2026-00-01 10:00:00",
        "2026-01-00 10:00:00",
        "0000-01-01 00:00:00",
        "10000-01-01 00:00:00",
        "2026-01-05 10:00:00\n",
        "2026-01-05 10:00:00 ",
        " 2026-01-05 10:00:00",
        "+026-01-05 10:00:00",
        "2026--1-05 10:00:00",
        "2026-01-05 1 :00:00",
        "2026-01-0: 10:00:00",  // ':' is the byte after '9'
        "2026-01-05 1O:00:00",
        "2026-01-05 10:00",
        "2026-01-05",
        "2026-01-05 10:00:0\0"s,
        "2026-01-05\0"
        "10:00:00"s,
        "2026-01-05 10:00:0\xd9",                           // a lone byte where a digit belongs
        "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa6-01-05 10:00:00",  // Arabic-Indic digits
    };
    for (const std::string& text : cases) {
        // PrintToString escapes control and zero bytes, so the failing case can be told apart in
        // the output.
        SCOPED_TRACE(testing::PrintToString(text));
        LogCapture log;
        EXPECT_FALSE(DateTime::Parse(text).has_value());
        // Together the two counts mean one line per refusal, and that this line names the expected
        // form.
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Count("yyyy-MM-dd HH:mm:ss"), 1u);
    }
}

// Bad text is quoted in the log, so it must not break the line or flood it. The first input holds
// a line break, quotes, a zero byte, an escape byte and a backslash; the second is 5000 characters
// long.
TEST(DateTimeTextTest, QuotesBadTextSafelyAndBriefly) {
    using namespace std::string_literals;
    LogCapture log;
    DateTime::Parse("bad\n\"line\"\0\x1b\\"s);
    DateTime::Parse(std::string(5000, 'x'));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);

    // Quotes and backslashes gain a backslash and other unprintable bytes become \x with two hex
    // digits, so the line break appears as \x0a. The raw string shows the expected characters
    // exactly as they stand in the log.
    EXPECT_THAT(lines[0], HasSubstr(R"("bad\x0a\"line\"\x00\x1b\\")"));
    for (const std::string& line : lines) {
        for (char c : line) {
            // Only printable ASCII passes. A byte of 0x80 or more fails whether char is signed or
            // not, being either negative or above the upper bound.
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "raw byte " << int(c) << " in " << line;
        }
    }
    // Long text is cut short, and its full length is given in its place.
    EXPECT_LT(lines[1].size(), 200u);
    EXPECT_THAT(lines[1], HasSubstr("5000"));
}

// ---- Calendar ----

TEST(DateTimeCalendarTest, FromPartsAcceptsOnlyRealMoments) {
    struct Case {
        int y, mo, d, h, mi, s;
        bool valid;
    };
    // Parts out of range are refused, not carried over: 31 April does not become 1 May, nor does
    // hour 24 become the next midnight. Zero and negative parts are covered next to the values
    // just above each upper limit.
    const Case cases[] = {
        {2024, 2, 29, 0, 0, 0, true},     {2000, 2, 29, 0, 0, 0, true},
        {1900, 2, 29, 0, 0, 0, false},    {2023, 2, 29, 0, 0, 0, false},
        {2024, 2, 30, 0, 0, 0, false},    {2026, 4, 31, 0, 0, 0, false},
        {2026, 12, 31, 23, 59, 59, true}, {2026, 1, 32, 0, 0, 0, false},
        {2026, 1, 0, 0, 0, 0, false},     {2026, 0, 1, 0, 0, 0, false},
        {2026, 13, 1, 0, 0, 0, false},    {0, 1, 1, 0, 0, 0, false},
        {10000, 1, 1, 0, 0, 0, false},    {-1, 1, 1, 0, 0, 0, false},
        {2026, 1, 1, 24, 0, 0, false},    {2026, 1, 1, -1, 0, 0, false},
        {2026, 1, 1, 0, 60, 0, false},    {2026, 1, 1, 0, -1, 0, false},
        {2026, 1, 1, 0, 0, 60, false},    {2026, 1, 1, 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":"
                                        << c.mi << ":" << c.s);
        EXPECT_EQ(DateTime::FromParts(c.y, c.mo, c.d, c.h, c.mi, c.s).has_value(), c.valid);
    }
}

// Counts every day of the calendar one by one and checks DateTime against the count over two
// whole 400-year cycles and the last four centuries (the calendar repeats every 400 years).
TEST(DateTimeCalendarTest, EveryDayFollowsThePreviousOne) {
    // The leap rule is written out here instead of asking DateTime, so the count is an independent
    // check: 1900 gets 28 days in February and 2000 gets 29.
    auto days_in = [](int y, int m) {
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return lengths[m - 1];
    };
    int y = 1, m = 1, d = 1;
    // Holds the number of days before y-m-d, so it is 0 for the first day and must be raised on
    // each step, including in the years that are not compared.
    int64_t day_count = 0;
    int failures = 0;
    // Five mismatches end the walk; one wrong rule could otherwise report a failure for a great
    // many days.
    while (y <= 9999 && failures < 5) {
        if (y <= 800 || y >= 9600) {
            // Noon adds 43200 seconds and keeps the moment away from both edges of the day, so a
            // conversion that is off by a day in either direction shows up.
            const auto value = DateTime::FromParts(y, m, d, 12);
            // The test for an empty value comes first, as the later parts of the condition
            // dereference it.
            if (!value || value->SecondsSinceEpoch() != day_count * 86400 + 12 * 3600 ||
                value->Year() != y || value->Month() != m || value->Day() != d) {
                ADD_FAILURE() << "calendar disagrees at " << y << "-" << m << "-" << d;
                ++failures;
            }
        }
        ++day_count;
        if (++d > days_in(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    // After a full walk day_count is 3652059, the days in years 1 to 9999, so one second less than
    // that many days is the last second. A walk stopped early by failures fails here too.
    EXPECT_EQ(day_count * 86400 - 1, Last().SecondsSinceEpoch());
    // A fixed point apart from the walk: 1969 years of 365 days plus 477 leap days make 719162
    // days before 1970.
    EXPECT_EQ(At(1970, 1, 1).SecondsSinceEpoch(), 719162 * int64_t{86400});
}

// ---- Arithmetic ----

TEST(DateTimeArithmeticTest, CrossesDayMonthYearAndLeapBoundaries) {
    struct Case {
        const char* what;
        DateTime result;
        const char* expected;
    };
    // Results are computed while the table is built, then compared as text. In the 30-day row
    // February 2024 has 29 days, so the span ends on 2 March. In the reward row the claim was 12
    // hours before, and 23:59:59 less 12 hours is 11:59:59.
    const Case cases[] = {
        {"3 hours past 23:00", At(2026, 3, 10, 23).AddHours(3), "2026-03-11 02:00:00"},
        {"day after 28 Feb, leap", At(2024, 2, 28, 8).AddDays(1), "2024-02-29 08:00:00"},
        {"day after 28 Feb, common", At(2026, 2, 28, 8).AddDays(1), "2026-03-01 08:00:00"},
        {"day after 28 Feb 1900", At(1900, 2, 28).AddDays(1), "1900-03-01 00:00:00"},
        {"day after 28 Feb 2000", At(2000, 2, 28).AddDays(1), "2000-02-29 00:00:00"},
        {"second into new year", At(2025, 12, 31, 23, 59, 59).AddSeconds(1), "2026-01-01 00:00:00"},
        {"days back over a year", At(2026, 1, 1).AddDays(-1), "2025-12-31 00:00:00"},
        {"hours back over a day", At(2026, 3, 1, 1).AddHours(-2), "2026-02-28 23:00:00"},
        {"a 30-day purchase", At(2024, 2, 1, 9, 30) + TimeSpan::FromDays(30),
         "2024-03-02 09:30:00"},
        {"minus a span", At(2026, 1, 1) - TimeSpan::FromMinutes(1), "2025-12-31 23:59:00"},
        {"midnight of the day", At(2026, 5, 6, 17, 4, 3).Date(), "2026-05-06 00:00:00"},
        // The daily reward: end of today, less the time since the claim.
        {"reward countdown",
         At(2026, 3, 11, 23, 59, 59) - (At(2026, 3, 11, 8) - At(2026, 3, 10, 20)),
         "2026-03-11 11:59:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.ToString(), c.expected) << c.what;
    }
}

TEST(TimeSpanTest, ComponentsCarryTheSpansSign) {
    struct Case {
        TimeSpan span;
        int64_t days;
        int hours, minutes, seconds;
    };
    const TimeSpan two_five_nine =
        TimeSpan::FromHours(2) + TimeSpan::FromMinutes(5) + TimeSpan::FromSeconds(9);
    // Division goes towards zero at each level, so the parts of a negative span are negative or
    // zero. For -7509 seconds that gives -2 hours, -5 minutes and -9 seconds; rounding down would
    // give -1 day and 21:54:51.
    const Case cases[] = {
        {At(2026, 1, 1, 10) - At(2026, 1, 1, 12, 5, 9), 0, -2, -5, -9},
        {-two_five_nine, 0, -2, -5, -9},
        {two_five_nine, 0, 2, 5, 9},
        {TimeSpan::FromDays(1) + two_five_nine, 1, 2, 5, 9},
        {-(TimeSpan::FromDays(3) + two_five_nine), -3, -2, -5, -9},
        {TimeSpan::FromSeconds(-1), 0, 0, 0, -1},
        {TimeSpan::FromSeconds(-86400), -1, 0, 0, 0},
        {TimeSpan(), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span.TotalSeconds());
        EXPECT_EQ(c.span.Days(), c.days);
        EXPECT_EQ(c.span.Hours(), c.hours);
        EXPECT_EQ(c.span.Minutes(), c.minutes);
        EXPECT_EQ(c.span.Seconds(), c.seconds);
    }
    // TotalHours measures the whole span with its fraction, unlike Hours, which is only the part
    // left after whole days.
    EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(-90).TotalHours(), -1.5);
    // The two differences cover 2025 and the leap year 2024, so the day count comes from the
    // calendar and not from a fixed year length.
    EXPECT_EQ((At(2026, 1, 1) - At(2025, 1, 1)).Days(), 365);
    EXPECT_EQ((At(2025, 1, 1) - At(2024, 1, 1)).Days(), 366);
}

TEST(DateTimeSaturationTest, ArithmeticStopsAtTheEndsOfTheCalendar) {
    const DateTime mid = At(2026, 6, 15, 12);
    struct Case {
        const char* what;
        DateTime result;
        DateTime expected;
    };
    // The clamp has to work at several stages: multiplying kInt64Max days into seconds overflows,
    // adding kInt64Max to the last moment overflows, and adding one second stays within int64 but
    // leaves the calendar. Subtracting the most negative span moves forwards, although that value
    // has no positive counterpart in int64.
    const Case cases[] = {
        {"AddDays max", mid.AddDays(kInt64Max), Last()},
        {"AddDays min", mid.AddDays(kInt64Min), First()},
        {"AddHours max", mid.AddHours(kInt64Max), Last()},
        {"AddHours min", mid.AddHours(kInt64Min), First()},
        {"AddSeconds max", Last().AddSeconds(kInt64Max), Last()},
        {"AddSeconds min", First().AddSeconds(kInt64Min), First()},
        {"one past the last", Last().AddSeconds(1), Last()},
        {"one before the first", First().AddSeconds(-1), First()},
        {"a year past the last", Last().AddDays(365), Last()},
        {"minus the most negative span", mid - TimeSpan::FromSeconds(kInt64Min), Last()},
        {"minus the largest span", mid - TimeSpan::FromSeconds(kInt64Max), First()},
        {"plus the most negative span", mid + TimeSpan::FromSeconds(kInt64Min), First()},
        {"plus huge days", mid + TimeSpan::FromDays(kInt64Max), Last()},
        {"minus huge hours", mid - TimeSpan::FromHours(kInt64Max), First()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what << ": " << c.result.ToString();
    }
    // The first moment is the epoch, so the widest span between two moments equals the last one's
    // own count, 315537897599 seconds, far from the int64 limit.
    EXPECT_EQ((Last() - First()).TotalSeconds(), Last().SecondsSinceEpoch());
}

TEST(TimeSpanTest, BuildingAndCombiningSaturateAtTheInt64Limits) {
    // Being checked at compile time, this also requires FromHours and TotalSeconds to stay
    // constexpr; if they do not, the build fails.
    static_assert(TimeSpan::FromHours(2).TotalSeconds() == 7200);
    EXPECT_EQ(TimeSpan::FromDays(kInt64Max).TotalSeconds(), kInt64Max);
    EXPECT_EQ(TimeSpan::FromDays(kInt64Min).TotalSeconds(), kInt64Min);
    // One hour more than kInt64Max / 3600 is the smallest count that overflows. The next line
    // takes the largest that fits and expects the exact product, so clamping must not begin too
    // early.
    EXPECT_EQ(TimeSpan::FromHours(kInt64Max / 3600 + 1).TotalSeconds(), kInt64Max);
    EXPECT_EQ(TimeSpan::FromHours(kInt64Max / 3600).TotalSeconds(), kInt64Max / 3600 * 3600);
    // Integer division goes towards zero, so kInt64Min / 60 is the last minute count that fits on
    // the negative side, and one less must clamp.
    EXPECT_EQ(TimeSpan::FromMinutes(kInt64Min / 60).TotalSeconds(), kInt64Min / 60 * 60);
    EXPECT_EQ(TimeSpan::FromMinutes(kInt64Min / 60 - 1).TotalSeconds(), kInt64Min);

    const TimeSpan max = TimeSpan::FromSeconds(kInt64Max);
    const TimeSpan min = TimeSpan::FromSeconds(kInt64Min);
    const TimeSpan one = TimeSpan::FromSeconds(1);
    // Negating kInt64Min would overflow, as its magnitude is one more than kInt64Max, so the
    // result is clamped to kInt64Max.
    EXPECT_EQ((-min).TotalSeconds(), kInt64Max);
    EXPECT_EQ((max + one).TotalSeconds(), kInt64Max);
    EXPECT_EQ((min - one).TotalSeconds(), kInt64Min);
    EXPECT_EQ((min + -one).TotalSeconds(), kInt64Min);
    EXPECT_EQ((max - -one).TotalSeconds(), kInt64Max);
    // Values of opposite sign cannot overflow when added, so the exact sum of -1 is required and
    // no clamp may step in.
    EXPECT_EQ((max + min).TotalSeconds(), -1);
    // Each part carries the negative sign, so the running sum falls to kInt64Min without passing
    // it, and no second is lost in the split.
    EXPECT_EQ((min.Days() * 86400 + min.Hours() * 3600 + min.Minutes() * 60 + min.Seconds()),
              kInt64Min);
}

TEST(DateTimeCompareTest, OrdersByMomentAndSpansBySign) {
    const DateTime a = At(2026, 1, 5, 10);
    EXPECT_LT(a, a.AddSeconds(1));
    EXPECT_GT(At(2026, 1, 1), At(2025, 12, 31, 23, 59, 59));
    EXPECT_EQ(a, *DateTime::Parse("2026-01-05 10:00:00"));
    EXPECT_NE(a, a.AddDays(1));
    EXPECT_LE(First(), a);
    EXPECT_GE(Last(), a);
    // An earlier moment less a later one is negative and sorts below the zero span; ordering does
    // not go by magnitude.
    EXPECT_LT(a - a.AddSeconds(1), TimeSpan());
    EXPECT_GT(TimeSpan::FromMinutes(1), TimeSpan::FromSeconds(59));
    EXPECT_EQ(TimeSpan::FromHours(1), TimeSpan::FromMinutes(60));
}

// ---- Clock ----

DateTime LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0. A leap second can give tm_sec as 60, which
    // FromParts refuses, so it is held at 59.
    return At(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
              local.tm_sec > 59 ? 59 : local.tm_sec);
}

// Within a couple of seconds, for a clock that keeps running.
bool Near(DateTime actual, DateTime expected) {
    // TotalSeconds drops the fraction towards zero, so a real gap of 2.9 seconds counts as 2 and
    // passes; the true tolerance is just under 3 seconds each way.
    const int64_t gap = (actual - expected).TotalSeconds();
    return gap >= -2 && gap <= 2;
}

class ClockTest : public ::testing::Test {
protected:
    // Runs after a failed test as well, so a frozen or shifted clock cannot reach the tests that
    // follow. The first test's check that no time is set depends on this.
    void TearDown() override { Clock::UseSystemTime(); }
};

TEST_F(ClockTest, SystemClockIsLocalTime) {
    EXPECT_FALSE(Clock::IsSet());
    EXPECT_TRUE(Near(Clock::Now(), LocalNow())) << Clock::Now().ToString();
    EXPECT_TRUE(Near(DateTime::Now(), LocalNow()));
}

TEST_F(ClockTest, SetFreezesAndAdvanceMoves) {
    const DateTime start = At(2026, 2, 28, 23);
    Clock::Set(start);
    EXPECT_TRUE(Clock::IsSet());
    // Exact equality works only because a set clock stands still; tests on the running clock use
    // Near.
    EXPECT_EQ(Clock::Now(), start);
    EXPECT_EQ(DateTime::Now(), start);

    // From 23:00 on 28 February 2026, three hours lead to 02:00 on 1 March, and a day back gives
    // 28 February again. The huge step after that stops at the calendar's end, as DateTime
    // arithmetic does.
    Clock::Advance(TimeSpan::FromHours(3));
    EXPECT_EQ(Clock::Now().ToString(), "2026-03-01 02:00:00");
    Clock::Advance(-TimeSpan::FromDays(1));
    EXPECT_EQ(Clock::Now().ToString(), "2026-02-28 02:00:00");
    Clock::Advance(TimeSpan::FromDays(kInt64Max));
    EXPECT_EQ(Clock::Now(), Last());
}

TEST_F(ClockTest, AdvanceShiftsTheSystemClockUntilReset) {
    // With no time set, Advance shifts the running clock and IsSet stays false. Shifts add up: 180
    // minutes less 30 leaves the 150 expected below.
    Clock::Advance(TimeSpan::FromHours(3));
    EXPECT_FALSE(Clock::IsSet());
    EXPECT_TRUE(Near(Clock::Now(), LocalNow().AddHours(3))) << Clock::Now().ToString();
    Clock::Advance(TimeSpan::FromMinutes(-30));
    EXPECT_TRUE(Near(Clock::Now(), LocalNow() + TimeSpan::FromMinutes(150)));

    Clock::UseSystemTime();
    EXPECT_TRUE(Near(Clock::Now(), LocalNow()));
}

// Parts of a second add up to whole ones, forwards and back, on a set clock and a running one.
TEST_F(ClockTest, AdvanceMicrosecondsMovesWithinTheSecond) {
    const DateTime start = At(2026, 1, 1, 12);
    Clock::Set(start);
    // Twenty steps of 16666 and forty of 16667 make exactly 1000000 microseconds. A clock that
    // rounded each step to whole seconds would not move at all.
    for (int i = 0; i < 60; ++i) Clock::AdvanceMicroseconds(i % 3 == 0 ? 16666 : 16667);
    EXPECT_EQ(Clock::Now(), start.AddSeconds(1));
    // One second forward and 1.5 back leave half a second before start. The text shows the second
    // that contains it, 11:59:59, and does not round up to 12:00:00.
    Clock::AdvanceMicroseconds(-1500000);
    EXPECT_EQ(Clock::Now(), start.AddMicroseconds(-500000));
    EXPECT_EQ(Clock::Now().ToString(), "2026-01-01 11:59:59");

    Clock::UseSystemTime();
    for (int i = 0; i < 7; ++i) Clock::AdvanceMicroseconds(900000);  // 6.3 s
    // Takes the 6.3 seconds back to 6.0, so the comparison is with a whole number of seconds.
    Clock::AdvanceMicroseconds(-300000);
    EXPECT_TRUE(Near(Clock::Now(), LocalNow().AddSeconds(6))) << Clock::Now().ToString();
}

TEST_F(ClockTest, UseSystemTimeDropsASetTimeAndItsOffset) {
    // The shift is made before Set on purpose: UseSystemTime must clear both, or the ten days
    // would reappear once the set time is gone.
    Clock::Advance(TimeSpan::FromDays(10));
    Clock::Set(At(2030, 1, 1));
    Clock::UseSystemTime();
    EXPECT_FALSE(Clock::IsSet());
    EXPECT_TRUE(Near(Clock::Now(), LocalNow())) << Clock::Now().ToString();
}

TEST_F(ClockTest, AdvancesFromManyThreadsAllCount) {
    const DateTime start = At(2026, 1, 1);
    // With the clock frozen, real time adds nothing, so the final difference comes from the
    // Advance calls alone.
    Clock::Set(start);
    constexpr int kThreads = 4;
    constexpr int kSteps = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kSteps; ++i) {
                // Each call reads the time and writes it back changed. If two threads could
                // overlap in that, steps would be lost and the total would fall short of 4 x 1000
                // = 4000 seconds. Reading Now in the same loop mixes readers with the writers.
                Clock::Advance(TimeSpan::FromSeconds(1));
                (void)Clock::Now();
            }
        });
    }
    // All threads must have finished before the total is read, and destroying a thread that was
    // not joined would end the program.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(Clock::Now() - start, TimeSpan::FromSeconds(kThreads * kSteps));
}

}  // namespace
// Now keeps its fraction of a second for arithmetic and comparison; texts and spans are whole
// seconds, a span's fraction dropped towards zero.
TEST(DateTimeFractionTest, TheFractionCountsButIsNeverWritten) {
    const DateTime whole = DateTime::Parse("2026-03-01 12:00:00").value();
    const DateTime mid = whole.AddMicroseconds(400000);
    EXPECT_EQ(mid.ToString(), "2026-03-01 12:00:00");
    EXPECT_EQ(mid.Microsecond(), 400000);
    EXPECT_LT(whole, mid);
    // From 12:00:00.4 to 15:00:00 is 10799.6 seconds, given as 10799. The reverse is -10799 and
    // not -10800, so swapping the operands only changes the sign.
    EXPECT_EQ((whole.AddHours(3) - mid).TotalSeconds(), 3 * 3600 - 1);
    EXPECT_EQ((mid - whole.AddHours(3)).TotalSeconds(), -(3 * 3600 - 1));
    // Both sides carry the same 0.4 seconds, which cancels and leaves the three hours exact.
    EXPECT_EQ((mid.AddHours(3) - mid).TotalSeconds(), 3 * 3600);
    // One microsecond before noon belongs to the second before it, so the text steps back and
    // Microsecond reads 999999, not -1.
    EXPECT_EQ(whole.AddMicroseconds(-1).ToString(), "2026-03-01 11:59:59");
    EXPECT_EQ(whole.AddMicroseconds(-1).Microsecond(), 999999);
    // The 0.4 already held and the 2.6 added make exactly 3 seconds, so the fraction carries into
    // the written second.
    EXPECT_EQ(mid.AddMicroseconds(2600000).ToString(), "2026-03-01 12:00:03");
    EXPECT_EQ(mid.AddDays(1).Microsecond(), 400000);
}

}  // namespace engine
