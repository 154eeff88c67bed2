// A tree prototype drawn into the imposter atlas: the texture times "_Color", lit as the mesh trees are,
// cut out where its alpha is below the cutoff (0.5 / "_HalfOverCutoff"), opaque elsewhere so the
// billboards keep it.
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
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp vec4 _TerrainTreeLightDirections0;
uniform lowp vec4 _TerrainTreeLightColors0;
uniform highp vec4 _TerrainTreeLightDirections1;
uniform lowp vec4 _TerrainTreeLightColors1;
uniform highp vec4 _TerrainTreeLightDirections2;
uniform lowp vec4 _TerrainTreeLightColors2;
uniform highp vec4 _TerrainTreeLightDirections3;
uniform lowp vec4 _TerrainTreeLightColors3;
out lowp vec3 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // A mesh without normals takes half of each light.
    highp vec3 n = dot(_glesNormal, _glesNormal) > 0.0 ? normalize(_glesNormal) : _glesNormal;
    // The ambient as authored (the device keeps half of it).
    lowp vec3 light = 2.0 * glstate_lightmodel_ambient.rgb;
    light += _TerrainTreeLightColors0.rgb * (0.5 + 0.5 * abs(dot(n, _TerrainTreeLightDirections0.xyz)));
    light += _TerrainTreeLightColors1.rgb * (0.5 + 0.5 * abs(dot(n, _TerrainTreeLightDirections1.xyz)));
    light += _TerrainTreeLightColors2.rgb * (0.5 + 0.5 * abs(dot(n, _TerrainTreeLightDirections2.xyz)));
    light += _TerrainTreeLightColors3.rgb * (0.5 + 0.5 * abs(dot(n, _TerrainTreeLightDirections3.xyz)));
    xlv_COLOR = light;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp float _HalfOverCutoff;
in lowp vec3 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 c = texture(_MainTex, xlv_TEXCOORD0);
    if (c.a * _HalfOverCutoff < 0.5)
        discard;
    _glesFragColor = vec4(c.rgb * _Color.rgb * xlv_COLOR, 1.0);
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
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp vec4 _TerrainTreeLightDirections0;
uniform lowp vec4 _TerrainTreeLightColors0;
uniform highp vec4 _TerrainTreeLightDirections1;
uniform lowp vec4 _TerrainTreeLightColors1;
uniform highp vec4 _TerrainTreeLightDirections2;
uniform lowp vec4 _TerrainTreeLightColors2;
uniform highp vec4 _TerrainTreeLightDirections3;
uniform lowp vec4 _TerrainTreeLightColors3;
varying lowp vec3 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // A mesh without normals takes half of each light.
    highp vec3 n = dot(_glesNormal, _glesNormal) > 0.0 ? normalize(_glesNormal) : _glesNormal;
    // The ambient as authored (the device keeps half of it).
    lowp vec3 light = 2.0 * glstate_lightmodel_ambient.rgb;
    light += _TerrainTreeLightColors0.rgb * (0.5 + 0.5 * abs(dot(n, _TerrainTreeLightDirections0.xyz)));
    light += _TerrainTreeLightColors1.rgb * (0.5 + 0.5 * abs(dot(n, _TerrainTreeLightDirections1.xyz)));
    light += _TerrainTreeLightColors2.rgb * (0.5 + 0.5 * abs(dot(n, _TerrainTreeLightDirections2.xyz)));
    light += _TerrainTreeLightColors3.rgb * (0.5 + 0.5 * abs(dot(n, _TerrainTreeLightDirections3.xyz)));
    xlv_COLOR = light;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp float _HalfOverCutoff;
varying lowp vec3 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    lowp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
    if (c.a * _HalfOverCutoff < 0.5)
        discard;
    gl_FragColor = vec4(c.rgb * _Color.rgb * xlv_COLOR, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
