// The lenient reader of config.ini: whitespace-separated words, keys recognised wherever they stand.
#include "core/config.h"

#include "platform/file_io.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace
{
const char* kConfigFile = "config.ini";
const size_t kWordMax = 63; // longer words match no key and are skipped whole

// A cursor over the file's text.
struct WordReader
{
    std::string text;
    size_t pos = 0;

    void SkipSpace()
    {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
    }

    // Next word; false at the end of the text.
    bool NextWord(std::string& word)
    {
        SkipSpace();
        if (pos >= text.size())
            return false;
        const size_t start = pos;
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        word.assign(text, start, pos - start);
        if (word.size() > kWordMax)
            word.clear();
        return true;
    }

    // An optional sign and decimal digits after whitespace; nothing is consumed when there is no
    // number, so the offending word is read as the next word. Saturates far outside int range.
    bool NextInt(long long& value)
    {
        SkipSpace();
        size_t p = pos;
        bool negative = false;
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            negative = text[p++] == '-';
        if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
            return false;
        long long v = 0;
        while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])))
        {
            if (v < 100000000000LL)
                v = v * 10 + (text[p] - '0');
            ++p;
        }
        pos = p;
        value = negative ? -v : v;
        return true;
    }
};

// Values beyond a field's range take its nearest end: a converted 70000 would wrap in 16 bits.
template <typename T>
T Saturate(long long v)
{
    if (v > std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    if (v < std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    return static_cast<T>(v);
}
} // namespace

CConfig& CConfig::Instance()
{
    static CConfig config;
    return config;
}

bool CConfig::Load()
{
    // A folder whose path does not fit is no start directory: left empty, nothing changes into it.
    const unsigned length = GetCurrentDirectory(kDirSize, workingDir);
    if (length == 0 || length >= static_cast<unsigned>(kDirSize))
        workingDir[0] = '\0';

    FILE* f = OpenFile(kConfigFile, "r");
    if (!f)
        return false;
    WordReader reader;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        reader.text.append(chunk, n);
    std::fclose(f);

    std::string word;
    long long value = 0;
    while (reader.NextWord(word))
    {
        if (word == "sirka")
        {
            if (reader.NextInt(value))
                width = Saturate<int16_t>(value);
        }
        else if (word == "vyska")
        {
            if (reader.NextInt(value))
                height = Saturate<int16_t>(value);
        }
        else if (word == "bpp")
        {
            if (reader.NextInt(value))
                bpp = Saturate<int32_t>(value);
        }
        else if (word == "fullscreen")
        {
            if (reader.NextInt(value))
                fullscreen = value > 0;
        }
    }
    return true;
}

bool CConfig::Save() const
{
    FILE* f = OpenFile(kConfigFile, "w");
    if (!f)
        return false;
    std::fprintf(f, "[Grafika]\nsirka %d\nvyska %d\nbpp %d\nfullscreen %d\n", width, height, bpp,
                 fullscreen ? 1 : 0);
    std::fclose(f);
    return true;
}
