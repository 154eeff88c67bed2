#pragma once

// The one table through which the engine calls OpenGL ES. Include it only from sources that talk to GL:
// it brings in the GL headers.

#include <GLES3/gl3.h>

#include "Platform/EGL/GLFunctionList.h"

struct GLFunctionTable
{
#define ZANTH_GL_DECLARE(ret, name, params, args) ret (*name) params = nullptr;
    ZANTH_GL_FUNCTIONS(ZANTH_GL_DECLARE)
#undef ZANTH_GL_DECLARE
};

// Each entry's place in the table (declaration order), for code that keeps something per entry.
enum GLFunctionIndex
{
#define ZANTH_GL_INDEX(ret, name, params, args) kIndex_##name,
    ZANTH_GL_FUNCTIONS(ZANTH_GL_INDEX)
#undef ZANTH_GL_INDEX
    kGLFunctionIndexCount
};

// The live table every GL call goes through; tests may swap entries (GLCallTrace does).
extern GLFunctionTable gGL;

// The address of a function of the running process (its own symbols and the libraries it links), null
// when absent. The first call opens the process's symbol table once, thread-safely.
void* LookupGLEntryPoint(const char* name);

// Fills gGL with the core entry points. True when every one was found; the names of missing ones are
// logged. Needs no current context.
bool LoadGLFunctionTable();

// Number of entries in the table, and the name of entry i (declaration order).
int GetGLFunctionCount();
const char* GetGLFunctionName(int index);
