// What both gift boxes look up the same way: the kind table, the count label and the extra
// reward's product.
#include "gifts/gift_box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gifts {

KindLook LookOf(int kind) {
    switch (kind) {
        case 1:
            return {"Button/diamond 1", true, false, "Extra x4"};
        case 2:
            return {"Button/Mix", true, true, "Extra x4"};
        case kKeysKind:
            return {"Button/chavi 1", false, true, "Extra x2"};
        default:
            return {"Button/chavi 1", false, false, "Extra x4"};
    }
}

std::string CountText(float value) { return std::to_string(std::llround(value)); }

int Multiplied(int amount, int factor) {
    const int64_t product = static_cast<int64_t>(amount) * factor;
    return static_cast<int>(std::clamp<int64_t>(product, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

}  // namespace gifts
