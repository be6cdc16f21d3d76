// Whether the user asked the program to end (SIGINT/SIGTERM) while it is busy, e.g. loading: the
// scene's set-up and the JPEG reader look here so that start-up stops early and the program ends
// cleanly. The request itself is recorded by the platform's termination handlers.
#pragma once

// True once a termination request arrived (false when no handlers were installed).
bool StopRequested();
