// Termination requests of the operating system (SIGINT, SIGTERM): once the handlers are installed a
// request is only recorded, so that the message loop can close the windows and long start-up work
// can stop early instead of the process dying mid-way. Used by the application window (installs),
// the message queue (closes the windows) and loaders that can run long. No SDL needed.
#pragma once

// Records SIGINT and SIGTERM from now on (replacing the default action, which ends the process).
// Call once, before the window exists, so the window system keeps its own handlers out.
void InstallTerminationHandlers();
// True once a request arrived after InstallTerminationHandlers.
bool TerminationRequested();
// Forgets a request (tests that raise one use it).
void ClearTerminationRequest();
