// The achievements screen in the game's own words (progress/achievement_texts.h): a page a
// group, each achievement with what earns it, whether it is unlocked here, its steps from the
// stored counters, and, online, when the server saw it unlocked and how many players have it.
#pragma once

#include <map>
#include <string>

#include "backends/online/online_services.h"
#include "platform/achievement_screen.h"
#include "platform/engine.h"
#include "platform/local_services.h"

namespace ivorela {

class GameAchievementsScreen : public engine::AchievementScreen {
public:
    // `online` null: the local services alone.
    GameAchievementsScreen(engine::Engine& engine, engine::LocalServices& local,
                           engine::OnlineServices* online);

    const engine::AchievementScreenView& View() const override;
    void Opened() override;
    void StepPage(int step) override;

private:
    void Fetch();
    void Read(const engine::HttpResponse& answer);
    void Build() const;

    engine::Engine& engine_;
    engine::LocalServices& local_;
    engine::OnlineServices* online_;
    int page_ = 0;
    enum class Server { None, Loading, Known, Unreachable } server_ = Server::None;
    std::map<std::string, std::string> when_;  // unlocked, as the server saw it
    std::map<std::string, double> share_;
    mutable engine::AchievementScreenView view_;  // built from the above as it is read
};

}  // namespace ivorela
