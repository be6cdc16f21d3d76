// Engine files copied only where the model's folder lacks them or holds other bytes.
#include "viewer/engine_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Compares the cheap facts first, the type of b and the two sizes, and reads contents only when
// those match. A file that cannot be examined or opened counts as different, so Bring goes on to
// copy it.
bool SameBytes(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    // A failed file_size returns the largest value, so two failures would look like equal sizes;
    // the final test of ec catches that.
    if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return fa && fb &&
           std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

std::string CannotWrite(const fs::path& folder, const std::error_code& ec)
{
    return "cannot write the engine files into " + folder.string() + " (" + ec.message() + ")";
}

// One file, copied unless the destination holds the same bytes.
bool Bring(const fs::path& from, const fs::path& to, std::string& error)
{
    if (SameBytes(from, to))
        return true;
    std::error_code ec;
    // copy_file does not create parent folders, so they must exist before it runs.
    fs::create_directories(to.parent_path(), ec);
    if (!ec)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        error = CannotWrite(to.parent_path(), ec);
    return !ec;
}
} // namespace

bool BringEngineFiles(const std::string& run, const std::string& folder, std::string& error)
{
    const fs::path source(run), target(folder);
    std::error_code ec;
    std::vector<fs::path> files; // relative to both folders
    // Each path is kept relative to the run folder, so run/shaders/a/b is listed as shaders/a/b
    // and can be joined to either root. A failed increment sets ec, which ends the walk and is
    // reported below.
    for (fs::recursive_directory_iterator it(source / "shaders", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(fs::relative(it->path(), source, ec));
    if (ec || files.empty())
    {
        error = "no shaders in " + (source / "shaders").string() + (ec ? " (" + ec.message() + ")" : "");
        return false;
    }
    // Both textures are checked before the copy loop starts, so a missing one leaves the target
    // folder untouched.
    for (const char* name : {"checker.bmp", "font.tga"})
    {
        if (!fs::is_regular_file(source / "textury" / name, ec))
        {
            error = std::string(name) + " missing in " + (source / "textury").string();
            return false;
        }
        files.push_back(fs::path("textury") / name);
    }
    for (const fs::path& file : files)
        if (!Bring(source / file, target / file, error))
            return false;
    return true;
}
