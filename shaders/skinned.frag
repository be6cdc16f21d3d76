#version 330 core
// Character surface: the texture lit by a fixed sun and a sky/ground ambient. There are no vertex
// normals; each fragment's normal comes from the screen-space derivatives of its view position,
// which gives every triangle its own flat shade.

uniform sampler2D decalMap;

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
    vec3 albedo = texture(decalMap, uv).rgb;
    fragColor = vec4(albedo * light, 1.0);
}
