// The tour's colour filter: the camera's image multiplied by "_Color". Its quad is flat on the screen
// (w is 1), so where the device offers it the coordinate is interpolated without the perspective divide:
// the same values, less work a pixel.
Shader "Tour/Tint" {
Properties {
    _MainTex ("Image", 2D) = "white" {}
    _Color ("Tint", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Cull Off
    ZWrite Off
    ZTest Always
    Fog { Mode Off }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef GL_NV_shader_noperspective_interpolation
#extension GL_NV_shader_noperspective_interpolation : require
#define SCREEN_LINEAR noperspective
#else
#define SCREEN_LINEAR
#endif
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
SCREEN_LINEAR out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
SCREEN_LINEAR in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    _glesFragColor = vec4(texture(_MainTex, xlv_TEXCOORD0).rgb * _Color.rgb, 1.0);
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
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_FragColor = vec4(texture2D(_MainTex, xlv_TEXCOORD0).rgb * _Color.rgb, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
