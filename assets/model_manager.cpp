// The model cache: insert-or-find by name, load on the first request, release all at once.
#include "assets/model_manager.h"

#include "core/log.h"
#include "assets/model.h"

CModelManager& CModelManager::Instance()
{
    static CModelManager manager;
    return manager;
}

bool CModelManager::AddModel(const char* name, CMODEL*& model)
{
    CLog& log = CLog::Instance();
    auto inserted = models.emplace(name, nullptr);
    if (!inserted.second)
    {
        log.Info("Old model -> %s", name);
        model = inserted.first->second;
        return true;
    }
    CMODEL* loaded = new CMODEL();
    inserted.first->second = loaded;
    if (!loaded->Load(name))
    {
        models.erase(inserted.first);
        delete loaded;
        return false;
    }
    log.Info("New model -> %s", name);
    model = loaded;
    return true;
}

void CModelManager::Release()
{
    for (auto& entry : models)
    {
        delete entry.second; // releases meshes, materials and skeleton
        entry.second = nullptr;
    }
    models.clear();
    CLog::Instance().Info("MODEL_MANAGER - modely smazany");
}

void CModelManager::PrintModels() const
{
    CLog& log = CLog::Instance();
    log.Info("Počet modelů: %d", static_cast<int>(models.size()));
    for (const auto& entry : models)
        log.Print("\t%s", entry.first.c_str());
}
