// printf-style formatting into a std::string, for messages built before they are logged or printed.
#pragma once

#include <string>

// The formatted text, cut at 511 characters.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
