// Running the importer in a test folder, and the third-party samples it is tried on.
#pragma once

#include "math/vec4.h"
#include "support/child_process.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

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
struct XQA_KEY
{
    float frame;
    vec4 rotation;
};
struct XQA_FILE
{
    int32_t total = 0;
    std::vector<std::pair<int32_t, std::vector<XQA_KEY>>> bones; // bone id, rotation keys
};

template <typename T> inline T Take(const std::string& bytes, size_t& at)
{
    T v{};
    if (at + sizeof v <= bytes.size())
        std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return v;
}

// The clip file as stored: header, then per bone its keys (w restored as the negative root).
inline XQA_FILE ReadClip(const std::string& bytes)
{
    XQA_FILE clip;
    size_t at = 0;
    clip.total = Take<int32_t>(bytes, at);
    const uint16_t count = Take<uint16_t>(bytes, at);
    for (uint16_t b = 0; b < count && at < bytes.size(); ++b)
    {
        const int32_t id = Take<int32_t>(bytes, at);
        const int32_t positions = Take<int32_t>(bytes, at);
        at += static_cast<size_t>(std::max(positions, 0)) * 16;
        const int32_t rotations = Take<int32_t>(bytes, at);
        std::vector<XQA_KEY> keys;
        for (int32_t k = 0; k < rotations && at < bytes.size(); ++k)
        {
            XQA_KEY key;
            key.frame = Take<float>(bytes, at);
            const float x = Take<float>(bytes, at), y = Take<float>(bytes, at), z = Take<float>(bytes, at);
            const float r = 1.0f - x * x - y * y - z * z;
            key.rotation = vec4(x, y, z, r > 0.0f ? -std::sqrt(r) : 0.0f);
            keys.push_back(key);
        }
        clip.bones.emplace_back(id, keys);
    }
    return clip;
}

inline std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace importfix
