// Starts the mobile-services package with its scene and logs how the game services' sign-in
// went.
#pragma once

#include "platform/mobile_services.h"
#include "platform/scene.h"

class ServicesManager : public engine::Component {
public:
    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    engine::Subscription succeeded_ = 0;
    engine::Subscription failed_ = 0;
};
