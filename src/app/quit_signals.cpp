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
    // A closed terminal (SIGHUP) is a player leaving too: the progress is written all the same.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

void IgnoreWriteSignals() {
    for (int number : {SIGPIPE, SIGXFSZ}) signal(number, SIG_IGN);
}

}  // namespace engine
