// GUI text: glyph coverage (the font texture's alpha) in the vertex colour, tinted by "_Color".
// The output alpha is multiplied by "_GUIClipTexture" sampled through "_GUIClipTextureMatrix" at the
// position in the clip's coordinates, so everything outside the visible clip rectangle disappears.
Shader "Hidden/Internal-GUITextureClipText" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Color ("Text Color", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "ForceSupported" = "True" }
    Lighting Off
    Cull Off
    ZWrite Off
    ZTest Always
    Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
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
uniform highp mat4 _Object2World;
uniform highp mat4 _GUIClipTextureMatrix;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = (_GUIClipTextureMatrix * (_Object2World * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform lowp vec4 _Color;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 c = vec4(xlv_COLOR.rgb * _Color.rgb, xlv_COLOR.a * _Color.a * texture(_MainTex, xlv_TEXCOORD0).a);
    c.a *= texture(_GUIClipTexture, xlv_TEXCOORD1).a;
    _glesFragColor = c;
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
uniform highp mat4 _Object2World;
uniform highp mat4 _GUIClipTextureMatrix;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = (_GUIClipTextureMatrix * (_Object2World * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform lowp vec4 _Color;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main()
{
    lowp vec4 c = vec4(xlv_COLOR.rgb * _Color.rgb, xlv_COLOR.a * _Color.a * texture2D(_MainTex, xlv_TEXCOORD0).a);
    c.a *= texture2D(_GUIClipTexture, xlv_TEXCOORD1).a;
    gl_FragColor = c;
}
#endif
"
            }
        }
    }
}
Fallback Off
}
