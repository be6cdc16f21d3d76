// Log lines and banners, formatted straight into the file.
#include "core/log.h"

#include "platform/file_io.h"

#include <cstdio>
#include <ctime>

namespace
{
const char* kLogFile = "log.txt";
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
    FILE* f = OpenFile(kLogFile, "a+");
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
    if (echo)
    {
        va_list copy;
        va_copy(copy, args);
        std::fputs(prefix, stderr);
        std::vfprintf(stderr, format, copy);
        std::fputs(suffix, stderr);
        va_end(copy);
    }
    FILE* f = OpenFile(kLogFile, "a+");
    if (!f)
        return;
    std::fputs(prefix, f);
    std::vfprintf(f, format, args);
    std::fputs(suffix, f);
    std::fclose(f);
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
    FILE* f = OpenFile(kLogFile, "a+");
    if (!f)
        return;
    std::fputs("\n===============Restart===============\n", f);
    std::fclose(f);
}
