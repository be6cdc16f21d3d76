// FormatText: vsnprintf into a fixed buffer (it cuts what does not fit and always terminates).
#include "core/text_format.h"

#include <cstdarg>
#include <cstdio>

std::string FormatText(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
