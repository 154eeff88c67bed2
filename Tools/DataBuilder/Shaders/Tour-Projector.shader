// The tour's projector: a ring of "_Color" added where the projector's square falls.
Shader "Tour/Projector" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    ZWrite Off
    Blend One One
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
uniform highp mat4 _Projector;
uniform highp mat4 glstate_matrix_mvp;
out highp vec4 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _Projector * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
in highp vec4 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 q = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w - vec2(0.5);
    highp float r = length(q) * 2.0;
    lowp float ring = clamp(1.0 - abs(r - 0.7) * 8.0, 0.0, 1.0);
    _glesFragColor = vec4(_Color.rgb * ring, 1.0);
}
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 _Projector;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec4 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _Projector * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
varying highp vec4 xlv_TEXCOORD0;
void main()
{
    highp vec2 q = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w - vec2(0.5);
    highp float r = length(q) * 2.0;
    lowp float ring = clamp(1.0 - abs(r - 0.7) * 8.0, 0.0, 1.0);
    gl_FragColor = vec4(_Color.rgb * ring, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
