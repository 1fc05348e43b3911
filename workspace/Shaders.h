#pragma once

namespace kestrovane::shaders
{
// GLSL 1.50 (OpenGL 3.2 core). The renderer prepends the version line.
inline constexpr const char* versionLine = "#version 150\n";

inline constexpr const char* vertex = R"(
in vec3 position;
in vec3 normal;
in vec4 colour;
in float material;

uniform mat4 projection;

out vec3 surfaceNormal;
out vec4 surfaceColour;
flat out float surfaceMaterial;

void main()
{
    surfaceNormal = normal;
    surfaceColour = colour;
    surfaceMaterial = material;
    gl_Position = projection * vec4 (position, 1.0);
}
)";

// Output is premultiplied for blending with ONE, ONE_MINUS_SRC_ALPHA. Emissive materials write alpha 0,
// which makes them purely additive, over a dark background; over a light one (glowOver 1) added light
// would turn white, so there they cover with their own colour instead, as far as their energy reaches. Every pow base
// is clamped to 0..1 (a negative base is undefined in GLSL, and rounding can push 1 - |n.z| just below zero), and so is
// the final alpha.
inline constexpr const char* fragment = R"(
in vec3 surfaceNormal;
in vec4 surfaceColour;
flat in float surfaceMaterial;

uniform float glowOver;

out vec4 fragmentColour;

const vec3 light = vec3 (-0.4, 0.65, 0.7) / length (vec3 (-0.4, 0.65, 0.7));
const vec3 fill = vec3 (0.7, -0.2, 0.5) / length (vec3 (0.7, -0.2, 0.5));

float safePow (float base, float exponent)
{
    return pow (clamp (base, 0.0, 1.0), exponent);
}

vec3 unitNormal (vec3 n)
{
    float length2 = dot (n, n);
    return length2 > 1e-20 ? n * inversesqrt (length2) : vec3 (0.0, 0.0, 1.0);
}

void main()
{
    vec3 N = surfaceNormal;
    vec4 c = surfaceColour;
    float m = surfaceMaterial;

    if (m > 1.5)
    {
        float energy = clamp (c.a, 0.0, 1.0);
        if (m > 2.5)
        {
            energy *= 0.45 + 0.55 * abs (unitNormal (N).z);
        }
        else
        {
            float t = clamp (N.x, -1.0, 1.0);
            float falloff = 1.0 - t * t;
            energy *= falloff * falloff;
        }
        float noise = fract (43758.5453 * sin (12.9898 * gl_FragCoord.x + 78.233 * gl_FragCoord.y));
        vec3 dither = vec3 ((noise - 0.5) * (2.0 / 255.0));
        if (glowOver > 0.5)
        {
            float cover = clamp (energy * 2.0, 0.0, 1.0);
            fragmentColour = vec4 (clamp (c.rgb, 0.0, 1.0) * cover + dither * cover, cover);
            return;
        }
        fragmentColour = vec4 (c.rgb * energy * 1.4 + dither, 0.0);
        return;
    }

    vec3 rgb = c.rgb;
    float alpha = c.a;
    if (dot (N, N) > 0.1)
    {
        vec3 n = unitNormal (N);
        vec3 q = reflect (-light, n);
        if (m > 0.5)
        {
            float ndv = abs (n.z);
            float fres = safePow (1.0 - ndv, 2.2);
            float phase = 0.9 * ndv + 0.35 * n.x + 0.22 * n.y + 0.10 * sin (3.0 * n.x + 2.0 * n.y);
            vec3 iridescence = 0.5 + 0.5 * cos (6.28318 * (vec3 (phase) + vec3 (0.0, 0.33, 0.67)));
            vec3 r = reflect (vec3 (0.0, 0.0, -1.0), n);
            vec3 environment = mix (vec3 (0.10, 0.11, 0.14), vec3 (0.85, 0.90, 1.0), smoothstep (-0.4, 0.9, r.y))
                               + vec3 (1.0, 0.90, 0.75) * 0.9 * safePow (max (dot (r, light), 0.0), 24.0)
                               + vec3 (0.60, 0.75, 1.0) * 0.5 * safePow (max (dot (r, fill), 0.0), 40.0);
            float specular = safePow (max (q.z, 0.0), 60.0);
            rgb = c.rgb * (0.35 + 0.40 * max (dot (n, light), 0.0)) + iridescence * (0.10 + 0.30 * fres)
                  + environment * (0.06 + 0.45 * fres) + vec3 (0.55 * specular);
            alpha = c.a * (0.55 + 0.90 * fres);
        }
        else
        {
            float rim = 1.0 - abs (n.z);
            float diffuse = 0.45 + 0.55 * max (dot (n, light), 0.0);
            float specular = safePow (max (q.z, 0.0), 28.0);
            rgb = c.rgb * diffuse + vec3 (0.18 * specular + 0.07 * rim);
            alpha = c.a * (0.7 + 0.3 * rim);
        }
    }

    alpha = clamp (alpha, 0.0, 1.0);
    fragmentColour = vec4 (rgb * alpha, alpha);
}
)";
} // namespace kestrovane::shaders
