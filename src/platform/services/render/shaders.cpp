/*
 * Holds the GLSL 3.30 sources for the lit surfaces, shadow depth, sky, ground bake, rain and grass
 * as string constants. The ground bake must be drawn before the terrain or the grass, because both
 * sample its result as uFields to agree on where bare earth and trails lie. Each program is
 * compiled by itself, so Hash, Noise and kFieldLineRange are repeated in several strings, and a
 * change to one copy has to be made in the others or the bake and its readers drift apart. Every
 * string opens directly with its version directive, since GLSL allows only white space and
 * comments before it.
 */
#include "platform/services/render/shaders.h"

namespace eng::shaders {

// Places one instance of a mesh. Locations 0 to 2 are read per vertex; 3 to 6 are the four columns
// of the instance's model matrix and 7 is its tint, so the vertex layout set up by the caller must
// use the same numbers. The normal goes through the matrix's upper 3x3 without an inverse
// transpose, which assumes rotation and uniform scale; the fragment shader restores its length. A
// tint of (1, 0.5, 0, -1) gives opaque orange whatever the vertex colour, while (1, 0.5, 0, 1)
// multiplies it. vLight stays undivided here because Shadow divides by w per pixel.
const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iTint;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(model) * aNormal;
    // A negative tint alpha replaces the part's own colours (an eye colour);
    // otherwise the tint multiplies them.
    vColor = iTint.a < 0.0 ? vec4(iTint.rgb, -iTint.a) : aColor * iTint;
    vLight = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// Shades models, ground and water from one source. A build picks its surface by defining
// LIT_SURFACE and LIT_WET after the version line and before the ifndef tests. TerrainColor runs
// before the lighting because it also tilts the normal, and fog comes last so that it covers
// highlights and foam too. Points outside the shadow map count as sunlit. Water with no terrain
// below keeps its depth of 100, so it is deep blue without foam. Fog from 50 to 150 at distance
// 100 starts as 0.5 and is raised to 1 - 0.5 * 0.5 = 0.75. A flash range of 0 skips the flash.
const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
#ifndef LIT_SURFACE
#define LIT_SURFACE 0
#endif
#ifndef LIT_WET
#define LIT_WET 0
#endif
// Constants, not uniforms, so each build keeps only its own surface's code.
const int kSurface = LIT_SURFACE;  // 0 vertex colours, 1 ground, 2 water
const bool kWet = LIT_WET == 1;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;          // start, end
uniform float uWaterLevel;
uniform vec3 uGround[10];   // low and high of sand, grass, dry grass, rock, dirt
uniform float uTime;
uniform float uWetness;     // 0..1: ground darkened and glossy with rain
uniform int uUseShadow;
uniform sampler2DShadow uShadowMap;
uniform vec3 uFlashPos;
uniform vec4 uFlash;        // colour times intensity, range
uniform int uHasTerrain;
uniform sampler2D uHeights; // the terrain's heights above uTerrainOrigin.y
uniform int uHasTrails;
uniform sampler2D uFields;  // the ground's slow fields, baked (kGroundFieldsFragment)
uniform vec3 uTerrainOrigin;
uniform vec2 uTerrainSize;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
out vec4 fragColor;

// How far from its middle the ground's own trail noise is kept in the bake
// (fields.b, without level trails): only the nearest bit of it is a trail.
const float kFieldLineRange = 0.05;

// A hash without sin: stays even far from the origin and costs little on
// software rasterisers.
float Hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1, 0)), f.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), f.x), f.y);
}
// Value noise with its slope (x: value, yz: d/dx, d/dy): bumps for the
// ground's normals come out of the same lookups as its colour.
vec3 NoiseD(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f), du = 6.0 * f * (1.0 - f);
    float a = Hash(i), b = Hash(i + vec2(1, 0)), c = Hash(i + vec2(0, 1)), d = Hash(i + vec2(1, 1));
    float k1 = b - a, k2 = c - a, k4 = a - b - c + d;
    return vec3(a + k1 * u.x + k2 * u.y + k4 * u.x * u.y, du * vec2(k1 + k4 * u.y, k2 + k4 * u.x));
}

vec2 TerrainUv(vec2 xz) { return (xz - uTerrainOrigin.xz) / uTerrainSize; }

