#version 330 core
// Line and point drawer: vertex 0 = (0, 0, 0) lands on line1point, vertex 1 = (1, 1, 1) on line2point.

layout(std140) uniform GlobalUni
{
    mat4 modelView;
    mat4 projection;
};

uniform vec3 line1point;
uniform vec3 line2point;

layout(location = 0) in vec3 position;

void main()
{
    vec3 p = mix(line1point, line2point, position.x);
    gl_Position = projection * modelView * vec4(p, 1.0);
}
