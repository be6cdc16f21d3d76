#version 330 core
// Glyph quad in pixels; the offsets move its texture coordinates to the character's cell.

layout(std140) uniform GlobalUni
{
    mat4 modelView;
    mat4 projection;
};

uniform float UV_OFFSET_X;
uniform float UV_OFFSET_Y;

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;

out vec2 uv;

void main()
{
    uv = texCoord + vec2(UV_OFFSET_X, UV_OFFSET_Y);
    gl_Position = projection * modelView * vec4(position, 1.0);
}
