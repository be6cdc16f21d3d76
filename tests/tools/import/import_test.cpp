// The importer as a user runs it: bad input gets one line on stderr, a non-zero status and no file;
// an import run twice writes the same bytes; --list writes nothing.
#include "import_fixtures.h"
#include "support/temp_dir.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace fs = std::filesystem;
using namespace importfix;

namespace
{
// Appends the float's four bytes in the host's memory order. glTF buffers are little-endian, so
// the result is a valid glTF buffer on a little-endian host.
void AppendFloat(std::vector<unsigned char>& b, float f)
{
    unsigned char raw[4];
    std::memcpy(raw, &f, 4);
    b.insert(b.end(), raw, raw + 4);
}

// The joints of a generated skin: each joint's parent (-1 for a joint at the top of the scene) and
// the joint each vertex follows in full.
struct GEN_SKIN
{
    std::vector<int> parents;
    std::vector<int> vertexJoint;
};

// roots joints, each at the top of the scene (so none can be merged into a parent), the vertices
// shared out among them in turn.
GEN_SKIN Roots(int roots)
{
    GEN_SKIN skin;
    skin.parents.assign(static_cast<size_t>(roots), -1);
    // The vertex count is rounded up to whole triangles, because the mesh is drawn without
    // indices. 3 joints give 3 vertices; 40 joints give 42, and the last two wrap round to joints
    // 0 and 1. Every joint therefore has at least one vertex and counts as used.
    for (int v = 0; v < ((roots + 2) / 3) * 3; ++v)
        skin.vertexJoint.push_back(v % roots);
    return skin;
}

// A root joint with used children that carry one triangle each, unused children that carry none,
// and twice as many triangles of its own.
GEN_SKIN Star(int used, int unused)
{
    GEN_SKIN skin;
    // Every joint starts as a child of joint 0, then joint 0 itself becomes the top. Star(39, 5)
    // makes 1 + 39 + 5 = 45 joints.
    skin.parents.assign(static_cast<size_t>(1 + used + unused), 0);
    skin.parents[0] = -1;
    for (int t = 0; t < 2 * used; ++t)
        skin.vertexJoint.insert(skin.vertexJoint.end(), 3, 0);
    // Joints 1 to used get three vertices each. The joints numbered after them never appear in
    // vertexJoint, and that alone is what makes them unused.
    for (int c = 1; c <= used; ++c)
        skin.vertexJoint.insert(skin.vertexJoint.end(), 3, c);
    return skin;
}

// A glTF of one triangle list whose mesh has the given name, skinned when skin has joints.
std::string GeneratedGltf(const std::string& meshName, const GEN_SKIN& skin, bool inverseBinds = true)
{
    // Counts all joints of the skin, children included, not only those at the top. Zero selects
    // the plain form: one triangle of three vertices with no skin, joint or weight data.
    const int roots = static_cast<int>(skin.parents.size());
    const int vertices = roots > 0 ? static_cast<int>(skin.vertexJoint.size()) : 3;
    std::vector<unsigned char> buffer;
    // Triangle k has the corners (0, k), (1, k) and (2, k + 1), so none is degenerate and none
    // coincides with another. Vertex 5, for example, lands on (2, 2).
    for (int v = 0; v < vertices; ++v)
    {
        AppendFloat(buffer, static_cast<float>(v % 3));
        AppendFloat(buffer, static_cast<float>(v / 3 + (v % 3 == 2 ? 1 : 0)));
        AppendFloat(buffer, 0.0f);
    }
    // The buffer holds four blocks one after another: positions, joint indices, weights, inverse
    // binds. Each size is what the buffer has grown by since the earlier blocks, so these lines
    // must stay between the loops that fill it.
    const size_t positions = buffer.size();
    // Four one-byte joint indices per vertex, of which only the first carries weight. A joint
    // number has to fit in one byte, so a skin can have at most 256 joints here.
    for (int v = 0; v < vertices && roots > 0; ++v)
        buffer.insert(buffer.end(),
                      {static_cast<unsigned char>(skin.vertexJoint[static_cast<size_t>(v)]), 0, 0, 0});
    const size_t joints = buffer.size() - positions;
    // The full weight goes to the first index, so the four weights add up to 1 and the zeros in
    // the other index slots have no effect.
    for (int v = 0; v < vertices && roots > 0; ++v)
        for (float w : {1.0f, 0.0f, 0.0f, 0.0f})
            AppendFloat(buffer, w);
    const size_t weights = buffer.size() - positions - joints;
    // Identity inverse bind matrices (Assimp's glTF reader needs them).
    for (int j = 0; j < roots && inverseBinds; ++j)
        for (int e = 0; e < 16; ++e)
            AppendFloat(buffer, e % 5 == 0 ? 1.0f : 0.0f);
    const size_t binds = buffer.size() - positions - joints - weights;

    // The mesh node is node 0, so joint j is node j + 1 everywhere below: in the children lists,
    // the scene's node list and the skin's joint list.
    std::string nodes = "{\"name\":\"body\",\"mesh\":0" + std::string(roots > 0 ? ",\"skin\":0" : "") + "}";
    std::string sceneNodes = "0", jointList;
    for (int j = 0; j < roots; ++j)
    {
        std::string children;
        // Collects the joints whose parent is j. In Star(2, 1) joint 0 gets the children 2,3,4 and
        // the others get none; for those the children key is left out, since glTF does not allow
        // an empty list.
        for (int c = 0; c < roots; ++c)
            if (skin.parents[static_cast<size_t>(c)] == j)
                children += (children.empty() ? "" : ",") + std::to_string(c + 1);
        nodes += ",{\"name\":\"joint" + std::to_string(j) + "\"" +
                 (children.empty() ? "" : ",\"children\":[" + children + "]") + "}";
        // Only joints without a parent are listed in the scene beside the mesh node; the others
        // are reached through their parent's children.
        if (skin.parents[static_cast<size_t>(j)] < 0)
            sceneNodes += "," + std::to_string(j + 1);
        jointList += (j ? "," : "") + std::to_string(j + 1);
    }
    std::string attributes = "\"POSITION\":0";
    std::string accessors = "{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(vertices) +
                            ",\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[2,100,0]}";
    std::string views = "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" + std::to_string(positions) + "}";
    // Accessor n reads buffer view n, and the attributes and the skin refer to these numbers, so
    // the order of the entries matters. With 3 joints and 3 vertices the blocks take 36, 12, 48
    // and 192 bytes, which puts views 1 to 3 at the offsets 36, 48 and 96.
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
    // The primitive names no index accessor, so each three vertices in a row form a triangle. The
    // buffer is embedded as a data URI, which makes the input a single file. meshName goes in
    // unescaped and must hold no quote or backslash. Without inverse binds only the skin's
    // reference to accessor 3 is dropped.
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

// The first bytes of a file. A shorter file comes back whole, and one that cannot be opened gives
// an empty string.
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
        // rfind with position 0 is a test for a leading "child_". The name is relative to folder,
        // so only entries directly in folder, not those in its subfolders, are left out by it.
        const std::string name = fs::relative(e.path(), folder).string();
        if (!e.is_regular_file() || name.rfind("child_", 0) == 0)
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(
            name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    // Directory iteration has no defined order. Sorting by path lets two folders be compared entry
    // by entry.
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

TEST(Importer, BadInputGetsOneLineAStatusAndNoFile)
{
    TempDir dir;
    dir.WriteFile("noise.gltf", "{ this is not json");
    // Well-formed glTF whose only node has no mesh, so the file parses and fails later, on its
    // content.
    dir.WriteFile("empty.gltf", "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                                "\"nodes\":[{\"name\":\"nothing\"}]}");
    // The empty skin gives a plain triangle, so the 70-byte mesh name is the only thing wrong with
    // this file.
    dir.WriteFile("longname.gltf", GeneratedGltf(std::string(70, 'n'), {}));
    // All 40 joints have vertices, so none can be dropped, and none has a parent to merge into.
    // The count therefore stays above the limit of 32.
    dir.WriteFile("roots.gltf", GeneratedGltf("body", Roots(40)));
    // Assimp's own reader stops the process on this one; the importer reports it.
    dir.WriteFile("nobinds.gltf", GeneratedGltf("body", Roots(3), false));
    const bool real = HaveRealData();
    if (real)
        dir.WriteFile("cut.glb", Truncated(kRealData + "/gltf/CesiumMan.glb", 4000));
    struct CASE
    {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Status 1 stands for input that fails and 2 for a bad command line. noise.gltf occurs with
    // both: the wrong height has to be reported instead of the unreadable file.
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
    {
        cases.push_back({{"cut.glb", "out"}, 1, "cut.glb: cannot be read"});
        cases.push_back(
            {{kRealData + "/gltf/malformed_assimp/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "out"},
             1,
             "BoxWithInfinites.glb: vertex positions that are not finite numbers"});
        cases.push_back({{kRealData + "/gltf/malformed_assimp/RecursiveNodes/RecursiveNodes.gltf", "out"},
                         1,
                         "RecursiveNodes.gltf: cannot be read"});
    }
    // All cases share one folder and the same output name. A case that did create "out" would make
    // the ones after it fail as well, so look at the first failure.
    for (const CASE& c : cases)
    {
        const RUN run = Import(c.args, dir.Path());
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Counting newlines proves that there is one line in all, so extra output from the reader
        // library would fail here too.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "out")) << "nothing is written for bad input";
    }
}

TEST(Importer, GeneratedSkinWithinTheLimitImportsAndTheListWritesNothing)
{
    TempDir dir;
    dir.WriteFile("skin.gltf", GeneratedGltf("body", Roots(3)));
    // The list run comes first, while the folder holds no output yet; after the import the check
    // for a stray model file would prove less.
    const RUN list = Import({"skin.gltf", "--list"}, dir.Path());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("bones: 3"), std::string::npos) << list.out;
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "skin.xq2"));
    const RUN run = Import({"skin.gltf", "out"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "out/skin.xq2"));
    // The generated glTF has no material or image, yet a texture file is expected beside the
    // model.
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
    // The runs write to separate folders, and Outputs gives paths relative to each, so equal runs
    // give equal names.
    ASSERT_EQ(Import({input, "a"}, dir.Path()).status, 0);
    ASSERT_EQ(Import({input, "b"}, dir.Path()).status, 0);
    const auto a = Outputs(fs::path(dir.Path()) / "a");
    const auto b = Outputs(fs::path(dir.Path()) / "b");
    // Without a minimum count, two empty folders would compare as equal and the test would pass on
    // nothing.
    ASSERT_GE(a.size(), 3u) << "model, clip and texture";
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].first, b[i].first);
        // The comparison is made inside EXPECT_TRUE so that a failure prints the file's name and
        // not its binary contents.
        EXPECT_TRUE(a[i].second == b[i].second) << a[i].first << " differs between runs";
    }
}

