// Trees painted on a terrain: the mesh scaled by "_Scale", bent by "_TerrainEngineBendTree" and squashed
// toward the camera's plane by "_SquashAmount" as it fades into its billboard; the texture times
// "_Color", lit by the ambient light and the terrain's tree lights from either face (leaves let light
// through), cut out at "_Cutoff". Its billboard pictures are drawn with the shader it names; its
// shadow casters keep the cut-out.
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
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _Scale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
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
    highp vec4 v = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
    v = _TerrainEngineBendTree * v;
    highp vec3 planePoint = v.xyz - (dot(_SquashPlaneNormal.xyz, v.xyz) + _SquashPlaneNormal.w) * _SquashPlaneNormal.xyz;
    v.xyz = mix(planePoint, v.xyz, _SquashAmount);
    gl_Position = glstate_matrix_mvp * v;
    // A mesh without normals takes half of each light.
    highp vec3 n = mat3(_TerrainEngineBendTree) * _glesNormal;
    n = dot(n, n) > 0.0 ? normalize(n) : n;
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
in lowp vec3 xlv_COLOR;
uniform lowp float _Cutoff;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 c = texture(_MainTex, xlv_TEXCOORD0);
    if (c.a < _Cutoff)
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
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _Scale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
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
    highp vec4 v = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
    v = _TerrainEngineBendTree * v;
    highp vec3 planePoint = v.xyz - (dot(_SquashPlaneNormal.xyz, v.xyz) + _SquashPlaneNormal.w) * _SquashPlaneNormal.xyz;
    v.xyz = mix(planePoint, v.xyz, _SquashAmount);
    gl_Position = glstate_matrix_mvp * v;
    // A mesh without normals takes half of each light.
    highp vec3 n = mat3(_TerrainEngineBendTree) * _glesNormal;
    n = dot(n, n) > 0.0 ? normalize(n) : n;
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
varying lowp vec3 xlv_COLOR;
uniform lowp float _Cutoff;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    lowp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
    if (c.a < _Cutoff)
        discard;
    gl_FragColor = vec4(c.rgb * _Color.rgb * xlv_COLOR, 1.0);
}
#endif
"
            }
        }
    }
    Pass {
        Tags { "LightMode" = "SHADOWCASTER" }
        Program "vp" {
            SubProgram "gles3 " {
                Keywords { "SHADOWS_DEPTH" }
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
uniform highp vec4 zanth_LightShadowBias;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    highp vec4 v = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
    v = _TerrainEngineBendTree * v;
    highp vec3 planePoint = v.xyz - (dot(_SquashPlaneNormal.xyz, v.xyz) + _SquashPlaneNormal.w) * _SquashPlaneNormal.xyz;
    v.xyz = mix(planePoint, v.xyz, _SquashAmount);
    gl_Position = glstate_matrix_mvp * v;
    gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp float _Cutoff;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 c = texture(_MainTex, xlv_TEXCOORD0);
    if (c.a < _Cutoff)
        discard;
    _glesFragColor = vec4(0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SHADOWS_DEPTH" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _Scale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
uniform highp vec4 zanth_LightShadowBias;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    highp vec4 v = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
    v = _TerrainEngineBendTree * v;
    highp vec3 planePoint = v.xyz - (dot(_SquashPlaneNormal.xyz, v.xyz) + _SquashPlaneNormal.w) * _SquashPlaneNormal.xyz;
    v.xyz = mix(planePoint, v.xyz, _SquashAmount);
    gl_Position = glstate_matrix_mvp * v;
    gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp float _Cutoff;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    lowp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
    if (c.a < _Cutoff)
        discard;
    gl_FragColor = vec4(0.0);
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
