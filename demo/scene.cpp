// The demo scene. Placeholder until the demo is built: it creates nothing and draws nothing, so the
// window shows its clear colour.
#include "demo/scene.h"

CScene::CScene(const CTimer& /*timer*/)
{
}

CScene::~CScene() = default;

bool CScene::Init()
{
    return true;
}

void CScene::Frame()
{
}
