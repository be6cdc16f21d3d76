// Finding a model's stale files by the names the importer gives them.
#include "tools/import/stale_files.h"

#include "tools/import/built_model.h"
#include "tools/import/clip_build.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
bool StartsWith(const std::string& text, const std::string& start)
{
    // A text shorter than start compares unequal here, since compare clamps the count to what is
    // left.
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the unsigned subtraction would wrap for a shorter text and
    // compare would then throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Bare names, without the folder, of the regular files directly inside it. A folder that cannot be
// opened gives an empty list, so a model without a texture folder needs no check of its own.
std::vector<std::string> RegularFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec))
            names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting keeps the result the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// NAME_CLIP.xqa is this model's unless another model of the folder is named NAME_X and the clip
// starts with NAME_X_ (then it is that model's: "Man_Walk_run.xqa" beside Man_Walk.xq2).
bool IsOwnClip(const std::string& file, const std::string& baseName, const std::vector<std::string>& files)
{
    if (!StartsWith(file, baseName + "_") || !EndsWith(file, ".xqa"))
        return false;
    for (const std::string& other : files)
    {
        if (!EndsWith(other, ".xq2"))
            continue;
        const std::string model = other.substr(0, other.size() - 4);
        if (model.size() > baseName.size() && StartsWith(model, baseName + "_") &&
            StartsWith(file, model + "_"))
            return false;
    }
    return true;
}

// A texture is this model's when TextureName gives its name for the number it carries.
bool IsOwnTexture(const std::string& file, const std::string& baseName)
{
    if (!EndsWith(file, ".tga"))
        return false;
    const std::string stem = file.substr(0, file.size() - 4);
    const size_t underscore = stem.rfind('_');
    // The difference counts the underscore too, so 3 to 6 means two to five digits: "_07" gives 3.
    // The upper bound keeps index at 99999 or less.
    if (underscore == std::string::npos || stem.size() - underscore < 3 || stem.size() - underscore > 6)
        return false;
    size_t index = 0;
    for (size_t i = underscore + 1; i < stem.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(stem[i])))
            return false;
        index = index * 10 + static_cast<size_t>(stem[i] - '0');
    }
    // The loop above looked at the digits alone. Rebuilding the whole name and comparing it also
    // refuses a different base name or different leading zeros.
    return TextureName(baseName, index) == file;
}
} // namespace

std::vector<std::string> StaleFiles(const std::string& folder, const std::string& baseName,
                                    const std::vector<std::string>& written)
{
    // Paths are compared as text, so written must spell the folder exactly as the folder argument
    // does: "./out/a.xqa" does not match "out/a.xqa", and a file just written would be listed as
    // stale.
    const auto wrote = [&](const fs::path& path)
    { return std::find(written.begin(), written.end(), path.string()) != written.end(); };
    std::vector<std::string> stale;
    const std::vector<std::string> files = RegularFiles(folder);
    for (const std::string& file : files)
    {
        const fs::path path = fs::path(folder) / file;
        // IsOwnClip gets the whole listing because a clip's owner depends on which .xq2 models lie
        // beside it.
        const bool own = file == baseName + ".xq2morph" || file == ClipListName(baseName) ||
                         IsOwnClip(file, baseName, files);
        if (own && !wrote(path))
            stale.push_back(path.string());
    }
    const fs::path textures = fs::path(folder) / "textury";
    for (const std::string& file : RegularFiles(textures))
        if (IsOwnTexture(file, baseName) && !wrote(textures / file))
            stale.push_back((textures / file).string());
    return stale;
}
