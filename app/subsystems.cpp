// Start-up and shut-down order of the shared services.
#include "app/subsystems.h"

#include "anim/controller_manager.h"
#include "app/controller_window.h"
#include "assets/model_manager.h"
#include "core/config.h"
#include "core/log.h"
#include "render/debug_draw.h"
#include "render/font.h"
#include "render/image_prefetch.h"
#include "render/renderer.h"
#include "render/texture_manager.h"

#include <GL/glew.h>

void InitSubsystems()
{
    glewExperimental = GL_TRUE; // core entry points are looked up even where the extension string lacks them
    glewInit();                 // its result is ignored: the window initialised GLEW already
    // The two images of the start-up decode on worker threads while the renderer builds its programs.
    CImagePrefetch::Instance().Prefetch({CTextureManager::kDefaultTexture, CFont::kTextureFile});
    CRenderer::Instance().Init();
    CConfig::Instance().Load();
    CFont::Instance().Init();
    g_pDebugDraw = &g_XQADebugDraw;
    CControllerManager::Instance().SetListWindow(&CControllerWindow::Instance());
}

void ReleaseSubsystems()
{
    CTextureManager::Instance().Release();
    // After the texture cache's release: the materials then find no textures to give back.
    CModelManager::Instance().Release();
    CControllerManager::Instance().SetWindow(nullptr);
    CControllerManager::Instance().SetListWindow(nullptr);
    CImagePrefetch::Instance().Clear();
    CLog::Instance().End();
}