float Shadow(vec3 n) {
    if (uUseShadow == 0) return 1.0;
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    // Slope-scaled bias against acne; one bilinear compare softens the edge
    // over a texel (a few centimetres), as soft as the eye can tell.
    float bias = 0.0015 + 0.003 * (1.0 - clamp(dot(n, uSunDir), 0.0, 1.0));
    return texture(uShadowMap, vec3(p.xy, p.z - bias));
}

// The ground's look, from where it is: sand by the water, grass with dirt
// patches and winding trails, dry grass higher up and rock on slopes, each
// with its grain, a finer detail up close, and bumps that tilt `n`.
vec3 TerrainColor(inout vec3 n, float dist) {
    vec2 p = vWorld.xz;
    float slope = 1.0 - n.y;
    float h = vWorld.y - uWaterLevel;
    // The slow fields come baked, once per terrain; the grain's fine half
    // changes too quickly for the bake's texels and stays computed.
    vec4 fields = texture(uFields, TerrainUv(p));
    float patches = fields.r;
    float grain = fields.g * 0.6 + Noise(p * 2.3) * 0.4;
    // Up close a fine detail breaks the surface into tufts and pebbles; it
    // fades out before it would shimmer.
    float near = 1.0 - smoothstep(18.0, 55.0, dist);
    vec3 detail = near > 0.0 ? NoiseD(p * 5.0) : vec3(0.5, 0.0, 0.0);
    float fine = mix(0.5, detail.x, near);
    vec3 sand = mix(uGround[0], uGround[1], grain) * (0.92 + 0.16 * fine);
    vec3 grass = mix(uGround[2], uGround[3], grain) * (0.72 + 0.5 * fine) * (0.75 + 0.4 * patches);
    vec3 dry = mix(uGround[4], uGround[5], grain) * (0.85 + 0.3 * fine);
    vec3 rock = mix(uGround[6], uGround[7], grain);
    // Bands across the rock, as in layered stone.
    rock *= 0.82 + 0.3 * Noise(vec2(dot(p, vec2(0.05, 0.04)), vWorld.y * 1.6));
    vec3 dirt = mix(uGround[8], uGround[9], grain) * (0.85 + 0.3 * fine);
    vec3 c = mix(grass, dry, smoothstep(12.0, 30.0, h + grain * 4.0) * 0.7 + smoothstep(0.45, 0.8, patches) * 0.3);
    // Bare earth where the patch noise peaks, and trails: the level's own,
    // worn in with ragged edges, or else along the lines where a slow warped
    // noise crosses its middle.
    float bare = smoothstep(0.66, 0.74, patches + (grain - 0.5) * 0.12);
    float trail;
    if (uHasTrails != 0) {
        float worn = fields.b;
        trail = smoothstep(0.35, 0.6, worn + (grain - 0.5) * 0.35 + (fine - 0.5) * 0.15);
        // Two ruts of darker, packed earth along the middle.
        dirt *= 1.0 - 0.12 * smoothstep(0.8, 1.0, worn) * (0.5 + 0.5 * fine);
    } else {
        float line = fields.b * kFieldLineRange;
        trail = 1.0 - smoothstep(0.010, 0.022, line + (grain - 0.5) * 0.01);
    }
    bare = max(bare, trail) * (1.0 - smoothstep(0.2, 0.36, slope));
    c = mix(c, dirt, bare);
    float shore = smoothstep(0.6, 1.8, h + grain * 0.6);
    c = mix(sand, c, shore);
    float rocky = smoothstep(0.28, 0.45, slope + grain * 0.08);
    c = mix(c, rock, rocky);
    // Bumps: strong on rock and earth, soft on grass, none on smooth sand.
    float bump = near * mix(mix(0.12, 0.35, bare), 0.6, rocky) * shore;
    n = normalize(n - vec3(detail.y, 0.0, detail.z) * bump);
    return c;
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 albedo = vColor.rgb;
    float alpha = vColor.a;
    vec3 toEye = uCameraPos - vWorld;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
    if (kSurface == 1) albedo = TerrainColor(n, dist) * (1.0 - 0.38 * uWetness);
    float waterDepth = 100.0, fresnel = 0.0, foam = 0.0;
    if (kSurface == 2) {
        // Two swells crossing and a fine chop, each drifting its own way:
        // the surface stays flat, its normals move.
        vec2 q = vWorld.xz;
        vec3 a = NoiseD(q * 0.09 + vec2(uTime * 0.05, uTime * 0.02));
        vec3 b = NoiseD(q * 0.31 + vec2(-uTime * 0.09, uTime * 0.12) + 13.0);
        vec3 c = NoiseD(q * 1.3 + vec2(uTime * 0.3, -uTime * 0.22) + 5.0);
        float calm = 1.0 - smoothstep(60.0, 220.0, dist) * 0.6;
        vec2 slope = (a.yz * 0.09 * 0.9 + b.yz * 0.31 * 0.3 + c.yz * 1.3 * 0.08) * calm;
        n = normalize(vec3(-slope.x, 1.0, -slope.y));
        if (uHasTerrain != 0) {
            vec2 uv = TerrainUv(q);
            float inside = step(0.0, uv.x) * step(uv.x, 1.0) * step(0.0, uv.y) * step(uv.y, 1.0);
            if (inside > 0.0) waterDepth = vWorld.y - (uTerrainOrigin.y + texture(uHeights, uv).r);
        }
        // Clear turquoise over the sand, deep blue beyond.
        float deep = smoothstep(0.2, 4.5, waterDepth);
        albedo = mix(vec3(0.07, 0.44, 0.46), vec3(0.03, 0.17, 0.28), deep);
        fresnel = 0.03 + 0.97 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
        // Foam: a band along the waterline, broken into lines washing in.
        float wash = Noise(q * 0.7 + vec2(uTime * 0.25, 0.0)) * 0.5 + c.x * 0.5;
        float band = 1.0 - smoothstep(0.0, 0.75, waterDepth + (wash - 0.5) * 0.4);
        float lines = smoothstep(0.55, 0.9, sin(waterDepth * 9.0 - uTime * 1.8 + wash * 5.0) * 0.5 + 0.5);
        foam = clamp(band * (0.45 + 0.55 * lines) * smoothstep(0.25, 0.55, wash + band * 0.4), 0.0, 1.0);
        alpha = mix(0.5, 0.9, deep);
    }
    float lambert = max(dot(n, uSunDir), 0.0);
    float shadow = lambert > 0.0 ? Shadow(n) : 1.0;
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 color = albedo * (ambient + uSunColor * lambert * shadow);
    if (uFlash.w > 0.0) {
        vec3 toFlash = uFlashPos - vWorld;
        float d = length(toFlash);
        float fall = clamp(1.0 - d / uFlash.w, 0.0, 1.0);
        float facing = 0.35 + 0.65 * max(dot(n, toFlash / max(d, 1e-4)), 0.0);
        color += albedo * uFlash.rgb * fall * fall * facing;
    }
    if (kSurface == 2) {
        // The sky mirrored at grazing angles, the sun's glitter, then foam.
        vec3 r = reflect(-v, n);
        vec3 sky = mix(uSkyHorizon, uSkyTop, pow(clamp(r.y, 0.0, 1.0), 0.55));
        color = mix(color, sky * 0.9, clamp(fresnel, 0.0, 0.7));
        alpha = max(alpha, fresnel);
        vec3 h = normalize(uSunDir + v);
        color += uSunColor * (pow(max(dot(n, h), 0.0), 180.0) * 1.6 + pow(max(dot(n, h), 0.0), 24.0) * 0.08) * shadow;
        vec3 white = ambient + uSunColor * max(uSunDir.y, 0.2) * shadow;
        color = mix(color, white * 0.95, foam * 0.85);
        alpha = max(alpha, foam * 0.95);
    }
    if (kSurface == 1 && kWet) {
        // Wet ground: a sheen of the sky at grazing angles and a soft glint,
        // broken up where puddles gather and where they do not.
        float puddle = smoothstep(0.35, 0.7, Noise(vWorld.xz * 0.08));
        float fresnel = pow(1.0 - max(dot(n, v), 0.0), 4.0);
        vec3 h = normalize(uSunDir + v);
        color += uSkyAmbient * fresnel * uWetness * (0.35 + 0.5 * puddle);
        color += uSunColor * pow(max(dot(n, h), 0.0), 60.0) * uWetness * (0.15 + 0.5 * puddle) * shadow;
    }
    // Fog rises quickly past its start so the middle distance already pales,
    // and glows warmer looking towards the sun, as the sky's haze does.
    float fog = clamp((dist - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    fog = 1.0 - (1.0 - fog) * (1.0 - fog);
    // (Powers by squaring: pow() is dear on a software rasteriser.)
    float glow = max(dot(-v, uSunDir), 0.0);
    glow *= glow;
    glow *= glow;
    vec3 fogColor = uFogColor + uSunColor * (glow * glow * 0.25);
    color = mix(color, fogColor, fog);
    fragColor = vec4(color, alpha);
}
)";

// Writes depth from the light's point of view. It multiplies by the model matrix and then by
// uLightViewProj, exactly as kLitVertex does for vLight, so a surface lands at the same place in
// the map as when it is looked up later; change one and the other must follow, or shadows detach
// from their casters. What difference remains comes from texel size and rounding, and the bias in
// Shadow, 0.0015 facing the sun and up to 0.0045 edge on, absorbs it. Locations 0 and 3 to 6 match
// the lit shader's, so the same buffers can feed both; normal, colour and tint are not read.
const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

// Needs no vertex buffer: vertex ids 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), a triangle
// whose clipped part is exactly the screen. With z equal to w the depth is 1.0, the same as a
// buffer cleared to the default, so the depth test must accept equal values; a strict less-than
// would drop the whole sky. Both points are divided by their own w before subtracting, as the
// inverse projection leaves them homogeneous. uInvViewProj has to be the inverse of the matrix the
// scene is drawn with, or the horizon would slip against the terrain.
const char* const kSkyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
    // One triangle covering the screen, drawn at the far plane. The view ray
    // (far point less near point) is linear across the screen, so it is
    // found at the corners and only normalised per pixel.
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vec4 nearP = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 farP = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = farP.xyz / farP.w - nearP.xyz / nearP.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFogColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uTime;
uniform float uClouds;      // 0 clear .. 1 overcast
uniform vec3 uCloudColor;
out vec4 fragColor;
float Hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1, 0)), f.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), f.x), f.y);
}
void main() {
    vec3 dir = normalize(vRay);
    float up = dir.y;
    float sun = max(dot(dir, uSunDir), 0.0);
    // Powers of `sun` by squaring (pow() is dear on a software rasteriser);
    // the disc's 896th power is the old 900th to the eye.
    float sun2 = sun * sun, sun4 = sun2 * sun2, sun8 = sun4 * sun4;
    float sun128 = sun8 * sun8;
    sun128 *= sun128;
    sun128 *= sun128;
    sun128 *= sun128;
    float sun256 = sun128 * sun128, sun512 = sun256 * sun256;
    vec3 c = mix(uSkyHorizon, uSkyTop, pow(clamp(up, 0.0, 1.0), 0.55));
    // Clouds on a flat layer overhead, drifting slowly; thick cloud is darker
    // underneath and its edge towards the sun glows.
    float cover = 0.0;
    if (up > 0.0 && uClouds > 0.0) {
        vec2 uv = dir.xz / (up + 0.12) * 1.4 + vec2(uTime * 0.004, uTime * 0.0025);
        float f = (Noise(uv) * 0.5 + Noise(uv * 2.03 + 1.7) * 0.25 + Noise(uv * 4.1 + 4.3) * 0.125 +
                   Noise(uv * 8.3 + 9.1) * 0.0625) * 1.0667;
        float edge = 1.0 - uClouds;
        cover = smoothstep(edge, edge + 0.3, f) * smoothstep(0.0, 0.15, up);
        vec3 cloud = uCloudColor * mix(1.0, 0.7, smoothstep(edge + 0.15, edge + 0.55, f)) +
                     uSunColor * (sun4 * sun2 * 0.3);
        c = mix(c, cloud, cover * 0.95);
    }
    // Horizon haze: the fog's colour, warmer towards the sun, thickening down
    // to the horizon and filling below it, so distant terrain edges vanish.
    vec3 haze = uFogColor + uSunColor * (sun8 * 0.25);
    c = mix(c, haze, exp(-max(up, 0.0) * 12.0) * 0.8);
    c = mix(c, haze, clamp(-up * 4.0, 0.0, 1.0));
    c += uSunColor * (sun512 * sun256 * sun128 * 2.0 + sun8 * sun4 * 0.18) * (1.0 - 0.85 * cover);
    fragColor = vec4(c, 1.0);
}
)";

