// The include preprocessor: one left-to-right scan collecting tokens; an inclusion prepends the
// included text, so the scan falls back into text already handled, whose directives are blanked.
// Its cost stays in proportion to its output: every file is read once per expansion, the size cap
// is checked before anything is copied, a missing file is tried once, and the first cycle, too deep
// or too long inclusion ends all further ones. Every character of the text knows the file and
// offset it came from, so a failing directive writes its line once however often its file is
// included.
#include "render/shader_source.h"

#include "core/log.h"
#include "platform/file_io.h"
#include "render/asset_path.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

namespace
{
constexpr size_t kMaxTokenLength = 255;

// Reads a file as text mode would (a CR LF pair becomes a single LF), stopping once more than limit
// characters have been read: a longer text can only be refused. False when it cannot be opened.
bool ReadText(const char* path, size_t limit, std::string& text)
{
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return false;
    text.clear();
    char chunk[4096];
    size_t n;
    bool pendingCR = false;
    while (text.size() <= limit && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    {
        for (size_t i = 0; i < n; ++i)
        {
            if (pendingCR && chunk[i] != '\n')
                text.push_back('\r');
            pendingCR = chunk[i] == '\r';
            if (!pendingCR)
                text.push_back(chunk[i]);
        }
    }
    if (pendingCR)
        text.push_back('\r');
    std::fclose(f);
    return true;
}

// One name per file for the cycle checks, whatever the spelling: the text before a NUL byte (all
// that is ever opened), '\' and '/' alike, "." and empty components dropped, "dir/.." folded.
std::string CanonicalName(const std::string& name)
{
    const std::string opened = name.substr(0, name.find('\0'));
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= opened.size(); ++i)
    {
        if (i < opened.size() && opened[i] != '/' && opened[i] != '\\')
            continue;
        const std::string part = opened.substr(start, i - start);
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = i + 1;
    }
    std::string canonical = !opened.empty() && (opened[0] == '/' || opened[0] == '\\') ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        canonical += (i ? "/" : "") + parts[i];
    return canonical;
}

// An expanded text that grows at its front in amortised constant time per character (every
// inclusion is put in front of the whole text, and moving all of it each time would make many
// inclusions quadratic), with the origin of every character: the file and the offset there.
class ExpandedText
{
public:
    ExpandedText() = default;
    ExpandedText(std::string text, uint32_t file) : buffer(std::move(text))
    {
        if (!buffer.empty())
            spans.push_back({file, 0, static_cast<uint32_t>(buffer.size()), 0});
    }
    size_t Size() const { return buffer.size() - begin; }
    const char* Data() const { return buffer.data() + begin; } // valid until the next Prepend
    void Blank(size_t start, size_t count) { std::fill_n(buffer.begin() + begin + start, count, ' '); }
    void Prepend(const ExpandedText& front)
    {
        const uint32_t size = static_cast<uint32_t>(Size());
        for (const SPAN& span : front.spans)
            spans.push_back({span.file, span.offset, span.length, span.fromEnd + size});
        if (front.Size() > begin)
        {
            // Room in front for as much again as the text will then hold.
            const size_t room = front.Size() + Size();
            std::string grown(room + Size(), ' ');
            std::copy(buffer.begin() + begin, buffer.end(), grown.begin() + room);
            buffer.swap(grown);
            begin = room;
        }
        begin -= front.Size();
        std::copy(front.Data(), front.Data() + front.Size(), buffer.begin() + begin);
    }
    // The file (high 32 bits) and the offset in it (low 32 bits) of the character at position.
    uint64_t Origin(size_t position) const
    {
        assert(position < Size() && "Origin takes a position inside the text");
        const uint32_t fromEnd = static_cast<uint32_t>(Size() - position); // 1 for the last character
        // Spans run from the end of the text towards its front, so fromEnd rises along them.
        const auto after = std::partition_point(
            spans.begin(), spans.end(), [fromEnd](const SPAN& span) { return span.fromEnd < fromEnd; });
        const SPAN& span = *(after - 1);
        const uint32_t offset = span.offset + span.length - (fromEnd - span.fromEnd);
        return static_cast<uint64_t>(span.file) << 32 | offset;
    }
    std::string Take()
    {
        buffer.erase(0, begin);
        begin = 0;
        spans.clear();
        return std::move(buffer);
    }

private:
    // Characters [offset, offset + length) of one file, ending fromEnd characters before the end of
    // the text. Sizes stay below kMaxShaderSourceBytes.
    struct SPAN
    {
        uint32_t file;
        uint32_t offset;
        uint32_t length;
        uint32_t fromEnd;
    };
    static_assert(kMaxShaderSourceBytes < (uint64_t{1} << 32), "offsets fit 32 bits");

