// Image prefetch: one oneTBB task per image; the map is touched only by the GL thread, each result
// only by its own task until the GL thread has waited for it.
#include "render/image_prefetch.h"

#include "render/texture_manager.h"

#include <tbb/task_group.h>

struct CPendingImage::GROUP
{
    tbb::task_group tasks;
};

CPendingImage::CPendingImage() : group(std::make_unique<GROUP>()) {}

CPendingImage::~CPendingImage()
{
    group->tasks.wait();
}

void CPendingImage::Start(const std::string& name)
{
    group->tasks.run([this, name] { DecodeTextureImage(name.c_str(), true, result); });
}

DECODED_IMAGE& CPendingImage::Wait()
{
    group->tasks.wait();
    return result;
}

void DecodeTextureImage(const char* name, bool mips, DECODED_IMAGE& out)
{
    out.ok = out.image.LoadQuiet(name);
    out.rgba.clear();
    out.mips = MIP_CHAIN();
    if (!out.ok)
        return;
    CImage& image = out.image;
    if (image.alpha)
    {
        out.rgba = std::move(image.pixels);
    }
    else
    {
        const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        out.rgba.resize(count * 4);
        const unsigned char* rgb = image.pixels.data();
        unsigned char* rgba = out.rgba.data();
        for (size_t i = 0; i < count; ++i, rgb += 3, rgba += 4)
        {
            rgba[0] = rgb[0];
            rgba[1] = rgb[1];
            rgba[2] = rgb[2];
            rgba[3] = 255;
        }
    }
    image.pixels = std::vector<unsigned char>();
    if (mips)
        BuildMipChain(out.rgba.data(), image.width, image.height, 4, out.mips);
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
        (results[name] = std::make_unique<CPendingImage>())->Start(name);
    }
}

namespace
{
bool HeldByTheTextureManager(const std::string& name)
{
    for (const CTextureManager::TEXTURY& record : CTextureManager::Instance().GetRecords())
        if (record.texture && record.name == name)
            return true;
    return false;
}
} // namespace

void CImagePrefetch::PrefetchTextures(const std::vector<std::string>& names)
{
    if (names.empty())
        return; // the texture manager is not made for nothing
    std::vector<std::string> load;
    for (const std::string& name : names)
        if (!HeldByTheTextureManager(name))
            load.push_back(name);
    Prefetch(load);
}

void CImagePrefetch::Put(const std::string& name, std::unique_ptr<CPendingImage> image)
{
    if (image && !results.count(name) && !HeldByTheTextureManager(name))
        results[name] = std::move(image);
}

bool CImagePrefetch::Take(const std::string& name, DECODED_IMAGE& out)
{
    const auto found = results.find(name);
    if (found == results.end())
        return false;
    // The caller runs the decoder itself when no worker has started it, so this also finishes
    // without worker threads.
    out = std::move(found->second->Wait());
    results.erase(found);
    return true;
}

void CImagePrefetch::Clear()
{
    results.clear(); // each waits for its decoder
}
