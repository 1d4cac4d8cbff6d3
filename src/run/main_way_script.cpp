// The road segment's trigger and its removal behind the camera.
#include "run/main_way_script.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/engine.h"
#include "platform/log.h"
#include "run/game_manager.h"
#include "run/way_generator.h"

namespace {

constexpr float kBehindCamera = 15.0f;
constexpr float kPollSeconds = 0.3f;

// Written on the stack: a segment passes every few seconds of play, and a level frame takes
// nothing from the heap.
void LogDestroyed(int count) {
    constexpr std::string_view kText = "Destroy way >>.........<< ";
    char line[kText.size() + 12];
    std::memcpy(line, kText.data(), kText.size());
    char* end = std::to_chars(line + kText.size(), std::end(line), count).ptr;
    engine::Log(std::string_view(line, static_cast<size_t>(end - line)));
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
    if (!gameManager || !gameManager->camGame) co_return;
    while (true) {
        const float behind =
            gameManager->camGame->Object().WorldPosition().z - Object().WorldPosition().z;
        if (behind > kBehindCamera) {
            LogDestroyed(WayGenerator::wayGeneratorRef ? WayGenerator::wayGeneratorRef->wayCount
                                                       : 0);
            Object().Destroy();
            co_return;
        }
        co_await engine::WaitSeconds{kPollSeconds};
    }
}
