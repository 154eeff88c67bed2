#pragma once

#include <initializer_list>
#include <utility>

#include "Platform/EGL/GLFunctions.h"

// A program of the two sources, its attributes bound to locations 0, 1 ... in the order given; 0 when it
// does not link.
inline GLuint LinkTestProgram(const char* vertex, const char* fragment, std::initializer_list<const char*> attributes)
{
    const GLuint program = gGL.glCreateProgram();
    for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}})
    {
        const GLuint shader = gGL.glCreateShader(kind);
        gGL.glShaderSource(shader, 1, &source, nullptr);
        gGL.glCompileShader(shader);
        gGL.glAttachShader(program, shader);
        gGL.glDeleteShader(shader);
    }
    GLuint location = 0;
    for (const char* attribute : attributes)
        gGL.glBindAttribLocation(program, location++, attribute);
    gGL.glLinkProgram(program);
    GLint linked = 0;
    gGL.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked)
        return program;
    gGL.glDeleteProgram(program);
    return 0;
}
