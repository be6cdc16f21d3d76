// Small glTF files built in the test, their data in base64 URIs: one triangle list, optionally
// skinned to a tree of joints, with rotation and translation clips on the joints or morph targets on
// several meshes.
#pragma once

#include "import_fixtures.h"

#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/vector3.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace importfix
{
// The joints of a generated skin: each joint's parent (-1 for a joint at the top of the scene) and
// the joint each vertex follows in full.
struct GEN_SKIN
{
    std::vector<int> parents;
    std::vector<int> vertexJoint;
    // Per joint, when given: its node's translation and rotation (x, y, z, w) in its parent's frame;
    // the inverse bind matrices then bind the skin in this rest pose.
    std::vector<std::array<float, 3>> offsets;
    std::vector<std::array<float, 4>> turns;
    std::vector<std::string> names; // per joint, when given; else "joint0", "joint1", ...
};

// roots joints, each at the top of the scene (so none can be merged into a parent), the vertices
// shared out among them in turn.
inline GEN_SKIN Roots(int roots)
{
    GEN_SKIN skin;
    skin.parents.assign(static_cast<size_t>(roots), -1);
    for (int v = 0; v < ((roots + 2) / 3) * 3; ++v)
        skin.vertexJoint.push_back(v % roots);
    return skin;
}

// A root joint with used children that carry one triangle each, unused children that carry none,
// and twice as many triangles of its own.
inline GEN_SKIN Star(int used, int unused)
{
    GEN_SKIN skin;
    skin.parents.assign(static_cast<size_t>(1 + used + unused), 0);
    skin.parents[0] = -1;
    for (int t = 0; t < 2 * used; ++t)
        skin.vertexJoint.insert(skin.vertexJoint.end(), 3, 0);
    for (int c = 1; c <= used; ++c)
        skin.vertexJoint.insert(skin.vertexJoint.end(), 3, c);
    return skin;
}

// A channel of a joint in one of the model's clips: path "rotation" (values x, y, z, w per time) or
// "translation" (x, y, z per time); times in seconds. interpolation "LINEAR", "STEP" or
// "CUBICSPLINE", whose values hold per time the in-tangent, the value and the out-tangent.
struct GEN_TRACK
{
    size_t clip = 0; // index into the model's clips
    int joint = 0;
    std::string path;
    std::vector<float> times;
    std::vector<float> values;
    std::string interpolation = "LINEAR";
};

// A clip turning joint 0: one rotation key (x, y, z, w) per time (seconds); no channel without times.
struct GEN_CLIP
{
    std::string name;
    std::vector<float> times;
    std::vector<std::array<float, 4>> rotations;
};

struct GEN_MODEL
{
    std::string meshName = "body";
    GEN_SKIN skin;                           // no joints: an unskinned triangle
    bool inverseBinds = true;                // identity inverse bind matrices
    std::vector<std::array<float, 3>> moved; // positions of the first vertices, replacing the layout's
    float firstWeight = 1.0f;                // the first vertex's weight on its joint
    std::vector<GEN_CLIP> clips;             // animations of joint 0 (needs a skin)
    std::vector<GEN_TRACK> tracks;           // further channels of the clips
};

// Accessors, buffer views and the one buffer of a file being built.
class GLTF_BUFFER
{
public:
    // A new accessor over bytes: returns its index.
    int Add(const std::vector<unsigned char>& bytes, int componentType, size_t count, const char* type)
    {
        const size_t offset = buffer.size();
        buffer.insert(buffer.end(), bytes.begin(), bytes.end());
        const int index = static_cast<int>(views.size());
        views.push_back("{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                        ",\"byteLength\":" + std::to_string(bytes.size()) + "}");
        accessors.push_back("{\"bufferView\":" + std::to_string(index) +
                            ",\"componentType\":" + std::to_string(componentType) +
                            ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"}");
        return index;
    }
    int AddFloats(const std::vector<float>& values, const char* type, size_t perElement)
    {
        std::vector<unsigned char> bytes(values.size() * sizeof(float));
        if (!values.empty())
            std::memcpy(bytes.data(), values.data(), bytes.size());
        return Add(bytes, 5126, values.size() / perElement, type);
    }
    // The members "accessors", "bufferViews" and "buffers".
    std::string Members() const
    {
        return "\"accessors\":[" + Join(accessors) + "],\"bufferViews\":[" + Join(views) +
               "],\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) +
               ",\"uri\":\"data:application/octet-stream;base64," + Base64(buffer) + "\"}]";
    }
    static std::string Join(const std::vector<std::string>& parts)
    {
        std::string out;
        for (const std::string& p : parts)
            out += (out.empty() ? "" : ",") + p;
        return out;
    }

private:
    std::vector<unsigned char> buffer;
    std::vector<std::string> views, accessors;
};

// The positions of the default layout: rows of triangles one unit apart, 100 units of rows at most.
inline std::vector<float> LayoutPositions(int vertices, const std::vector<std::array<float, 3>>& moved)
{
    std::vector<float> p;
    for (int v = 0; v < vertices; ++v)
    {
        std::array<float, 3> at = {static_cast<float>(v % 3),
                                   static_cast<float>(v / 3 + (v % 3 == 2 ? 1 : 0)), 0.0f};
        if (static_cast<size_t>(v) < moved.size())
            at = moved[static_cast<size_t>(v)];
        p.insert(p.end(), at.begin(), at.end());
    }
    return p;
}

// Each joint's global transform in the rest pose (identity without offsets and turns).
inline std::vector<aiMatrix4x4> RestGlobals(const GEN_SKIN& skin)
{
    std::vector<aiMatrix4x4> globals;
    for (size_t j = 0; j < skin.parents.size(); ++j)
    {
        aiVector3D position;
        aiQuaternion rotation;
        if (j < skin.offsets.size())
            position = aiVector3D(skin.offsets[j][0], skin.offsets[j][1], skin.offsets[j][2]);
        if (j < skin.turns.size())
            rotation = aiQuaternion(skin.turns[j][3], skin.turns[j][0], skin.turns[j][1], skin.turns[j][2]);
        const aiMatrix4x4 local(aiVector3D(1.0f, 1.0f, 1.0f), rotation, position);
        const int parent = skin.parents[j];
        globals.push_back(parent >= 0 ? globals[static_cast<size_t>(parent)] * local : local);
    }
    return globals;
}

inline std::string Floats(const float* values, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(values[i]));
        out += (i ? "," : "") + std::string(text);
    }
    return out;
}

