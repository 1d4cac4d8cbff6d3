// One tile of the lane: it recycles itself to the front once the camera has passed it, and
// hands its pickups to the run when the ball lands on it.
#pragma once

#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace Marvolt::Skelda {

class GameManager;

class Platform : public engine::Component {
public:
    // The tile created last (the last one laid at load); null once it is gone.
    static thread_local Platform* Instance;

    GameManager* gameManager = nullptr;
    engine::SceneObject* jumpEffect = nullptr;
    engine::SceneObject* cube = nullptr;
    engine::SceneObject* diamond = nullptr;
    engine::SceneObject* key = nullptr;
    engine::SceneObject* JumpPower = nullptr;
    engine::Vec3 DiamondPos;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    void OnPlayerBounce();

private:
    engine::Routine CoroutDestroyIfNotVisible();
    void DropIn();
    void ChoosePickups();
    void CollectDuringPowerJump();
    void DODestroy();
};

}  // namespace Marvolt::Skelda
