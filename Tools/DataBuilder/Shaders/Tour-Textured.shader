// The tour's textured objects: "_MainTex" times "_Color", lit per vertex by the level's main light over
// its ambient, opaque.
Shader "Tour/Textured" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Geometry" "RenderType" = "Opaque" }
    Pass {
        Tags { "LightMode" = "FORWARDBASE" }
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform lowp vec4 _Color;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    highp vec3 p = (_Object2World * _glesVertex).xyz;
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - p * _WorldSpaceLightPos0.w);
    xlv_COLOR = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * _LightColor0.rgb), 1.0);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    _glesFragColor = vec4(texture(_MainTex, xlv_TEXCOORD0).rgb * xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform lowp vec4 _Color;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    highp vec3 p = (_Object2World * _glesVertex).xyz;
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - p * _WorldSpaceLightPos0.w);
    xlv_COLOR = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * _LightColor0.rgb), 1.0);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_FragColor = vec4(texture2D(_MainTex, xlv_TEXCOORD0).rgb * xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
