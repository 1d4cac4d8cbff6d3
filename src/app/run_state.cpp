// What a dump shows of the run: score, pickups, rhythm, boost stage and the lane.
#include "app/run_state.h"

#include <cmath>

#include "run/game_manager.h"

namespace ivorela {
namespace {

double Round4(float v) {
    const double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;
}

}  // namespace

void ReportRunState(engine::Engine& engine, nlohmann::ordered_json& dump) {
    (void)engine;
    const Marvolt::Skelda::GameManager* gm = Marvolt::Skelda::GameManager::gameManagerRef;
    if (!gm) return;
    nlohmann::ordered_json run = nlohmann::ordered_json::object();
    run["gameIsStarted"] = gm->gameIsStarted;
    run["isGameOver"] = gm->isGameOver;
    run["point"] = gm->point;
    run["diamond"] = gm->diamond;
    run["key"] = gm->key;
    run["BoostMode"] = gm->BoostMode;
    run["speedBounceInSeconds"] = Round4(gm->speedBounceInSeconds);
    run["boostLowSpeed"] = Round4(gm->boostLowSpeed);
    run["boostHighSpeed"] = Round4(gm->boostHighSpeed);
    run["JumpPower"] = gm->JumpPower;
    run["JumpCount"] = gm->JumpCount;
    run["posZTarget"] = Round4(gm->posZTarget);
    run["spawnPlatformCount"] = gm->spawnPlatformCount;
    run["TileposZTarget"] = Round4(gm->TileposZTarget);
    run["UseKey"] = gm->UseKey;
    dump["run"] = run;
}

}  // namespace ivorela
