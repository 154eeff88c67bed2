// Waving grass: quads or meshes standing on the terrain, swaying with the terrain's wind settings and
// fading out towards the detail distance; cut out by the texture's alpha.
Shader "Hidden/TerrainEngine/Details/WavingDoublePass" {
Properties {
    _WavingTint ("Fade Color", Color) = (0.7, 0.6, 0.5, 0)
    _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
    _WaveAndDistance ("Wave and distance", Vector) = (12, 3.6, 1, 1)
    _Cutoff ("Cutoff", float) = 0.5
}
SubShader {
    Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "Grass" }
    Cull Off
    Lighting Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _WaveAndDistance;
uniform highp vec4 _CameraPosition;
out highp vec2 xlv_TEXCOORD0;
out lowp vec4 xlv_COLOR;
out lowp float xlv_FADE;
void main()
{
    highp vec4 v = _glesVertex;
    highp vec3 offset = v.xyz - _CameraPosition.xyz;
    xlv_FADE = clamp(2.0 * (_WaveAndDistance.w - dot(offset, offset)) * _CameraPosition.w, 0.0, 1.0);
    // The top of a blade (alpha 1) sways; its foot (alpha 0) stays.
    highp float sway = _glesColor.a * _WaveAndDistance.z;
    highp float phase = _WaveAndDistance.x * 10.0 + (v.x + v.z) * (_WaveAndDistance.y + 0.5);
    v.xz += vec2(sin(phase), cos(phase)) * sway * 0.05;
    xlv_COLOR = vec4(_glesColor.rgb, 1.0);
    gl_Position = glstate_matrix_mvp * v;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp float _Cutoff;
in highp vec2 xlv_TEXCOORD0;
in lowp vec4 xlv_COLOR;
in lowp float xlv_FADE;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 c = texture(_MainTex, xlv_TEXCOORD0);
    if (c.a * xlv_FADE < _Cutoff)
        discard;
    _glesFragColor = vec4(c.rgb * xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _WaveAndDistance;
uniform highp vec4 _CameraPosition;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec4 xlv_COLOR;
varying lowp float xlv_FADE;
void main()
{
    highp vec4 v = _glesVertex;
    highp vec3 offset = v.xyz - _CameraPosition.xyz;
    xlv_FADE = clamp(2.0 * (_WaveAndDistance.w - dot(offset, offset)) * _CameraPosition.w, 0.0, 1.0);
    // The top of a blade (alpha 1) sways; its foot (alpha 0) stays.
    highp float sway = _glesColor.a * _WaveAndDistance.z;
    highp float phase = _WaveAndDistance.x * 10.0 + (v.x + v.z) * (_WaveAndDistance.y + 0.5);
    v.xz += vec2(sin(phase), cos(phase)) * sway * 0.05;
    xlv_COLOR = vec4(_glesColor.rgb, 1.0);
    gl_Position = glstate_matrix_mvp * v;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp float _Cutoff;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec4 xlv_COLOR;
varying lowp float xlv_FADE;
void main()
{
    lowp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
    if (c.a * xlv_FADE < _Cutoff)
        discard;
    gl_FragColor = vec4(c.rgb * xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
