// Writing through temporary names and renaming at the end.
#include "tools/import/output_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

// Only gathers: the bytes are moved into the list, and the disk stays untouched until Commit.
void OUTPUT_FILES::Add(const std::string& path, std::vector<uint8_t> bytes)
{
    files.push_back(PENDING{path, std::move(bytes)});
}

std::vector<std::string> OUTPUT_FILES::Paths() const
{
    std::vector<std::string> paths;
    for (const PENDING& f : files)
        paths.push_back(f.path);
    return paths;
}

bool OUTPUT_FILES::Commit(std::string& error)
{
    namespace fs = std::filesystem;
    // Gains exactly one entry per file in the first loop, so written[i] is the temporary name of
    // files[i] in the second.
    std::vector<std::string> written;
    const auto fail = [&](const std::string& what)
    {
        std::error_code ignored;
        for (const std::string& temp : written)
            fs::remove(temp, ignored);
        error = what;
        return false;
    };
    for (const PENDING& f : files)
    {
        std::error_code ec;
        const fs::path folder = fs::path(f.path).parent_path();
        if (!folder.empty())
            fs::create_directories(folder, ec);
        if (ec)
            return fail("cannot create " + folder.string() + ": " + ec.message());
        const std::string temp = f.path + ".part";
        FILE* out = std::fopen(temp.c_str(), "wb");
        if (!out)
            return fail("cannot write " + temp);
        // Listed as soon as it is open, before the write, so that a half-written file is removed
        // too.
        written.push_back(temp);
        const bool ok = std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
        // fclose stands first so that it runs even after a short write; buffered bytes may also
        // fail only here.
        if (std::fclose(out) != 0 || !ok)
            return fail("cannot write " + temp);
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        std::error_code ec;
        fs::rename(written[i], files[i].path, ec);
        if (ec)
        {
            // The entries before i have been renamed and no longer exist as temporaries. The erase
            // shifts the list, so the message builds its name from files[i].
            written.erase(written.begin(), written.begin() + static_cast<long>(i));
            return fail("cannot rename " + files[i].path + ".part: " + ec.message());
        }
    }
    return true;
}
