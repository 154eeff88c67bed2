// Softens a screen-space shadow factor: the mean of the pixel and eight samples on a disc whose
// offsets the shadow code scales by the light's softness.
Shader "Hidden/Shadow-ScreenBlur" {
SubShader {
    Pass {
        ZWrite Off
        ZTest Always
        Cull Off
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_UV;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
in highp vec2 xlv_UV;
out lowp vec4 _glesFragColor;
void main()
{
    lowp float sum = texture(_MainTex, xlv_UV).r;
    sum += texture(_MainTex, xlv_UV + _BlurOffsets0.xy).r;
    sum += texture(_MainTex, xlv_UV + _BlurOffsets1.xy).r;
    sum += texture(_MainTex, xlv_UV + _BlurOffsets2.xy).r;
    sum += texture(_MainTex, xlv_UV + _BlurOffsets3.xy).r;
    sum += texture(_MainTex, xlv_UV + _BlurOffsets4.xy).r;
    sum += texture(_MainTex, xlv_UV + _BlurOffsets5.xy).r;
    sum += texture(_MainTex, xlv_UV + _BlurOffsets6.xy).r;
    sum += texture(_MainTex, xlv_UV + _BlurOffsets7.xy).r;
    _glesFragColor = vec4(sum / 9.0);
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
varying highp vec2 xlv_UV;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
varying highp vec2 xlv_UV;
void main()
{
    lowp float sum = texture2D(_MainTex, xlv_UV).r;
    sum += texture2D(_MainTex, xlv_UV + _BlurOffsets0.xy).r;
    sum += texture2D(_MainTex, xlv_UV + _BlurOffsets1.xy).r;
    sum += texture2D(_MainTex, xlv_UV + _BlurOffsets2.xy).r;
    sum += texture2D(_MainTex, xlv_UV + _BlurOffsets3.xy).r;
    sum += texture2D(_MainTex, xlv_UV + _BlurOffsets4.xy).r;
    sum += texture2D(_MainTex, xlv_UV + _BlurOffsets5.xy).r;
    sum += texture2D(_MainTex, xlv_UV + _BlurOffsets6.xy).r;
    sum += texture2D(_MainTex, xlv_UV + _BlurOffsets7.xy).r;
    gl_FragColor = vec4(sum / 9.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
