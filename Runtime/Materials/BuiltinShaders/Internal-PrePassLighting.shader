// Adds one light to the deferred light buffer: the position comes back from the depth texture along the
// quad's camera-space ray, the normal from the base pass's texture. The buffer holds 2^-light, so lights
// multiply into it and a white buffer means no light.
Shader "Hidden/Internal-PrePassLighting" {
SubShader {
    Pass {
        ZWrite Off
        ZTest Always
        Cull Off
        Blend DstColor Zero
        Program "vp" {
            SubProgram "gles3 " { Keywords { "DIRECTIONAL" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_RAY = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec3 xlv_RAY;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp vec3 light = max(dot(n, l), 0.0) * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "DIRECTIONAL" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_RAY = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = -_LightDir.xyz;
    highp vec3 light = max(dot(n, l), 0.0) * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "POINT" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_RAY = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec3 xlv_RAY;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = normalize(_LightPos.xyz - world);
    highp vec3 light = max(dot(n, l), 0.0) * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "POINT" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_RAY = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = normalize(_LightPos.xyz - world);
    highp vec3 light = max(dot(n, l), 0.0) * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3 " { Keywords { "SPOT" }
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_RAY = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec3 xlv_RAY;
out lowp vec4 _glesFragColor;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = normalize(_LightPos.xyz - world);
    highp vec3 light = max(dot(n, l), 0.0) * _LightColor.rgb * 0.5;
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " { Keywords { "SPOT" }
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_RAY;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_RAY = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec3 xlv_RAY;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = texture2D(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 world = (_CameraToWorld * vec4(xlv_RAY * (eye / xlv_RAY.z), 1.0)).xyz;
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 l = normalize(_LightPos.xyz - world);
    highp vec3 light = max(dot(n, l), 0.0) * _LightColor.rgb * 0.5;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
