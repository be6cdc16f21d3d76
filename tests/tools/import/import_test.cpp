// The importer as a user runs it: bad input gets one line on stderr, a non-zero status and no file;
// an import run twice writes the same bytes; --list writes nothing.
#include "gltf_fixture.h"
#include "import_fixtures.h"
#include "support/temp_dir.h"

#include "anim/animated_skeleton.h"
#include "anim/skeleton.h"
#include "assets/model.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

namespace fs = std::filesystem;
using namespace importfix;

namespace
{
// A binary glTF of one JSON chunk (padded with spaces to four bytes, as the format asks) and, when
// binary is given, a binary chunk (padded with zeros).
std::string Glb(std::string json, std::string binary = "", bool withBinary = false)
{
    // The length is rounded up to a multiple of four: 10 characters become (10 + 3) / 4 * 4 = 12,
    // while 12 stay 12. Padding comes first, so the lengths written below count the padded bytes.
    json.resize((json.size() + 3) / 4 * 4, ' ');
    binary.resize((binary.size() + 3) / 4 * 4, '\0');
    // The four bytes are copied in the host's own order, and a .glb stores its numbers low byte
    // first, so the fixture needs a little-endian host.
    const auto word = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The explicit length of 4 keeps the zero byte that ends the chunk's tag; built from the
    // literal alone, the string would stop at that byte and the chunk header would be one byte
    // short.
    const std::string binChunk =
        withBinary ? word(static_cast<uint32_t>(binary.size())) + std::string("BIN\0", 4) + binary : "";
    // The total length counts the 12-byte file header, the 8-byte header of the JSON chunk, the
    // padded JSON and the whole binary chunk with its own header. A padded JSON of 100 bytes and
    // no binary gives 120.
    return "glTF" + word(2) + word(static_cast<uint32_t>(12 + 8 + json.size() + binChunk.size())) +
           word(static_cast<uint32_t>(json.size())) + "JSON" + json + binChunk;
}

// The bytes of base64 text (no padding check: the fixture writes it).
std::string FromBase64(const std::string& text)
{
    std::string out;
    // Digits are shifted in six bits at a time and bytes leave from the top of what is held. Bits
    // already written out stay in the word and fall off its upper end, which does no harm because
    // each output byte is masked.
    uint32_t bits = 0;
    int held = 0;
    for (char c : text)
    {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        // Decoding ends at the first padding sign or at any character outside the alphabet, and
        // the bytes gathered so far are the result.
        if (c == '=' || !at)
            break;
        bits = (bits << 6) | static_cast<uint32_t>(at - digits);
        held += 6;
        // Between 0 and 6 bits are left over from earlier digits, so one more digit gives at most
        // one byte. Digits 19 and 22 make 1238 with 12 bits held; the shift is then 12 - 8 = 4,
        // the byte is 1238 >> 4 = 77, and 4 bits stay for the next one. The subtraction inside the
        // shift also updates the count.
        if (held >= 8)
            out += static_cast<char>((bits >> (held -= 8)) & 0xFF);
    }
    return out;
}

// The generated file's one buffer: the data URI's text span (from the quote before "data:" to the
// closing quote) and its bytes.
struct DATA_URI
{
    // The span is half open: end is one past the closing quote, so replacing end - begin
    // characters from begin swaps the whole JSON string, quotes included.
    size_t begin = 0, end = 0;
    std::string bytes;
};
// The text must hold the prefix exactly as written here, because the offsets are computed from
// where it is found. They belong to the text passed in and go stale once something before them
// changes length.
DATA_URI DataUri(const std::string& gltf)
{
    DATA_URI uri;
    const std::string prefix = "\"data:application/octet-stream;base64,";
    uri.begin = gltf.find(prefix);
    // The search starts behind the opening quote. Base64 has no quote among its digits, so the
    // next one closes the string.
    uri.end = gltf.find('"', uri.begin + 1) + 1;
    // The digits run from behind the 38-character prefix up to the closing quote at end - 1. With
    // begin at 100 and 8 digits the quote is at 146 and end is 147, so the length is 147 - 1 - 100
    // - 38 = 8.
    uri.bytes = FromBase64(gltf.substr(uri.begin + prefix.size(), uri.end - 1 - uri.begin - prefix.size()));
    return uri;
}

// The text of the index-th object of the generated file's list ("accessors", "bufferViews"), whose
// objects hold no nested object, replaced by edit's result.
std::string EditListItem(std::string gltf, const std::string& list, size_t index,
                         const std::function<std::string(const std::string&)>& edit)
{
    // Every pass steps to the next opening brace, so index 0 takes one pass and index 5 takes six.
    // A nested object would be counted as an item, and an index past the list's end would run on
    // into whatever follows it.
    size_t at = gltf.find("\"" + list + "\":[");
    for (size_t i = 0; i <= index; ++i)
        at = gltf.find('{', at + 1);
    const size_t end = gltf.find('}', at) + 1;
    // The edit receives the object with both its braces, which WithMember relies on. The text was
    // taken by value, so the caller's copy keeps its content and one generated file can serve
    // several edits.
    return gltf.replace(at, end - at, edit(gltf.substr(at, end - at)));
}

// The value of member key (an unsigned number) in a flat JSON object's text set to value.
std::string WithMember(std::string object, const std::string& key, uint64_t value)
{
    // The quotes and the colon are part of the search, so a key matches as a whole name and not as
    // the tail of a longer one.
    const size_t at = object.find("\"" + key + "\":");
    // An absent member goes in right behind the opening brace with a comma after it, so the object
    // must already have another member. {"buffer":0} given byteOffset 12 becomes
    // {"byteOffset":12,"buffer":0}.
    if (at == std::string::npos)
        return object.insert(1, "\"" + key + "\":" + std::to_string(value) + ",");
    // The 3 stands for the key's two quotes and its colon. In {"count":15} the key's quote is at
    // 1, so the number starts at 1 + 5 + 3 = 9 and ends before the brace at 11.
    const size_t from = at + key.size() + 3;
    const size_t to = object.find_first_of(",}", from);
    return object.replace(from, to - from, std::to_string(value));
}

// An absent member reads as 0. A present one must start with a digit right behind the colon; the
// conversion stops by itself at the comma or brace that follows.
uint64_t MemberOf(const std::string& object, const std::string& key)
{
    const size_t at = object.find("\"" + key + "\":");
    return at == std::string::npos ? 0 : std::stoull(object.substr(at + key.size() + 3));
}

// Two joints: joint 0 turns on held keys (accessors 4: times, 5: values), joint 1 slides on a cubic
// spline (6: times, 7: in-tangents, values and out-tangents), over five keys a quarter second apart.
// Joint 0 has no name, so Assimp calls it by its place ("nodes[1]").
GEN_MODEL HeldAndSpline()
{
    GEN_MODEL model;
    model.skin.names = {"", "slider"};
    model.skin.parents = {-1, 0};
    // Each joint gets one triangle, so both have weighted vertices and neither is an unused bone.
    model.skin.vertexJoint = {0, 0, 0, 1, 1, 1};
    model.skin.offsets = {{0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    model.clips = {GEN_CLIP{"modes", {}, {}}};
    // The order of the two tracks matters to the tests below: the held one is sampler 0 and the
    // spline sampler 1 in the messages they expect, and their edits pick accessors and buffer
    // views by number.
    GEN_TRACK held{0, 0, "rotation", {}, {}, "STEP"}, spline{0, 1, "translation", {}, {}, "CUBICSPLINE"};
    for (int k = 0; k <= 4; ++k)
    {
        // Even keys get -1 and odd keys 1, so neighbouring keys always differ and a held value
        // can't be mistaken for the one after it.
        const float t = 0.25f * static_cast<float>(k), sign = k % 2 ? 1.0f : -1.0f;
        held.times.push_back(t);
        spline.times.push_back(t);
        // A quaternion holds the sine and cosine of half the turn, so 0.3 radians here is a turn
        // of 0.6 radians, about 34.4 degrees.
        const float half = 0.3f * sign; // a turn of about 35 degrees about y, one way and the other
        held.values.insert(held.values.end(), {0.0f, std::sin(half), 0.0f, std::cos(half)});
        // Nine floats a key: in-tangent, value, out-tangent, three components each. Five keys make
        // 45 floats, which the accessor counts as 15 elements, three for each time.
        spline.values.insert(spline.values.end(), {2.0f * sign, 0.0f, 1.0f, 0.1f * static_cast<float>(k),
                                                   1.0f, 0.0f, -sign, 1.0f, 0.5f});
    }
    model.tracks = {held, spline};
    return model;
}

// A file shorter than the limit comes back whole, and one that can't be opened comes back as an
// empty string.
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
        // Names are relative to the folder, so the lists of two different output folders can be
        // compared entry by entry.
        const std::string name = fs::relative(e.path(), folder).string();
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test. As the name is a relative path, it skips captured output directly in the
        // folder and not a file of that name in a subfolder.
        if (!e.is_regular_file() || name.rfind("child_", 0) == 0)
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(
            name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    // Directory iteration has no defined order. Without the sort, two equal folders could give
    // lists that differ.
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

// Each input is broken in one way, and the expected text is a fragment that names that fault, so
// an input refused for some other reason fails the test.
TEST(Importer, BadInputGetsOneLineAStatusAndNoFile)
{
    TempDir dir;
    dir.WriteFile("noise.gltf", "{ this is not json");
    // This one is well-formed JSON with a scene and a named node, so it must get past the syntax
    // check and be refused for having nothing to import.
    dir.WriteFile("empty.gltf", "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                                "\"nodes\":[{\"name\":\"nothing\"}]}");
    dir.WriteFile("longname.gltf", GeneratedGltf(std::string(70, 'n'), {}));
    dir.WriteFile("roots.gltf", GeneratedGltf("body", Roots(40)));
    // Assimp's own reader stops the process on this one; the importer reports it.
    dir.WriteFile("nobinds.gltf", GeneratedGltf("body", Roots(3), false));
    const bool real = HaveRealData();
    const std::string skin = GeneratedGltf("body", Roots(3));
    // Only the end is cut off: the header still gives the full length, and that mismatch is what
    // the importer has to report.
    dir.WriteFile("cut.glb", Glb(skin).substr(0, 1000));
    std::string damaged = skin;
    // Overwriting the quote that opens a member name breaks the JSON without changing its length.
    // The lengths in the .glb made from it therefore stay true, and the error has to come from the
    // JSON itself.
    damaged[skin.find("\"nodes\"")] = '[';
    dir.WriteFile("damaged.glb", Glb(damaged));
    dir.WriteFile("damaged.gltf", damaged);
    fs::create_directories(fs::path(dir.Path()) / "folder.gltf");
    if (real)
        dir.WriteFile("cut_cesium.glb", Truncated(kRealData + "/gltf/CesiumMan.glb", 1000));
    struct CASE
    {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Status 1 stands for an input that can't be imported and 2 for a wrong command line. The two
    // --height cases use noise.gltf, which would give 1 on its own, so getting 2 shows that the
    // option is refused before the file counts.
    std::vector<CASE> cases = {
        {{"missing.glb", "out"}, 1, "missing.glb: file not found"},
        {{"noise.gltf", "out"}, 1, "noise.gltf: a damaged glTF: its JSON is not well-formed at byte 3"},
        {{"folder.gltf", "out"}, 1, "folder.gltf: a folder, not a model file"},
        {{"cut.glb", "out"}, 1, "cut.glb: a truncated glTF binary: its header gives"},
        {{"damaged.glb", "out"}, 1, "damaged.glb: a damaged glTF: its JSON is not well-formed at byte"},
        {{"damaged.gltf", "out"}, 1, "damaged.gltf: a damaged glTF: its JSON is not well-formed at byte"},
        {{"empty.gltf", "out"}, 1, "empty.gltf: holds no mesh and no animation"},
        {{"longname.gltf", "out"}, 1, "is 70 bytes long; the model file keeps 63"},
        {{"roots.gltf", "out"}, 1, "40 bones, still 40 after dropping unused and merging light leaves"},
        {{"nobinds.gltf", "out"}, 1, "nobinds.gltf: cannot be read (the reader stopped on malformed data)"},
        {{"noise.gltf", "out", "--height", "-3"},
         2,
         "--height takes a number of model units from 0.01 to 100000"},
        {{"noise.gltf", "out", "--height", "1e30"},
         2,
         "--height takes a number of model units from 0.01 to 100000"},
        {{"noise.gltf"}, 2, "usage: xq2import"},
    };
    if (real)
    {
        cases.push_back({{"cut_cesium.glb", "out"}, 1, "cut_cesium.glb: a truncated glTF binary"});
        cases.push_back(
            {{kRealData + "/gltf/malformed_assimp/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "out"},
             1,
             "BoxWithInfinites.glb: vertex positions that are not finite numbers"});
        cases.push_back({{kRealData + "/gltf/malformed_assimp/RecursiveNodes/RecursiveNodes.gltf", "out"},
                         1,
                         "RecursiveNodes.gltf: cannot be read"});
    }
    // All cases name the same output folder, and it must be absent after each of them, so even an
    // empty folder left by a failed run is caught.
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
    dir.WriteFile("skin.gltf", GeneratedGltf("body", Roots(3)));
    // The listing runs before the real import, because a model file made by an earlier import
    // would hide one written by --list. With no output folder given, the check looks beside the
    // input.
    const RUN list = Import({"skin.gltf", "--list"}, dir.Path());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("bones: 3"), std::string::npos) << list.out;
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "skin.xq2"));
    const RUN run = Import({"skin.gltf", "out"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "out/skin.xq2"));
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "out/textury/skin_00.tga"));
    // The importer's temporary names contain .part; finding one after a successful run means a
    // file was not moved to its final name.
    for (const auto& f : Outputs(fs::path(dir.Path()) / "out"))
        EXPECT_EQ(f.first.find(".part"), std::string::npos) << "temporary file left: " << f.first;
}

// A glTF may name a joint like the mesh node it skins: the bone is the joint, so the joints below it
// stay its children (taking the mesh node made them roots, each left behind when the joint moved).
TEST(Importer, AJointNamedLikeItsMeshNodeKeepsItsChildren)
{
    TempDir dir;
    GEN_SKIN chain;
    chain.parents = {-1, 0, 1};
    chain.vertexJoint = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    chain.offsets = {{{0, 1, 0}}, {{0, 1, 0}}, {{0, 1, 0}}};
    chain.names = {"body", "arm", "hand"}; // the generated mesh node is "body" too
    dir.WriteFile("same.gltf", GeneratedGltf("body", chain));
    const RUN run = Import({"same.gltf", "out"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;

    CMODEL model;
    // No GL context is created in this test, so the model is loaded without its GPU side; the
    // skeleton is all that is needed here.
    ASSERT_TRUE(model.Load("out/same.xq2", MODEL_LOAD::CPU_ONLY));
    ASSERT_NE(model.GetAnimatedSkeleton(), nullptr);
    const CSkeleton& bones = model.GetAnimatedSkeleton()->GetSkeleton();
    ASSERT_EQ(bones.GetBoneCount(), 3u);
    // Only the two joints with a parent are listed. The root is the one sharing its name with the
    // mesh node, and the arm hanging from it shows that the joint was taken.
    const std::pair<const char*, const char*> parentOf[] = {{"arm", "body"}, {"hand", "arm"}};
    for (const auto& [child, parent] : parentOf)
    {
        // Bones are looked up by name, so the test doesn't depend on the order in which the
        // importer stores them.
        const CBone* bone = nullptr;
        for (unsigned i = 0; i < bones.GetBoneCount(); ++i)
            if (bones.GetBone(static_cast<int>(i))->GetName() == child)
                bone = bones.GetBone(static_cast<int>(i));
        ASSERT_NE(bone, nullptr) << child;
        ASSERT_NE(bone->GetParent(), nullptr) << child << " became a root";
        EXPECT_EQ(bone->GetParent()->GetName(), parent) << child;
    }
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
    // The lower bound keeps two empty folders from passing as equal, and the size check below must
    // stop the test on a mismatch because the loop indexes both lists.
    ASSERT_GE(a.size(), 3u) << "model, clip and texture";
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].first, b[i].first);
        // The bytes are compared inside EXPECT_TRUE so that a failure prints the file's name and
        // not the binary content of both files.
        EXPECT_TRUE(a[i].second == b[i].second) << a[i].first << " differs between runs";
    }
}

