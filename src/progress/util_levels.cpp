// The countdown of a locked level, which also ends the lock once its time is over.
#include <string>

#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/levels.h"
#include "progress/stored_keys.h"
#include "progress/util.h"

namespace Marvolt::Skelda {
namespace {

constexpr int kLockHours = 3;
constexpr char kLockOver[] = "00:00:00";

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::string Util::GetLevelUnlockTime(int LevelIndex) {
    // A number that names no level has no lock; nothing is stored for it.
    if (!IsLevel(LevelIndex)) {
        engine::Log("GetLevelUnlockTime: no level " + std::to_string(LevelIndex));
        return kLockOver;
    }
    const engine::DateTime now = engine::DateTime::Now();
    // The game never locks for longer than three hours; a stored end further ahead (a hand-edited
    // or damaged store) would show only its hours and never end: it counts from now.
    const auto end = StoredTimeNoLaterThan(
        Store(), StoredKeys::LevelLockTime(LevelIndex).name, now.AddHours(kLockHours),
        "GetLevelUnlockTime: level " + std::to_string(LevelIndex) +
            " was locked further ahead than three hours; locked for three from now");
    // A lock time that cannot be read would lock the level for ever: it counts as over.
    if (!end || *end - now < engine::TimeSpan()) {
        Store().Set(StoredKeys::Unlock(LevelIndex), 1);
        Store().Set(StoredKeys::LevelLockTime(LevelIndex), now.AddHours(kLockHours).ToString());
        Store().Save();
        return kLockOver;
    }
    const engine::TimeSpan left = *end - now;
    return TwoDigits(left.Hours()) + " : " + TwoDigits(left.Minutes()) + " : " +
           TwoDigits(left.Seconds());
}

}  // namespace Marvolt::Skelda
