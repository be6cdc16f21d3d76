// Start-up and shut-down order of the shared services.
#include "app/subsystems.h"

#include "app/config.h"
#include "app/log.h"
#include "assets/model_manager.h"

#include <GL/glew.h>

void InitSubsystems()
{
    glewExperimental = GL_TRUE; // core entry points are looked up even where the extension string lacks them
    glewInit();                 // its result is ignored: the window initialised GLEW already
    CConfig::Instance().Load();
}

void ReleaseSubsystems()
{
    // After the texture cache's release: the materials then find no textures to give back.
    CModelManager::Instance().Release();
    CLog::Instance().End();
}
