// The terrain's first splat pass: up to four layers blended by the weights of the alpha map "_Control";
// later passes add theirs with the add pass. Distant patches draw with the base map ("Diffuse"). A
// terrain of fewer layers draws with the variant of its count (SPLAT_LAYERS_1 .. 3), which reads no
// texture of a layer it does not have; one whose layers share a tiling (SPLAT_SHARED_UV) reads them all
// at one coordinate, computed once. The sun's shadow map is an orthographic projection (its w is 1), so
// its coordinate is passed as three components and compared without the divide.
Shader "Nature/Terrain/Diffuse" {
Properties {
    _Control ("Control (RGBA)", 2D) = "red" {}
    _Splat3 ("Layer 3 (A)", 2D) = "white" {}
    _Splat2 ("Layer 2 (B)", 2D) = "white" {}
    _Splat1 ("Layer 1 (G)", 2D) = "white" {}
    _Splat0 ("Layer 0 (R)", 2D) = "white" {}
    _MainTex ("Base Map", 2D) = "white" {}
}
SubShader {
    Tags { "SplatCount" = "4" "Queue" = "Geometry-100" "RenderType" = "Opaque" }
    Pass {
        // The main light's pass, so the terrain takes its shadows: they darken the layers towards the
        // light's shadow strength; the layers themselves stay unlit.
        Tags { "LightMode" = "FORWARDBASE" }
        Program "vp" {
            SubProgram "gles3 " {
                Keywords { "SHADOWS_OFF" }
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
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp vec4 _Splat1_ST;
uniform lowp sampler2D _Splat2;
uniform highp vec4 _Splat2_ST;
uniform lowp sampler2D _Splat3;
uniform highp vec4 _Splat3_ST;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    c += weights.g * texture(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    c += weights.b * texture(_Splat2, xlv_TEXCOORD0 * _Splat2_ST.xy + _Splat2_ST.zw).rgb;
    c += weights.a * texture(_Splat3, xlv_TEXCOORD0 * _Splat3_ST.xy + _Splat3_ST.zw).rgb;
    _glesFragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 xlv_SHADOW;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_SHADOW = (_World2Shadow * (_Object2World * _glesVertex)).xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp vec4 _Splat1_ST;
uniform lowp sampler2D _Splat2;
uniform highp vec4 _Splat2_ST;
uniform lowp sampler2D _Splat3;
uniform highp vec4 _Splat3_ST;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_SHADOW;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    c += weights.g * texture(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    c += weights.b * texture(_Splat2, xlv_TEXCOORD0 * _Splat2_ST.xy + _Splat2_ST.zw).rgb;
    c += weights.a * texture(_Splat3, xlv_TEXCOORD0 * _Splat3_ST.xy + _Splat3_ST.zw).rgb;
    _glesFragColor = vec4(c * mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, xlv_SHADOW)), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_OFF" "SPLAT_LAYERS_1" }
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
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    _glesFragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" "SPLAT_LAYERS_1" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 xlv_SHADOW;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_SHADOW = (_World2Shadow * (_Object2World * _glesVertex)).xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_SHADOW;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    _glesFragColor = vec4(c * mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, xlv_SHADOW)), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_OFF" "SPLAT_LAYERS_2" }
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
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp vec4 _Splat1_ST;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    c += weights.g * texture(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    _glesFragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" "SPLAT_LAYERS_2" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 xlv_SHADOW;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_SHADOW = (_World2Shadow * (_Object2World * _glesVertex)).xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp vec4 _Splat1_ST;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_SHADOW;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    c += weights.g * texture(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    _glesFragColor = vec4(c * mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, xlv_SHADOW)), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_OFF" "SPLAT_LAYERS_3" }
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
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp vec4 _Splat1_ST;
uniform lowp sampler2D _Splat2;
uniform highp vec4 _Splat2_ST;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    c += weights.g * texture(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    c += weights.b * texture(_Splat2, xlv_TEXCOORD0 * _Splat2_ST.xy + _Splat2_ST.zw).rgb;
    _glesFragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" "SPLAT_LAYERS_3" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 xlv_SHADOW;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_SHADOW = (_World2Shadow * (_Object2World * _glesVertex)).xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp vec4 _Splat1_ST;
uniform lowp sampler2D _Splat2;
uniform highp vec4 _Splat2_ST;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_SHADOW;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    c += weights.g * texture(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    c += weights.b * texture(_Splat2, xlv_TEXCOORD0 * _Splat2_ST.xy + _Splat2_ST.zw).rgb;
    _glesFragColor = vec4(c * mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, xlv_SHADOW)), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_OFF" "SPLAT_LAYERS_2" "SPLAT_SHARED_UV" }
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
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    highp vec2 uv = xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw;
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, uv).rgb;
    c += weights.g * texture(_Splat1, uv).rgb;
    _glesFragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" "SPLAT_LAYERS_2" "SPLAT_SHARED_UV" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 xlv_SHADOW;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_SHADOW = (_World2Shadow * (_Object2World * _glesVertex)).xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_SHADOW;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    highp vec2 uv = xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw;
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, uv).rgb;
    c += weights.g * texture(_Splat1, uv).rgb;
    _glesFragColor = vec4(c * mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, xlv_SHADOW)), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_OFF" "SPLAT_LAYERS_3" "SPLAT_SHARED_UV" }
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
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform lowp sampler2D _Splat2;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    highp vec2 uv = xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw;
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, uv).rgb;
    c += weights.g * texture(_Splat1, uv).rgb;
    c += weights.b * texture(_Splat2, uv).rgb;
    _glesFragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
                Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" "SPLAT_LAYERS_3" "SPLAT_SHARED_UV" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 xlv_SHADOW;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_SHADOW = (_World2Shadow * (_Object2World * _glesVertex)).xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform lowp sampler2D _Splat2;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_SHADOW;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 weights = texture(_Control, xlv_TEXCOORD0);
    highp vec2 uv = xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw;
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture(_Splat0, uv).rgb;
    c += weights.g * texture(_Splat1, uv).rgb;
    c += weights.b * texture(_Splat2, uv).rgb;
    _glesFragColor = vec4(c * mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, xlv_SHADOW)), 1.0);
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
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp vec4 _Splat1_ST;
uniform lowp sampler2D _Splat2;
uniform highp vec4 _Splat2_ST;
uniform lowp sampler2D _Splat3;
uniform highp vec4 _Splat3_ST;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    lowp vec4 weights = texture2D(_Control, xlv_TEXCOORD0);
    lowp vec3 c = vec3(0.0);
    c += weights.r * texture2D(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    c += weights.g * texture2D(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    c += weights.b * texture2D(_Splat2, xlv_TEXCOORD0 * _Splat2_ST.xy + _Splat2_ST.zw).rgb;
    c += weights.a * texture2D(_Splat3, xlv_TEXCOORD0 * _Splat3_ST.xy + _Splat3_ST.zw).rgb;
    gl_FragColor = vec4(c, 1.0);
}
#endif
"
            }
        }
    }
}
Dependency "AddPassShader" = "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"
Dependency "BaseMapShader" = "Diffuse"
Fallback Off
}
