#version 330 core
// Morphing mesh: the base position plus the weighted offsets of its morph targets.
//
// Target data in the buffer texture "buffer" (RGBA32F, one texel per vertex per target), in the
// order of the morph-target file: all vertices of target 0, then all of target 1, and so on, so the
// texel of vertex v in target t is t * vert_count + v. Its x, y, z are the vertex's offset from the
// base position in model units; w (0..1) is how far the vertex moves compared with the target's
// largest offset, used to tint strongly moved parts.
// The weights come from block "blend_shapes": up to 20 floats packed one after another from byte 0,
// read here as five vec4 (std140 would pad a float array to 16 bytes per element).

layout(std140) uniform GlobalUni
{
    mat4 modelView;
    mat4 projection;
};

layout(std140) uniform blend_shapes
{
    vec4 weights[5];
};

const int kMaxTargets = 20;
uniform int blend_shapes_count;
uniform int vert_count;
uniform samplerBuffer buffer;

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;

out vec2 uv;
out vec3 viewPos;
out float moved;

void main()
{
    vec3 p = position;
    float amount = 0.0;
    int count = clamp(blend_shapes_count, 0, kMaxTargets);
    int size = textureSize(buffer);
    for (int t = 0; t < count; ++t)
    {
        float w = weights[t / 4][t % 4];
        int texel = t * vert_count + gl_VertexID;
        if (w == 0.0 || texel >= size)
            continue;
        vec4 target = texelFetch(buffer, texel);
        p += w * target.xyz;
        amount += w * target.w;
    }

    vec4 v = modelView * vec4(p, 1.0);
    viewPos = v.xyz;
    uv = texCoord;
    moved = clamp(amount, 0.0, 1.0);
    gl_Position = projection * v;
}
