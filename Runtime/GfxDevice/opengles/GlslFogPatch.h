#pragma once

// Fog for GLSL programs: OpenGL ES has no fixed-function fog, so the fog variants of a program get fog
// code patched into their texts. Also small GLSL text helpers the program and uniform code share.

#include <cstddef>

#include "Foundation/Strings/EngineString.h"

// Inserts the fog declarations, the per-vertex factor (mode 1 linear, 2 exp, 3 exp2) and the fragment
// blend. colorForm: the vertex stage passes the premultiplied fog colour (needs two spare varyings).
// False when the vertex text has no "gl_Position" statement or the fragment text no colour output; the
// texts are then partly edited and must not be used.
bool PatchGLSLFog(EngineString& vertexText, EngineString& fragmentText, int fogMode, bool colorForm);
// True when maxVaryings leaves room for two more varyings beside those the text declares.
bool HasRoomForFogVaryings(const EngineString& vertexText, int maxVaryings);
// The number of a leading "#version" directive, 0 when the text does not start with one.
int GetGLSLVersion(const EngineString& text);
// Where declarations may go: after leading white space and directive lines.
size_t SkipGLSLPreamble(const EngineString& text, size_t start);
// True for an array uniform: size above 1, or a name of 4 or more characters ending in "[0]" (reported
// in *endsWithIndex).
bool IsGLSLArrayUniform(const char* name, int nameLength, int size, bool* endsWithIndex);
