// Building the game's services from the options, on a headless backend or any engine.
#include "app/game_setup.h"

#include "platform/local_services.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "scenes/scenes.h"

namespace ivorela {
namespace {

engine::Settings SettingsFor(const Options& options, const engine::Storage* storage) {
    engine::Settings settings = storage ? storage->LoadSettings() : engine::Settings::Defaults();
    if (options.adSeconds) settings.testAdSeconds = *options.adSeconds;
    return settings;
}

}  // namespace

void SetUpGame(engine::Engine& engine, const Options& options, engine::Storage* storage,
               uint64_t seed) {
    // Both generators from the one seed, so a seeded run repeats exactly.
    engine.random().Seed(seed);
    Marvolt::Skelda::Util::SeedRandom(seed);
    scenes::RegisterScenes(engine);

    if (storage) engine.prefs().Open(storage->OpenStore());
    auto services = std::make_unique<engine::MobileServices>(
        engine, SettingsFor(options, storage), storage ? storage->OpenServicesRecord() : nullptr);
    engine::LocalServices& local = *services->Local();
    if (storage) local.SetShareTarget(storage->OpenShareTarget());
    if (options.ads) local.SetAdReadiness(*options.ads);
    engine.SetServices(std::move(services));
}

HeadlessGame MakeHeadlessGame(const Options& options, bool useDefaultDataDir, std::string& error) {
    HeadlessGame game;
    std::unique_ptr<engine::Storage> storage =
        OpenDataDirStorage(options, useDefaultDataDir, error);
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
    if (game.backend && !StartFirstScene(game.backend->engine(), options, error))
        game.backend.reset();
    return game;
}

bool StartFirstScene(engine::Engine& engine, const Options& options, std::string& error) {
    const int first = options.level >= 0 ? options.level : 0;
    if (!engine.HasScene(first)) {
        error = "there is no scene " + std::to_string(first) + " in this build";
        return false;
    }
    if (first > 0) {
        engine.prefs().SetInt(Marvolt::Skelda::StoredKeys::LevelIndex, first);
        engine.prefs().Save();
    }
    engine.LoadSceneAsync(first);
    return true;
}

}  // namespace ivorela
