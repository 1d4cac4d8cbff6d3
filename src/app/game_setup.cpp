// Building the game's services from the options, on a headless backend or any engine.
#include "app/game_setup.h"

#include "app/achievements_screen.h"
#include "app/online_play.h"
#include "platform/local_services.h"
#include "platform/log.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "scenes/scenes.h"

namespace ivorela {
namespace {

// The online provider around the local one when there is a server and a way to reach it.
std::unique_ptr<engine::ServicesProvider> OnlineAround(std::unique_ptr<engine::LocalServices> local,
                                                       const std::string& url) {
    if (url.empty()) return local;
    std::unique_ptr<engine::HttpClient> http = MakeHttpClient();
    // A null client is how a build without HTTP shows itself; the local services then go back
    // unwrapped, as with an empty address.
    if (!http) {
        engine::Log("online: this build cannot reach " + url + "; the game services stay local");
        return local;
    }
    return std::make_unique<engine::OnlineServices>(std::move(local), std::move(http), url);
}

engine::Settings SettingsFor(const Options& options, const engine::Storage* storage) {
    engine::Settings settings = storage ? storage->LoadSettings() : engine::Settings::Defaults();
    // The option wins over the stored or default length, in this copy of the settings only.
    if (options.adSeconds) settings.testAdSeconds = *options.adSeconds;
    return settings;
}

}  // namespace

// The order matters: the store is opened before the services are built and progress is backed up
// from it, and the local services are configured before they are handed over.
void SetUpGame(engine::Engine& engine, const Options& options, engine::Storage* storage,
               uint64_t seed) {
    // Both generators from the one seed, so a seeded run repeats exactly.
    engine.random().Seed(seed);
    Marvolt::Skelda::Util::SeedRandom(seed);
    scenes::RegisterScenes(engine);

    if (storage) engine.prefs().Open(storage->OpenStore());
    const engine::Settings settings = SettingsFor(options, storage);
    auto local = std::make_unique<engine::LocalServices>(
        engine, settings, storage ? storage->OpenServicesRecord() : nullptr);
    if (storage) local->SetShareTarget(storage->OpenShareTarget());
    if (options.ads) local->SetAdReadiness(*options.ads);
    // `local` is null after this move, so what it needs from the storage and options is set above,
    // and later code reaches it through `engine.services().Local()`.
    engine.SetServices(std::make_unique<engine::MobileServices>(
        engine, settings, OnlineAround(std::move(local), ServerUrlFor(options, settings))));
    if (engine::OnlineServices* online = OnlineOf(engine)) online->BackUpProgress(engine.prefs());
    engine::LocalServices& services = *engine.services().Local();
    services.SetAchievementScreen(
        std::make_unique<GameAchievementsScreen>(engine, services, OnlineOf(engine)));
}

engine::OnlineServices* OnlineOf(engine::Engine& engine) {
    // The cast gives null when the provider is the local one, which callers take to mean that the
    // game is not online.
    return dynamic_cast<engine::OnlineServices*>(&engine.services().Provider());
}

HeadlessGame MakeHeadlessGame(const Options& options, bool useDefaultDataDir, std::string& error) {
    HeadlessGame game;
    std::unique_ptr<engine::Storage> storage =
        OpenDataDirStorage(options, useDefaultDataDir, error);
    // A null storage alone is no failure, since it also means that no folder was asked for; only
    // `error` tells the two apart. It must therefore be empty on entry.
    if (!error.empty()) return game;
    engine::HeadlessOptions headless;
    headless.seed = options.seed.value_or(0);
    game.backend = std::make_unique<engine::HeadlessBackend>(headless);
    SetUpGame(game.backend->engine(), options, storage.get(), headless.seed);
    return game;
}

HeadlessGame MakeDemoGame(int level, uint64_t seed, std::string& error) {
    Options options;
    options.mode = RunMode::Demo;
    options.level = level;
    options.seed = seed;
    HeadlessGame game = MakeHeadlessGame(options, false, error);
    // When the setup has already failed, the scene is not tried and the first error stands. A
    // missing level drops the backend, so callers need to test only that.
    if (game.backend && !StartFirstScene(game.backend->engine(), options, error))
        game.backend.reset();
    return game;
}

bool StartFirstScene(engine::Engine& engine, const Options& options, std::string& error) {
    // A negative level means none was chosen and gives scene 0, the home screen; level 7 gives
    // scene 7.
    const int first = options.level >= 0 ? options.level : 0;
    // Checked before the store is touched, so a level that does not exist is never saved as the
    // chosen one.
    if (!engine.HasScene(first)) {
        error = "there is no scene " + std::to_string(first) + " in this build";
        return false;
    }
    if (first > 0) {
        engine.prefs().Set(Marvolt::Skelda::StoredKeys::LevelIndex, first);
        engine.prefs().Save();
    }
    engine.LoadSceneAsync(first);
    return true;
}

}  // namespace ivorela
