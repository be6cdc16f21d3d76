// CLog: the plain-text report "log.txt" in the current directory, appended across runs and framed by
// Start/End banners. Every write opens, appends and closes the file; a file that cannot be opened
// silences the log. Error lines are also echoed to standard error.
#pragma once

#include <cstdarg>

class CLog
{
public:
    // The first call writes the Start banner.
    static CLog& Instance();

    // "<!> " message " <>"
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "<#> " message " <>"
    void Info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // message
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // An empty line and the End banner; written once at shut-down.
    void End();
    // Deletes log.txt and starts it anew with the Restart banner.
    void Restart();

    CLog(const CLog&) = delete; // one log per process
    CLog& operator=(const CLog&) = delete;

private:
    CLog();
    void Write(const char* prefix, const char* suffix, const char* format, va_list args, bool echo);
    void Banner(const char* word);
};