// The "translation" and "rotation" members of a joint's node, where the skin gives them.
inline std::string RestMembers(const GEN_SKIN& skin, int joint)
{
    const size_t j = static_cast<size_t>(joint);
    std::string out;
    if (j < skin.offsets.size())
        out += ",\"translation\":[" + Floats(skin.offsets[j].data(), 3) + "]";
    if (j < skin.turns.size())
        out += ",\"rotation\":[" + Floats(skin.turns[j].data(), 4) + "]";
    return out;
}

inline std::string GltfOf(const GEN_MODEL& m)
{
    const int joints = static_cast<int>(m.skin.parents.size());
    const int vertices = joints > 0 ? static_cast<int>(m.skin.vertexJoint.size()) : 3;
    GLTF_BUFFER data;
    std::string attributes =
        "\"POSITION\":" + std::to_string(data.AddFloats(LayoutPositions(vertices, m.moved), "VEC3", 3));
    std::string skins,
        nodes = "{\"name\":\"body\",\"mesh\":0" + std::string(joints > 0 ? ",\"skin\":0" : "") + "}";
    std::string sceneNodes = "0";
    if (joints > 0)
    {
        std::vector<unsigned char> jointBytes;
        std::vector<float> weights;
        for (int v = 0; v < vertices; ++v)
        {
            jointBytes.insert(
                jointBytes.end(),
                {static_cast<unsigned char>(m.skin.vertexJoint[static_cast<size_t>(v)]), 0, 0, 0});
            weights.insert(weights.end(), {v == 0 ? m.firstWeight : 1.0f, 0.0f, 0.0f, 0.0f});
        }
        attributes += ",\"JOINTS_0\":" +
                      std::to_string(data.Add(jointBytes, 5121, static_cast<size_t>(vertices), "VEC4"));
        attributes += ",\"WEIGHTS_0\":" + std::to_string(data.AddFloats(weights, "VEC4", 4));
        const std::vector<aiMatrix4x4> rest = RestGlobals(m.skin);
        std::vector<float> binds;
        for (const aiMatrix4x4& global : rest)
        {
            const aiMatrix4x4 inverse = aiMatrix4x4(global).Inverse();
            for (unsigned column = 0; column < 4; ++column)
                for (unsigned row = 0; row < 4; ++row)
                    binds.push_back(inverse[row][column]);
        }
        const int bindAccessor = m.inverseBinds ? data.AddFloats(binds, "MAT4", 16) : -1;
        std::string jointList;
        for (int j = 0; j < joints; ++j)
        {
            std::string children;
            for (int c = 0; c < joints; ++c)
                if (m.skin.parents[static_cast<size_t>(c)] == j)
                    children += (children.empty() ? "" : ",") + std::to_string(c + 1);
            const size_t named = static_cast<size_t>(j);
            nodes += ",{\"name\":\"" +
                     (named < m.skin.names.size() ? m.skin.names[named] : "joint" + std::to_string(j)) +
                     "\"" + RestMembers(m.skin, j) +
                     (children.empty() ? "" : ",\"children\":[" + children + "]") + "}";
            if (m.skin.parents[static_cast<size_t>(j)] < 0)
                sceneNodes += "," + std::to_string(j + 1);
            jointList += (j ? "," : "") + std::to_string(j + 1);
        }
        skins = ",\"skins\":[{" +
                (bindAccessor >= 0 ? "\"inverseBindMatrices\":" + std::to_string(bindAccessor) + "," : "") +
                "\"joints\":[" + jointList + "]}]";
    }
    std::vector<std::string> animations;
    for (size_t c = 0; c < m.clips.size(); ++c)
    {
        const GEN_CLIP& clip = m.clips[c];
        std::vector<GEN_TRACK> tracks;
        if (!clip.times.empty())
        {
            GEN_TRACK turn{c, 0, "rotation", clip.times, {}, "LINEAR"};
            for (const auto& r : clip.rotations)
                turn.values.insert(turn.values.end(), r.begin(), r.end());
            tracks.push_back(turn);
        }
        for (const GEN_TRACK& t : m.tracks)
            if (t.clip == c)
                tracks.push_back(t);
        std::vector<std::string> channels, samplers;
        for (const GEN_TRACK& t : tracks)
        {
            const bool rotation = t.path == "rotation";
            const int input = data.AddFloats(t.times, "SCALAR", 1);
            const int output = data.AddFloats(t.values, rotation ? "VEC4" : "VEC3", rotation ? 4 : 3);
            channels.push_back("{\"sampler\":" + std::to_string(samplers.size()) + ",\"target\":{\"node\":" +
                               std::to_string(t.joint + 1) + ",\"path\":\"" + t.path + "\"}}");
            samplers.push_back("{\"input\":" + std::to_string(input) + ",\"output\":" +
                               std::to_string(output) + ",\"interpolation\":\"" + t.interpolation + "\"}");
        }
        animations.push_back("{\"name\":\"" + clip.name + "\",\"channels\":[" + GLTF_BUFFER::Join(channels) +
                             "],\"samplers\":[" + GLTF_BUFFER::Join(samplers) + "]}");
    }
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + sceneNodes +
           "]}],\"nodes\":[" + nodes + "],\"meshes\":[{\"name\":\"" + m.meshName +
           "\",\"primitives\":[{\"attributes\":{" + attributes + "}}]}]" + skins +
           (animations.empty() ? "" : ",\"animations\":[" + GLTF_BUFFER::Join(animations) + "]") + "," +
           data.Members() + "}";
}