// Bakes: one triangle over the whole target, vUv 0..1 across it.
const char* const kBakeVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The ground's fields that do not change from frame to frame, over the
// terrain: r the patch noise (bare earth, dry grass), g the grain's broad
// half, b the trails (the level's worn coverage, or without them how near
// the ground's own trail noise is to its middle), a where grass may grow.
// The same noises as the lit shader's, so the bake reads as they did.
const char* const kGroundFieldsFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uHeights;
uniform int uHasTrails;
uniform sampler2D uTrails;
uniform vec3 uTerrainOrigin;
uniform vec2 uTerrainSize;
out vec4 fragColor;
const float kFieldLineRange = 0.05;
float Hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1, 0)), f.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), f.x), f.y);
}
float HeightAt(vec2 xz) { return texture(uHeights, (xz - uTerrainOrigin.xz) / uTerrainSize).r; }
void main() {
    vec2 p = uTerrainOrigin.xz + vUv * uTerrainSize;
    float patches = Noise(p * 0.045 + 3.1) * 0.65 + Noise(p * 0.14) * 0.35;
    float broad = Noise(p * 0.55);
    float worn = uHasTrails != 0 ? texture(uTrails, vUv).r : 0.0;
    float trail = worn;
    if (uHasTrails == 0) trail = abs(Noise(p * 0.011 + vec2(patches * 0.6, 0.0)) - 0.5) / kFieldLineRange;
    // Grass keeps off steep ground (the rise over half a metre each way),
    // the bare patches and the trails.
    float h = HeightAt(p);
    float slope = abs(HeightAt(p + vec2(0.5, 0.0)) - h) + abs(HeightAt(p + vec2(0.0, 0.5)) - h);
    float grass = (1.0 - smoothstep(0.2, 0.35, slope)) * (1.0 - smoothstep(0.62, 0.7, patches)) *
                  (1.0 - smoothstep(0.03, 0.3, worn));
    fragColor = clamp(vec4(patches, broad, trail, grass), 0.0, 1.0);
}
)";

