// Reading the log of a test's temporary folder: its text and how often a line occurs in it.
#pragma once

#include "support/temp_dir.h"

#include <string>

namespace fixtures
{
// The log of the current test folder.
inline std::string Log(const TempDir& dir)
{
    return dir.ReadFile("log.txt");
}

// Occurrences of text in s.
inline int Count(const std::string& s, const std::string& text)
{
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size()))
        ++n;
    return n;
}
} // namespace fixtures
