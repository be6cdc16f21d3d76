// Scratch folder and input files for the fuzz harnesses.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string g_scratch; // the folder EnterScratchFolder made, empty before

// Registered with atexit, so it runs on a normal exit but not after abort, which skips such
// handlers.
void RemoveScratch()
{
    if (g_scratch.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(g_scratch, ec);
}

std::string ScratchParent()
{
    // A folder the caller removes afterwards (scripts/fuzz.sh): a harness that a report ends
    // skips the removal at exit.
    const char* own = std::getenv("ANIM_FUZZ_SCRATCH");
    if (own && *own)
        return own;
    struct stat st;
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}
} // namespace

void EnterScratchFolder()
{
    if (!g_scratch.empty())
        return;
    std::string templ = ScratchParent() + "/animfuzz_XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so templ holds the real name for chdir; log.txt is a
    // relative path, so it must be made after the change of folder.
    if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0 || mkdir("log.txt", 0700) != 0)
    {
        std::perror("fuzz: scratch folder");
        std::abort();
    }
    g_scratch = templ;
    std::atexit(RemoveScratch);
}

void WriteInput(const char* path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path, "wb");
    // The size test keeps an empty input out of fwrite; fclose is checked because buffered bytes
    // may fail to reach the disk only then.
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
    {
        std::perror(path);
        std::abort();
    }
}

void Require(bool condition, const char* message)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz: property broken: %s\n", message);
    std::abort();
}
