// Package start-up and the sign-in log lines.
#include "services/services_manager.h"

#include "platform/engine.h"
#include "platform/log.h"

// Initializes the mobile services unless that is already done, then logs sign-in results from
// activation to deactivation, with OnDeactivate giving back the subscriptions that OnActivate
// stored.
void ServicesManager::OnCreate() {
    engine::MobileServices& services = GetEngine().services();
    if (!services.IsInitialized()) services.Initialize();
}

void ServicesManager::OnActivate() {
    engine::MobileServices& services = GetEngine().services();
    succeeded_ = services.SubscribeSignInSucceeded(
        [] { engine::Log("User logged in successfully. $>>>>>"); });
    failed_ = services.SubscribeSignInFailed([] { engine::Log("User login failed. $>>>>>"); });
}

void ServicesManager::OnDeactivate() {
    GetEngine().services().Unsubscribe(succeeded_);
    GetEngine().services().Unsubscribe(failed_);
    // Back to the initial value, so that no ended subscription's id stays behind.
    succeeded_ = failed_ = 0;
}
