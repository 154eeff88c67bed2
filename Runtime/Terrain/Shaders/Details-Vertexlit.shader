// Detail meshes lit by their vertex colour: the texture times the colour, cut out by its alpha, fading
// out towards the detail distance.
Shader "Hidden/TerrainEngine/Details/Vertexlit" {
Properties {
    _MainTex ("Main Texture", 2D) = "white" {}
    _Cutoff ("Cutoff", float) = 0.5
}
SubShader {
    Tags { "Queue" = "Geometry+200" "RenderType" = "Opaque" }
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
    xlv_COLOR = _glesColor;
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
    xlv_COLOR = _glesColor;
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