// Rain: each drop is a line from gl_VertexID alone (two vertices a drop), in
// a box round the eye that the drops wrap through, fixed in the world so
// walking does not drag the rain along.
const char* const kRainVertex = R"(#version 330 core
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform float uTime;
uniform float uSpeed;
uniform float uLength;
uniform vec3 uSlant;     // horizontal drift per unit of fall
uniform float uRadius;   // half the box's width
uniform float uHeight;   // the box's height
out float vEnd;
float Hash(float n) { return fract(sin(n) * 43758.5453); }
void main() {
    float drop = float(gl_VertexID / 2);
    vEnd = float(gl_VertexID & 1);
    vec3 seed = vec3(Hash(drop * 1.13), Hash(drop * 2.71 + 3.0), Hash(drop * 0.37 + 11.0));
    float side = 2.0 * uRadius;
    vec2 xz = uEye.xz + mod(seed.xz * side - uEye.xz, side) - uRadius;
    float fall = mod(seed.y * uHeight + uTime * uSpeed * (0.85 + 0.3 * seed.z), uHeight);
    vec3 p = vec3(xz.x, uEye.y + uHeight * 0.5 - fall, xz.y);
    p.xz += uSlant.xz * fall;
    vec3 dir = normalize(vec3(uSlant.x, -1.0, uSlant.z));
    p -= dir * uLength * vEnd;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Colours one streak of kRainVertex, whose even vertex is the head with vEnd 0 and whose odd
// vertex is the tail with vEnd 1; the value is interpolated along the line. An alpha of 0.5 at the
// head therefore falls to 0.5 * 0.3 = 0.15 at the tail. The fade lives in alpha alone, so blending
// must be on for it to show. No light or fog is applied here, which means uColor has to arrive
// already suited to the scene, and distant drops look as strong as near ones.
const char* const kRainFragment = R"(#version 330 core
in float vEnd;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    // Brightest at the head of the streak, fading up its tail.
    fragColor = vec4(uColor.rgb, uColor.a * (1.0 - 0.7 * vEnd));
}
)";

