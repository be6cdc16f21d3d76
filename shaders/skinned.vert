#version 330 core
// Skinned character: each vertex follows up to four bones, blended by its weights. The skinning
// matrices (bind-pose model space to current model space) arrive in "bones", at most 32.

layout(std140) uniform GlobalUni
{
    mat4 modelView;
    mat4 projection;
};

const int kMaxBones = 32;
uniform mat4 bones[kMaxBones];

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 boneWeights;
layout(location = 3) in vec4 boneIndices; // whole numbers stored as floats

out vec2 uv;
out vec3 viewPos;

void main()
{
    mat4 skin = mat4(0.0);
    float total = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        // A bad index from a file must not read outside the array.
        int bone = clamp(int(boneIndices[i] + 0.5), 0, kMaxBones - 1);
        skin += boneWeights[i] * bones[bone];
        total += boneWeights[i];
    }
    // A vertex without influences keeps its bind position instead of collapsing to the origin.
    if (total < 0.0001)
        skin = mat4(1.0);

    vec4 p = modelView * (skin * vec4(position, 1.0));
    viewPos = p.xyz;
    uv = texCoord;
    gl_Position = projection * p;
}
