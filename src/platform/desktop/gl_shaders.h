#pragma once
// Shader sources of the GL renderer, written in the common subset of GLSL ES 3.00 and
// GLSL 3.30 so that only the #version line differs between WebGL2 / GLES3 and desktop GL.
// Variants are made by prepending #define lines: FOG_ON, and for the mesh shaders SHADOWS,
// PATTERN, MOTTLE, CAMERA_FADE and MERGED (also for the shadow pass). Every 3D shader ends in the same tone
// curve (kSurfaceFS); the 2D layer is drawn as authored.
namespace engine::gl {

inline constexpr const char* kVersionES = "#version 300 es\n";
inline constexpr const char* kVersionCore = "#version 330 core\n";
inline constexpr const char* kPrecision = "precision highp float;\nprecision highp int;\n";

// Put before the mesh and shadow vertex shaders. Merged batches (their MERGED variants): each
// vertex carries its object's number; the objects' model matrices and tints are rows of five
// texels (four matrix columns, then the tint), 128 objects a row.
inline constexpr const char* kObjectFetchVS = R"(
#ifdef MERGED
layout(location = 9) in float aObject;
uniform highp sampler2D uObjects;
uniform int uObjectBase;
ivec2 objectTexel() {
    int object = uObjectBase + int(aObject + 0.5);
    return ivec2((object % 128) * 5, object / 128);
}
mat4 objectModel() {
    ivec2 at = objectTexel();
    return mat4(texelFetch(uObjects, at, 0), texelFetch(uObjects, at + ivec2(1, 0), 0),
                texelFetch(uObjects, at + ivec2(2, 0), 0), texelFetch(uObjects, at + ivec2(3, 0), 0));
}
#endif
)";

// Meshes: per-vertex position, normal, uv, colour; the model matrix and the material's main
// colour (the tint) are attributes, per instance for batches of objects and queued instanced
// draws (divisor 1), or one constant value for a whole chunk. The tint goes to the fragment
// shader unchanged (flat), so it is exactly the material's colour.
inline constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifndef MERGED
layout(location = 4) in mat4 aModel;
layout(location = 8) in vec4 aTint;
#endif
uniform mat4 uViewProj;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vTint;
void main() {
#ifdef MERGED
    mat4 model = objectModel();
    vec4 tint = texelFetch(uObjects, objectTexel() + ivec2(4, 0), 0);
#else
    mat4 model = aModel;
    vec4 tint = aTint;
#endif
    vec4 wp = model * vec4(aPos, 1.0);
    vWorldPos = wp.xyz;
    vNormal = mat3(model) * aNormal;
    vUv = aUv;
    vColor = aColor;
    vTint = tint;
    gl_Position = uViewProj * wp;
}
)";

// Shared by the mesh fragment shaders: fog from the camera distance.
inline constexpr const char* kFogFS = R"(
uniform vec4 uFogColor;
uniform vec4 uFogParams;  // start, end, density, mode (0 linear, 1 exp, 2 exp2)
uniform vec3 uCameraPos;
vec3 applyFog(vec3 c, vec3 worldPos) {
#ifdef FOG_ON
    float d = distance(uCameraPos, worldPos);
    float f;
    if (uFogParams.w < 0.5) f = clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
    else if (uFogParams.w < 1.5) f = exp(-uFogParams.z * d);
    else f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
    return mix(uFogColor.rgb, c, f);
#else
    return c;
#endif
}
)";

// The tone curve shared by every 3D shader (meshes, sky, particles): every 3D colour goes
// through toneMap() last, so a bright sun compresses highlights instead of clipping white
// objects against a white track.
inline constexpr const char* kToneFS = R"(
uniform float uToneMap;      // 1: frame colours; 0: raw (cube bakes feed reflections)
// Identity up to the knee, then a soft shoulder that approaches 1 without reaching it.
vec3 toneMap(vec3 c) {
    if (uToneMap < 0.5) return c;
    const float knee = 0.7;
    vec3 over = max(c - vec3(knee), vec3(0.0));
    return min(c, vec3(knee)) + (1.0 - knee) * (vec3(1.0) - exp(-over / (1.0 - knee)));
}
)";

