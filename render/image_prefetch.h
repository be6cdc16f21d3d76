// CImagePrefetch: decodes texture images, with their mipmap chains, on oneTBB worker threads ahead
// of their upload, so that the GL thread finds them ready when OGL_TEXTURE::Load asks. Workers only
// read files and compute: every GL call and every log line stay on the thread that owns the context,
// in the order they would come without the prefetch. Used by the start-up, the model loader and the
// texture upload; one process-wide object.
#pragma once

#include "render/image.h"
#include "render/mip_chain.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// One image as a texture uploads it: level 0 as R, G, B, A bytes (an image without alpha gets A = 255,
// which the driver's RGB storage drops: it takes four-byte pixels faster than three-byte ones) and
// the levels below it, built from those.
struct DECODED_IMAGE
{
    bool ok = false;                 // false: the image could not be read (nobody has logged it yet)
    CImage image;                    // width, height and alpha as read; its pixels moved to rgba
    std::vector<unsigned char> rgba; // level 0, width * height * 4 bytes, bottom row first
    MIP_CHAIN mips;                  // four bytes per pixel
};

// Reads "textury\" + name like CImage::Load, without logging, and builds its chain when mips is set.
void DecodeTextureImage(const char* name, bool mips, DECODED_IMAGE& out);

// One image decoding on a oneTBB worker (with its mipmap chain), or decoded already. Each has its
// own task group, so waiting for one image waits for its decoder only: the upload of one image
// overlaps the decoding of the next.
class CPendingImage
{
public:
    CPendingImage();
    ~CPendingImage();                             // waits for the decoder
    CPendingImage(const CPendingImage&) = delete; // owns the running decoder's result
    CPendingImage& operator=(const CPendingImage&) = delete;

    // Starts decoding name (any thread, once); returns at once.
    void Start(const std::string& name);
    // The result, after waiting for the decoder (or running it when no worker has started it, so
    // this also finishes without worker threads). Call from one thread.
    DECODED_IMAGE& Wait();

private:
    struct GROUP;
    DECODED_IMAGE result;
    std::unique_ptr<GROUP> group; // owned: the oneTBB task group
};

class CImagePrefetch
{
public:
    static CImagePrefetch& Instance();
    ~CImagePrefetch();                              // waits for the decoders still running
    CImagePrefetch(const CImagePrefetch&) = delete; // owns the decoders' results
    CImagePrefetch& operator=(const CImagePrefetch&) = delete;

    // Starts decoding (with mipmap chains) every name with a texture extension that is not waiting
    // already. Call on the GL thread (before any context exists, too); returns at once.
    void Prefetch(const std::vector<std::string>& names);
    // The same for the names the texture manager would load from their files: those it holds
    // already are left out as well. Creates the manager on first use, so call it once a context is
    // current and the renderer is up.
    void PrefetchTextures(const std::vector<std::string>& names);
    // Hands in an image started elsewhere (by a model read ahead); dropped (after its decoder) when
    // the name is waiting already or the texture manager holds it. Call on the GL thread.
    void Put(const std::string& name, std::unique_ptr<CPendingImage> image);
    // Moves the result for name into out, waiting for its decoder (or running it) when it is not
    // ready; false when name was not prefetched. Call on the GL thread.
    bool Take(const std::string& name, DECODED_IMAGE& out);
    // Waits for every decoder and drops what nobody took; at shut-down.
    void Clear();

    size_t GetWaitingCount() const { return results.size(); }

private:
    CImagePrefetch();

    std::map<std::string, std::unique_ptr<CPendingImage>> results; // owned; each written by its own task
};
