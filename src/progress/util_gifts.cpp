// The gift stack, the daily-reward test, the score records and the score achievements.
#include <limits>
#include <string>

#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/game_service_names.h"
#include "progress/levels.h"
#include "progress/stored_keys.h"
#include "progress/util.h"

namespace Marvolt::Skelda {
namespace {

// A damaged gift count is read as the stack it can still be: never below empty.
int WaitingGifts(engine::PrefStore& store) {
    const int n = store.Get(StoredKeys::AvailGift);
    return n < 0 ? 0 : n;
}

struct ScoreAchievement {
    int threshold;
    engine::PrefKey<int32_t> flag;
    std::string_view name;
    int diamond;
    int key;
};

constexpr ScoreAchievement kScoreAchievements[] = {
    {1000, StoredKeys::AchiScore1000, GameServiceNames::Achievement_AchivementScore1000, 500, 10},
    {500, StoredKeys::AchiScore500, GameServiceNames::Achievement_AchivementScore500, 250, 5},
    {250, StoredKeys::AchiScore250, GameServiceNames::Achievement_AchivementScore250, 100, 2},
    {100, StoredKeys::AchiScore100, GameServiceNames::Achievement_AchivementScore100, 50, 1},
};

}  // namespace

int Util::SaturatingMultiply(int a, int b) {
    const int64_t product = static_cast<int64_t>(a) * b;
    if (product > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (product < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(product);
}

void Util::SetLastScore(int score) {
    Store().Set(StoredKeys::LastScore, score);
    Store().Save();
    SetBestScore(score);
    UnlockScoreAchievement(score);
}

// A new best above 150 asks for a rating, and then the next above 550, and so on in turn.
void Util::SetBestScore(int score) {
    if (GetBestScore() >= score) return;
    const int level = GetLevelIndex();
    if (!IsLevel(level)) {
        engine::Log("SetBestScore: no level " + std::to_string(level) + "; no best score kept");
        return;
    }
    Store().Set(StoredKeys::BestScore(level), score);
    Store().Save();
    if (score <= 150) return;
    engine::MobileServices& services = engine::Engine::Current().services();
    if (Store().Get(StoredKeys::RatingOne) == 1) {
        services.RequestStoreReview();
        Store().Set(StoredKeys::RatingOne, 0);
        Store().Save();
        return;
    }
    if (score <= 550) return;
    if (Store().Get(StoredKeys::RatingOne) == 0) {
        services.RequestStoreReview();
        Store().Set(StoredKeys::RatingOne, 1);
        Store().Save();
    }
}

// At most one per run: the highest threshold reached that was not granted yet.
void Util::UnlockScoreAchievement(int score) {
    for (const ScoreAchievement& a : kScoreAchievements) {
        if (score < a.threshold || Store().Get(a.flag) != 0) continue;
        engine::Engine::Current().services().UnlockAchievement(a.name);
        Store().Set(a.flag, 1);
        Store().Save();
        AchievementPlusGift(a.diamond, a.key);
        return;
    }
}

int Util::PlusGift(int Type) {
    const int n = WaitingGifts(Store());
    if (n == std::numeric_limits<int>::max()) {
        engine::Log("PlusGift: the gift stack is full; no gift booked");
        return Type;
    }
    Store().Set(StoredKeys::AvailGift, n + 1);
    Store().Set(StoredKeys::GiftType(n + 1), Type);
    Store().Save();
    return Type;
}

void Util::AchievementPlusGift(int diamond, int key) {
    PlusGift(4);
    Store().Set(StoredKeys::Diamond4Gift, diamond);
    Store().Set(StoredKeys::Key4Gift, key);
    Store().Save();
}

int Util::GetGiftType() {
    const int n = WaitingGifts(Store());
    return n == 0 ? 0 : Store().Get(StoredKeys::GiftType(n));
}

// With no gift waiting there is nothing to take: the stack stays empty.
void Util::MinusGift() {
    const int n = WaitingGifts(Store());
    if (n == 0) {
        engine::Log("MinusGift: no gift is waiting");
        return;
    }
    Store().Set(StoredKeys::GiftType(n), 0);
    Store().Save();
    Store().Set(StoredKeys::AvailGift, n - 1);
    Store().Save();
}

bool Util::RewardIsAvailable() {
    const engine::DateTime now = engine::DateTime::Now();
    // A text that does not read as a date-time counts as no claim at all.
    const engine::DateTime last = LastClaimNoLaterThan(Store(), now).value_or(now.AddDays(-1));
    const engine::TimeSpan elapsed = now - last;
    const engine::DateTime due = now.Date().AddSeconds(86399) - elapsed;
    return due < now.Date();
}

std::optional<engine::DateTime> Util::LastClaimNoLaterThan(engine::PrefStore& store,
                                                           const engine::DateTime& now) {
    return StoredTimeNoLaterThan(store, StoredKeys::LastRewardTime.name, now,
                                 "the last daily reward was stored as claimed later than now (a "
                                 "clock set wrong then); it counts as claimed now");
}

bool Util::CheckDiamondAvailable(int diamondd) { return GetDiamond() > diamondd; }

}  // namespace Marvolt::Skelda
