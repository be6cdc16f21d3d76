// The generated run folder as the end-to-end tests copy it: its data files (what the program reads
// besides its settings) and config.ini. Used by the e2e test files; reads ANIM_RUN_DIR only.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The data files of the run folder (relative paths): settings, logs and the build's stamps excluded.
inline std::vector<std::string> RunFolderFiles()
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path run(ANIM_RUN_DIR);
    for (fs::recursive_directory_iterator it(run, ec), end; !ec && it != end; it.increment(ec))
    {
        if (!it->is_regular_file())
            continue;
        const std::string rel = fs::relative(it->path(), run).generic_string();
        if (it->path().filename().string().rfind('.', 0) == 0)
            continue; // the build's own stamps, not read by the program
        if (rel == "config.ini" || rel == "log.txt" || rel.rfind("screenshots/", 0) == 0 ||
            rel.rfind("SHADER_ERRORS/", 0) == 0)
            continue;
        files.push_back(rel);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Copies the data files and config.ini of the run folder into the folder to; false when the run
// folder has no config.ini (not generated).
inline bool CopyRunFolder(const std::string& to)
{
    namespace fs = std::filesystem;
    const fs::path run(ANIM_RUN_DIR);
    if (!fs::exists(run / "config.ini"))
        return false;
    for (const std::string& rel : RunFolderFiles())
    {
        const fs::path target = fs::path(to) / rel;
        fs::create_directories(target.parent_path());
        fs::copy_file(run / rel, target);
    }
    fs::copy_file(run / "config.ini", fs::path(to) / "config.ini");
    return true;
}
