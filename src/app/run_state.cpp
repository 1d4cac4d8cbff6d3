// What a dump shows of the run: score, pickups, rhythm, boost stage and the lane.
#include "app/run_state.h"

#include "run/game_manager.h"

namespace ivorela {
// Copies chosen fields of the level controller, reached through its static pointer, into one JSON
// object and stores that under "run". Without a controller the function returns early and the dump
// gains no such key, so a reader must treat "run" as optional. The object is ordered, so the
// assignments below set the key order in the output.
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
    run["speedBounceInSeconds"] = RoundForDump(gm->speedBounceInSeconds);
    run["boostLowSpeed"] = RoundForDump(gm->boostLowSpeed);
    run["boostHighSpeed"] = RoundForDump(gm->boostHighSpeed);
    run["JumpPower"] = gm->JumpPower;
    run["JumpCount"] = gm->JumpCount;
    run["posZTarget"] = RoundForDump(gm->posZTarget);
    run["spawnPlatformCount"] = gm->spawnPlatformCount;
    run["TileposZTarget"] = RoundForDump(gm->TileposZTarget);
    run["UseKey"] = gm->UseKey;
    dump["run"] = run;
}

}  // namespace ivorela
