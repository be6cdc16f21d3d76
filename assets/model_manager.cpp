// The model cache: insert-or-find by name, load on the first request, release all at once.
#include "assets/model_manager.h"

#include "core/log.h"
#include "assets/material.h"
#include "assets/model.h"
#include "render/image_prefetch.h"
#include "render/texture_manager.h"

#include <algorithm>

#include <tbb/task_group.h>

// Caches loaded models by name and lets worker threads do part of the loading early. Prefetch
// fills one of these records per name on a worker. AddModel takes the record through FinishAhead,
// completes it on the calling thread and moves the model into the cache, or loads directly when
// there is no record. The worker writes the fields without a lock, so the task must be waited for
// before they are read or destroyed.
struct CModelManager::AHEAD
{
    tbb::task_group task;
    std::unique_ptr<CMODEL> model;
    bool loaded = false;
    std::vector<CLogCapture::LINE> before, after;       // the load's lines before and after its texture lines
    std::vector<std::string> names;                     // its textures' names, each once
    std::vector<std::unique_ptr<CPendingImage>> images; // their images, decoding on the workers
};

CModelManager& CModelManager::Instance()
{
    static CModelManager manager;
    return manager;
}

CModelManager::CModelManager() = default;

CModelManager::~CModelManager()
{
    DropReadAhead();
}

void CModelManager::Prefetch(const std::vector<std::string>& names)
{
    CLog::Instance(); // the Start banner, if still to come, is written here, not by a worker
    for (const std::string& name : names)
    {
        // Also drops repeats within one list: for a, b, a the second a is already in ahead, so two
        // tasks start.
        if (models.count(name) || ahead.count(name))
            continue;
        // The raw pointer stays valid for the worker: the record is on the heap and does not move
        // when the map grows or FinishAhead takes the unique_ptr.
        AHEAD* entry = (ahead[name] = std::make_unique<AHEAD>()).get();
        entry->task.run(
            [entry, name]
            {
                {
                    CLogCapture capture;
                    entry->model = std::make_unique<CMODEL>();
                    entry->loaded = entry->model->Load(name.c_str(), MODEL_LOAD::CPU_ONLY);
                    entry->before = std::move(capture.first);
                    entry->after = std::move(capture.second);
                }
                for (unsigned i = 0; i < entry->model->GetTexturedCount(); ++i)
                {
                    const std::string texture = entry->model->GetMaterial(i)->texture_name;
                    // Materials sharing a texture give one entry, in first-use order: a.bmp,
                    // b.bmp, a.bmp becomes a.bmp, b.bmp.
                    if (IsTextureExtension(texture.c_str()) &&
                        std::find(entry->names.begin(), entry->names.end(), texture) == entry->names.end())
                        entry->names.push_back(texture);
                }
                // Each image on its own, so that the GL thread can upload the first while the others
                // decode.
                for (const std::string& texture : entry->names)
                {
                    // Pushed in step with names, since FinishAhead pairs the two lists by index.
                    entry->images.push_back(std::make_unique<CPendingImage>());
                    entry->images.back()->Start(texture);
                }
            });
    }
}

std::unique_ptr<CMODEL> CModelManager::FinishAhead(const std::string& name, bool& loaded)
{
    const auto found = ahead.find(name);
    if (found == ahead.end())
        return nullptr;
    std::unique_ptr<AHEAD> entry = std::move(found->second);
    ahead.erase(found);
    entry->task.wait();
    CLog& log = CLog::Instance();
    log.Replay(entry->before);
    // Handed over before the GPU step, which is where the textures are requested.
    for (size_t i = 0; i < entry->names.size(); ++i)
        CImagePrefetch::Instance().Put(entry->names[i], std::move(entry->images[i]));
    entry->model->CreateGpuResources();
    log.Replay(entry->after);
    loaded = entry->loaded;
    return std::move(entry->model);
}

bool CModelManager::AddModel(const char* name, CMODEL*& model)
{
    CLog& log = CLog::Instance();
    // One lookup both finds and reserves: a new name gets a null placeholder, filled on success
    // and erased on failure.
    auto inserted = models.emplace(name, nullptr);
    if (!inserted.second)
    {
        log.Info("Old model -> %s", name);
        model = inserted.first->second;
        return true;
    }
    bool ok = false;
    std::unique_ptr<CMODEL> read = FinishAhead(name, ok);
    if (!read)
    {
        read = std::make_unique<CMODEL>();
        ok = read->Load(name);
    }
    if (!ok)
    {
        models.erase(inserted.first);
        return false;
    }
    // Ownership passes to the map's raw pointer here; only Release deletes it.
    CMODEL* loaded = read.release();
    inserted.first->second = loaded;
    log.Info("New model -> %s", name);
    model = loaded;
    return true;
}

void CModelManager::DropReadAhead()
{
    for (auto& entry : ahead)
        entry.second->task.wait(); // never asked for: dropped with what they read
    // Their load lines were held back and go with them; so do the lines their destruction writes
    // (the skeleton's release), which would otherwise stand in the log without the load they close.
    CLogCapture dropped;
    ahead.clear();
}

void CModelManager::Release()
{
    DropReadAhead();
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
