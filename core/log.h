// CLog: the plain-text report "log.txt" in the current directory, appended across runs and framed by
// Start/End banners. Every write opens, appends and closes the file; a file that cannot be opened
// silences the log. Error lines are also echoed to standard error.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

// Lines held back instead of written, for a loader that runs ahead on a worker thread: while a
// CLogCapture lives, the lines its thread writes (banners excepted) go into it, and the thread that
// owns the log writes them with Replay at the point where they belong.
class CLogCapture
{
public:
    struct LINE
    {
        std::string text; // prefix, message and suffix, as the file gets them
        bool echo;        // also to standard error (error lines)
    };

    CLogCapture();  // starts capturing this thread's lines (captures do not nest)
    ~CLogCapture(); // stops
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // Lines before the split, and after it; Split starts the second part (a place the caller marks
    // because its own lines go between the two). Split on a thread without a capture does nothing.
    std::vector<LINE> first, second;
    static void Split();

private:
    friend class CLog;
    bool split = false;
};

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
    // Writes captured lines (CLogCapture) as they would have been written.
    void Replay(const std::vector<CLogCapture::LINE>& lines);

    CLog(const CLog&) = delete; // one log per process
    CLog& operator=(const CLog&) = delete;

private:
    CLog();
    void Write(const char* prefix, const char* suffix, const char* format, va_list args, bool echo);
    void Banner(const char* word);
};