TEST(Importer, MoreThan32BonesDropUnusedThenMergeTheLightestLeaves)
{
    TempDir dir;
    // Star adds one bone to the two counts. 20 + 5 + 1 = 26 is under the limit of 32; 31 + 6 + 1 =
    // 38 reaches 32 by dropping 6; 39 + 5 + 1 = 45 drops to 40, and eight merges bring it to 32.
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
        const std::string out = "star" + std::to_string(c.used);
        const RUN run = Import({"star.gltf", out}, dir.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
    }
}

TEST(Importer, ClipsKeepTheSourcesKeyTimesAndCloseItsLoops)
{
    if (!HaveRealData())
        GTEST_SKIP() << "no third-party models under " << kRealData;
    TempDir dir;
    // Both counters run over the whole sample list and are checked after the loop. The loop and
    // off-frame checks inside depend on the data, so without these counts the test could pass
    // having tested neither.
    int loopingClips = 0, offFrames = 0;
    for (const char* sample :
         {"gltf/CesiumMan.glb", "gltf/RiggedFigure.glb", "gltf/SimpleSkin/SimpleSkin.gltf"})
    {
        SCOPED_TRACE(sample);
        const std::string input = kRealData + "/" + sample;
        ASSERT_EQ(Import({input, "."}, dir.Path()).status, 0);
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(input, 0);
        ASSERT_TRUE(scene && scene->mNumAnimations > 0);
        const aiAnimation* animation = scene->mAnimations[0];
        // Assimp reports 0 when a file gives no tick rate. The fallback also keeps the divisions
        // below from dividing by zero.
        const double tps = animation->mTicksPerSecond > 0 ? animation->mTicksPerSecond : 25.0;
        const std::string name = fs::path(sample).stem().string();
        const XQA_FILE clip = ReadClip(Bytes(name + "_clip0.xqa"));
        int closed = 0, open = 0;
        for (unsigned c = 0; c < animation->mNumChannels; ++c)
        {
            const aiNodeAnim* channel = animation->mChannels[c];
            // A channel with a single key would trivially end where it starts, so it counts
            // neither as closed nor as open.
            if (channel->mNumRotationKeys < 2)
                continue;
            const aiQuaternion& first = channel->mRotationKeys[0].mValue;
            const aiQuaternion& last = channel->mRotationKeys[channel->mNumRotationKeys - 1].mValue;
            // The dot product of two unit quaternions is 1 or -1 when they are the same rotation,
            // since q and -q turn alike. The inner absolute value accepts both signs and the outer
            // one measures the distance from 1.
            const bool loops = std::fabs(std::fabs(first.w * last.w + first.x * last.x + first.y * last.y +
                                                   first.z * last.z) -
                                         1.0) < 1e-7;
            (loops ? closed : open) += 1;
        }
        // Every block of a clip whose source channels all return to their first rotation ends on
        // exactly its first key.
        loopingClips += open == 0 ? 1 : 0;
        // One open channel is enough to skip the exact comparison, because a clip that doesn't
        // return to its start has no reason to end on its first key.
        if (open == 0)
            for (const auto& bone : clip.bones)
            {
                if (bone.second.empty())
                    continue; // a bone moved by translation only
                // The comparison is exact on purpose: a last key that is merely close would still
                // make a visible or accumulating step at the loop. The file stores x, y and z and
                // w is restored from them, so three components settle it.
                EXPECT_EQ(bone.second.front().rotation.x, bone.second.back().rotation.x)
                    << "bone " << bone.first;
                EXPECT_EQ(bone.second.front().rotation.y, bone.second.back().rotation.y)
                    << "bone " << bone.first;
                EXPECT_EQ(bone.second.front().rotation.z, bone.second.back().rotation.z)
                    << "bone " << bone.first;
            }
        // The source's own key times (these samples are keyed linearly: no others are needed), each
        // track from the clip's start to its end.
        const double end = animation->mDuration / tps * 30.0;
        // Zero and the clip's end are put in beforehand because every written track spans the
        // whole clip, even if its source channel starts later or stops earlier. A duration of 2000
        // ticks at 1000 a second ends at frame 60, and a key at 0.25 s falls on frame 7.5.
        std::set<float> sourceFrames = {0.0f, static_cast<float>(end)};
        for (unsigned c = 0; c < animation->mNumChannels; ++c)
            for (unsigned k = 0; k < animation->mChannels[c]->mNumRotationKeys; ++k)
                sourceFrames.insert(
                    static_cast<float>(animation->mChannels[c]->mRotationKeys[k].mTime / tps * 30.0));
        // The union over the bones is compared with the union over the source channels, as exact
        // floats. That works because the expected frames are computed in double and narrowed once;
        // a different order of rounding could split one time into two entries.
        std::set<float> clipFrames;
        for (const auto& bone : clip.bones)
        {
            if (bone.second.empty())
                continue;
            EXPECT_EQ(bone.second.front().frame, 0.0f);
            EXPECT_EQ(bone.second.back().frame, static_cast<float>(end));
            for (const XQA_KEY& k : bone.second)
                clipFrames.insert(k.frame);
        }
        EXPECT_EQ(clipFrames, sourceFrames);
        // The result is a bool, so each sample adds at most one. Frame 7.5 is 0.5 from the nearest
        // whole frame and counts, while a rounding error below 0.001 does not.
        offFrames += std::any_of(sourceFrames.begin(), sourceFrames.end(),
                                 [](float f) { return std::fabs(f - std::round(f)) > 1e-3f; });
        EXPECT_GT(closed + open, 0);
    }
    EXPECT_GT(loopingClips, 0) << "a sample that loops";
    EXPECT_GT(offFrames, 0) << "a sample keyed between the frames of 30 per second";
}

