// The road segment's trigger and its removal behind the camera.
#include "run/main_way_script.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "run/game_manager.h"
#include "run/line_text.h"
#include "run/way_generator.h"

namespace {

// Each segment runs two independent jobs: its trigger asks the current WayGenerator for one more
// segment, and a routine started on the first frame polls the camera's z until the segment can go.
// With the camera at z 100, a segment at 85 stays and one at 84 is destroyed.
constexpr float kBehindCamera = 15.0f;
constexpr float kPollSeconds = 0.3f;

// Written on the stack: a segment passes every few seconds of play.
void LogDestroyed(int count) {
    engine::Log((Marvolt::Skelda::LineText() << "Destroy way >>.........<< " << count).View());
}

}  // namespace

void MainWayScript::OnCreate() {
    gameManager = GetEngine().FindObjectOfType<Marvolt::Skelda::GameManager>();
}

void MainWayScript::OnFirstFrame() { StartRoutine(CoroutDestroyIfNotVisible()); }

void MainWayScript::OnTriggerEnter(engine::SceneObject& other) {
    (void)other;
    engine::Log("Trigger In");
    if (WayGenerator::wayGeneratorRef) WayGenerator::wayGeneratorRef->SpawnWay();
}

engine::Routine MainWayScript::CoroutDestroyIfNotVisible() {
    // Without a run or its camera there is nothing to measure against, so the routine ends and the
    // segment stays.
    if (!gameManager || !gameManager->camGame) co_return;
    while (true) {
        const float behind =
            gameManager->camGame->Object().WorldPosition().z - Object().WorldPosition().z;
        if (behind > kBehindCamera) {
            // wayCount is the number laid so far; removals do not lower it.
            LogDestroyed(WayGenerator::wayGeneratorRef ? WayGenerator::wayGeneratorRef->wayCount
                                                       : 0);
            Object().Destroy();
            co_return;
        }
        co_await engine::WaitSeconds{kPollSeconds};
    }
}
