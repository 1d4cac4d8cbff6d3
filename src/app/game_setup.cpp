// Building the game's services from the options, on a headless backend or any engine.
#include "app/game_setup.h"

#include "backends/desktop/file_prefs.h"
#include "backends/desktop/share_folder.h"
#include "platform/local_services.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "scenes/scenes.h"

namespace ivorela {
namespace {

engine::Settings SettingsFor(const Options& options, const std::string& dataDir) {
    engine::Settings settings = engine::Settings::Load(dataDir);
    if (options.adSeconds) settings.testAdSeconds = *options.adSeconds;
    return settings;
}

}  // namespace

bool ResolveDataDir(const Options& options, bool useDefaultDataDir, std::string& dataDir,
                    std::string& error) {
    dataDir.clear();
    if (options.dataDir) {
        dataDir = *options.dataDir;
    } else if (useDefaultDataDir) {
        dataDir = engine::DefaultDataDirectory();
    }
    if (!dataDir.empty() && !engine::EnsureDirectory(dataDir)) {
        error = "cannot make the data directory " + dataDir;
        return false;
    }
    return true;
}

void SetUpGame(engine::Engine& engine, const Options& options, const std::string& dataDir,
               uint64_t seed) {
    // Both generators from the one seed, so a seeded run repeats exactly.
    engine.random().Seed(seed);
    Marvolt::Skelda::Util::SeedRandom(seed);
    scenes::RegisterScenes(engine);

    std::unique_ptr<engine::PrefBackend> record;
    if (!dataDir.empty()) {
        engine.prefs().Open(std::make_unique<engine::FilePrefBackend>(dataDir + "/prefs.json"));
        record = std::make_unique<engine::FilePrefBackend>(dataDir + "/game_services.json");
    }
    auto services = std::make_unique<engine::MobileServices>(engine, SettingsFor(options, dataDir),
                                                             std::move(record));
    engine::LocalServices& local = *services->Local();
    if (!dataDir.empty()) {
        local.SetShareTarget(std::make_unique<engine::FolderShareTarget>(dataDir + "/shared"));
    }
    if (options.ads) local.SetAdReadiness(*options.ads);
    engine.SetServices(std::move(services));
}

HeadlessGame MakeHeadlessGame(const Options& options, bool useDefaultDataDir, std::string& error) {
    HeadlessGame game;
    if (!ResolveDataDir(options, useDefaultDataDir, game.dataDir, error)) return game;
    engine::HeadlessOptions headless;
    headless.seed = options.seed.value_or(0);
    game.backend = std::make_unique<engine::HeadlessBackend>(headless);
    SetUpGame(game.backend->engine(), options, game.dataDir, headless.seed);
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
