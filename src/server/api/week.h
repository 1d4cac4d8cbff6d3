// The UTC week of a moment, as the weekly boards name it: ISO 8601, "2027-W01".
#pragma once

#include <cstdint>
#include <string>

namespace server {

std::string WeekOf(int64_t millisSinceEpoch);
// The moment as ISO 8601 text in UTC, to the second: "2027-01-04T09:30:00Z".
std::string Iso8601(int64_t millisSinceEpoch);

}  // namespace server
