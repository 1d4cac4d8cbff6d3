// The daily reward panel's cycle, countdown and claim.
#include "home/daily_reward_manger.h"

#include <optional>

#include "home/main_screen_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "progress/stored_keys.h"
#include "progress/util.h"

namespace {

using Marvolt::Skelda::MainScreenManager;
namespace Keys = Marvolt::Skelda::StoredKeys;

// Switches between two states held in RewardAvailable: a day on offer, or a countdown to the next
// one. OnFrame draws the current state, ShowCountdown ends the wait, and ClaimBtnClick starts a
// new one and moves the cycle on. The flag is also written to the store, and OnFirstFrame reads it
// back, so an offer outlives a restart.
constexpr const char* kReadyText = "Your Reward is Ready..";

// Two digits for every countdown field: 7 shows as "07".
std::string TwoDigits(int value) {
    const std::string digits = std::to_string(value);
    return value <= 9 ? "0" + digits : digits;
}

// Today's date at the given time of day, read from the clock anew.
engine::DateTime TodayAt(int hour, int minute, int second) {
    const engine::DateTime now = engine::DateTime::Now();
    // If the parts make no valid time, midnight of the same day stands in.
    return engine::DateTime::FromParts(now.Year(), now.Month(), now.Day(), hour, minute, second)
        .value_or(now.Date());
}

MainScreenManager* Home(const char* call) {
    MainScreenManager* home = MainScreenManager::mainScreenManagerRef;
    if (!home) engine::Log(std::string("DailyRewardManger: no home screen for ") + call);
    return home;
}

}  // namespace

void DailyRewardManger::OnFirstFrame() {
    RewardAvailable = GetEngine().prefs().Get(Keys::RewardAvailable) == 1;
}

void DailyRewardManger::OnFrame() {
    engine::PrefStore& prefs = GetEngine().prefs();
    if (RewardAvailable) {
        int day = prefs.Get(Keys::NextRewardDay);
        // A damaged day would leave every day covered and the reward out of reach.
        if (day < 1 || day > kDays) day = 1;
        EnabledSelectedReward(day);
        SetLabel(kReadyText);
        return;
    }
    // Without a stored claim there is nothing to count from, so covers and label stay as they are.
    if (!prefs.Has(Keys::LastRewardTime)) return;
    ShowCountdown(prefs.Get(Keys::LastRewardTime));
}

void DailyRewardManger::ShowCountdown(const std::string& storedTime) {
    // Empty means no text has failed yet. A stored time that differs from the failed one is parsed
    // again.
    if (!unreadableTime_.empty() && storedTime == unreadableTime_) return;
    const std::optional<engine::DateTime> last =
        Marvolt::Skelda::Util::LastClaimNoLaterThan(GetEngine().prefs(), engine::DateTime::Now());
    if (!last) {  // counts as no claim time at all
        unreadableTime_ = storedTime;
        return;
    }
    // Day 0 matches no card, so all seven are covered during the wait.
    EnabledSelectedReward(0);
    LastRewardedTime = *last;
    DurationUnit = engine::DateTime::Now() - LastRewardedTime;
    // The clock fields of this time are the wait left: 5:30:00 after a claim, 23:59:59 less
    // 5:30:00 reads 18 : 29 : 59.
    _24HourRewardTime = TodayAt(23, 59, 59) - DurationUnit;
    SetLabel("Next Reward in :  " + TwoDigits(_24HourRewardTime.Hour()) + " : " +
             TwoDigits(_24HourRewardTime.Minute()) + " : " + TwoDigits(_24HourRewardTime.Second()));
    // Past 23:59:59 of waiting the result falls before today's midnight: 24:00:00 gives 23:59:59
    // of yesterday. The next frame then shows the offer.
    if (_24HourRewardTime < TodayAt(0, 0, 0)) {
        RewardAvailable = true;
        GetEngine().prefs().Set(Keys::RewardAvailable, 1);
        GetEngine().prefs().Save();
    }
}

void DailyRewardManger::ClaimBtnClick(int Day) {
    if (Day < 1 || Day > kDays) {  // only the seven day controls may claim
        engine::Log("DailyRewardManger: no day " + std::to_string(Day) + " to claim");
        return;
    }
    engine::PrefStore& prefs = GetEngine().prefs();
    // The claim is saved before OpenGift runs, so the gift panel opens with it already stored.
    prefs.Set(Keys::Reward, 1);
    prefs.Set(Keys::LastRewardDay, Day);
    prefs.Set(Keys::LastRewardTime, engine::DateTime::Now().ToString());
    prefs.Save();
    RewardAvailable = false;
    prefs.Set(Keys::RewardAvailable, 0);
    prefs.Save();
    if (MainScreenManager* home = Home("OpenGift")) home->OpenGift(true);
    // The next day follows from the day claimed: 3 leads to 4, and 7 wraps to 1.
    prefs.Set(Keys::NextRewardDay, Day == kDays ? 1 : Day + 1);
    prefs.Save();
    if (MainScreenManager* home = Home("OpenDailyReward")) home->OpenDailyReward(false);
}

// Despite its name, totalDays is the one day to uncover: 3 hides the third cover and shows the
// other six. Cards the scene leaves unset are skipped.
void DailyRewardManger::EnabledSelectedReward(int totalDays) {
    const auto panels = DayPanels();
    for (int day = 1; day <= kDays; ++day) {
        if (engine::SceneObject* panel = panels[day - 1]) panel->SetActive(day != totalDays);
    }
}

void DailyRewardManger::SetLabel(const std::string& text) {
    if (NextRewardTimeText) NextRewardTimeText->text = text;
}

std::array<engine::SceneObject*, DailyRewardManger::kDays> DailyRewardManger::DayPanels() const {
    // The order matters, since day N is read at index N - 1.
    return {Day1Panel, Day2Panel, Day3Panel, Day4Panel, Day5Panel, Day6Panel, Day7Panel};
}
