#include "interruption.h"

#include <csignal>
#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t received = 0;
volatile sig_atomic_t childPid = 0;

// Ctrl-C reaches the whole foreground process group, the child included; a
// second SIGINT from us would count as the user's second one there. SIGTERM
// is sent to one process and passed on.
void forward(int signal)
{
    if (signal == SIGTERM && childPid > 0)
        ::kill(pid_t(childPid), signal);
}

void onSignal(int signal)
{
    if (received) {
        // A second one: no more waiting.
        std::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    received = signal;
    forward(signal);
}

} // namespace

namespace Interruption {

void catchSignals()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int pending()
{
    return received;
}

void setChild(qint64 pid)
{
    childPid = sig_atomic_t(pid);
    // A signal that came before the child was known still reaches it.
    if (pid > 0 && received)
        forward(received);
}

void endProgram()
{
    const int signal = received ? int(received) : SIGTERM;
    std::signal(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace Interruption