// Shared by the mesh fragment shaders, after the fog and the tone curve: the filtered shadow
// lookup and the material patterns. Each is compiled in only for the variants that use it
// (SHADOWS, PATTERN, MOTTLE), since a software rasteriser pays for every instruction.
inline constexpr const char* kSurfaceFS = R"(
#ifdef SHADOWS

uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;  // world to shadow-map uv and depth
uniform vec4 uShadowParams;  // x texel size (uv), y on (1) / off (0), z normal offset, w depth bias
// 1 lit, 0 in shadow: four bilinear compare taps (sixteen texels) for a soft edge, fading out
// at the map's border so the shadowed area has no visible end.
float shadowAt(vec3 worldPos, vec3 n) {
    vec4 p = uShadowMatrix * vec4(worldPos + n * uShadowParams.z, 1.0);
    vec3 s = p.xyz / p.w;
    float edge = min(min(s.x, 1.0 - s.x), min(s.y, 1.0 - s.y));
    float d = s.z - uShadowParams.w;
    vec2 t = vec2(uShadowParams.x);
    float sum = texture(uShadowMap, vec3(s.xy + vec2(-t.x, -t.y), d)) + texture(uShadowMap, vec3(s.xy + vec2(t.x, -t.y), d)) +
                texture(uShadowMap, vec3(s.xy + vec2(-t.x, t.y), d)) + texture(uShadowMap, vec3(s.xy + vec2(t.x, t.y), d));
    float inside = smoothstep(0.0, 0.08, edge) * step(s.z, 0.999);
    return mix(1.0, sum * 0.25, inside);
}
#endif

// Material patterns, all off by default (alpha 0): dots laid out in the mesh's uv so they
// stretch with a squeeze and spiral with a twist; a face at a uv spot; a mottle of world-space
// value noise for rough surfaces such as dirt.
#ifdef PATTERN
uniform vec4 _PatternColor;  // rgb, a strength
uniform float _PatternScale; // dots around the u direction
uniform float _PatternSize;  // dot radius, 0..0.5 of a cell
uniform vec4 _FaceColor;     // rgb, a strength
uniform vec4 _FacePlace;     // xy: uv of the face centre, zw: uv to surface units
#endif
#ifdef MOTTLE
uniform vec4 _MottleColor;   // rgb, a strength
uniform float _MottleScale;  // noise cells per world unit
float hash3(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
float valueNoise(vec3 p) {
    vec3 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(mix(hash3(i), hash3(i + vec3(1, 0, 0)), f.x), mix(hash3(i + vec3(0, 1, 0)), hash3(i + vec3(1, 1, 0)), f.x), f.y);
    float b = mix(mix(hash3(i + vec3(0, 0, 1)), hash3(i + vec3(1, 0, 1)), f.x), mix(hash3(i + vec3(0, 1, 1)), hash3(i + vec3(1, 1, 1)), f.x), f.y);
    return mix(a, b, f.z);
}
#endif
vec3 applyPatterns(vec3 base, vec2 uv, vec3 worldPos) {
#ifdef PATTERN
    {
        vec2 cells = vec2(_PatternScale, max(1.0, floor(_PatternScale * 0.6)));
        vec2 g = fract(uv * cells) - 0.5;
        float r = length(g * vec2(1.0, cells.x / cells.y * 0.6));
        float dotMask = 1.0 - smoothstep(_PatternSize - 0.04, _PatternSize + 0.04, r);
        base = mix(base, _PatternColor.rgb, dotMask * _PatternColor.a);
    }
    {
        vec2 q = (uv - _FacePlace.xy) * _FacePlace.zw;
        float eyes = 1.0 - smoothstep(0.045, 0.06, min(length(q - vec2(-0.13, 0.07)), length(q - vec2(0.13, 0.07))));
        float arc = abs(length(q - vec2(0.0, 0.07)) - 0.15);
        float smile = (1.0 - smoothstep(0.014, 0.026, arc)) * step(q.y, -0.01);
        base = mix(base, _FaceColor.rgb, max(eyes, smile) * _FaceColor.a);
    }
#endif
#ifdef MOTTLE
    {
        vec3 p = worldPos * max(_MottleScale, 0.01);
        float n = valueNoise(p) * 0.65 + valueNoise(p * 2.7) * 0.35;
        base = mix(base, _MottleColor.rgb, smoothstep(0.45, 0.75, n) * _MottleColor.a);
        base *= 0.85 + 0.3 * valueNoise(p * 6.0);
    }
#endif
    return base;
}
)";

