// Start-up and shut-down order of the shared services.
#include "app/subsystems.h"

#include "app/config.h"
#include "app/log.h"

#include <GL/glew.h>

void InitSubsystems()
{
    glewExperimental = GL_TRUE; // core entry points are looked up even where the extension string lacks them
    glewInit();                 // its result is ignored: the window initialised GLEW already
    CConfig::Instance().Load();
}

void ReleaseSubsystems()
{
    CLog::Instance().End();
}
