#version 330 core
// Morphing mesh: the texture lit like the other models (fixed sun, sky/ground ambient, normals from
// screen-space derivatives), warmed where the targets move the surface furthest.

uniform sampler2D decalMap;

in vec2 uv;
in vec3 viewPos;
in float moved;

out vec4 fragColor;

const vec3 kSunDirection = vec3(-0.36, 0.78, 0.51); // view space, towards the light (unit length)
const vec3 kSunColor = vec3(0.80, 0.76, 0.68);
const vec3 kSkyColor = vec3(0.42, 0.47, 0.55);
const vec3 kGroundColor = vec3(0.24, 0.22, 0.20);
const vec3 kGlow = vec3(1.00, 0.86, 0.55);

void main()
{
    vec3 normal = normalize(cross(dFdx(viewPos), dFdy(viewPos)));
    float sun = max(dot(normal, kSunDirection), 0.0);
    float up = 0.5 + 0.5 * normal.y;
    vec3 light = mix(kGroundColor, kSkyColor, up) + kSunColor * sun;
    vec3 albedo = mix(texture(decalMap, uv).rgb, kGlow, 0.35 * moved);
    fragColor = vec4(albedo * light, 1.0);
}
