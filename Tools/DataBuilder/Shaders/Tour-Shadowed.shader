// The lights level's solid objects: "_Color" lit per pixel by the sun over the ambient, and by spot and
// point lights in additive passes, each with its shadows; the deferred passes write normals and read the
// light the buffer gathered (kept as 2^-light), so both paths draw the same scene.
Shader "Tour/Shadowed" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "Queue" = "Geometry" "RenderType" = "Opaque" }
    Pass {
        Tags { "LightMode" = "FORWARDBASE" }
        Program "vp" {
            SubProgram "gles3 " { Keywords { "SHADOWS_OFF" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz);
    highp float shadow = 1.0;
    _glesFragColor = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * shadow * _LightColor0.rgb), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz);
    highp float shadow = 1.0;
    shadow = mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(xlv_WORLD, 1.0)));
    _glesFragColor = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * shadow * _LightColor0.rgb), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SHADOWS_OFF" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz);
    highp float shadow = 1.0;
    gl_FragColor = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * shadow * _LightColor0.rgb), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SHADOWS_SCREEN" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz);
    highp float shadow = 1.0;
    highp vec4 sc = _World2Shadow * vec4(xlv_WORLD, 1.0);
    shadow = texture2D(_ShadowMapTexture, sc.xy / sc.w).r < sc.z / sc.w ? _LightShadowData.x : 1.0;
    gl_FragColor = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * shadow * _LightColor0.rgb), 1.0);
}
#endif
"
            }
        }
    }
    Pass {
        Tags { "LightMode" = "FORWARDADD" }
        ZWrite Off
        ZTest LEqual
        Blend One One
        Program "vp" {
            SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_OFF" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
out lowp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp vec4 lc = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
    highp float atten = Attenuation(dot(lc.xyz, lc.xyz));
    highp float shadow = 1.0;
    _glesFragColor = vec4(_Color.rgb * max(dot(n, l), 0.0) * atten * shadow * _LightColor0.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_OFF" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
out lowp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp vec4 lc = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
    highp float atten = Attenuation(dot(lc.xyz, lc.xyz));
    atten *= lc.w > 0.0 ? texture(_LightTexture0, lc.xy / lc.w + 0.5).a : 0.0;
    highp float shadow = 1.0;
    _glesFragColor = vec4(_Color.rgb * max(dot(n, l), 0.0) * atten * shadow * _LightColor0.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp vec4 lc = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
    highp float atten = Attenuation(dot(lc.xyz, lc.xyz));
    atten *= lc.w > 0.0 ? texture(_LightTexture0, lc.xy / lc.w + 0.5).a : 0.0;
    highp float shadow = 1.0;
    shadow = mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(xlv_WORLD, 1.0)));
    _glesFragColor = vec4(_Color.rgb * max(dot(n, l), 0.0) * atten * shadow * _LightColor0.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp vec4 lc = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
    highp float atten = Attenuation(dot(lc.xyz, lc.xyz));
    highp float shadow = 1.0;
    highp vec3 d = xlv_WORLD - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, d), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(d) * _LightPositionRange.w - 0.02 < stored ? 1.0 : _LightShadowData.x;
    _glesFragColor = vec4(_Color.rgb * max(dot(n, l), 0.0) * atten * shadow * _LightColor0.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "POINT" "SHADOWS_OFF" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp vec4 lc = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
    highp float atten = Attenuation(dot(lc.xyz, lc.xyz));
    highp float shadow = 1.0;
    gl_FragColor = vec4(_Color.rgb * max(dot(n, l), 0.0) * atten * shadow * _LightColor0.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_OFF" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp vec4 lc = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
    highp float atten = Attenuation(dot(lc.xyz, lc.xyz));
    atten *= lc.w > 0.0 ? texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a : 0.0;
    highp float shadow = 1.0;
    gl_FragColor = vec4(_Color.rgb * max(dot(n, l), 0.0) * atten * shadow * _LightColor0.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp vec4 lc = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
    highp float atten = Attenuation(dot(lc.xyz, lc.xyz));
    atten *= lc.w > 0.0 ? texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a : 0.0;
    highp float shadow = 1.0;
    highp vec4 sc = _World2Shadow * vec4(xlv_WORLD, 1.0);
    shadow = texture2D(_ShadowMapTexture, sc.xy / sc.w).r < sc.z / sc.w ? _LightShadowData.x : 1.0;
    gl_FragColor = vec4(_Color.rgb * max(dot(n, l), 0.0) * atten * shadow * _LightColor0.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform highp mat4 _LightMatrix0;
uniform lowp sampler2D _LightTexture0;
highp float Attenuation(highp float x)
{
    highp float a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0);
}
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp vec4 lc = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
    highp float atten = Attenuation(dot(lc.xyz, lc.xyz));
    highp float shadow = 1.0;
    highp vec3 d = xlv_WORLD - _LightPositionRange.xyz;
    highp float stored = dot(textureCube(_ShadowMapTexture, d), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(d) * _LightPositionRange.w - 0.02 < stored ? 1.0 : _LightShadowData.x;
    gl_FragColor = vec4(_Color.rgb * max(dot(n, l), 0.0) * atten * shadow * _LightColor0.rgb, 1.0);
}
#endif
"
            }
        }
    }
    Pass {
        Tags { "LightMode" = "PREPASSBASE" }
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    _glesFragColor = vec4(n * 0.5 + 0.5, 1.0);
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
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    gl_FragColor = vec4(n * 0.5 + 0.5, 1.0);
}
#endif
"
            }
        }
    }
    Pass {
        Tags { "LightMode" = "PREPASSFINAL" }
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform lowp sampler2D _LightBuffer;
uniform highp vec4 _ScreenParams;
out lowp vec4 _glesFragColor;
// log2 taken apart by hand: the rasteriser calls its library's log2 lane by lane, which cost as much as
// the rest of the pass. The exponent from the bits, the mantissa's log from the odd series of
// ln((1 + t) / (1 - t)) with t within 0.172 of 0, where it stops at t^9 below a float's precision.
highp vec3 Log2(highp vec3 x)
{
    highp ivec3 bits = floatBitsToInt(x);
    highp vec3 m = intBitsToFloat((bits & 0x007FFFFF) | 0x3F800000);
    highp vec3 e = vec3((bits >> 23) - 127);
    bvec3 high = greaterThan(m, vec3(1.4142135));
    m = mix(m, m * 0.5, high);
    e += vec3(high);
    highp vec3 t = (m - 1.0) / (m + 1.0);
    highp vec3 t2 = t * t;
    return e + t * (2.8853900 + t2 * (0.9617967 + t2 * (0.5770780 + t2 * (0.4121986 + t2 * 0.3205989))));
}
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 light = -Log2(max(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb, vec3(1.0 / 256.0)));
    _glesFragColor = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + light), 1.0);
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
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform lowp sampler2D _LightBuffer;
uniform highp vec4 _ScreenParams;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp vec3 light = -log2(max(texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb, vec3(1.0 / 256.0)));
    gl_FragColor = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + light), 1.0);
}
#endif
"
            }
        }
    }
    Pass {
        Tags { "LightMode" = "SHADOWCASTER" }
        Program "vp" {
            SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    _glesFragColor = vec4(0.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
uniform highp vec4 _LightPositionRange;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp float v = min(length(xlv_WORLD - _LightPositionRange.xyz) * _LightPositionRange.w, 0.9999);
    highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * v);
    e -= e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    _glesFragColor = e;
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    gl_FragColor = vec4(0.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SHADOWS_CUBE" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 zanth_LightShadowBias;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);
    xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
uniform highp vec4 _LightPositionRange;
void main()
{
    highp vec3 n = normalize(xlv_NORMAL);
    highp float v = min(length(xlv_WORLD - _LightPositionRange.xyz) * _LightPositionRange.w, 0.9999);
    highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * v);
    e -= e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    gl_FragColor = e;
}
#endif
"
            }
        }
    }
}
Fallback Off
}
