// The tour's solid objects: "_Color" lit per vertex by the level's main light over its ambient, opaque;
// they cast the shadows of lights that have them.
Shader "Tour/Lit" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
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
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform lowp vec4 _Color;
out lowp vec4 xlv_COLOR;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    highp vec3 p = (_Object2World * _glesVertex).xyz;
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - p * _WorldSpaceLightPos0.w);
    xlv_COLOR = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * _LightColor0.rgb), 1.0);
}
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main()
{
    _glesFragColor = xlv_COLOR;
}
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform lowp vec4 _Color;
varying lowp vec4 xlv_COLOR;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    highp vec3 p = (_Object2World * _glesVertex).xyz;
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - p * _WorldSpaceLightPos0.w);
    xlv_COLOR = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * _LightColor0.rgb), 1.0);
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main()
{
    gl_FragColor = xlv_COLOR;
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
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 zanth_LightShadowBias;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragColor;
void main()
{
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
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 zanth_LightShadowBias;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);
}
#endif
#ifdef FRAGMENT
void main()
{
    gl_FragColor = vec4(0.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
