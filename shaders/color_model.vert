#version 330 core
// Colour-animated model: static geometry, position and texture coordinate.

layout(std140) uniform GlobalUni
{
    mat4 modelView;
    mat4 projection;
};

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;

out vec2 uv;
out vec3 viewPos;

void main()
{
    vec4 p = modelView * vec4(position, 1.0);
    viewPos = p.xyz;
    uv = texCoord;
    gl_Position = projection * p;
}