// A glTF of one triangle list whose mesh has the given name, skinned when skin has joints.
inline std::string GeneratedGltf(const std::string& meshName, const GEN_SKIN& skin, bool inverseBinds = true)
{
    GEN_MODEL m;
    m.meshName = meshName;
    m.skin = skin;
    m.inverseBinds = inverseBinds;
    return GltfOf(m);
}

// Unskinned meshes side by side, one triangle each with a material of its own, with one morph target
// per entry of displacements[mesh]: the target moves the triangle's top vertex up by that many units.
inline std::string MorphGltf(const std::vector<std::vector<float>>& displacements)
{
    GLTF_BUFFER data;
    std::string nodes, meshes, sceneNodes, materials;
    for (size_t i = 0; i < displacements.size(); ++i)
    {
        const float x = 3.0f * static_cast<float>(i);
        const int position = data.AddFloats({x, 0, 0, x + 1, 0, 0, x, 1, 0}, "VEC3", 3);
        std::vector<std::string> targets;
        for (float d : displacements[i])
            targets.push_back("{\"POSITION\":" +
                              std::to_string(data.AddFloats({0, 0, 0, 0, 0, 0, 0, d, 0}, "VEC3", 3)) + "}");
        const std::string name = "shape" + std::to_string(i);
        materials += std::string(i ? "," : "") + "{\"name\":\"paint" + std::to_string(i) + "\"}";
        meshes += std::string(i ? "," : "") + "{\"name\":\"" + name + "\",\"primitives\":[{\"attributes\":{" +
                  "\"POSITION\":" + std::to_string(position) + "},\"material\":" + std::to_string(i) +
                  (targets.empty() ? "" : ",\"targets\":[" + GLTF_BUFFER::Join(targets) + "]") + "}]}";
        nodes += std::string(i ? "," : "") + "{\"name\":\"" + name + "\",\"mesh\":" + std::to_string(i) + "}";
        sceneNodes += (i ? "," : "") + std::to_string(i);
    }
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + sceneNodes +
           "]}],\"nodes\":[" + nodes + "],\"meshes\":[" + meshes + "],\"materials\":[" + materials + "]," +
           data.Members() + "}";
}
} // namespace importfix