TEST(Importer, MoreThan32BonesDropUnusedThenMergeTheLightestLeaves)
{
    TempDir dir;
    const struct
    {
        int used, unused;
        const char* summary; // the model line's bone count and its reduction
    } cases[] = {
        {20, 5, "26 bones, scale"},                              // within the limit: unused bones stay
        {31, 6, "32 bones (of 38: 6 unused dropped, 0 merged)"}, // dropping is enough
        {39, 5, "32 bones (of 45: 5 unused dropped, 8 merged)"}, // then eight leaves merge
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.summary);
        dir.WriteFile("star.gltf", GeneratedGltf("body", Star(c.used, c.unused)));
        // The input file is overwritten in each round, while the output folder is named after
        // used, which differs in every case.
        const std::string out = "star" + std::to_string(c.used);
        const RUN run = Import({"star.gltf", out}, dir.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
    }
}

TEST(Importer, ClipsKeepTheSourcesFrameTimesAndCloseItsLoops)
{
    if (!HaveRealData())
        GTEST_SKIP() << "no third-party models under " << kRealData;
    TempDir dir;
    // These counts are checked after the loop, so that the branches for looping and on-frame clips
    // cannot be skipped for every sample unnoticed.
    int loopingClips = 0, onFrameClips = 0;
    for (const char* sample :
         {"gltf/CesiumMan.glb", "gltf/RiggedFigure.glb", "gltf/SimpleSkin/SimpleSkin.gltf"})
    {
        SCOPED_TRACE(sample);
        const std::string input = kRealData + "/" + sample;
        ASSERT_EQ(Import({input, "."}, dir.Path()).status, 0);
        Assimp::Importer importer;
        // Flags of 0 ask for no post-processing, so the keys are those of the source. The scene
        // belongs to importer and is valid only while importer lives.
        const aiScene* scene = importer.ReadFile(input, 0);
        ASSERT_TRUE(scene && scene->mNumAnimations > 0);
        const aiAnimation* animation = scene->mAnimations[0];
        // A file may leave the tick rate at 0; 25 ticks per second is assumed then.
        const double tps = animation->mTicksPerSecond > 0 ? animation->mTicksPerSecond : 25.0;
        const std::string name = fs::path(sample).stem().string();
        const XQA_FILE clip = ReadClip(Bytes(name + "_clip0.xqa"));
        int closed = 0, open = 0;
        for (unsigned c = 0; c < animation->mNumChannels; ++c)
        {
            const aiNodeAnim* channel = animation->mChannels[c];
            // A channel with a single rotation key says nothing about looping and counts neither
            // as closed nor as open.
            if (channel->mNumRotationKeys < 2)
                continue;
            const aiQuaternion& first = channel->mRotationKeys[0].mValue;
            const aiQuaternion& last = channel->mRotationKeys[channel->mNumRotationKeys - 1].mValue;
            // q and -q are the same rotation, so the absolute value of the dot product is compared
            // with 1. If the last key is the negated first, the product is -1 and the channel
            // still counts as closed.
            const bool loops = std::fabs(std::fabs(first.w * last.w + first.x * last.x + first.y * last.y +
                                                   first.z * last.z) -
                                         1.0) < 1e-7;
            (loops ? closed : open) += 1;
        }
        // Every block of a clip whose source channels all return to their first rotation ends on
        // exactly its first key.
        loopingClips += open == 0 ? 1 : 0;
        if (open == 0)
            for (const auto& bone : clip.bones)
            {
                ASSERT_FALSE(bone.second.empty());
                // Equality is exact: the loop's end has to be a copy of its start, not merely
                // close to it.
                EXPECT_EQ(bone.second.front().rotation.x, bone.second.back().rotation.x)
                    << "bone " << bone.first;
                EXPECT_EQ(bone.second.front().rotation.y, bone.second.back().rotation.y)
                    << "bone " << bone.first;
                EXPECT_EQ(bone.second.front().rotation.z, bone.second.back().rotation.z)
                    << "bone " << bone.first;
            }
        // Source keys on frames are kept as they are: no more keys than the source has, at its frames.
        bool onFrames = true;
        for (unsigned c = 0; c < animation->mNumChannels; ++c)
            for (unsigned k = 0; k < animation->mChannels[c]->mNumRotationKeys; ++k)
            {
                // Ticks over ticks per second give seconds, and 30 frames a second give the frame.
                // At 1000 ticks per second a key at 100 is frame 3, while one at 50 is frame 1.5.
                // A single key off the grid makes the whole clip count as resampled.
                const double f = animation->mChannels[c]->mRotationKeys[k].mTime / tps * 30.0;
                onFrames = onFrames && std::fabs(f - std::round(f)) < 1e-3;
            }
        for (const auto& bone : clip.bones)
        {
            EXPECT_EQ(bone.second.front().frame, 0.0f);
            EXPECT_EQ(bone.second.back().frame, static_cast<float>(clip.total));
            if (!onFrames)
            {
                // Both ends are included, so a clip whose total is 30 has 31 keys.
                EXPECT_EQ(bone.second.size(), static_cast<size_t>(clip.total) + 1) << "every frame";
            }
            for (const XQA_KEY& k : bone.second)
                EXPECT_EQ(k.frame, std::round(k.frame));
        }
        onFrameClips += onFrames ? 1 : 0;
        if (onFrames)
        {
            size_t most = 0;
            for (unsigned c = 0; c < animation->mNumChannels; ++c)
                most = std::max<size_t>(most, animation->mChannels[c]->mNumRotationKeys);
            // The two extra keys allow for a first and a last frame at which the source has no key
            // of its own.
            for (const auto& bone : clip.bones)
                EXPECT_LE(bone.second.size(), most + 2) << "the source's key times and both ends";
        }
        EXPECT_GT(closed + open, 0);
    }
    EXPECT_GT(loopingClips, 0) << "a sample that loops";
    EXPECT_GT(onFrameClips, 0) << "a sample keyed on frames";
    // 3 is the number of samples above, so at least one must have keys off the frames. Change it
    // together with the list.
    EXPECT_LT(onFrameClips, 3) << "a sample resampled";
}