// Undergrowth: grass tufts on a grid of cells round the eye, each tuft three
// blades (one triangle each), shaped from gl_VertexID, the height field and
// its cell, which is all that is stored per tuft: the renderer lists the
// cells whose tufts survive the thinning and may be in view (GatherTufts)
// and draws them in one call. A cell's tuft comes from a hash of where the
// cell is in the world, so walking never makes them swim; they shrink away
// towards the edge of the grid.
const char* const kGrassVertex = R"(#version 330 core
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform int uCells;          // per side of the grid
uniform float uCellSize;
uniform isamplerBuffer uTufts;  // each drawn tuft's cell, in whole cells from the world's origin
uniform sampler2D uHeights;  // the terrain's heights, metres above uTerrainOrigin.y
uniform vec3 uTerrainOrigin;
uniform vec2 uTerrainSize;
uniform float uWaterLevel;
uniform vec3 uGrassLow;
uniform vec3 uGrassHigh;
uniform vec3 uWindLean;
uniform float uTime;
// The ground's baked fields: r its patch noise, a where grass may grow (flat
// enough, off bare patches and trails).
uniform sampler2D uFields;
out vec3 vColor;
out float vDist;
float Hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float HeightAt(vec2 xz) {
    vec2 uv = (xz - uTerrainOrigin.xz) / uTerrainSize;
    return uTerrainOrigin.y + texture(uHeights, uv).r;
}
void main() {
    int tuft = gl_VertexID / 9, blade = (gl_VertexID / 3) % 3, corner = gl_VertexID % 3;
    vec2 cell = vec2(texelFetch(uTufts, tuft).xy);
    vec2 seed = vec2(Hash(cell), Hash(cell + 17.3));
    vec2 base = (cell + seed) * uCellSize;
    float radius = float(uCells / 2) * uCellSize;
    float dist = length(base - uEye.xz);
    float h = HeightAt(base);
    // None on sand, rock, trails or the bare patches the terrain shader
    // draws: the same baked fields, so tufts stop where the earth shows.
    vec4 fields = texture(uFields, (base - uTerrainOrigin.xz) / uTerrainSize);
    float patches = fields.r;
    // Towards the edge of the grid the tufts thin out one by one (each at
    // its own distance) and shrink, so no ring shows where they end.
    float thin = 1.0 - smoothstep(radius * 0.35, radius * 0.95, dist);
    float size = step(Hash(cell + 9.7), thin) * (1.0 - smoothstep(radius * 0.7, radius, dist)) *
                 smoothstep(0.8, 1.6, h - uWaterLevel) * fields.a;
    size *= 0.5 + seed.x * 0.7;
    float angle = (seed.y + float(blade) / 3.0) * 6.2832;
    vec2 side = vec2(cos(angle), sin(angle)) * 0.045;
    vec3 p = vec3(base.x, h - 0.03, base.y);
    vec3 lean = vec3(-side.y, 0.0, side.x) * 1.6 * (seed.x - 0.5);
    float tip = corner == 2 ? 1.0 : 0.0;
    if (corner == 0) p.xz -= side;
    if (corner == 1) p.xz += side;
    float gust = 0.6 + 0.4 * sin(uTime * 1.7 + base.x * 0.3 + base.y * 0.2);
    p += tip * (vec3(0.0, 0.45 * size, 0.0) + lean * size + uWindLean * gust * 0.55 * size * 2.0);
    vec3 grass = mix(uGrassLow, uGrassHigh, Hash(cell + 5.1)) * (0.75 + 0.4 * patches);
    // Far tufts take the ground's even shade, so the last of them melt in.
    vColor = grass * mix(mix(0.7, 1.2, tip), 0.95, smoothstep(radius * 0.4, radius, dist));
    vDist = length(p - uEye);
    gl_Position = size > 0.01 ? uViewProj * vec4(p, 1.0) : vec4(0.0, 0.0, 2.0, 1.0);
}
)";

// Finishes the blades shaped by kGrassVertex. vColor already holds the tuft's own shade and the
// lighter tip, so one uLight for the whole draw is enough and no normal is needed. The fog curve
// repeats the one in kLitFragment, without its glow towards the sun, so that tufts pale along with
// the ground under them: with fog from 40 to 120, a blade at 60 starts at 0.25 and ends at 1 -
// 0.75 * 0.75 = 0.44. The lower bound of 1e-3 avoids a division by zero when start and end
// coincide. Tufts of size 0.01 or less never get here, since their vertices lie beyond the far
// plane.
const char* const kGrassFragment = R"(#version 330 core
in vec3 vColor;
in float vDist;
uniform vec3 uLight;     // sun plus sky, as on the ground
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    float fog = clamp((vDist - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    fog = 1.0 - (1.0 - fog) * (1.0 - fog);
    fragColor = vec4(mix(vColor * uLight, uFogColor, fog), 1.0);
}
)";

}  // namespace eng::shaders
