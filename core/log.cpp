// Log lines and banners, formatted straight into the file (or held in a thread's capture).
#include "core/log.h"

#include "platform/file_io.h"

#include <cstdio>
#include <ctime>

namespace
{
const char* kLogFile = "log.txt";
thread_local CLogCapture* t_capture = nullptr; // not owned: the capture of this thread, if any

// The log is opened and closed for every line. A caller's buffer spares the stream the size query
// and the allocation it would make for its own; a longer line is written in several pieces.
constexpr size_t kLineBuffer = 1024;
FILE* OpenLog(char (&buffer)[kLineBuffer])
{
    FILE* f = OpenFile(kLogFile, "a+");
    if (f)
        std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    return f;
}

void Append(const char* text, bool echo)
{
    if (echo)
        std::fputs(text, stderr);
    char buffer[kLineBuffer];
    FILE* f = OpenLog(buffer);
    if (!f)
        return;
    std::fputs(text, f);
    std::fclose(f);
}
} // namespace

CLogCapture::CLogCapture()
{
    t_capture = this;
}

CLogCapture::~CLogCapture()
{
    t_capture = nullptr;
}

void CLogCapture::Split()
{
    if (t_capture)
        t_capture->split = true;
}

CLog& CLog::Instance()
{
    static CLog log;
    return log;
}

CLog::CLog()
{
    Banner("Start");
}

void CLog::Banner(const char* word)
{
    char buffer[kLineBuffer];
    FILE* f = OpenLog(buffer);
    if (!f)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16], clock[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    std::fprintf(f, "\n===============%s %s %s===============\n", word, date, clock);
    std::fclose(f);
}

void CLog::Write(const char* prefix, const char* suffix, const char* format, va_list args, bool echo)
{
    if (CLogCapture* capture = t_capture)
    {
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        if (length > 0)
            std::vsnprintf(&message[0], message.size() + 1, format, args);
        (capture->split ? capture->second : capture->first).push_back({prefix + message + suffix, echo});
        return;
    }
    if (echo)
    {
        va_list copy;
        va_copy(copy, args);
        std::fputs(prefix, stderr);
        std::vfprintf(stderr, format, copy);
        std::fputs(suffix, stderr);
        va_end(copy);
    }
    char buffer[kLineBuffer];
    FILE* f = OpenLog(buffer);
    if (!f)
        return;
    std::fputs(prefix, f);
    std::vfprintf(f, format, args);
    std::fputs(suffix, f);
    std::fclose(f);
}

void CLog::Replay(const std::vector<CLogCapture::LINE>& lines)
{
    for (const CLogCapture::LINE& line : lines)
        Append(line.text.c_str(), line.echo);
}

void CLog::Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write("<!> ", " <>\n", format, args, true);
    va_end(args);
}

void CLog::Info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write("<#> ", " <>\n", format, args, false);
    va_end(args);
}

void CLog::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write("", "\n", format, args, false);
    va_end(args);
}

void CLog::End()
{
    Banner("End");
}

void CLog::Restart()
{
    DeleteFile(kLogFile);
    char buffer[kLineBuffer];
    FILE* f = OpenLog(buffer);
    if (!f)
        return;
    std::fputs("\n===============Restart===============\n", f);
    std::fclose(f);
}
