// The include preprocessor: one left-to-right scan collecting tokens; an inclusion prepends the
// included text, so the scan falls back into text already handled, whose directives are blanked.
#include "render/shader_source.h"

#include "core/log.h"
#include "platform/file_io.h"
#include "render/asset_path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kMaxTokenLength = 255;

bool ReadText(const char* path, std::string& text)
{
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return false;
    text.clear();
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() <= kMaxShaderSourceBytes)
        text.append(chunk, n);
    std::fclose(f);
    // Text-mode reading: a CR LF pair becomes a single LF.
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        text[out++] = text[i];
    }
    text.resize(out);
    return true;
}

// openNames: the files being read, outermost first; the last one is `name`.
std::optional<std::string> Load(const char* name, std::vector<std::string>& openNames)
{
    if (!name || std::strlen(name) > kMaxShaderNameLength || !IsContainedName(name))
    {
        CLog::Instance().Error("Shader file %s not found!", name ? name : "");
        return std::nullopt;
    }
    std::string text;
    if (!ReadText((std::string("shaders\\") + name).c_str(), text))
    {
        CLog::Instance().Error("Shader file %s not found!", name);
        return std::nullopt;
    }
    if (text.size() > kMaxShaderSourceBytes)
    {
        CLog::Instance().Error("Shader file %s is too long", name);
        return std::nullopt;
    }
    openNames.emplace_back(name);

    std::string token;
    bool directiveOpen = false;
    // Index text.size() acts as the terminator: a token that runs to the end is ended there.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        const char c = i < text.size() ? text[i] : '\0';
        const bool ends = i == text.size() || c == ' ' || c == '\n' || token.size() == kMaxTokenLength;
        if (!ends)
        {
            token.push_back(c);
            continue;
        }
        if (token.empty())
            continue;
        const size_t start = i - token.size();
        if (token == "#include")
        {
            text.replace(start, token.size(), token.size(), ' ');
            directiveOpen = true;
        }
        else if (directiveOpen)
        {
            directiveOpen = false;
            text.replace(start, token.size(), token.size(), ' ');
            if (token == name)
                CLog::Instance().Error("trying to include itself");
            else if (std::find(openNames.begin(), openNames.end(), token) != openNames.end())
                CLog::Instance().Error("include cycle: %s is already being read", token.c_str());
            else if (static_cast<int>(openNames.size()) > kMaxIncludeDepth)
                CLog::Instance().Error("include file (%s) nested too deep", token.c_str());
            else if (std::optional<std::string> included = Load(token.c_str(), openNames))
            {
                if (text.size() + included->size() > kMaxShaderSourceBytes)
                    CLog::Instance().Error("include file (%s) makes %s too long", token.c_str(), name);
                else
                    text.insert(0, *included);
            }
            else
                CLog::Instance().Error("include file (%s) not found", token.c_str());
        }
        token.clear();
    }
    openNames.pop_back();
    return text;
}
} // namespace

std::optional<std::string> LoadShaderSource(const char* name)
{
    std::vector<std::string> openNames;
    return Load(name, openNames);
}
