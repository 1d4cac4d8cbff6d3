// ISO weeks and dates from days since 1970-01-01 (a Thursday).
#include "server/api/week.h"

#include <cstdio>

namespace server {
namespace {

constexpr int64_t kDayMs = 86'400'000;

struct Civil {
    int64_t year;
    int month;
    int day;
};

// Days since the epoch to a date of the proleptic Gregorian calendar.
Civil FromDays(int64_t z) {
    // Counts from 0000-03-01, which is 719468 days before the epoch. With years starting in March,
    // the leap day falls at the end and does not shift the other months.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes leap days out before dividing by 365. For the epoch, doe is 135080, yoe is 369, doy is
    // 306 and mp is 10, which gives 1 January 1970.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The inverse of FromDays, with the same March-based years: 1970-01-01 becomes year 1969, day 306
// of it, and ends at 0.
int64_t DaysFrom(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Rounds down where C++ division rounds towards zero, so -1 ms falls on day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string WeekOf(int64_t ms) {
    const int64_t days = FloorDiv(ms, kDayMs);
    // Monday is 0; the epoch was a Thursday. The week belongs to the year of its Thursday.
    const int64_t weekday = ((days + 3) % 7 + 7) % 7;
    // Friday 2027-01-01 is day 20819 with weekday 4. Its Thursday is 2026-12-31, 364 days after 1
    // January, so the result is "2026-W53".
    const int64_t thursday = days - weekday + 3;
    const int64_t year = FromDays(thursday).year;
    const int64_t week = (thursday - DaysFrom(year, 1, 1)) / 7 + 1;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-W%02lld", static_cast<long long>(year),
                  static_cast<long long>(week));
    return text;
}

std::string Iso8601(int64_t ms) {
    const int64_t days = FloorDiv(ms, kDayMs);
    // Stays within 0 to 86399 even before 1970: -1 ms gives 86399, printed as 23:59:59 on
    // 1969-12-31.
    const int64_t secs = FloorDiv(ms, 1000) - days * 86400;
    const Civil c = FromDays(days);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(c.year), c.month, c.day,
                  static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60));
    return text;
}

}  // namespace server