TEST(Importer, CorruptNumbersAreRefusedAndThePreviousImportStays)
{
    TempDir dir;
    // Components run x, y, z, w: the sine and cosine of 22.5 degrees, so a turn of 45 degrees
    // about z.
    const std::array<float, 4> turn = {0.0f, 0.0f, 0.38268343f, 0.92387953f};
    GEN_MODEL good;
    good.skin = Roots(3);
    good.clips = {{"wave", {0.0f, 1.0f}, {{0, 0, 0, 1}, turn}}};
    // The broken files sit in a folder of their own but keep the name model.gltf. Output names
    // come from the input's name, so each bad import aims at exactly the files that the good one
    // wrote.
    fs::create_directories(fs::path(dir.Path()) / "bad");
    dir.WriteFile("model.gltf", GltfOf(good));
    ASSERT_EQ(Import({"model.gltf", "out"}, dir.Path()).status, 0);
    const auto before = Outputs(fs::path(dir.Path()) / "out");
    ASSERT_GE(before.size(), 3u) << "model, clip and texture";

    const float nan = std::nanf("");
    struct CASE
    {
        const char* what;
        GEN_MODEL model;
        const char* message;
    };
    std::vector<CASE> cases;
    GEN_MODEL far = good; // one vertex flung 1e30 units away: scaled to 180 units it vanishes
    // 180 units over a size of 1e30 is about 1.8e-28, far below the 0.0001 that the expected
    // message gives as its lower bound.
    far.moved = {{1e30f, 0.0f, 0.0f}};
    cases.push_back({"far vertex", far, "outside 0.0001..10000"});
    GEN_MODEL point = good; // every vertex at one place
    point.moved = std::vector<std::array<float, 3>>(3, {1.0f, 2.0f, 3.0f});
    cases.push_back({"no size", point, "bounding box has no size"});
    GEN_MODEL weight = good;
    weight.firstWeight = std::numeric_limits<float>::infinity(); // Assimp's glTF reader drops a NaN

    cases.push_back({"weight", weight, "not a finite number"});
    GEN_MODEL key = good;
    // This is the z component of the second key. Each case starts as a copy of the good model with
    // one thing changed, so the refusal can only come from that change.
    key.clips[0].rotations[1][2] = nan;
    cases.push_back({"key value", key, "not a finite number"});
    GEN_MODEL time = good;
    time.clips[0].times[1] = std::numeric_limits<float>::infinity();
    cases.push_back({"key time", time, "not a finite number"});
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        dir.WriteFile("bad/model.gltf", GltfOf(c.model));
        const RUN run = Import({"bad/model.gltf", "out"}, dir.Path());
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Names and bytes are both compared, so a changed file, a missing one and an extra one
        // left behind all fail here.
        EXPECT_TRUE(Outputs(fs::path(dir.Path()) / "out") == before) << "the previous import is untouched";
    }
}

