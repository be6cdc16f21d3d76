// Image prefetch: one oneTBB task per image; the map is touched only by the GL thread, each result
// only by its own task until the GL thread has waited for it.
#include "render/image_prefetch.h"

#include "render/texture_manager.h"

#include <tbb/task_group.h>

// One group per image, so that taking an image waits for its own decoder only and the upload of
// one image overlaps the decoding of the next.
struct CImagePrefetch::DECODER
{
    DECODED_IMAGE result;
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

CImagePrefetch::CImagePrefetch() = default;

CImagePrefetch::~CImagePrefetch()
{
    Clear();
}

void CImagePrefetch::Prefetch(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        if (!IsTextureExtension(name.c_str()) || results.count(name))
            continue;
        DECODER* decoder = (results[name] = std::make_unique<DECODER>()).get();
        DECODED_IMAGE* result = &decoder->result;
        decoder->group.run([result, name] { DecodeTextureImage(name.c_str(), true, *result); });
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
    // The caller runs the decoder itself when no worker has started it, so this also finishes
    // without worker threads.
    found->second->group.wait();
    out = std::move(found->second->result);
    results.erase(found);
    return true;
}

void CImagePrefetch::Clear()
{
    for (auto& entry : results)
        entry.second->group.wait();
    results.clear();
}
