// The sample's meshes: the vertex colour times "_Color", opaque, both faces.
Shader "Sample/Vertex Color" {
Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "Queue" = "Geometry" "RenderType" = "Opaque" }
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
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
out lowp vec4 xlv_COLOR;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = _glesColor * _Color;
}
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main()
{
    _glesFragColor = vec4(xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
varying lowp vec4 xlv_COLOR;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = _glesColor * _Color;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main()
{
    gl_FragColor = vec4(xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
