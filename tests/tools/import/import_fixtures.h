// Running the importer in a test folder, and the third-party samples it is tried on.
#pragma once

#include "support/child_process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace importfix
{
inline const std::string kRealData = ANIM_REALDATA_DIR;
inline const char* kImporter = ANIM_BIN_DIR "/xq2import";

inline bool HaveRealData()
{
    return std::filesystem::is_directory(kRealData + "/gltf");
}

struct RUN
{
    int status = -1;
    std::string out, err;
};

// Runs xq2import with args in folder (stdout and stderr are captured there).
inline RUN Import(const std::vector<std::string>& args, const std::string& folder)
{
    ChildProcess child;
    RUN run;
    if (!child.Start(kImporter, args, folder, {}))
        return run;
    run.status = child.Wait(240.0);
    run.out = child.Stdout();
    run.err = child.Stderr();
    return run;
}

// Base64 of bytes, for the data URIs of small generated glTF files.
inline std::string Base64(const std::vector<unsigned char>& bytes)
{
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const unsigned v = (bytes[i] << 16) | ((i + 1 < bytes.size() ? bytes[i + 1] : 0) << 8) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}
} // namespace importfix
