#version 330 core
// Colour-animated model: its (baked occlusion) texture tinted by "color", lit like the other models
// by a fixed sun and a sky/ground ambient with normals from screen-space derivatives.

uniform sampler2D decalMap;
uniform vec4 color;

in vec2 uv;
in vec3 viewPos;

out vec4 fragColor;

const vec3 kSunDirection = vec3(-0.36, 0.78, 0.51); // view space, towards the light (unit length)
const vec3 kSunColor = vec3(0.80, 0.76, 0.68);
const vec3 kSkyColor = vec3(0.42, 0.47, 0.55);
const vec3 kGroundColor = vec3(0.24, 0.22, 0.20);

void main()
{
    vec3 normal = normalize(cross(dFdx(viewPos), dFdy(viewPos)));
    float sun = max(dot(normal, kSunDirection), 0.0);
    float up = 0.5 + 0.5 * normal.y;
    vec3 light = mix(kGroundColor, kSkyColor, up) + kSunColor * sun;
    // Most of the tint, with a little white kept so dark colours still show the texture.
    vec3 tint = mix(vec3(1.0), color.rgb, 0.8);
    vec3 albedo = texture(decalMap, uv).rgb * tint;
    fragColor = vec4(albedo * light, color.a);
}
