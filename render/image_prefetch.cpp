// Image prefetch: one oneTBB task per image; the map is touched only by the GL thread, each result
// only by its own task until the GL thread has waited for the group.
#include "render/image_prefetch.h"

#include "render/texture_manager.h"

#include <tbb/task_group.h>

struct CImagePrefetch::DECODERS
{
    tbb::task_group group;
};

void DecodeTextureImage(const char* name, bool mips, DECODED_IMAGE& out)
{
    out.ok = out.image.LoadQuiet(name);
    out.mips = MIP_CHAIN();
    if (out.ok && mips)
        BuildMipChain(out.image.pixels.data(), out.image.width, out.image.height, out.image.alpha ? 4 : 3,
                      out.mips);
}

CImagePrefetch& CImagePrefetch::Instance()
{
    static CImagePrefetch prefetch;
    return prefetch;
}

CImagePrefetch::CImagePrefetch() : decoders(std::make_unique<DECODERS>()) {}

CImagePrefetch::~CImagePrefetch()
{
    decoders->group.wait();
}

void CImagePrefetch::Prefetch(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        if (!IsTextureExtension(name.c_str()) || results.count(name))
            continue;
        DECODED_IMAGE* slot = (results[name] = std::make_unique<DECODED_IMAGE>()).get();
        decoders->group.run([slot, name] { DecodeTextureImage(name.c_str(), true, *slot); });
        running = true;
    }
}

void CImagePrefetch::PrefetchTextures(const std::vector<std::string>& names)
{
    if (names.empty())
        return; // the texture manager is not made for nothing
    const std::vector<CTextureManager::TEXTURY>& cached = CTextureManager::Instance().GetRecords();
    std::vector<std::string> load;
    for (const std::string& name : names)
    {
        bool held = false;
        for (const CTextureManager::TEXTURY& record : cached)
            held = held || (record.texture && record.name == name);
        if (!held)
            load.push_back(name);
    }
    Prefetch(load);
}

bool CImagePrefetch::Take(const std::string& name, DECODED_IMAGE& out)
{
    const auto found = results.find(name);
    if (found == results.end())
        return false;
    if (running)
    {
        // The caller runs waiting decoders itself, so this also finishes without worker threads.
        decoders->group.wait();
        running = false;
    }
    out = std::move(*found->second);
    results.erase(found);
    return true;
}

void CImagePrefetch::Clear()
{
    decoders->group.wait();
    running = false;
    results.clear();
}
