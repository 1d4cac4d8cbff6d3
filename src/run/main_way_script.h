// One road segment: it asks for the next segment when the ball enters its trigger volume and
// removes itself once the camera has left it behind.
#pragma once

#include "platform/routine.h"
#include "platform/scene.h"

namespace Marvolt::Skelda {
class GameManager;
}

class MainWayScript : public engine::Component {
public:
    Marvolt::Skelda::GameManager* gameManager = nullptr;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnTriggerEnter(engine::SceneObject& other) override;

private:
    engine::Routine CoroutDestroyIfNotVisible();
};
