// A tree prototype drawn into the imposter atlas: the texture times "_Color", cut out where its alpha
// is below the cutoff (0.5 / "_HalfOverCutoff"), opaque elsewhere so the billboards keep it.
Shader "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex" {
Properties {
    _Color ("Main Color", Color) = (1, 1, 1, 1)
    _MainTex ("Main Texture", 2D) = "white" {}
    _HalfOverCutoff ("0.5 / alpha cutoff", Range(0, 1)) = 1.0
}
SubShader {
    Tags { "Queue" = "AlphaTest" "RenderType" = "TreeTransparentCutout" }
    Cull Off
    Lighting Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp float _HalfOverCutoff;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 c = texture(_MainTex, xlv_TEXCOORD0);
    if (c.a * _HalfOverCutoff < 0.5)
        discard;
    _glesFragColor = vec4(c.rgb * _Color.rgb, 1.0);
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
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp float _HalfOverCutoff;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    lowp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
    if (c.a * _HalfOverCutoff < 0.5)
        discard;
    gl_FragColor = vec4(c.rgb * _Color.rgb, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
