// OUTPUT_FILES: the files of one import, gathered in memory and put in place together: each is
// written under a temporary name beside its final one, and only when all were written are they
// renamed; on any failure the temporary files are removed and nothing of the import is left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OUTPUT_FILES
{
public:
    void Add(const std::string& path, std::vector<uint8_t> bytes);
    // Creates the folders, writes and renames; false with error set on the first failure.
    bool Commit(std::string& error);
    // The final paths of the files added, in the order added.
    std::vector<std::string> Paths() const;

private:
    struct PENDING
    {
        std::string path;
        std::vector<uint8_t> bytes;
    };
    std::vector<PENDING> files;
};
