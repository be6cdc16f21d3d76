// Reading the log of a test's temporary folder: its text, its lines and how often a text occurs in
// it. The one place tests read "log.txt".
#pragma once

#include "support/temp_dir.h"

#include <cstddef>
#include <string>
#include <vector>

// The whole log of the test folder ("" when there is none).
inline std::string ReadLog(const TempDir& dir)
{
    return dir.ReadFile("log.txt");
}

// Occurrences of part in text (overlapping ones included).
inline std::size_t CountOccurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The log's complete, non-empty lines without the Start and End banners ("=====" lines).
inline std::vector<std::string> ReadLogLines(const TempDir& dir)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : ReadLog(dir))
        if (c == '\n')
        {
            if (!line.empty() && line.find("=====") == std::string::npos)
                lines.push_back(line);
            line.clear();
        }
        else
            line += c;
    return lines;
}

namespace fixtures
{
// The log of the current test folder.
inline std::string Log(const TempDir& dir)
{
    return ReadLog(dir);
}

// Occurrences of text in s.
inline int Count(const std::string& s, const std::string& text)
{
    return static_cast<int>(CountOccurrences(s, text));
}
} // namespace fixtures
