#version 330 core
// Glyph texel from unit 0; the background of the atlas has alpha 0 and blends away.

uniform sampler2D fontMap;

in vec2 uv;

out vec4 fragColor;

void main()
{
    fragColor = texture(fontMap, uv);
}