// The generated file with its held rotations (accessor 5) stored as normalized signed shorts, in
// bytes added to the end of its buffer.
std::string WithShortRotations(const std::string& gltf)
{
    const DATA_URI uri = DataUri(gltf);
    std::string bytes = uri.bytes;
    // The shorts go behind the existing data, so the offsets of the other buffer views stay right
    // and only view 5 has to be pointed elsewhere.
    const size_t offset = bytes.size();
    const GEN_TRACK held = HeldAndSpline().tracks[0];
    for (float v : held.values)
    {
        // Normalized shorts map 1 to 32767. The sine of 0.3, 0.29552, is stored as 9683 and reads
        // back as about 0.29551. Components of a unit quaternion never exceed 1 in size, so the
        // value fits.
        const int16_t stored = static_cast<int16_t>(std::lround(v * 32767.0f));
        bytes.append(reinterpret_cast<const char*>(&stored), sizeof stored);
    }
    std::string out = gltf;
    // The data URI is replaced first, while the offsets found in the unedited text still hold. The
    // edits after it search by list name, so the longer URI doesn't disturb them.
    out.replace(uri.begin, uri.end - uri.begin,
                "\"data:application/octet-stream;base64," +
                    Base64(std::vector<unsigned char>(bytes.begin(), bytes.end())) + "\"");
    // The buffer's stated length has to grow with its bytes: five keys of four shorts add 40, and
    // view 5 below covers exactly those 40.
    out = EditListItem(out, "buffers", 0,
                       [&](const std::string& b) { return WithMember(b, "byteLength", bytes.size()); });
    out = EditListItem(
        out, "bufferViews", 5,
        [&](const std::string& v)
        { return WithMember(WithMember(v, "byteOffset", offset), "byteLength", bytes.size() - offset); });
    // The accessor keeps its count and element type; only the component type changes, to glTF's
    // signed short. Dropping the first character removes the opening brace, which the new text
    // puts back in front of the added member.
    return EditListItem(out, "accessors", 5,
                        [](const std::string& a)
                        { return "{\"normalized\":true," + WithMember(a, "componentType", 5122).substr(1); });
}

