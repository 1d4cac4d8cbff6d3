// Building the achievements screen's page from the words, the store and the server's answer.
#include "app/achievements_screen.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "progress/achievement_texts.h"

namespace ivorela {
namespace {

using Marvolt::Skelda::AchievementText;
using Marvolt::Skelda::AchievementTexts;
using nlohmann::json;

// The groups in the order they first appear.
std::vector<std::string_view> Groups() {
    std::vector<std::string_view> groups;
    for (const AchievementText& t : AchievementTexts()) {
        // The linear search keeps the table's own order, which a sorted set would lose; a group's
        // position here is its page number.
        if (std::find(groups.begin(), groups.end(), t.group) == groups.end())
            groups.push_back(t.group);
    }
    return groups;
}

// "2027-01-04T09:00:00Z" as a player reads a day: "4 Jan 2027"; empty for anything else.
std::string DayOf(const std::string& iso) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int y = 0, m = 0, d = 0;
    // The scan stops after the day, so the time is ignored. The month check keeps the index into
    // the names between 0 and 11.
    if (std::sscanf(iso.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12) return {};
    return std::to_string(d) + " " + months[m - 1] + " " + std::to_string(y);
}

}  // namespace

GameAchievementsScreen::GameAchievementsScreen(engine::Engine& engine, engine::LocalServices& local,
                                               engine::OnlineServices* online)
    : engine_(engine), local_(local), online_(online) {}

// The reference is to one view that the next call rebuilds in place.
const engine::AchievementScreenView& GameAchievementsScreen::View() const {
    Build();  // the store's counters and unlocks may have moved since
    return view_;
}

void GameAchievementsScreen::Opened() { Fetch(); }

void GameAchievementsScreen::StepPage(int step) {
    const int pages = static_cast<int>(Groups().size());
    // The remainder of a negative number is negative in C++, hence the second step: with 5 pages,
    // stepping -1 from page 0 gives -1, then 4. There must be at least one group.
    page_ = ((page_ + step) % pages + pages) % pages;
}

void GameAchievementsScreen::Fetch() {
    if (!online_) return;
    // Set before the request, so that an answer arriving within the call is not overwritten. The
    // callback holds this screen, which must still exist when it runs.
    server_ = Server::Loading;
    online_->Ask("GET", "/v1/achievements", "",
                 [this](const engine::HttpResponse& answer) { Read(answer); });
}

void GameAchievementsScreen::Read(const engine::HttpResponse& answer) {
    const json body = json::parse(answer.body, nullptr, false);
    // Text that does not parse yields a discarded value rather than an exception, and is no
    // object. That test must come first, since value() throws on anything else.
    if (answer.status != 200 || !body.is_object() ||
        !body.value("achievements", json()).is_array()) {
        server_ = Server::Unreachable;
        return;
    }
    // Cleared only once the answer is accepted, so a failed request leaves the earlier dates and
    // shares on show.
    when_.clear();
    share_.clear();
    for (const json& a : body["achievements"]) {
        if (!a.is_object() || !a.value("name", json()).is_string()) continue;
        const std::string name = a["name"];
        if (a.value("share", json()).is_number()) share_[name] = a["share"].get<double>();
        if (a.value("unlocked", json()).is_string()) when_[name] = a["unlocked"];
    }
    server_ = Server::Known;
}

void GameAchievementsScreen::Build() const {
    const std::vector<std::string_view> groups = Groups();
    view_.pages = static_cast<int>(groups.size());
    view_.page = page_;
    view_.group = std::string(groups[static_cast<size_t>(page_)]);
    view_.rows.clear();
    for (const AchievementText& t : AchievementTexts()) {
        if (t.group != groups[static_cast<size_t>(page_)]) continue;
        engine::AchievementRowView row;
        const std::string name(t.name);
        row.title = std::string(t.title);
        row.line = std::string(t.line);
        row.identifier = name;
        // Either source is enough; an unlock known only locally has no date.
        row.unlocked = local_.IsUnlocked(name) || when_.count(name) > 0;
        if (auto it = when_.find(name); it != when_.end()) row.when = DayOf(it->second);
        if (!t.counter.name.empty()) {
            row.target = t.target;
            // A counter can run past its goal: 130 towards 100 shows as 100.
            row.progress = std::clamp(engine_.prefs().Get(t.counter), 0, t.target);
        }
        if (auto it = share_.find(name); it != share_.end()) row.share = it->second;
        view_.rows.push_back(row);
    }
    view_.note = server_ == Server::Loading       ? "Asking how many players have each..."
                 : server_ == Server::Unreachable ? "Offline: these are your own unlocks alone."
                                                  : "";
}

}  // namespace ivorela
