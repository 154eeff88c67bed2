// The camera's depth-normals texture: the view-space normal packed in xy (stereographic), the linear
// depth over the far plane in zw (two 8-bit halves).
Shader "Hidden/Camera-DepthNormalTexture" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
out highp vec4 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0.xyz = mat3(glstate_matrix_invtrans_modelview0) * _glesNormal;
    xlv_TEXCOORD0.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
in highp vec4 xlv_TEXCOORD0;
out highp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0.xyz);
    highp vec2 normal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 depth = fract(vec2(1.0, 255.0) * clamp(xlv_TEXCOORD0.w, 0.0, 0.999));
    depth.x -= depth.y / 255.0;
    _glesFragColor = vec4(normal, depth);
}
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
varying highp vec4 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0.xyz = mat3(glstate_matrix_invtrans_modelview0[0].xyz, glstate_matrix_invtrans_modelview0[1].xyz,
                             glstate_matrix_invtrans_modelview0[2].xyz) * _glesNormal;
    xlv_TEXCOORD0.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
varying highp vec4 xlv_TEXCOORD0;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0.xyz);
    highp vec2 normal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 depth = fract(vec2(1.0, 255.0) * clamp(xlv_TEXCOORD0.w, 0.0, 0.999));
    depth.x -= depth.y / 255.0;
    gl_FragColor = vec4(normal, depth);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
