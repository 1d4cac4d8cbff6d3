// Building the headless game's services from the options.
#include "app/game_setup.h"

#include "backends/desktop/file_prefs.h"
#include "backends/desktop/share_folder.h"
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

HeadlessGame MakeHeadlessGame(const Options& options, bool useDefaultDataDir, std::string& error) {
    HeadlessGame game;
    if (options.dataDir) {
        game.dataDir = *options.dataDir;
    } else if (useDefaultDataDir) {
        game.dataDir = engine::DefaultDataDirectory();
    }
    if (!game.dataDir.empty() && !engine::EnsureDirectory(game.dataDir)) {
        error = "cannot make the data directory " + game.dataDir;
        return game;
    }
    engine::HeadlessOptions headless;
    headless.seed = options.seed.value_or(0);
    game.backend = std::make_unique<engine::HeadlessBackend>(headless);
    engine::Engine& engine = game.backend->engine();
    // Both generators from the one seed, so a seeded run repeats exactly.
    Marvolt::Skelda::Util::SeedRandom(headless.seed);
    scenes::RegisterScenes(engine);

    std::unique_ptr<engine::PrefBackend> record;
    if (!game.dataDir.empty()) {
        engine.prefs().Open(
            std::make_unique<engine::FilePrefBackend>(game.dataDir + "/prefs.json"));
        record = std::make_unique<engine::FilePrefBackend>(game.dataDir + "/game_services.json");
    }
    auto services = std::make_unique<engine::MobileServices>(
        engine, SettingsFor(options, game.dataDir), std::move(record));
    if (!game.dataDir.empty()) {
        services->SetShareTarget(
            std::make_unique<engine::FolderShareTarget>(game.dataDir + "/shared"));
    }
    if (options.ads) services->SetAdReadiness(*options.ads);
    engine.SetServices(std::move(services));
    return game;
}

}  // namespace ivorela
