// Log lines and banners, formatted straight into the file (or held in a thread's capture).
#include "core/log.h"

#include "platform/file_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
// Builds each log line as one text, then appends it to the file or stores it in the calling
// thread's capture. Error, Info and Print differ only in prefix, suffix and echo flag; they share
// Write, which looks at t_capture and gives Format a callback for the finished text. Banners and
// replayed lines bypass the capture and reach the file directly.
const char* kLogFile = "log.txt";
thread_local CLogCapture* t_capture = nullptr; // not owned: the capture of this thread, if any

// The log is opened, appended to with one write and closed for every line. Lines are formatted on
// the stack; a longer one goes through a string.
constexpr size_t kLineBuffer = 1024;

void AppendText(const char* text, size_t length)
{
    AppendToFile(kLogFile, text, length);
}

void Append(const char* text, bool echo)
{
    if (echo)
        std::fputs(text, stderr);
    AppendText(text, std::strlen(text));
}

// prefix, the formatted message and suffix as one text, handed to write.
template <typename WRITE>
void Format(const char* prefix, const char* suffix, const char* format, va_list args, WRITE write)
{
    char line[kLineBuffer];
    va_list copy;
    // Formatting uses up an argument list, so the first pass takes a copy and args stays fresh for
    // the second pass that a long line needs.
    va_copy(copy, args);
    const size_t head = std::strlen(prefix);
    const size_t tail = std::strlen(suffix);
    // The message goes straight to its final place behind the prefix: after "<!> " it starts at
    // offset 4 with 1020 bytes left. The result is the full length even when the text was cut.
    const int length = head + tail < sizeof line
                           ? std::vsnprintf(line + head, sizeof line - head, format, copy)
                           : std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative result, a formatting failure, counts as an empty message, so prefix and suffix
    // are still written.
    const size_t body = length > 0 ? static_cast<size_t>(length) : 0;
    // Strictly less keeps a byte for the terminator: with 4 bytes each of prefix and suffix, a
    // body of 1015 gives 1023 and fits, while 1016 takes the string path.
    if (head + body + tail < sizeof line)
    {
        std::memcpy(line, prefix, head);
        std::memcpy(line + head + body, suffix, tail + 1);
        write(line, head + body + tail);
        return;
    }
    std::string text(body, '\0');
    if (body > 0)
        std::vsnprintf(&text[0], body + 1, format, args);
    text = prefix + text + suffix;
    write(text.c_str(), text.size());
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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16], clock[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    char line[kLineBuffer];
    const int length =
        std::snprintf(line, sizeof line, "\n===============%s %s %s===============\n", word, date, clock);
    // snprintf reports the untruncated length, so it is capped at the 1023 characters the buffer
    // can really hold.
    if (length > 0)
        AppendText(line, std::min(static_cast<size_t>(length), sizeof line - 1));
}

void CLog::Write(const char* prefix, const char* suffix, const char* format, va_list args, bool echo)
{
    if (CLogCapture* capture = t_capture)
    {
        // The text may sit in Format's stack buffer, so the capture keeps its own copy.
        Format(prefix, suffix, format, args,
               [capture, echo](const char* text, size_t length) {
                   (capture->split ? capture->second : capture->first)
                       .push_back({std::string(text, length), echo});
               });
        return;
    }
    Format(prefix, suffix, format, args,
           [echo](const char* text, size_t length)
           {
               if (echo)
                   std::fwrite(text, 1, length, stderr);
               AppendText(text, length);
           });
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
    Append("\n===============Restart===============\n", false);
}
