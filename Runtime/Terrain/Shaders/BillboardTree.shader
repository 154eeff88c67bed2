// Distant trees: each quad's four vertices sit at the tree's position and are moved out along the
// imposter camera's right and up by the outline offsets of the second texture coordinate; the picture
// comes from the imposter atlas. Trees beyond the tree distance collapse to a point. A quad's colour is
// its tree's, the same at its four corners, so it is passed flat rather than interpolated per pixel.
Shader "Hidden/TerrainEngine/BillboardTree" {
Properties {
    _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent-100" "IgnoreProjector" = "True" "RenderType" = "TreeBillboard" }
    Cull Off
    Lighting Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in highp vec4 _glesMultiTexCoord0;
in highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _TreeBillboardCameraRight;
uniform highp vec4 _TreeBillboardCameraUp;
uniform highp vec4 _TreeBillboardCameraPos;
uniform highp vec4 _TreeBillboardDistances;
out highp vec2 xlv_TEXCOORD0;
flat out lowp vec4 xlv_COLOR;
void main()
{
    highp vec3 position = _glesVertex.xyz;
    highp vec2 away = position.xz - _TreeBillboardCameraPos.xz;
    if (dot(away, away) <= _TreeBillboardDistances.x)
        position += _TreeBillboardCameraRight.xyz * _glesMultiTexCoord1.x + _TreeBillboardCameraUp.xyz * _glesMultiTexCoord1.y;
    gl_Position = glstate_matrix_mvp * vec4(position, 1.0);
    xlv_TEXCOORD0 = vec2(_glesMultiTexCoord0.x, _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
    xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in highp vec2 xlv_TEXCOORD0;
flat in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main()
{
    lowp vec4 c = texture(_MainTex, xlv_TEXCOORD0);
    if (c.a < 0.5)
        discard;
    _glesFragColor = vec4(c.rgb * xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _TreeBillboardCameraRight;
uniform highp vec4 _TreeBillboardCameraUp;
uniform highp vec4 _TreeBillboardCameraPos;
uniform highp vec4 _TreeBillboardDistances;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec4 xlv_COLOR;
void main()
{
    highp vec3 position = _glesVertex.xyz;
    highp vec2 away = position.xz - _TreeBillboardCameraPos.xz;
    if (dot(away, away) <= _TreeBillboardDistances.x)
        position += _TreeBillboardCameraRight.xyz * _glesMultiTexCoord1.x + _TreeBillboardCameraUp.xyz * _glesMultiTexCoord1.y;
    gl_Position = glstate_matrix_mvp * vec4(position, 1.0);
    xlv_TEXCOORD0 = vec2(_glesMultiTexCoord0.x, _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
    xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec4 xlv_COLOR;
void main()
{
    lowp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
    if (c.a < 0.5)
        discard;
    gl_FragColor = vec4(c.rgb * xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
