#include "platform/services/render/shaders.h"

namespace eng::shaders {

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

const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
uniform int uMode;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;          // start, end
uniform float uWaterLevel;
uniform vec3 uGround[8];    // low and high of sand, grass, dry grass, rock
uniform float uTime;
uniform float uWetness;     // 0..1: ground darkened and glossy with rain
uniform int uUseShadow;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform vec3 uFlashPos;
uniform vec4 uFlash;        // colour times intensity, range
out vec4 fragColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1, 0)), f.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), f.x), f.y);
}

float Shadow(vec3 n) {
    if (uUseShadow == 0) return 1.0;
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    // Slope-scaled bias against acne; four bilinear compares give soft edges.
    float bias = 0.0015 + 0.003 * (1.0 - clamp(dot(n, uSunDir), 0.0, 1.0));
    float s = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec2 o = vec2(float(i & 1) - 0.5, float(i >> 1) - 0.5) * uShadowTexel * 1.5;
        s += texture(uShadowMap, vec3(p.xy + o, p.z - bias));
    }
    return s * 0.25;
}

vec3 TerrainColor(vec3 n) {
    float slope = 1.0 - n.y;
    float h = vWorld.y - uWaterLevel;
    float grain = Noise(vWorld.xz * 0.35) * 0.6 + Noise(vWorld.xz * 2.1) * 0.4;
    vec3 sand = mix(uGround[0], uGround[1], grain);
    vec3 grass = mix(uGround[2], uGround[3], grain);
    vec3 dry = mix(uGround[4], uGround[5], grain);
    vec3 rock = mix(uGround[6], uGround[7], grain);
    vec3 c = mix(grass, dry, smoothstep(12.0, 30.0, h + grain * 4.0));
    c = mix(sand, c, smoothstep(0.6, 1.8, h + grain * 0.6));
    c = mix(c, rock, smoothstep(0.28, 0.45, slope + grain * 0.08));
    return c;
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 albedo = vColor.rgb;
    float alpha = vColor.a;
    vec3 toEye = uCameraPos - vWorld;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
    if (uMode == 1) albedo = TerrainColor(n) * (1.0 - 0.38 * uWetness);
    if (uMode == 2) {
        // Small moving ripples on a flat surface, fresnel towards the sky.
        vec2 w = vWorld.xz * 0.6 + vec2(uTime * 0.4, uTime * 0.25);
        n = normalize(vec3(Noise(w) - 0.5, 4.0, Noise(w.yx + 7.0) - 0.5));
        float fresnel = pow(1.0 - max(dot(n, v), 0.0), 3.0);
        albedo = mix(vec3(0.10, 0.30, 0.45), uSkyAmbient * 1.3, fresnel * 0.6);
        alpha = mix(0.6, 0.9, fresnel);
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
    if (uMode == 2) {
        vec3 h = normalize(uSunDir + v);
        color += uSunColor * pow(max(dot(n, h), 0.0), 120.0) * 0.8 * shadow;
    }
    if (uMode == 1 && uWetness > 0.0) {
        // Wet ground: a sheen of the sky at grazing angles and a soft glint,
        // broken up where puddles gather and where they do not.
        float puddle = smoothstep(0.35, 0.7, Noise(vWorld.xz * 0.08));
        float fresnel = pow(1.0 - max(dot(n, v), 0.0), 4.0);
        vec3 h = normalize(uSunDir + v);
        color += uSkyAmbient * fresnel * uWetness * (0.35 + 0.5 * puddle);
        color += uSunColor * pow(max(dot(n, h), 0.0), 60.0) * uWetness * (0.15 + 0.5 * puddle) * shadow;
    }
    float fog = clamp((dist - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    color = mix(color, uFogColor, fog);
    fragColor = vec4(color, alpha);
}
)";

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

const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    // One triangle covering the screen, drawn at the far plane.
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFogColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec4 nearP = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 farP = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(farP.xyz / farP.w - nearP.xyz / nearP.w);
    float up = dir.y;
    vec3 c = mix(uSkyHorizon, uSkyTop, pow(clamp(up, 0.0, 1.0), 0.55));
    // Below the horizon the sky melts into the fog so distant terrain edges vanish.
    c = mix(c, uFogColor, clamp(-up * 4.0, 0.0, 1.0));
    float sun = max(dot(dir, uSunDir), 0.0);
    c += uSunColor * (pow(sun, 900.0) * 2.0 + pow(sun, 12.0) * 0.18);
    fragColor = vec4(c, 1.0);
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

const char* const kRainFragment = R"(#version 330 core
in float vEnd;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    // Brightest at the head of the streak, fading up its tail.
    fragColor = vec4(uColor.rgb, uColor.a * (1.0 - 0.7 * vEnd));
}
)";

}  // namespace eng::shaders
