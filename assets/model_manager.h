// CModelManager: the process-wide cache of loaded models, keyed by the file name exactly as the
// caller gives it. The demo scene asks it for models; the shell's shut-down releases them all.
#pragma once

#include <map>
#include <string>

class CMODEL;

class CModelManager
{
public:
    static CModelManager& Instance();

    // The cached model for name, loaded (with its GPU resources) on the first request. False when
    // the file cannot be loaded: model is left unchanged, nothing is cached, and a later request
    // tries the file again.
    bool AddModel(const char* name, CMODEL*& model);
    // Destroys every cached model and empties the cache; pointers handed out become invalid. Call it
    // at shut-down, after the texture manager's Release.
    void Release();
    // Logs the number of cached models and their names in map order.
    void PrintModels() const;

    size_t GetModelCount() const { return models.size(); }

    CModelManager(const CModelManager&) = delete; // one cache per process
    CModelManager& operator=(const CModelManager&) = delete;

private:
    CModelManager() = default;
    // Only discards the map: the models must have been released by then, since the texture
    // manager their materials talk to may already be gone at process exit.
    ~CModelManager() = default;

    std::map<std::string, CMODEL*> models; // owned values: the cached models
};
