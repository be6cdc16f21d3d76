#version 330 core
// Flat drawing colour.

uniform vec4 color;

out vec4 fragColor;

void main()
{
    fragColor = color;
}
