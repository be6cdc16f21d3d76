// TempDir: a fresh folder under /tmp that becomes the current directory for the test's lifetime;
// the previous directory is restored and the folder removed afterwards.
#pragma once

#include <string>

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete; // owns the folder
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    // Writes a file (relative to the folder) with the given bytes; creates no parent folders.
    void WriteFile(const std::string& name, const std::string& bytes) const;
    // The bytes of a file, empty when missing.
    std::string ReadFile(const std::string& name) const;

private:
    std::string path;
    std::string previous;
};