inline constexpr const char* kLitFS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vTint;          // the main colour
uniform sampler2D _MainTex;
uniform samplerCube uReflection;
uniform float _Reflectivity;
uniform vec4 _RimColor;      // rgb colour, a strength
uniform float _RimPower;
uniform float _Wrap;         // 0 hard terminator .. 1 light wraps round (soft foam)
uniform float _Gloss;        // specular strength, 0 none
uniform vec3 uLightDir;      // direction the light travels
uniform vec3 uLightColor;    // colour * intensity
uniform vec3 uAmbient;
uniform vec4 _ShadowColor;   // added on the side facing away from the light and in shadow
uniform vec4 _RimDir;        // xyz: where the rim light comes from (zero: no rim)
#ifdef CAMERA_FADE
uniform vec2 _CameraFade;    // x: gone at this distance from the camera, y: whole
#endif
out vec4 fragColor;
void main() {
#ifdef CAMERA_FADE
    // Solid parts that pass the lens thin out in a 4x4 ordered dither instead of filling the
    // screen.
    float shown = smoothstep(_CameraFade.x, _CameraFade.y, distance(uCameraPos, vWorldPos));
    ivec2 cell = ivec2(gl_FragCoord.xy) & 3;
    int bayer[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
    if (shown * 16.0 <= float(bayer[cell.y * 4 + cell.x]) + 0.5) discard;
#endif
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorldPos);
    vec3 base = applyPatterns(vTint.rgb * texture(_MainTex, vUv).rgb * vColor.rgb, vUv, vWorldPos);
    float w = clamp(_Wrap, 0.0, 1.0);
    float ndl = max((dot(n, -uLightDir) + w) / (1.0 + w), 0.0);
#ifdef SHADOWS
    float lit = ndl * shadowAt(vWorldPos, n);
#else
    float lit = ndl;
#endif
    vec3 light = mix(_ShadowColor.rgb, uLightColor, lit);
    vec3 c = base * (uAmbient + light);
    if (_Gloss > 0.0) {
        vec3 h = normalize(v - uLightDir);
        c += uLightColor * (_Gloss * pow(max(dot(n, h), 0.0), 48.0) * lit);
    }
    float rimLen = length(_RimDir.xyz);
    if (rimLen > 1e-4) {
        float fres = pow(1.0 - max(dot(n, v), 0.0), max(_RimPower, 0.01));
        float facing = max(dot(n, _RimDir.xyz / rimLen), 0.0);
        c += _RimColor.rgb * (_RimColor.a * fres * facing);
    }
    vec3 r = reflect(-v, n);
    c = mix(c, texture(uReflection, r).rgb, clamp(_Reflectivity, 0.0, 1.0));
    fragColor = vec4(toneMap(applyFog(c, vWorldPos)), 1.0);
}
)";

inline constexpr const char* kUnlitFS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vTint;          // the main colour
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    vec4 c = vTint * texture(_MainTex, vUv) * vColor;
    fragColor = vec4(toneMap(applyFog(c.rgb, vWorldPos)), 1.0);
}
)";

