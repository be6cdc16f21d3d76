// The termination handlers: the signal only sets a flag (all a handler may safely do).
#include "platform/termination.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t g_requested = 0;

extern "C" void RecordTermination(int)
{
    g_requested = 1;
}
} // namespace

void InstallTerminationHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = RecordTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // file reads of the loaders go on; the flag is looked at between steps
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TerminationRequested()
{
    return g_requested != 0;
}

void ClearTerminationRequest()
{
    g_requested = 0;
}
