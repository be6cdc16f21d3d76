// The importer as a user runs it: bad input gets one line on stderr, a non-zero status and no file;
// an import run twice writes the same bytes; --list writes nothing.
#include "import_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace fs = std::filesystem;
using namespace importfix;

namespace
{
void AppendFloat(std::vector<unsigned char>& b, float f)
{
    unsigned char raw[4];
    std::memcpy(raw, &f, 4);
    b.insert(b.end(), raw, raw + 4);
}

// A glTF of one triangle list whose mesh has the given name; with roots > 0 it is skinned to that
// many joints, each a node of its own at the top of the scene (so none can be merged into a parent).
std::string GeneratedGltf(const std::string& meshName, int roots, bool inverseBinds = true)
{
    const int vertices = roots > 0 ? ((roots + 2) / 3) * 3 : 3;
    std::vector<unsigned char> buffer;
    for (int v = 0; v < vertices; ++v)
    {
        AppendFloat(buffer, static_cast<float>(v % 3));
        AppendFloat(buffer, static_cast<float>(v / 3 + (v % 3 == 2 ? 1 : 0)));
        AppendFloat(buffer, 0.0f);
    }
    const size_t positions = buffer.size();
    for (int v = 0; v < vertices && roots > 0; ++v)
        buffer.insert(buffer.end(), {static_cast<unsigned char>(v % roots), 0, 0, 0});
    const size_t joints = buffer.size() - positions;
    for (int v = 0; v < vertices && roots > 0; ++v)
        for (float w : {1.0f, 0.0f, 0.0f, 0.0f})
            AppendFloat(buffer, w);
    const size_t weights = buffer.size() - positions - joints;
    // Identity inverse bind matrices (Assimp's glTF reader needs them).
    for (int j = 0; j < roots && inverseBinds; ++j)
        for (int e = 0; e < 16; ++e)
            AppendFloat(buffer, e % 5 == 0 ? 1.0f : 0.0f);
    const size_t binds = buffer.size() - positions - joints - weights;

    std::string nodes = "{\"name\":\"body\",\"mesh\":0" + std::string(roots > 0 ? ",\"skin\":0" : "") + "}";
    std::string sceneNodes = "0", jointList;
    for (int j = 0; j < roots; ++j)
    {
        nodes += ",{\"name\":\"joint" + std::to_string(j) + "\"}";
        sceneNodes += "," + std::to_string(j + 1);
        jointList += (j ? "," : "") + std::to_string(j + 1);
    }
    std::string attributes = "\"POSITION\":0";
    std::string accessors = "{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(vertices) +
                            ",\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[2,100,0]}";
    std::string views = "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" + std::to_string(positions) + "}";
    if (roots > 0)
    {
        attributes += ",\"JOINTS_0\":1,\"WEIGHTS_0\":2";
        accessors += ",{\"bufferView\":1,\"componentType\":5121,\"count\":" + std::to_string(vertices) +
                     ",\"type\":\"VEC4\"},{\"bufferView\":2,\"componentType\":5126,\"count\":" +
                     std::to_string(vertices) + ",\"type\":\"VEC4\"}";
        views += ",{\"buffer\":0,\"byteOffset\":" + std::to_string(positions) +
                 ",\"byteLength\":" + std::to_string(joints) +
                 "},{\"buffer\":0,\"byteOffset\":" + std::to_string(positions + joints) +
                 ",\"byteLength\":" + std::to_string(weights) +
                 "},{\"buffer\":0,\"byteOffset\":" + std::to_string(positions + joints + weights) +
                 ",\"byteLength\":" + std::to_string(binds) + "}";
        accessors += ",{\"bufferView\":3,\"componentType\":5126,\"count\":" + std::to_string(roots) +
                     ",\"type\":\"MAT4\"}";
    }
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + sceneNodes +
           "]}],\"nodes\":[" + nodes + "],\"meshes\":[{\"name\":\"" + meshName +
           "\",\"primitives\":[{\"attributes\":{" + attributes + "}}]}]," +
           (roots > 0 ? "\"skins\":[{" + std::string(inverseBinds ? "\"inverseBindMatrices\":3," : "") +
                            "\"joints\":[" + jointList + "]}],"
                      : "") +
           "\"accessors\":[" + accessors + "],\"bufferViews\":[" + views +
           "],\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) +
           ",\"uri\":\"data:application/octet-stream;base64," + Base64(buffer) + "\"}]}";
}

std::string Truncated(const std::string& path, size_t bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.substr(0, std::min(bytes, all.size()));
}

// Every regular file below folder (the captured stdout and stderr aside), with its bytes.
std::vector<std::pair<std::string, std::string>> Outputs(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
    {
        const std::string name = fs::relative(e.path(), folder).string();
        if (!e.is_regular_file() || name.rfind("child_", 0) == 0)
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(
            name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

TEST(Importer, BadInputGetsOneLineAStatusAndNoFile)
{
    TempDir dir;
    dir.WriteFile("noise.gltf", "{ this is not json");
    dir.WriteFile("empty.gltf", "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                                "\"nodes\":[{\"name\":\"nothing\"}]}");
    dir.WriteFile("longname.gltf", GeneratedGltf(std::string(70, 'n'), 0));
    dir.WriteFile("roots.gltf", GeneratedGltf("body", 40));
    // Assimp's own reader stops the process on this one; the importer reports it.
    dir.WriteFile("nobinds.gltf", GeneratedGltf("body", 3, false));
    const bool real = HaveRealData();
    if (real)
        dir.WriteFile("cut.glb", Truncated(kRealData + "/gltf/CesiumMan.glb", 4000));
    struct CASE
    {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    std::vector<CASE> cases = {
        {{"missing.glb", "out"}, 1, "missing.glb: file not found"},
        {{"noise.gltf", "out"}, 1, "noise.gltf: cannot be read"},
        {{"empty.gltf", "out"}, 1, "empty.gltf: holds no mesh and no animation"},
        {{"longname.gltf", "out"}, 1, "is 70 bytes long; the model file keeps 63"},
        {{"roots.gltf", "out"}, 1, "40 bones, still 40 after dropping unused and merging light leaves"},
        {{"nobinds.gltf", "out"}, 1, "nobinds.gltf: cannot be read (the reader stopped on malformed data)"},
        {{"noise.gltf", "out", "--height", "-3"}, 2, "--height takes a positive number"},
        {{"noise.gltf"}, 2, "usage: xq2import"},
    };
    if (real)
        cases.push_back({{"cut.glb", "out"}, 1, "cut.glb: cannot be read"});
    for (const CASE& c : cases)
    {
        const RUN run = Import(c.args, dir.Path());
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "out")) << "nothing is written for bad input";
    }
}

TEST(Importer, GeneratedSkinWithinTheLimitImportsAndTheListWritesNothing)
{
    TempDir dir;
    dir.WriteFile("skin.gltf", GeneratedGltf("body", 3));
    const RUN list = Import({"skin.gltf", "--list"}, dir.Path());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("bones: 3"), std::string::npos) << list.out;
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "skin.xq2"));
    const RUN run = Import({"skin.gltf", "out"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "out/skin.xq2"));
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "out/textury/skin_00.tga"));
    for (const auto& f : Outputs(fs::path(dir.Path()) / "out"))
        EXPECT_EQ(f.first.find(".part"), std::string::npos) << "temporary file left: " << f.first;
}

TEST(Importer, TwoRunsWriteTheSameBytes)
{
    if (!HaveRealData())
        GTEST_SKIP() << "no third-party models under " << kRealData;
    TempDir dir;
    const std::string input = kRealData + "/gltf/CesiumMan.glb";
    ASSERT_EQ(Import({input, "a"}, dir.Path()).status, 0);
    ASSERT_EQ(Import({input, "b"}, dir.Path()).status, 0);
    const auto a = Outputs(fs::path(dir.Path()) / "a");
    const auto b = Outputs(fs::path(dir.Path()) / "b");
    ASSERT_GE(a.size(), 3u) << "model, clip and texture";
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].first, b[i].first);
        EXPECT_TRUE(a[i].second == b[i].second) << a[i].first << " differs between runs";
    }
}
