// Adds one light to the deferred light buffer: the position comes back from the depth texture along
// the ray of the light's volume (or of its screen quad), the normal from the base pass's texture. The
// vertices turn the ray into world space (its camera-space depth in w) and through the light's matrices,
// so that a pixel's position and light coordinates are each one multiply-add, not a matrix product (the
// OpenGL ES 3 programs). The first pass keeps the buffer as 2^-light, so lights multiply into it and
// white means no light; the second adds light as it is into a high-range buffer.
Shader "Hidden/Internal-PrePassLighting" {
SubShader {
    Pass {
        ZWrite Off
        ZTest LEqual
        Cull Off
        Blend DstColor Zero
        Program "vp" {
            SubProgram "gles3 " { Keywords { "DIRECTIONAL" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
out highp vec4 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_RAY;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "DIRECTIONAL" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
out highp vec4 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform lowp sampler2D _ShadowMapTexture;
in highp vec4 xlv_RAY;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    atten *= texture(_ShadowMapTexture, uv).r;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
out highp vec4 xlv_RAY;
// The light's matrices applied to the ray, and flat to the camera's place.
out highp vec4 xlv_RAY0;
flat out highp vec4 xlv_RAY0_AT;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
    xlv_RAY0 = _World2Shadow * vec4(worldRay, 0.0);
    xlv_RAY0_AT = _World2Shadow * vec4(_CameraToWorld[3].xyz, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_RAY;
in highp vec4 xlv_RAY0;
flat in highp vec4 xlv_RAY0_AT;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    // The sun's map is an orthographic projection: its w is 1, so the look-up takes no divide.
    atten *= mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, (xlv_RAY0_AT + xlv_RAY0 * along).xyz));
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform lowp sampler2D _ShadowMapTexture;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    atten *= texture2D(_ShadowMapTexture, uv).r;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    highp vec4 sc = _World2Shadow * vec4(world, 1.0);
    atten *= texture2D(_ShadowMapTexture, sc.xy / sc.w).r < sc.z / sc.w ? _LightShadowData.x : 1.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "POINT" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
out highp vec4 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
in highp vec4 xlv_RAY;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "POINT" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
out highp vec4 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_RAY;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    highp vec3 d = world - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, d), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    atten *= length(d) * _LightPositionRange.w - 0.02 < stored ? 1.0 : _LightShadowData.x;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    highp vec3 d = world - _LightPositionRange.xyz;
    highp float stored = dot(textureCube(_ShadowMapTexture, d), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    atten *= length(d) * _LightPositionRange.w - 0.02 < stored ? 1.0 : _LightShadowData.x;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "SPOT" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
out highp vec4 xlv_RAY;
// The light's matrices applied to the ray, and flat to the camera's place.
out highp vec4 xlv_RAY0;
flat out highp vec4 xlv_RAY0_AT;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
    xlv_RAY0 = _LightMatrix0 * vec4(worldRay, 0.0);
    xlv_RAY0_AT = _LightMatrix0 * vec4(_CameraToWorld[3].xyz, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
in highp vec4 xlv_RAY;
in highp vec4 xlv_RAY0;
flat in highp vec4 xlv_RAY0_AT;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp vec4 cone = (xlv_RAY0_AT + xlv_RAY0 * along);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    // The light looks down its +z, so w is negative in front of it.
    atten *= cone.w < 0.0 ? texture(_LightTexture0, cone.xy / cone.w).a : 0.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SPOT" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    // The light looks down its +z, so w is negative in front of it.
    atten *= cone.w < 0.0 ? texture2D(_LightTexture0, cone.xy / cone.w).a : 0.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _LightMatrix0;
out highp vec4 xlv_RAY;
// The light's matrices applied to the ray, and flat to the camera's place.
out highp vec4 xlv_RAY0;
flat out highp vec4 xlv_RAY0_AT;
out highp vec4 xlv_RAY1;
flat out highp vec4 xlv_RAY1_AT;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
    xlv_RAY0 = _World2Shadow * vec4(worldRay, 0.0);
    xlv_RAY0_AT = _World2Shadow * vec4(_CameraToWorld[3].xyz, 1.0);
    xlv_RAY1 = _LightMatrix0 * vec4(worldRay, 0.0);
    xlv_RAY1_AT = _LightMatrix0 * vec4(_CameraToWorld[3].xyz, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_RAY;
in highp vec4 xlv_RAY0;
flat in highp vec4 xlv_RAY0_AT;
in highp vec4 xlv_RAY1;
flat in highp vec4 xlv_RAY1_AT;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp vec4 cone = (xlv_RAY1_AT + xlv_RAY1 * along);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    // The light looks down its +z, so w is negative in front of it.
    atten *= cone.w < 0.0 ? texture(_LightTexture0, cone.xy / cone.w).a : 0.0;
    highp vec4 sc = (xlv_RAY0_AT + xlv_RAY0 * along);
    atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, sc));
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    // The light looks down its +z, so w is negative in front of it.
    atten *= cone.w < 0.0 ? texture2D(_LightTexture0, cone.xy / cone.w).a : 0.0;
    highp vec4 sc = _World2Shadow * vec4(world, 1.0);
    atten *= texture2D(_ShadowMapTexture, sc.xy / sc.w).r < sc.z / sc.w ? _LightShadowData.x : 1.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
        }
    }
    Pass {
        ZWrite Off
        ZTest LEqual
        Cull Off
        Blend One One
        Program "vp" {
            SubProgram "gles3 " { Keywords { "DIRECTIONAL" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
out highp vec4 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_RAY;
out mediump vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "DIRECTIONAL" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
out highp vec4 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform lowp sampler2D _ShadowMapTexture;
in highp vec4 xlv_RAY;
out mediump vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    atten *= texture(_ShadowMapTexture, uv).r;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
out highp vec4 xlv_RAY;
// The light's matrices applied to the ray, and flat to the camera's place.
out highp vec4 xlv_RAY0;
flat out highp vec4 xlv_RAY0_AT;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
    xlv_RAY0 = _World2Shadow * vec4(worldRay, 0.0);
    xlv_RAY0_AT = _World2Shadow * vec4(_CameraToWorld[3].xyz, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_RAY;
in highp vec4 xlv_RAY0;
flat in highp vec4 xlv_RAY0_AT;
out mediump vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    // The sun's map is an orthographic projection: its w is 1, so the look-up takes no divide.
    atten *= mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, (xlv_RAY0_AT + xlv_RAY0 * along).xyz));
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform lowp sampler2D _ShadowMapTexture;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    atten *= texture2D(_ShadowMapTexture, uv).r;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp float atten = 1.0;
    highp vec4 sc = _World2Shadow * vec4(world, 1.0);
    atten *= texture2D(_ShadowMapTexture, sc.xy / sc.w).r < sc.z / sc.w ? _LightShadowData.x : 1.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "POINT" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
out highp vec4 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
in highp vec4 xlv_RAY;
out mediump vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "POINT" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
out highp vec4 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_RAY;
out mediump vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    highp vec3 d = world - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, d), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    atten *= length(d) * _LightPositionRange.w - 0.02 < stored ? 1.0 : _LightShadowData.x;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    highp vec3 d = world - _LightPositionRange.xyz;
    highp float stored = dot(textureCube(_ShadowMapTexture, d), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    atten *= length(d) * _LightPositionRange.w - 0.02 < stored ? 1.0 : _LightShadowData.x;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "SPOT" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
out highp vec4 xlv_RAY;
// The light's matrices applied to the ray, and flat to the camera's place.
out highp vec4 xlv_RAY0;
flat out highp vec4 xlv_RAY0_AT;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
    xlv_RAY0 = _LightMatrix0 * vec4(worldRay, 0.0);
    xlv_RAY0_AT = _LightMatrix0 * vec4(_CameraToWorld[3].xyz, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
in highp vec4 xlv_RAY;
in highp vec4 xlv_RAY0;
flat in highp vec4 xlv_RAY0_AT;
out mediump vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp vec4 cone = (xlv_RAY0_AT + xlv_RAY0 * along);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    // The light looks down its +z, so w is negative in front of it.
    atten *= cone.w < 0.0 ? texture(_LightTexture0, cone.xy / cone.w).a : 0.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SPOT" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    // The light looks down its +z, so w is negative in front of it.
    atten *= cone.w < 0.0 ? texture2D(_LightTexture0, cone.xy / cone.w).a : 0.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _LightMatrix0;
out highp vec4 xlv_RAY;
// The light's matrices applied to the ray, and flat to the camera's place.
out highp vec4 xlv_RAY0;
flat out highp vec4 xlv_RAY0_AT;
out highp vec4 xlv_RAY1;
flat out highp vec4 xlv_RAY1_AT;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    highp vec3 ray = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
    highp vec3 worldRay = (_CameraToWorld * vec4(ray, 0.0)).xyz;
    xlv_RAY = vec4(worldRay, ray.z);
    xlv_RAY0 = _World2Shadow * vec4(worldRay, 0.0);
    xlv_RAY0_AT = _World2Shadow * vec4(_CameraToWorld[3].xyz, 1.0);
    xlv_RAY1 = _LightMatrix0 * vec4(worldRay, 0.0);
    xlv_RAY1_AT = _LightMatrix0 * vec4(_CameraToWorld[3].xyz, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_RAY;
in highp vec4 xlv_RAY0;
flat in highp vec4 xlv_RAY0_AT;
in highp vec4 xlv_RAY1;
flat in highp vec4 xlv_RAY1_AT;
out mediump vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float along = eye / xlv_RAY.w;
    highp vec3 world = _CameraToWorld[3].xyz + xlv_RAY.xyz * along;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp vec4 cone = (xlv_RAY1_AT + xlv_RAY1 * along);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    // The light looks down its +z, so w is negative in front of it.
    atten *= cone.w < 0.0 ? texture(_LightTexture0, cone.xy / cone.w).a : 0.0;
    highp vec4 sc = (xlv_RAY0_AT + xlv_RAY0 * along);
    atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, sc));
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(light, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(volumeRay, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec3 l = normalize(toLight);
    highp vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    highp float atten = Attenuation(dot(toLight, toLight) * _LightPos.w);
    // The light looks down its +z, so w is negative in front of it.
    atten *= cone.w < 0.0 ? texture2D(_LightTexture0, cone.xy / cone.w).a : 0.0;
    highp vec4 sc = _World2Shadow * vec4(world, 1.0);
    atten *= texture2D(_ShadowMapTexture, sc.xy / sc.w).r < sc.z / sc.w ? _LightShadowData.x : 1.0;
    highp vec3 light = max(dot(n, l), 0.0) * atten * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(light, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
