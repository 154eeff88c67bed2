// The camera's depth-normals texture made from a deferred camera's normals and depth: the view-space
// normal enc in xy (stereographic), the linear depth over the far plane in zw (two 8-bit halves).
Shader "Hidden/Internal-CombineDepthNormals" {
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
uniform highp mat4 glstate_matrix_mvp;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 zanth_MatrixV;
out highp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 n = normalize(mat3(zanth_MatrixV) * (texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0));
    highp vec2 normal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 enc = fract(vec2(1.0, 255.0) * clamp(eye * _ProjectionParams.w, 0.0, 0.999));
    enc.x -= enc.y / 255.0;
    _glesFragColor = depth < 1.0 ? vec4(normal, enc) : vec4(0.5, 0.5, 1.0, 1.0);
}
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 zanth_MatrixV;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 n = normalize(mat3(zanth_MatrixV[0].xyz, zanth_MatrixV[1].xyz, zanth_MatrixV[2].xyz) * (texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0));
    highp vec2 normal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 enc = fract(vec2(1.0, 255.0) * clamp(eye * _ProjectionParams.w, 0.0, 0.999));
    enc.x -= enc.y / 255.0;
    gl_FragColor = depth < 1.0 ? vec4(normal, enc) : vec4(0.5, 0.5, 1.0, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
