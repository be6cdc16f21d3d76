// Texture cache: lookup by exact name, extension test, fallback to the default texture.
#include "render/texture_manager.h"

#include "core/log.h"

#include <cctype>
#include <cstring>

namespace
{
// Shares textures by name through a linear list whose record 0 is the default texture. AddTexture
// finds, reloads or creates a record and falls back to record 0; ReleaseTexture counts references
// down and frees the texture but keeps its record. Release empties the list, and the next
// AddTexture rebuilds record 0.
constexpr int kTextureMode = 2;
}

bool IsTextureExtension(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return false;
    std::string ext = dot;
    // tolower is undefined for negative char values, hence the cast to unsigned char.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".bmp" || ext == ".jpg" || ext == ".tga" || ext == ".dds";
}

CTextureManager& CTextureManager::Instance()
{
    static CTextureManager manager;
    return manager;
}

CTextureManager::CTextureManager()
{
    EnsureDefault();
}

CTextureManager::~CTextureManager()
{
    Release();
}

void CTextureManager::EnsureDefault()
{
    // Records are only ever removed all together, so a non-empty list still has the default at
    // index 0.
    if (!records.empty())
        return;
    TEXTURY record;
    record.name = kDefaultTexture;
    record.texture = std::make_unique<OGL_TEXTURE>(kTextureMode);
    // A missing file leaves an empty texture; the image reader has logged it.
    record.texture->Load(kDefaultTexture);
    records.push_back(std::move(record));
}

OGL_TEXTURE* CTextureManager::HandOutDefault()
{
    // This count only grows, because ReleaseTexture skips record 0.
    records[0].references++;
    return records[0].texture.get();
}

bool CTextureManager::AddTexture(const char* name, OGL_TEXTURE*& texture)
{
    EnsureDefault();
    const std::string key = name ? name : "";
    OGL_TEXTURE* result = nullptr;
    // Points into the vector, so it must not be used after a push_back; only the branch without a
    // found record appends.
    TEXTURY* found = nullptr;
    for (TEXTURY& record : records)
        if (record.name == key)
        {
            found = &record;
            break;
        }
    if (found && found->texture)
    {
        found->references++;
        result = found->texture.get();
    }
    else if (!found && !IsTextureExtension(name))
    {
        CLog::Instance().Error(
            "CTextureManager::AddTexture - spatny typ textury %s, nastavi se default texture", key.c_str());
        result = HandOutDefault();
    }
    else
    {
        // A new name, or a record whose texture went back with its last reference: load the file.
        auto created = std::make_unique<OGL_TEXTURE>(kTextureMode);
        // The list is touched only after a successful load. On failure the new texture is
        // destroyed here, and a later request for the same name tries the file again.
        if (created->Load(key.c_str()))
        {
            result = created.get();
            if (found)
            {
                found->references = 1;
                found->texture = std::move(created);
            }
            else
            {
                TEXTURY record;
                record.references = 1;
                record.name = key;
                record.texture = std::move(created);
                // Growing the vector moves the records but not the textures they own, so pointers
                // already handed out stay valid.
                records.push_back(std::move(record));
            }
        }
        else
        {
            CLog::Instance().Error(
                "CTextureManager::AddTexture - textura %s nenalezena, nastavi se default texture",
                key.c_str());
            result = HandOutDefault();
        }
    }
    texture = result;
    return true;
}

void CTextureManager::ReleaseTexture(const OGL_TEXTURE* texture)
{
    if (!texture)
        return;
    for (size_t i = 0; i < records.size(); ++i)
    {
        TEXTURY& record = records[i];
        if (record.texture.get() != texture)
            continue;
        if (i == 0)
            return;
        if (--record.references <= 0)
        {
            // The record stays with its name and a null texture. After two requests and two
            // releases the count is 0, and a third request reloads into this same record.
            record.references = 0;
            record.texture.reset(); // deletes the GL name
        }
        return;
    }
}

void CTextureManager::Release()
{
    for (TEXTURY& record : records)
        record.texture.reset();
    // Pointers handed out earlier dangle from here on. The destructor's later call finds an empty
    // list and only logs.
    records.clear();
    CLog::Instance().Info("CTextureManager::Release - textury smazany");
}

void CTextureManager::PrintTextures() const
{
    CLog& log = CLog::Instance();
    log.Info("Počet textur: %d", static_cast<int>(records.size()));
    for (const TEXTURY& record : records)
        log.Print(" %s", record.name.c_str());
}
