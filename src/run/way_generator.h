// The scenery road under the lane: a chain of segments, one more at the far end whenever the
// ball passes through a segment's trigger volume.
#pragma once

#include "platform/scene.h"

class WayGenerator : public engine::Component {
public:
    // The road spawner of the scene loaded last; set on its first frame.
    static thread_local WayGenerator* wayGeneratorRef;

    const engine::Prefab* WayTemplate = nullptr;
    float LastPointLoc = 0.0f;
    // The newest segment, which may go behind the camera before the next is laid.
    engine::ObjectHandle go;
    int wayCount = 0;

    void OnFirstFrame() override;
    void OnDestroy() override;

    void SpawnWay();

private:
    float lastZ_ = 0.0f;  // where the newest segment was laid
};
