// CModelManager: the process-wide cache of loaded models, keyed by the file name exactly as the
// caller gives it. The demo scene asks it for models; the shell's shut-down releases them all.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMODEL;

class CModelManager
{
public:
    static CModelManager& Instance();

    // The cached model for name, loaded (with its GPU resources) on the first request. False when
    // the file cannot be loaded: model is left unchanged, nothing is cached, and a later request
    // tries the file again.
    bool AddModel(const char* name, CMODEL*& model);
    // Starts reading the named model files on worker threads: each file is parsed without the GPU
    // and its textures' images are decoded, its log lines held back. AddModel of such a name then
    // waits for it, writes its lines, creates its GPU resources and caches it exactly as if it had
    // loaded it there. Names cached or started already are left out.
    void Prefetch(const std::vector<std::string>& names);
    // Destroys every cached model and empties the cache; pointers handed out become invalid. Call it
    // at shut-down, after the texture manager's Release.
    void Release();
    // Waits for the reads ahead and drops them, logging nothing, not even the release lines of what
    // they built (a program ending before its scene asked for them). Call on the log's own thread.
    void DropReadAhead();
    // Logs the number of cached models and their names in map order.
    void PrintModels() const;

    size_t GetModelCount() const { return models.size(); }

    CModelManager(const CModelManager&) = delete; // one cache per process
    CModelManager& operator=(const CModelManager&) = delete;

private:
    struct AHEAD; // a model read ahead: its task, result, held-back lines and decoded images

    CModelManager();
    // Only discards the map: the models must have been released by then, since the texture
    // manager their materials talk to may already be gone at process exit. Reads ahead still
    // held are dropped as DropReadAhead does.
    ~CModelManager();
    // The model read ahead for name, finished on this thread; null when none was started.
    std::unique_ptr<CMODEL> FinishAhead(const std::string& name, bool& loaded);

    std::map<std::string, CMODEL*> models;               // owned values: the cached models
    std::map<std::string, std::unique_ptr<AHEAD>> ahead; // owned: models read ahead, not yet asked for
};
