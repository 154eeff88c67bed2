// Drawn in place of shaders that cannot run: plain magenta.
Shader "Hidden/InternalErrorShader" {
SubShader {
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
"
            }
        }
    }
}
Fallback Off
}
