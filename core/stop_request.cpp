// The stop request, read from the platform's termination handlers.
#include "core/stop_request.h"

#include "platform/termination.h"

bool StopRequested()
{
    return TerminationRequested();
}
