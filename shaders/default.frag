#version 330 core
// Texture lit by a head light; the surface normal comes from screen-space derivatives.

uniform sampler2D decalMap;

in vec2 uv;
in vec3 viewPos;

out vec4 fragColor;

void main()
{
    vec3 normal = normalize(cross(dFdx(viewPos), dFdy(viewPos)));
    vec3 toEye = normalize(-viewPos);
    float light = 0.35 + 0.65 * abs(dot(normal, toEye));
    vec4 texel = texture(decalMap, uv);
    fragColor = vec4(texel.rgb * light, texel.a);
}
