// Writes small seed files for every fuzz harness from the format writers: OUT/<harness>/<n>.
// Usage: fuzz_seeds OUT (the folders under OUT must exist). Run by scripts/fuzz.sh, which adds
// the files of the generated run folder.
#include "assets/model_fixtures.h"
#include "tools/makedata/humanoid_rig.h"
#include "tools/writers/animation_writer.h"
#include "tools/writers/morph_writer.h"
#include "tools/writers/skeleton_writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Set once by main before the first seed is written, since Seed builds each path from it.
std::string g_out;

// The bytes of a literal, zero bytes inside it included.
template <size_t N> std::string Raw(const char (&text)[N])
{
    // N counts the literal's closing zero, so N - 1 drops just that one; building from the pointer
    // alone would stop at the first inner zero.
    return std::string(text, N - 1);
}

// Seed("clip", 0, ...) writes OUT/clip/w0, replacing what was there. A failure is reported and the
// remaining seeds are still attempted.
void Seed(const char* harness, int n, const std::string& bytes)
{
    const std::string path = g_out + "/" + harness + "/w" + std::to_string(n);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::perror(path.c_str());
}

void Models()
{
    using namespace fixtures;
    Seed("model", 0, Bytes(TriangleModel()));
    Seed("model", 1, Bytes(SkinnedModel()));
    // Mixes node, collision and static meshes in one file, as the harness checks that the group
    // counts add up to the mesh list.
    MODEL_RECORD nodes;
    nodes.meshes = {NodeMesh("PHYS_B1"), NodeMesh("ZAMEK"), CollisionMesh("&cc"), StaticMesh("a", 1)};
    nodes.materials = {Material("m0", "a.bmp", 1), Material("m1", "b.jpg", 2)};
    Seed("model", 2, Bytes(nodes));
}

void Skeletons()
{
    for (int count : {1, 4, 9})
    {
        std::vector<BONE_RECORD> bones = fixtures::Bones(count);
        for (size_t i = 0; i < bones.size(); ++i)
            bones[i].rotation = vec4(0, 0.6f, 0, 0.8f);
        CBinaryWriter w;
        // The harness takes the first two bytes as the bone count and the rest as records.
        w.PutU16(static_cast<uint16_t>(count));
        WriteBoneRecords(w, bones);
        Seed("skeleton", count, w.Str());
    }
    // The demo character's skeleton, as makedata writes it into mocap2.xq2.
    CBinaryWriter humanoid;
    humanoid.PutU16(static_cast<uint16_t>(kHumanoidBoneCount));
    WriteBoneRecords(humanoid, HumanoidBones());
    // Numbered by bone count, so the count must differ from 1, 4 and 9 or this would overwrite one
    // of those seeds.
    Seed("skeleton", kHumanoidBoneCount, humanoid.Str());
}

void Clips()
{
    ANIM_CLIP clip;
    clip.total_time = 60;
    for (int bone : {0, 5, 31})
    {
        ANIM_BONE_BLOCK block;
        block.bone_id = bone;
        for (int k = 0; k < 4; ++k)
        {
            // Times out of order and one repeated, as damaged files have them.
            const float frame = static_cast<float>((k * 7) % 4) * 10.0f;
            // For k = 0 to 3 the frames are 0, 30, 20, 10.
            block.position_keys.push_back({frame, vec(float(k), 0, 1)});
            block.rotation_keys.push_back({frame, vec4(0, 0.6f, 0, -0.8f)});
        }
        // Repeats frame 10 with another rotation and leaves five rotation keys against four
        // position keys.
        block.rotation_keys.push_back({10.0f, vec4(0.6f, 0, 0, -0.8f)});
        clip.bones.push_back(block);
    }
    CBinaryWriter w;
    WriteAnimation(w, clip);
    Seed("clip", 0, w.Str());
    ANIM_CLIP rotations;
    ANIM_BONE_BLOCK only;
    only.bone_id = 2;
    // The middle key's dot product with its neighbours is -0.8, so blending meets quaternions of
    // opposite sign.
    only.rotation_keys = {{0, vec4(0, 0, 0, 1)}, {15, vec4(0, 0, 0.6f, -0.8f)}, {30, vec4(0, 0, 0, 1)}};
    rotations.bones = {only, ANIM_BONE_BLOCK()};
    CBinaryWriter r;
    WriteAnimation(r, rotations);
    Seed("clip", 1, r.Str());
}

void Morphs()
{
    int n = 0;
    // Numbered by position: 4 targets become w2.
    for (int targets : {0, 1, 4})
        Seed("morph", n++, fixtures::Bytes(fixtures::MorphTargets(targets, 3)));
}

void Texts()
{
    Seed("config", 0, "[Grafika]\nsirka 800\nvyska 600\nbpp 32\nfullscreen 0\n");
    Seed("config", 1, "bpp 16 vyska -480 sirka +640 fullscreen 2 Sirka 1 sirka");
    // 70000 passes 16 bits and the bpp value passes 32.
    Seed("config", 2, "sirka 70000\r\nvyska x 40000\tbpp 99999999999999 fullscreen -1\n");
    Seed("shader", 0, "#include b.glsl\nvoid main() {}\n");
    Seed("shader", 1, Raw("#include b.glsl\n#include c.glsl\nA\0#include c.glsl\nB\0C\n"));
    // a.glsl and b.glsl include each other; the final zero makes c.glsl an empty file, while
    // d.glsl is absent.
    Seed("shader", 2, Raw("#include b.glsl\0#include a.glsl\0"));
    Seed("shader", 3, Raw("#include ./b.glsl #include b.glsl\0#include c.glsl\r\n\0#include d.glsl\0x"));
    // mem_file: operation count, operations, file.
    Seed("mem_file", 0, Raw("\x06\x08\x11\x1a\x2b\x44\x2d") + Raw("ab\0cdefgh\0ijklmnopq"));
    // 0x05 gives a field of size 0 + 1, room for the terminator alone; 0x3c is 7 << 3 | 4, a
    // ReadBytes of 7. The last string, tail, has no closing zero.
    Seed("mem_file", 1, Raw("\x04\x07\x06\x05\x3c") + Raw("0123456789\0tail"));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_seeds OUT\n");
        return 2;
    }
    g_out = argv[1];
    Models();
    Skeletons();
    Clips();
    Morphs();
    Texts();
    return 0;
}
