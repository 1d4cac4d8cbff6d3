// The handlers only set the engine's flag: nothing else is safe inside a signal handler.
#include "app/quit_signals.h"

#include <signal.h>

#include "platform/engine.h"

namespace engine {
namespace {

void OnTermination(int number) {
    if (Engine::QuitAskedFromOutside()) {
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    Engine::AskToQuitFromOutside();
}

}  // namespace

void QuitOnTerminationSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action = {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT}) sigaction(number, &action, nullptr);
}

}  // namespace engine
