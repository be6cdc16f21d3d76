// CImage::Load (extension and path rules) and the BMP reader on top of the platform decoder.
#include "render/image.h"

#include "core/log.h"
#include "platform/bmp_decoder.h"
#include "platform/file_io.h"
#include "render/asset_path.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

void CImage::Clear()
{
    alpha = false;
    pixels.clear();
    // Clearing alone keeps the vector's capacity, so the shrink asks for the old picture's memory
    // to be given back.
    pixels.shrink_to_fit();
    bitsPerPixel = 0;
    width = 0;
    height = 0;
}

bool CImage::Load(const char* name)
{
    const bool ok = LoadQuiet(name);
    if (!ok)
        LogNotFound(name);
    return ok;
}

bool CImage::LoadQuiet(const char* name)
{
    Clear();
    const std::string path = std::string("textury\\") + (name ? name : "");
    bool ok = false;
    // The prefix takes 8 characters, so a name of up to 261 characters fits the limit of 269.
    if (IsContainedName(name) && path.size() <= static_cast<size_t>(kMaxPathLength))
    {
        // The first dot decides, so "wall.old.tga" has the extension "old.tga" and no reader. The
        // texture cache's own test reads the last dot: such a name passes it and fails here.
        const char* dot = std::strchr(name, '.');
        std::string ext = dot ? dot + 1 : "";
        // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
        // behaviour is undefined.
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (dot && ext.size() <= 4)
        {
            if (ext == "bmp")
                ok = LoadBMP(path.c_str());
            else if (ext == "jpg")
                ok = LoadJPG(path.c_str());
            else if (ext == "tga")
                ok = LoadTGA(path.c_str());
        }
    }
    // Whatever a failed reader left behind is dropped, so a failure always gives an empty image
    // with sizes of 0.
    if (!ok)
        Clear();
    return ok;
}

void CImage::LogNotFound(const char* name)
{
    CLog::Instance().Error("Image %s not found.", (std::string("textury\\") + (name ? name : "")).c_str());
}

bool CImage::LoadBMP(const char* path)
{
    Clear();
    DIB_IMAGE dib;
    if (!LoadDIBImage(path, dib))
        return false;
    width = dib.sizeX;
    height = dib.sizeY;
    pixels = std::move(dib.data);
    bitsPerPixel = 24;
    alpha = false;
    return true;
}

bool ReadImageFile(const char* path, long maxBytes, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(f) : -1;
    // The length is checked before anything is allocated, and the seek back is needed because the
    // read would otherwise start at the end.
    ok = ok && length >= 0 && length <= maxBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(length));
        // A short read counts as failure. An empty file succeeds with no bytes, so a caller that
        // needs a header must check the size itself, as LoadTGA does.
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok)
        bytes.clear();
    return ok;
}
