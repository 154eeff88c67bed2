// Turns a directional light's shadow map into a screen-space shadow factor: each pixel's world position
// comes back from the camera's depth along the quad's far-plane ray and is looked up in the map.
Shader "Hidden/Internal-PrePassCollectShadows" {
SubShader {
    Pass {
        ZWrite Off
        ZTest Always
        Cull Off
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_RAY = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_RAY;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec4 sc = _World2Shadow * vec4(world, 1.0);
    lowp float shadow = mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, sc));
    _glesFragColor = vec4(shadow);
}
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_RAY = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _ShadowMapTexture;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec4 sc = _World2Shadow * vec4(world, 1.0);
    highp vec3 p = sc.xyz / sc.w;
    lowp float shadow = texture2D(_ShadowMapTexture, p.xy).r < p.z ? _LightShadowData.x : 1.0;
    gl_FragColor = vec4(shadow);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