    std::string buffer; // the text is buffer[begin, end)
    size_t begin = 0;
    std::vector<SPAN> spans; // back to front: spans[0] holds the last characters
};

enum class Outcome
{
    READ,      // the expanded text
    NOT_FOUND, // the file cannot be opened or its name is refused; nothing logged
    TOO_LONG,  // the file alone is longer than the room left; nothing logged yet
};

struct FILE_TEXT
{
    std::string text; // as read, before its directives are handled
    uint32_t index;   // the file's number in the origins of an ExpandedText
};

// One expansion of one shader file with everything it includes.
struct Expansion
{
    std::vector<std::string> open;          // canonical names being read, outermost first
    std::map<std::string, FILE_TEXT> files; // canonical name -> its text, each file read once
    std::set<std::string> missing;          // names (as written) that could not be read: tried once
    std::unordered_set<uint64_t> reported;  // origins of the directives that wrote their error line
    bool stopped = false;                   // a limit was reached: no further inclusions
};

// True the first time the directive at this origin (where its "#include" stands in its file)
// fails: a file included many times shows each failing directive once, as the user wrote it.
bool FirstFailure(Expansion& ex, uint64_t directive)
{
    return ex.reported.insert(directive).second;
}

// A failing include directive, as reading the named file reports it: the read's own line, then the
// directive's.
void ReportMissingInclude(const std::string& name)
{
    CLog::Instance().Error("Shader file %s not found!", name.c_str());
    CLog::Instance().Error("include file (%s) not found", name.c_str());
}

// The expanded text of name, at most budget characters long.
Outcome Load(const char* name, size_t budget, Expansion& ex, ExpandedText& out)
{
    if (!name || std::strlen(name) > kMaxShaderNameLength || !IsContainedName(name))
        return Outcome::NOT_FOUND;
    const std::string canonical = CanonicalName(name);
    auto cached = ex.files.find(canonical);
    if (cached == ex.files.end())
    {
        std::string read;
        if (!ReadText((std::string("shaders\\") + name).c_str(), budget, read))
            return Outcome::NOT_FOUND;
        if (read.size() > budget)
            return Outcome::TOO_LONG;
        const uint32_t index = static_cast<uint32_t>(ex.files.size());
        cached = ex.files.emplace(canonical, FILE_TEXT{std::move(read), index}).first;
    }
    if (cached->second.text.size() > budget)
        return Outcome::TOO_LONG;
    ex.open.push_back(canonical);

    ExpandedText text(cached->second.text, cached->second.index);
    const char* data = text.Data();
    size_t size = text.Size();
    constexpr size_t kNoToken = static_cast<size_t>(-1);
    size_t tokenStart = kNoToken; // the token is data[tokenStart, i)
    bool directiveOpen = false;
    size_t directiveStart = 0; // where the open directive's "#include" stands in data
    // Index size acts as the terminator: a token that runs to the end is ended there.
    for (size_t i = 0; i <= size; ++i)
    {
        const size_t length = tokenStart == kNoToken ? 0 : i - tokenStart;
        const bool ends = i == size || data[i] == ' ' || data[i] == '\n' || length == kMaxTokenLength;
        if (!ends)
        {
            if (tokenStart == kNoToken)
                tokenStart = i;
            continue;
        }
        if (length == 0)
            continue;
        const size_t start = tokenStart;
        tokenStart = kNoToken;
        if (length == 8 && std::memcmp(data + start, "#include", 8) == 0)
        {
            text.Blank(start, length);
            directiveOpen = true;
            directiveStart = start;
            continue;
        }
        if (!directiveOpen)
            continue;
        directiveOpen = false;
        const std::string token(data + start, length);
        text.Blank(start, length);
        if (ex.stopped)
            continue; // after a failure directives are only blanked
        const std::string target = CanonicalName(token);
        if (target == canonical)
        {
            if (FirstFailure(ex, text.Origin(directiveStart)))
                CLog::Instance().Error("trying to include itself");
        }
        else if (ex.missing.count(token))
        {
            if (FirstFailure(ex, text.Origin(directiveStart)))
                ReportMissingInclude(token);
        }
        else if (std::find(ex.open.begin(), ex.open.end(), target) != ex.open.end())
        {
            CLog::Instance().Error("include cycle: %s is already being read", token.c_str());
            ex.stopped = true;
        }
        else if (static_cast<int>(ex.open.size()) > kMaxIncludeDepth)
        {
            CLog::Instance().Error("include file (%s) nested too deep", token.c_str());
            ex.stopped = true;
        }
        else
        {
            ExpandedText included;
            switch (Load(token.c_str(), budget - size, ex, included))
            {
            case Outcome::READ:
                assert(size + included.Size() <= budget && "Load keeps within its budget");
                text.Prepend(included);
                data = text.Data();
                size = text.Size();
                break;
            case Outcome::TOO_LONG:
                CLog::Instance().Error("include file (%s) makes %s too long", token.c_str(), name);
                ex.stopped = true;
                break;
            case Outcome::NOT_FOUND:
                ex.missing.insert(token);
                if (FirstFailure(ex, text.Origin(directiveStart)))
                    ReportMissingInclude(token);
                break;
            }
        }
    }
    ex.open.pop_back();
    out = std::move(text);
    return Outcome::READ;
}
} // namespace

std::optional<std::string> LoadShaderSource(const char* name)
{
    Expansion ex;
    ExpandedText text;
    switch (Load(name, kMaxShaderSourceBytes, ex, text))
    {
    case Outcome::READ:
        return text.Take();
    case Outcome::TOO_LONG:
        CLog::Instance().Error("Shader file %s is too long", name);
        return std::nullopt;
    case Outcome::NOT_FOUND:
        CLog::Instance().Error("Shader file %s not found!", name ? name : "");
        break;
    }
    return std::nullopt;
}
