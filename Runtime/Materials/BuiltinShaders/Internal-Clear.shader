// Clears part of a render target with a quad: pass (flags & 7) writes colour (1), depth (2) and
// stencil (4) as the clear flags ask.
Shader "Hidden/Internal-Clear" {
SubShader {
    Pass {
        ZTest Always Cull Off
        ColorMask 0
        ZWrite Off
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
        }
    }
    Pass {
        ZTest Always Cull Off
        ColorMask RGBA
        ZWrite Off
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
        }
    }
    Pass {
        ZTest Always Cull Off
        ColorMask 0
        ZWrite On
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
        }
    }
    Pass {
        ZTest Always Cull Off
        ColorMask RGBA
        ZWrite On
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
        }
    }
    Pass {
        ZTest Always Cull Off
        ColorMask 0
        ZWrite Off
        Stencil { Ref 0 Comp Always Pass Zero }
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
        }
    }
    Pass {
        ZTest Always Cull Off
        ColorMask RGBA
        ZWrite Off
        Stencil { Ref 0 Comp Always Pass Zero }
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
        }
    }
    Pass {
        ZTest Always Cull Off
        ColorMask 0
        ZWrite On
        Stencil { Ref 0 Comp Always Pass Zero }
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
        }
    }
    Pass {
        ZTest Always Cull Off
        ColorMask RGBA
        ZWrite On
        Stencil { Ref 0 Comp Always Pass Zero }
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
        }
    }
}
Fallback Off
}
