// The daily reward panel of the home screen: a seven-day cycle, one claim per 23:59:59, with
// the wait shown as a countdown and each claim handed to the home gift box.
#pragma once

#include <array>
#include <string>

#include "platform/datetime.h"
#include "platform/scene.h"
#include "platform/ui.h"

class DailyRewardManger : public engine::Component {
public:
    static constexpr int kDays = 7;

    // The cover of each day's card; day N's is hidden only while day N is on offer.
    engine::SceneObject* Day1Panel = nullptr;
    engine::SceneObject* Day2Panel = nullptr;
    engine::SceneObject* Day3Panel = nullptr;
    engine::SceneObject* Day4Panel = nullptr;
    engine::SceneObject* Day5Panel = nullptr;
    engine::SceneObject* Day6Panel = nullptr;
    engine::SceneObject* Day7Panel = nullptr;
    engine::UiText* NextRewardTimeText = nullptr;

    engine::DateTime LastRewardedTime;
    engine::TimeSpan DurationUnit;
    engine::DateTime _24HourRewardTime;
    bool RewardAvailable = false;

    void OnFirstFrame() override;
    void OnFrame() override;

    // Claims day `Day` (1 to 7); the day covers keep the other days' controls out of reach.
    void ClaimBtnClick(int Day);

private:
    void EnabledSelectedReward(int totalDays);
    void ShowCountdown(const std::string& storedTime);
    void SetLabel(const std::string& text);
    std::array<engine::SceneObject*, kDays> DayPanels() const;

    // A stored claim time that did not parse, so it is not parsed (and logged) every frame.
    std::string unreadableTime_;
};
