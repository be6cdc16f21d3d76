// InitSubsystems / ReleaseSubsystems: start and stop the process-wide services around the window's
// life. Called by the application window only: InitSubsystems once the OpenGL context is current,
// ReleaseSubsystems last in its release, after the scene is gone.
#pragma once

// GLEW again, then the settings again (and the renderer, font and debug drawer in their places).
void InitSubsystems();
// Releases the caches and writes the log's End banner.
void ReleaseSubsystems();
