// Composing a dump: frame, scene, time scale, preferences, named objects and the services.
#include "app/state_dump.h"

#include <cmath>
#include <map>

#include "app/game_setup.h"
#include "platform/local_services.h"

namespace ivorela {
namespace {

using Json = nlohmann::ordered_json;

// A member added at the end with no look-up: an ordered object finds a key by walking all of
// its members, so adding a store's 100,000 keys through json[key] took tens of seconds. Every
// store's keys are unique already.
void Append(Json& object, std::string key, Json value) {
    object.get_ref<Json::object_t&>().Container::emplace_back(std::move(key), std::move(value));
}

Json PrefsJson(const engine::PrefStore& prefs) {
    Json json = Json::object();
    json.get_ref<Json::object_t&>().reserve(prefs.Values().size());
    for (const auto& [key, value] : prefs.Values()) {
        std::visit([&, &k = key](const auto& v) { Append(json, k, v); }, value);
    }
    return json;
}

Json ObjectJson(const engine::SceneObject& o) {
    Json json = Json::object();
    json["active"] = o.ActiveInHierarchy();
    json["position"] = PositionJson(o.WorldPosition());
    if (const auto* text = o.GetComponent<engine::UiText>()) json["text"] = text->text;
    // Both components write the same "sprite" key; an object carrying both reports the image's.
    if (const auto* image = o.GetComponent<engine::UiImage>()) {
        json["sprite"] = image->sprite;
    } else if (const auto* sprite = o.GetComponent<engine::SpriteRenderer>()) {
        json["sprite"] = sprite->sprite;
    }
    return json;
}

// Named objects in creation order; a repeated name gets "#2", "#3", ... so each stays
// addressable.
Json ObjectsJson(const engine::Engine& engine) {
    Json json = Json::object();
    std::map<std::string, int> seen;
    for (const auto& o : engine.Objects()) {
        if (o->Name().empty()) continue;
        const int n = ++seen[o->Name()];
        json[n == 1 ? o->Name() : o->Name() + "#" + std::to_string(n)] = ObjectJson(*o);
    }
    return json;
}

Json AdJson(const engine::ShownAd& ad) {
    Json json = {{"network", ad.network}, {"placement", ad.placement}, {"frame", ad.frame}};
    if (!ad.outcome.empty()) json["outcome"] = ad.outcome;
    return json;
}

Json AlertJson(const engine::Alert* alert) {
    // Becomes JSON null, so the "alert" key is present even with nothing showing.
    if (!alert) return nullptr;
    return {{"title", alert->title},
            {"message", alert->message},
            {"buttons", {alert->buttons[0], alert->buttons[1]}}};
}

const char* ScreenName(engine::ServiceScreen screen) {
    switch (screen) {
        case engine::ServiceScreen::Leaderboards:
            return "leaderboards";
        case engine::ServiceScreen::Achievements:
            return "achievements";
        case engine::ServiceScreen::None:
            break;
    }
    return nullptr;
}

}  // namespace

double RoundForDump(float v) {
    // Widened before scaling: 0.1f is about 0.1000000015, scales to 1000.000015, rounds to 1000
    // and comes back as 0.1.
    const double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
    // -0.00003 rounds to -0.0, which compares equal to zero and is replaced by plain 0.0.
    return r == 0.0 ? 0.0 : r;
}

Json PositionJson(engine::Vec3 p) {
    return Json::array({RoundForDump(p.x), RoundForDump(p.y), RoundForDump(p.z)});
}

namespace {

// The online side of the services: how the server is reached, whom as, what waits for it.
Json OnlineJson(const engine::OnlineServices& online) {
    const engine::OnlineLink link = online.Link();
    return {{"link", link == engine::OnlineLink::Online    ? "online"
                     : link == engine::OnlineLink::Offline ? "offline"
                                                           : "connecting"},
            {"player", online.PlayerName()},
            {"waiting", online.Waiting()},
            {"tickets", online.TicketsInHand()}};
}

}  // namespace

Json StateDumper::Dump(engine::Engine& engine, engine::LogCapture& log) {
    Json json = Json::object();
    json["frame"] = engine.time().FrameCount();
    json["scene"] = engine.ActiveSceneIndex();
    json["timeScale"] = RoundForDump(engine.time().TimeScale());
    json["prefs"] = PrefsJson(engine.prefs());
    json["objects"] = ObjectsJson(engine);
    if (reporter_) reporter_(engine, json);
    if (const engine::LocalServices* services = engine.services().Local()) {
        AddServices(*services, json);
    }
    if (const engine::OnlineServices* online = OnlineOf(engine))
        json["online"] = OnlineJson(*online);
    json["log"] = log.TakeLines();
    return json;
}

// What the local services showed and recorded; another provider keeps its own.
void StateDumper::AddServices(const engine::LocalServices& services, Json& json) {
    Json toasts = Json::array();
    // The cursor is a member and outlives the call: with 3 toasts at one dump and 5 at the next,
    // the second lists indexes 3 and 4.
    for (; toasts_ < services.Toasts().size(); ++toasts_)
        toasts.push_back(services.Toasts()[toasts_].text);
    json["toasts"] = toasts;
    json["alert"] = AlertJson(services.CurrentAlert());
    const char* screen = ScreenName(services.OpenScreen());
    // A null char pointer must not reach the JSON string constructor, hence the test.
    json["screen"] = screen ? Json(screen) : Json(nullptr);
    json["ad"] = services.CurrentAd() ? AdJson(*services.CurrentAd()) : Json(nullptr);

    // An advertisement still on screen at the previous dump is listed again once it ends.
    Json ads = Json::array();
    for (; ads_ < services.AdsShown().size(); ++ads_) {
        // Stops rather than skips: moving the cursor past an unfinished advertisement would lose
        // its outcome. Later ones wait behind it.
        if (services.AdsShown()[ads_].outcome.empty()) break;
        ads.push_back(AdJson(services.AdsShown()[ads_]));
    }
    json["adsShown"] = ads;

    Json achievements = Json::array();
    Json scores = Json::array();
    for (; reports_ < services.Reports().size(); ++reports_) {
        const engine::GameServiceReport& r = services.Reports()[reports_];
        // Only this kind carries its value; every other kind is listed by name as an achievement.
        if (r.kind == "score") {
            scores.push_back({{"leaderboard", r.name}, {"score", r.score}});
        } else {
            achievements.push_back(r.name);
        }
    }
    json["achievements"] = achievements;
    json["scores"] = scores;
}

// Indent -1 keeps the dump on one line, and non-ASCII text is written as UTF-8, not escaped.
std::string StateDumper::DumpLine(engine::Engine& engine, engine::LogCapture& log) {
    // Invalid UTF-8 in a text (a damaged store) is replaced rather than failing the dump.
    return Dump(engine, log).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ivorela