// A glTF's held and cubic-spline samplers are read wherever its buffer is: a base64 data URI, a .bin
// beside the file, a .glb's binary chunk; rotations may be normalized shorts. The held rotation is
// keyed twice a value (at its time and just before the next), the spline more often than its five keys.
TEST(Importer, SamplersReadFromADataUriABinFileOrABinaryChunkGiveTheSameClip)
{
    TempDir dir;
    const std::string gltf = GltfOf(HeldAndSpline());
    const DATA_URI uri = DataUri(gltf);
    ASSERT_FALSE(uri.bytes.empty());
    std::string beside = gltf, chunk = gltf;
    // The name is resolved against the glTF's own folder, which is why held.bin is written into
    // bin beside it.
    beside.replace(uri.begin, uri.end - uri.begin, "\"held.bin\"");
    // The member goes together with the comma before it, so the JSON stays valid. A first buffer
    // without a uri is how glTF refers to the .glb's binary chunk.
    chunk.erase(uri.begin - std::strlen(",\"uri\":"), uri.end - uri.begin + std::strlen(",\"uri\":"));
    // One folder per variant lets all three files be called modes, so their clips get the same
    // name and can be compared byte for byte.
    for (const char* folder : {"uri", "bin", "glb"})
        fs::create_directories(fs::path(dir.Path()) / folder);
    dir.WriteFile("uri/modes.gltf", gltf);
    dir.WriteFile("bin/modes.gltf", beside);
    dir.WriteFile("bin/held.bin", uri.bytes);
    dir.WriteFile("glb/modes.glb", Glb(chunk, uri.bytes, true));
    std::string first;
    for (const char* input : {"uri/modes.gltf", "bin/modes.gltf", "glb/modes.glb"})
    {
        SCOPED_TRACE(input);
        const RUN run = Import({input, "out"}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string clip = Bytes(dir.Path() + "/out/modes_modes.xqa");
        // The first variant sets the reference and is compared with itself; the other two are
        // compared with it. Each run overwrites the same output, so the clip is read before the
        // next import.
        if (first.empty())
            first = clip;
        EXPECT_EQ(clip, first);
    }
    const XQA_FILE clip = ReadClip(first);
    ASSERT_EQ(clip.bones.size(), 2u);
    EXPECT_EQ(clip.bones[0].second.size(), 2u * 5u - 1u) << "each held value keyed twice, the last once";
    // Five held values give nine keys: 0 and 1 share a value, 2 and 3 the next, and so on up to 6
    // and 7. Key 8 stands alone, and the condition k + 1 < 9 stops the loop before it.
    for (size_t k = 1; k + 1 < clip.bones[0].second.size(); k += 2)
        EXPECT_EQ(clip.bones[0].second[k].rotation.y, clip.bones[0].second[k - 1].rotation.y) << "key " << k;
    // The second block's position count: past the header, the first block (id, no position keys,
    // its rotation keys) and the second block's id.
    size_t at = 6 + 4 + 4 + 4 + clip.bones[0].second.size() * 16 + 4;
    // Nine rotation keys of 16 bytes put this count at 6 + 12 + 144 + 4 = 166. Five would mean
    // that only the spline's own keys were written, and straight lines between them would miss the
    // curve.
    EXPECT_GT(Take<int32_t>(first, at), 5) << "the spline keyed between its keys";

    dir.WriteFile("uri/shorts.gltf", WithShortRotations(gltf));
    const RUN run = Import({"uri/shorts.gltf", "out"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const XQA_FILE shorts = ReadClip(Bytes(dir.Path() + "/out/shorts_modes.xqa"));
    ASSERT_EQ(shorts.bones.size(), 2u);
    // The sizes must match before the loop, which reads both clips with one index.
    ASSERT_EQ(shorts.bones[0].second.size(), clip.bones[0].second.size());
    constexpr float kShortRounding = 1e-4f; // a few steps of 1/32767 per component
    for (size_t k = 0; k < clip.bones[0].second.size(); ++k)
    {
        const vec4 a = shorts.bones[0].second[k].rotation, b = clip.bones[0].second[k].rotation;
        EXPECT_NEAR(a.x, b.x, kShortRounding) << "key " << k;
        EXPECT_NEAR(a.y, b.y, kShortRounding) << "key " << k;
        EXPECT_NEAR(a.z, b.z, kShortRounding) << "key " << k;
    }
}

// A malformed sampler of a glTF is refused with one line naming what is wrong, and nothing is written.
TEST(Importer, MalformedSamplersAreRefusedWithOneLineAndNoFile)
{
    TempDir dir;
    const std::string gltf = GltfOf(HeldAndSpline());
    const size_t bufferBytes = DataUri(gltf).bytes.size();
    // One float is taken off the view: accessor 5 needs 5 rotations of 16 bytes, 80 in all, and
    // the view now holds 76.
    const auto shortened = [](const std::string& view)
    { return WithMember(view, "byteLength", MemberOf(view, "byteLength") - 4); };
    // The view keeps its length, so its accessor still fits inside it, but it now ends four bytes
    // past the buffer. A view of 180 bytes in a buffer of 1000 would start at 824 and end at 1004.
    const auto moved = [bufferBytes](const std::string& view)
    { return WithMember(view, "byteOffset", bufferBytes - MemberOf(view, "byteLength") + 4); };
    // A cubic spline needs three elements for each time, so 14 in place of 15 leaves the last key
    // without its out-tangent.
    const auto oneLess = [](const std::string& accessor)
    { return WithMember(accessor, "count", MemberOf(accessor, "count") - 1); };
    GEN_MODEL unordered = HeldAndSpline();
    // The times become 0, 0.5, 0.25, 0.75, 1, so key 2 is the first that doesn't come after the
    // one before it.
    std::swap(unordered.tracks[0].times[1], unordered.tracks[0].times[2]);
    // Two times a float's step apart whose milliseconds (as floats, Assimp's ticks) are one number.
    GEN_MODEL oneTick = HeldAndSpline();
    float early = 0.25f;
    // Below 0.256 s neighbouring floats stay apart as milliseconds. From 256 up a float's step is
    // about 3.05e-5, wider than the 2.98e-5 between neighbouring times multiplied by 1000, so two
    // of them soon round to one number. The search ends a little past 0.256, still between keys 0
    // and 3.
    while (early * 1000.0f != std::nextafter(early, 1.0f) * 1000.0f)
        early = std::nextafter(early, 1.0f);
    oneTick.tracks[1].times[1] = early;
    oneTick.tracks[1].times[2] = std::nextafter(early, 1.0f);
    GEN_MODEL endless = HeldAndSpline(); // seconds a float holds, milliseconds it does not
    // 1e37 seconds are 1e40 milliseconds, more than the roughly 3.4e38 that a float can hold.
    endless.tracks[0].times[4] = 1e37f;
    std::string smooth = gltf;
    // The 6 covers the word with both its quotes. The model has one held sampler, so the first
    // match is sampler 0.
    smooth.replace(smooth.find("\"STEP\""), 6, "\"SMOOTH\"");
    struct CASE
    {
        const char* what;
        std::string file;
        const char* message;
    };
    const std::vector<CASE> cases = {
        {"held values past their view", EditListItem(gltf, "bufferViews", 5, shortened),
         "a damaged glTF: animation 0, sampler 0: accessor 5 (5 elements, bytes 0 to 80) runs past the end "
         "of "
         "buffer view 5 (76 bytes)"},
        {"spline view past the buffer", EditListItem(gltf, "bufferViews", 7, moved),
         "a damaged glTF: animation 0, sampler 1: buffer view 7 (bytes"},
        {"spline values one short", EditListItem(gltf, "accessors", 7, oneLess),
         "animation 0, sampler 1: 5 times and 14 values, not three values a time"},
        {"times out of order", GltfOf(unordered), "animation 0, sampler 0: times that do not ascend (key 2)"},
        {"times one tick", GltfOf(oneTick), "animation 0, sampler 1: times that do not ascend (key 2)"},
        {"a time past every tick", GltfOf(endless), "animation 0, sampler 0: a time out of range (key 4)"},
        {"unknown interpolation", smooth,
         "animation 0, sampler 0: an interpolation that is not LINEAR, STEP or CUBICSPLINE"},
    };
    for (const CASE& c : cases)
    {
        // The file is written under the same name for each case, and no good import comes first,
        // so the output folder must not exist after any of them.
        SCOPED_TRACE(c.what);
        dir.WriteFile("bad.gltf", c.file);
        const RUN run = Import({"bad.gltf", "out"}, dir.Path());
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "out")) << "nothing is written";
    }
}

TEST(Importer, FlippedBytesInABinaryChunkAreRefused)
{
    if (!HaveRealData())
        GTEST_SKIP() << "no third-party models under " << kRealData;
    TempDir dir;
    const std::string input = kRealData + "/gltf/CesiumMan.glb";
    ASSERT_EQ(Import({input, "out"}, dir.Path()).status, 0);
    const auto before = Outputs(fs::path(dir.Path()) / "out");
    // 100 bytes of the binary chunk inverted, evenly spread (this pattern hits the positions).
    std::string bytes = Bytes(input);
    uint32_t jsonLength = 0, binLength = 0;
    // A .glb has a 12-byte header, then each chunk's length, its type and its data. The JSON
    // length is therefore at 12 and its text at 20; the binary chunk's length follows the JSON,
    // and its data starts 8 bytes after that.
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    std::memcpy(&binLength, bytes.data() + 20 + jsonLength, 4);
    const size_t binStart = 20 + jsonLength + 8;
    // The step is a whole-number division, so the highest offset touched, 3 + 99 steps, stays
    // inside the chunk whenever the step is at least 4. Headers and JSON are left alone: the
    // container is still well-formed and the refusal must come from the numbers.
    for (size_t i = 0; i < 100; ++i)
        bytes[binStart + 3 + i * (binLength / 100)] ^= '\xff';
    fs::create_directories(fs::path(dir.Path()) / "bad");
    dir.WriteFile("bad/CesiumMan.glb", bytes);
    const RUN run = Import({"bad/CesiumMan.glb", "out"}, dir.Path());
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find("CesiumMan.glb: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("outside 0.0001..10000"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(Outputs(fs::path(dir.Path()) / "out") == before) << "the previous import is untouched";
}

TEST(Importer, TextureNamesOfModelsSharingALongPrefixDiffer)
{
    TempDir dir;
    // The first two names agree in their first 15 characters, and the last two have 15 and 16, one
    // on each side of the length that the check on file names below allows.
    const std::vector<std::string> names = {"character_model_alpha", "character_model_beta", "short",
                                            "exactly_fifteen", "sixteen_letters_"};
    for (const std::string& name : names)
    {
        dir.WriteFile(name + ".gltf", GeneratedGltf("body", Roots(3)));
        // Every model goes into the same folder. Two that were given one texture name would
        // overwrite each other, and the count after the loop would come out short.
        ASSERT_EQ(Import({name + ".gltf", "out"}, dir.Path()).status, 0) << name;
    }
    std::set<std::string> textures;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dir.Path()) / "out/textury"))
    {
        const std::string file = e.path().filename().string();
        // 22 characters are a stem of 15 and the 7 of a suffix such as _00.tga.
        EXPECT_LE(file.size(), 22u) << file;
        textures.insert(file);
    }
    EXPECT_EQ(textures.size(), names.size()) << "one texture per model";
    for (const std::string& name : names)
    {
        // The model file names its texture, and that file is there.
        const std::string model = Bytes(dir.Path() + "/out/" + name + ".xq2");
        // Exactly one of the folder's textures may appear in the model's bytes: none would mean a
        // name without its file, and two a model that refers to another's texture.
        const auto named =
            std::count_if(textures.begin(), textures.end(),
                          [&](const std::string& t) { return model.find(t) != std::string::npos; });
        EXPECT_EQ(named, 1) << name;
    }
    EXPECT_EQ(textures.count("short_00.tga"), 1u) << "a name that fits is kept as it is";
}

