// Helpers of the demo-data tests: run the built generator into a folder, list and read its files,
// and pick the error lines out of log.txt. Header-only: each test executable includes it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gendata
{
// Runs ANIM_BIN_DIR/makedata with dir as its run folder; true when it exits with status 0.
inline bool RunMakedata(const std::string& dir)
{
    const std::string command = std::string("'") + ANIM_BIN_DIR + "/makedata' '" + dir + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

// Every regular file under dir, as paths relative to dir, sorted.
inline std::vector<std::string> ListFiles(const std::string& dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            files.push_back(std::filesystem::relative(it->path(), dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The bytes of a file (empty when it cannot be read).
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of log.txt in the current directory that carry the error marker.
inline std::vector<std::string> LogErrors()
{
    std::vector<std::string> errors;
    std::istringstream in(ReadBytes("log.txt"));
    std::string line;
    while (std::getline(in, line))
        if (line.find("<!>") != std::string::npos)
            errors.push_back(line);
    return errors;
}

// The demo's data files (the settings file, models, clips, morph targets).
inline const std::vector<std::string>& DemoFiles()
{
    static const std::vector<std::string> kFiles = {"config.ini", "scena.xq2",  "mocap2.xq2",
                                                    "walk.xqa",   "run.xqa",    "idle1.xqa",
                                                    "hello.xqa",  "morph1.xq2", "targets.xq2morph"};
    return kFiles;
}
} // namespace gendata
