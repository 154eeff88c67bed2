// Trees painted on a terrain: the mesh scaled by "_Scale", bent by "_TerrainEngineBendTree" and squashed
// toward the camera's plane by "_SquashAmount" as it fades into its billboard; the texture times
// "_Color", cut out at "_Cutoff". Its billboard pictures are drawn with the shader it names.
Shader "Nature/Tree Soft Occlusion Leaves" {
Properties {
    _Color ("Main Color", Color) = (1, 1, 1, 1)
    _MainTex ("Main Texture", 2D) = "white" {}
    _Cutoff ("Alpha cutoff", Range(0, 1)) = 0.3
}
SubShader {
    Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "TreeTransparentCutout" }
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
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _Scale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    highp vec4 v = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
    v = _TerrainEngineBendTree * v;
    highp vec3 planePoint = v.xyz - (dot(_SquashPlaneNormal.xyz, v.xyz) + _SquashPlaneNormal.w) * _SquashPlaneNormal.xyz;
    v.xyz = mix(planePoint, v.xyz, _SquashAmount);
    gl_Position = glstate_matrix_mvp * v;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 c = texture(_MainTex, xlv_TEXCOORD0);
    if (c.a < _Cutoff)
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
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _Scale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    highp vec4 v = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
    v = _TerrainEngineBendTree * v;
    highp vec3 planePoint = v.xyz - (dot(_SquashPlaneNormal.xyz, v.xyz) + _SquashPlaneNormal.w) * _SquashPlaneNormal.xyz;
    v.xyz = mix(planePoint, v.xyz, _SquashAmount);
    gl_Position = glstate_matrix_mvp * v;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    lowp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
    if (c.a < _Cutoff)
        discard;
    gl_FragColor = vec4(c.rgb * _Color.rgb, 1.0);
}
#endif
"
            }
        }
    }
}
Dependency "BillboardShader" = "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex"
Fallback Off
}