TEST(Importer, AReimportRemovesTheFilesOfItsModelItNoLongerWritesAndNoOthers)
{
    TempDir dir;
    const std::array<float, 4> turn = {0.0f, 0.0f, 0.38268343f, 0.92387953f};
    const auto clip = [&](const char* name) { return GEN_CLIP{name, {0.0f, 1.0f}, {{0, 0, 0, 1}, turn}}; };
    GEN_MODEL walker;
    walker.skin = Roots(3);
    walker.clips = {clip("Walk"), clip("Sprint")};
    // The copy takes the skin and then gets a clip list of its own, so the two models differ in
    // their clips and not in their bones.
    GEN_MODEL other = walker; // a model named Man_Walk beside Man: its files start with "Man_" too
    other.clips = {clip("run")};
    fs::create_directories(fs::path(dir.Path()) / "second");
    fs::create_directories(fs::path(dir.Path()) / "third");
    dir.WriteFile("Man.gltf", MorphGltf({{1.0f}, {2.0f}})); // two materials and a morph file
    dir.WriteFile("Man_Walk.gltf", GltfOf(other));
    dir.WriteFile("Mango.gltf", GltfOf(other));
    dir.WriteFile("second/Man.gltf", GltfOf(walker));
    // The order matters here: second/Man.gltf has been written with both clips, and third/Man.gltf
    // gets only Walk, which makes Sprint's file the stale one.
    walker.clips.pop_back();
    dir.WriteFile("third/Man.gltf", GltfOf(walker));
    for (const char* input : {"Man.gltf", "Man_Walk.gltf", "Mango.gltf"})
        ASSERT_EQ(Import({input, "out"}, dir.Path()).status, 0) << input;
    // The name starts with Man_ like a clip of Man would, so a cleanup that went by prefix alone
    // would delete it.
    dir.WriteFile("out/Man_notes.txt", "not the importer's");
    const fs::path out = fs::path(dir.Path()) / "out";
    // Man's clip Walk is written as Man_Walk.xqa, which differs from the other model's
    // Man_Walk.xq2 only in its ending. These files must be there after every step.
    const std::set<std::string> others = {
        "Man_Walk.xq2", "Man_Walk_run.xqa", "Man_Walk.clips", "textury/Man_Walk_00.tga",
        "Mango.xq2",    "Mango_run.xqa",    "Mango.clips",    "textury/Mango_00.tga",
        "Man_notes.txt"};
    // The steps build on each other: removed is what the step before left and this one no longer
    // writes. The first repeats the import already done above, so it removes nothing.
    const struct
    {
        const char* input;
        std::set<std::string> man; // the files of Man afterwards
        std::vector<std::string> removed;
    } steps[] = {
        {"Man.gltf", {"Man.xq2", "Man.xq2morph", "textury/Man_00.tga", "textury/Man_01.tga"}, {}},
        {"second/Man.gltf",
         {"Man.xq2", "Man_Walk.xqa", "Man_Sprint.xqa", "Man.clips", "textury/Man_00.tga"},
         {"Man.xq2morph", "textury/Man_01.tga"}},
        {"third/Man.gltf",
         {"Man.xq2", "Man_Walk.xqa", "Man.clips", "textury/Man_00.tga"},
         {"Man_Sprint.xqa"}},
        {"Man.gltf",
         {"Man.xq2", "Man.xq2morph", "textury/Man_00.tga", "textury/Man_01.tga"},
         {"Man_Walk.xqa", "Man.clips"}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.input);
        const RUN run = Import({step.input, "out"}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        std::set<std::string> expected = others;
        expected.insert(step.man.begin(), step.man.end());
        std::set<std::string> files;
        for (const auto& f : Outputs(out))
            files.insert(f.first);
        // Comparing whole sets catches both a stale file that stayed and a file of another model
        // that was deleted.
        EXPECT_EQ(files, expected);
        for (const std::string& r : step.removed)
            EXPECT_NE(run.out.find("removed out/" + r), std::string::npos) << run.out;
    }
}

TEST(Importer, ClipsOverAnHourOrOfOneKeyPerTrackGetAWarning)
{
    TempDir dir;
    const std::array<float, 4> still = {0, 0, 0, 1}, turn = {0.0f, 0.0f, 0.38268343f, 0.92387953f};
    // The first clip is the control and must leave stderr empty. 4000 s at 30 frames a second are
    // the 120000 frames in the message, and more than the 3600 s of an hour. All three imports
    // succeed, since a warning doesn't change the status.
    const struct
    {
        GEN_CLIP clip;
        const char* warning; // null: none
    } cases[] = {
        {{"wave", {0.0f, 1.0f}, {still, turn}}, nullptr},
        {{"pose", {708.33f}, {turn}}, "clip pose: one key per track, a still pose held for 708.330 s"},
        {{"long", {0.0f, 4000.0f}, {still, turn}}, "clip long: 4000.0 s long (120000 frames), over an hour"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clip.name);
        GEN_MODEL model;
        model.skin = Roots(3);
        model.clips = {c.clip};
        dir.WriteFile("clip.gltf", GltfOf(model));
        const RUN run = Import({"clip.gltf", "out"}, dir.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        if (c.warning)
            EXPECT_NE(run.err.find(std::string("xq2import: warning: ") + c.warning), std::string::npos)
                << run.err;
        else
            EXPECT_EQ(run.err, "");
    }
}

TEST(Importer, OptionsFollowTheCommandLineConventions)
{
    TempDir dir;
    const std::array<float, 4> turn = {0.0f, 0.0f, 0.38268343f, 0.92387953f};
    GEN_MODEL model;
    model.skin = Roots(3);
    // Not in alphabetical order: the clips keep the source's.
    for (const char* name : {"walk", "idle", "bow"})
        model.clips.push_back(GEN_CLIP{name, {0.0f, 1.0f}, {{0, 0, 0, 1}, turn}});
    // This changes the clip added last, bow, so it has to come after the loop. Its warning is also
    // what gives the quiet run below something to suppress.
    model.clips.back().times = {0.0f}; // one key per track: a warning
    model.clips.back().rotations = {turn};
    dir.WriteFile("m.gltf", GltfOf(model));

    const RUN help = Import({"--help"}, dir.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: xq2import"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    const RUN version = Import({"--version"}, dir.Path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("xq2import ", 0), 0u) << version.out;

    const RUN run = Import({"m.gltf", "out"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: clip bow: one key per track"), std::string::npos) << run.err;
    const std::string lines[] = {
        "out/m.xq2: 1 meshes",         "out/textury/m_00.tga: texture of material",
        "out/m_walk.xqa: clip 1 of 3", "out/m_idle.xqa: clip 2 of 3",
        "out/m_bow.xqa: clip 3 of 3",  "out/m.clips: the 3 clips in the source's order",
    };
    size_t at = 0;
    // Each search starts at the previous match, so the lines must appear in this order. A missing
    // one leaves the position at npos, and the searches after it fail too.
    for (const std::string& line : lines)
    {
        at = run.out.find(line, at);
        EXPECT_NE(at, std::string::npos) << "in order: " << line << "\n" << run.out;
    }
    // Six lines for six files: the model, its texture, three clips and the clip list. An extra
    // progress line would fail here even with the order right.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6) << "a line per file:\n" << run.out;
    EXPECT_EQ(Bytes(dir.Path() + "/out/m.clips"), "m_walk.xqa\nm_idle.xqa\nm_bow.xqa\n");

    // The same input gave a warning a moment ago, so empty output shows that -q silences warnings
    // as well as the list of files.
    const RUN quiet = Import({"m.gltf", "out", "-q"}, dir.Path());
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out + quiet.err, "") << "errors only";
    // The option stands before the input here and after the output folder above, so both places
    // are covered, and a real error must still be printed.
    const RUN quietFailure = Import({"-q", "missing.gltf", "out"}, dir.Path());
    EXPECT_EQ(quietFailure.status, 1);
    EXPECT_NE(quietFailure.err.find("missing.gltf: file not found"), std::string::npos) << quietFailure.err;
}

TEST(Importer, MorphTargetsComeFromTheMeshWhoseTargetsMoveMost)
{
    TempDir dir;
    // In the first case 5 beats the two targets of 1, so neither the number of targets nor the
    // mesh order decides. In the second, shape0 and shape2 tie at 1 and the earlier one is kept;
    // the mesh without targets isn't counted among the morphing ones. In the third nothing moves,
    // and the import still succeeds.
    const struct
    {
        std::vector<std::vector<float>> displacements; // per mesh, per target
        const char* summary;                           // null: no morph file
        const char* warning;
    } cases[] = {
        {{{0.0f, 0.0f}, {5.0f}, {1.0f, 1.0f}},
         "1 targets of shape1 (of 3 morphing meshes, the one whose targets move most), 3 vertices",
         "mesh shape0: morph targets not kept (they move no vertex"},
        {{{1.0f}, {}, {1.0f}},
         "1 targets of shape0 (of 2 morphing meshes",
         "mesh shape2: morph targets not kept"},
        {{{0.0f}, {0.0f}}, nullptr, "morph targets move no vertex in any mesh; no morph file written"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.warning);
        dir.WriteFile("shapes.gltf", MorphGltf(c.displacements));
        // Each case starts without an output folder, so a morph file found afterwards can only
        // come from this run.
        fs::remove_all(fs::path(dir.Path()) / "out");
        const RUN run = Import({"shapes.gltf", "out"}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        // The check works both ways: the file must exist when a summary is expected and must not
        // when there is none.
        EXPECT_EQ(fs::exists(fs::path(dir.Path()) / "out/shapes.xq2morph"), c.summary != nullptr);
        if (c.summary)
        {
            EXPECT_NE(run.out.find(std::string("out/shapes.xq2morph: ") + c.summary), std::string::npos)
                << run.out;
        }
    }
}