// See-through surfaces: a fresnel rim (edges opaque and bright, the middle clear) so a cloud
// of bubbles reads as bubbles, a glint of the sun, and a fade for surfaces that come close to
// the camera so a panel passing the lens does not veil the screen.
inline constexpr const char* kTransparentFS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vTint;          // the main colour
uniform sampler2D _MainTex;
uniform vec4 _RimColor;      // rgb, a: how opaque the rim gets (0: no rim)
uniform float _RimPower;
uniform float _Gloss;
uniform vec2 _CameraFade;    // x: fully faded at this distance, y: fully shown (0, 0: off)
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    vec4 c = vTint * texture(_MainTex, vUv) * vColor;
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorldPos);
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 lit = c.rgb * (uAmbient + uLightColor * (0.5 + 0.5 * ndl));
    float a = c.a;
    if (_RimColor.a > 0.0) {
        float fres = pow(1.0 - abs(dot(n, v)), max(_RimPower, 0.01));
        lit = mix(lit, _RimColor.rgb * (uAmbient + uLightColor), fres * _RimColor.a);
        a = mix(a, 1.0, fres * _RimColor.a);
    }
    if (_Gloss > 0.0) {
        float highlight = pow(max(dot(n, normalize(v - uLightDir)), 0.0), 64.0) * _Gloss;
        lit += uLightColor * highlight;
        a = max(a, highlight);
    }
    if (_CameraFade.y > _CameraFade.x) a *= smoothstep(_CameraFade.x, _CameraFade.y, distance(uCameraPos, vWorldPos));
    fragColor = vec4(toneMap(applyFog(lit, vWorldPos)), a);
}
)";

// Depth of the opaque meshes as seen from the sun, for the shadow lookup.
inline constexpr const char* kShadowVS = R"(
layout(location = 0) in vec3 aPos;
#ifndef MERGED
layout(location = 4) in mat4 aModel;
#endif
uniform mat4 uLightViewProj;
void main() {
#ifdef MERGED
    mat4 model = objectModel();
#else
    mat4 model = aModel;
#endif
    gl_Position = uLightViewProj * (model * vec4(aPos, 1.0));
}
)";

inline constexpr const char* kShadowFS = R"(
void main() {}
)";

// The gradient sky: a full-screen triangle at the far plane; the view direction picks the
// gradient height and the cube map texel.
inline constexpr const char* kSkyVS = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFS = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;   // inverse of projection * rotation-only view
uniform vec4 _Color1;        // bottom
uniform vec4 _Color2;        // top
uniform float _Intensity;
uniform float _Exponent;
uniform samplerCube _Tex;
out vec4 fragColor;
void main() {
    vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(w.xyz / w.w);
    float h = clamp(dir.y * 0.5 + 0.5, 0.0, 1.0);
    float t = pow(h, max(_Exponent, 0.001));
    vec3 c = mix(_Color1.rgb, _Color2.rgb, t) * _Intensity * texture(_Tex, dir).rgb;
    fragColor = vec4(toneMap(c), 1.0);
}
)";

// Particles and the 2D layer: pre-built corners with uv and colour.
inline constexpr const char* kParticleVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kParticleFS = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform float uSoftSpot;     // 1: no texture, draw a soft round spot
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uSoftSpot > 0.5) {
        float d = length(vUv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.5, 1.0, d);
    } else {
        c *= texture(_MainTex, vUv);
    }
    fragColor = vec4(toneMap(c.rgb), c.a);
}
)";

// The 2D layer: one draw reads up to eight textures, each quad picking its own by the slot
// number its vertices carry (GLSL ES 3.00 indexes sampler arrays only with constants, hence the
// chain of branches; a slot is the same over a whole quad, so every branch is taken by whole
// primitives and the lookups are those of one texture per draw).
inline constexpr const char* kUiVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in float aSlot;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out int vSlot;
void main() {
    vUv = aUv;
    vColor = aColor;
    vSlot = int(aSlot + 0.5);
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFS = R"(
in vec2 vUv;
in vec4 vColor;
flat in int vSlot;
uniform sampler2D uTex0, uTex1, uTex2, uTex3, uTex4, uTex5, uTex6, uTex7;
out vec4 fragColor;
void main() {
    vec4 t;
    if (vSlot < 4) {
        if (vSlot < 2) t = vSlot == 0 ? texture(uTex0, vUv) : texture(uTex1, vUv);
        else t = vSlot == 2 ? texture(uTex2, vUv) : texture(uTex3, vUv);
    } else {
        if (vSlot < 6) t = vSlot == 4 ? texture(uTex4, vUv) : texture(uTex5, vUv);
        else t = vSlot == 6 ? texture(uTex6, vUv) : texture(uTex7, vUv);
    }
    fragColor = vColor * t;
}
)";

} // namespace engine::gl
