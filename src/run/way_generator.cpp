// Appending road segments, 81 units apart.
#include "run/way_generator.h"

#include "platform/engine.h"

namespace {

constexpr float kSegmentLength = 81.0f;
constexpr float kRoadHeight = 88.0f;
constexpr int kSegmentsAtStart = 5;

}  // namespace

thread_local WayGenerator* WayGenerator::wayGeneratorRef = nullptr;

void WayGenerator::OnFirstFrame() {
    wayGeneratorRef = this;
    for (int i = 0; i < kSegmentsAtStart; ++i) SpawnWay();
}

void WayGenerator::OnDestroy() {
    if (wayGeneratorRef == this) wayGeneratorRef = nullptr;
}

void WayGenerator::SpawnWay() {
    if (!WayTemplate) return;
    // The newest segment may already be gone behind the camera; the road still goes on from
    // where it was instead of starting again at 0.
    float z = 0.0f;
    if (const engine::SceneObject* newest = GetEngine().Resolve(go)) {
        z = newest->WorldPosition().z + kSegmentLength;
    } else if (!go.Empty()) {
        z = lastZ_ + kSegmentLength;
    }
    go = GetEngine()
             .Instantiate(*WayTemplate, {0.0f, kRoadHeight, z},
                          engine::Quat::Euler(90.0f, 0.0f, 0.0f))
             .Handle();
    lastZ_ = z;
    ++wayCount;
}
