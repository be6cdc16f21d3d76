/*
 * Makes a uniquely named folder the process's current directory and undoes both on destruction.
 * The current directory is process-wide, so nested objects must end in reverse order of creation.
 * Files are reached through the absolute path, whatever the current directory is by then.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

TempDir::TempDir()
{
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
        previous = cwd;
    char templ[] = "/tmp/animtest_XXXXXX";
    const char* made = mkdtemp(templ);
    path = made ? made : "/tmp";
    if (chdir(path.c_str()) != 0)
        std::abort();
}

TempDir::~TempDir()
{
    if (!previous.empty() && chdir(previous.c_str()) != 0)
        std::abort();
    std::error_code ec;
    // When mkdtemp failed, path is the shared /tmp itself, which must not be deleted.
    if (path != "/tmp")
        std::filesystem::remove_all(path, ec);
}

void TempDir::WriteFile(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(path + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::ReadFile(const std::string& name) const
{
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
