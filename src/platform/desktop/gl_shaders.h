#pragma once
// Shader sources of the GL renderer, written in the common subset of GLSL ES 3.00 and
// GLSL 3.30 so that only the #version line differs between WebGL2 / GLES3 and desktop GL.
// Variants are made by prepending #define lines (FOG_ON).
namespace engine::gl {

inline constexpr const char* kVersionES = "#version 300 es\n";
inline constexpr const char* kVersionCore = "#version 330 core\n";
inline constexpr const char* kPrecision = "precision highp float;\nprecision highp int;\n";

// Meshes: per-vertex position, normal, uv, colour; the model matrix is an attribute so the
// same program draws single meshes (constant attribute) and instanced chunks (divisor 1).
inline constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 wp = aModel * vec4(aPos, 1.0);
    vWorldPos = wp.xyz;
    vNormal = mat3(aModel) * aNormal;
    vUv = aUv;
    vColor = aColor;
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

inline constexpr const char* kLitFS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform samplerCube uReflection;
uniform float _Reflectivity;
uniform vec4 _RimColor;      // rgb colour, a strength
uniform float _RimPower;
uniform vec3 uLightDir;      // direction the light travels
uniform vec3 uLightColor;    // colour * intensity
uniform vec3 uAmbient;
uniform vec4 _ShadowColor;   // added on the side facing away from the light
uniform vec4 _RimDir;        // xyz: where the rim light comes from (zero: no rim)
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorldPos);
    vec3 base = _Color.rgb * texture(_MainTex, vUv).rgb * vColor.rgb;
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 light = mix(_ShadowColor.rgb, uLightColor, ndl);
    vec3 c = base * (uAmbient + light);
    float rimLen = length(_RimDir.xyz);
    if (rimLen > 1e-4) {
        float fres = pow(1.0 - max(dot(n, v), 0.0), max(_RimPower, 0.01));
        float facing = max(dot(n, _RimDir.xyz / rimLen), 0.0);
        c += _RimColor.rgb * (_RimColor.a * fres * facing);
    }
    vec3 r = reflect(-v, n);
    c = mix(c, texture(uReflection, r).rgb, clamp(_Reflectivity, 0.0, 1.0));
    fragColor = vec4(applyFog(c, vWorldPos), 1.0);
}
)";

inline constexpr const char* kUnlitFS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 _Color;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    vec4 c = _Color * texture(_MainTex, vUv) * vColor;
    fragColor = vec4(applyFog(c.rgb, vWorldPos), 1.0);
}
)";

inline constexpr const char* kTransparentFS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    vec4 c = _Color * texture(_MainTex, vUv) * vColor;
    float ndl = max(dot(normalize(vNormal), -uLightDir), 0.0);
    vec3 lit = c.rgb * (uAmbient + uLightColor * (0.5 + 0.5 * ndl));
    fragColor = vec4(applyFog(lit, vWorldPos), c.a);
}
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
    fragColor = vec4(c, 1.0);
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
    fragColor = c;
}
)";

inline constexpr const char* kUiVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFS = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(_MainTex, vUv); }
)";

} // namespace engine::gl
