/*
 * Expands one macro list, ZANTH_GL_FUNCTIONS, into both the name array and the code that fills
 * gGL, so index i means the same entry in each. Loading has to come before any call through gGL,
 * whose entries start out null.
 */
#include "Platform/EGL/GLFunctions.h"

#include <dlfcn.h>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"

GLFunctionTable gGL;

namespace
{
const char* const kFunctionNames[] = {
#define ZANTH_GL_NAME(ret, name, params, args) #name,
    ZANTH_GL_FUNCTIONS(ZANTH_GL_NAME)
#undef ZANTH_GL_NAME
};

void* OwnSymbols()
{
    static void* handle = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY);
    return handle;
}
} // namespace

void* LookupGLEntryPoint(const char* name)
{
    void* handle = OwnSymbols();
    return handle ? dlsym(handle, name) : nullptr;
}

bool LoadGLFunctionTable()
{
    bool complete = true;
    // Core functions are exported by the GL library we link; eglGetProcAddress also answers core names on
    // EGL 1.5, which covers a library that exports fewer.
#define ZANTH_GL_LOAD(ret, name, params, args) \
    { \
        void* address = GetCheckedGLExtensionProc(#name); \
        gGL.name = reinterpret_cast<ret(*) params>(address); \
        if (!address) \
        { \
            ZANTH_LOG_ERROR("OpenGL ES entry point %s is missing", #name); \
            complete = false; \
        } \
    }
    // A missing entry does not stop the loading: its pointer becomes null, its name is logged, and
    // the entries after it are still looked up.
    ZANTH_GL_FUNCTIONS(ZANTH_GL_LOAD)
#undef ZANTH_GL_LOAD
    return complete;
}

int GetGLFunctionCount()
{
    return int(sizeof(kFunctionNames) / sizeof(kFunctionNames[0]));
}

const char* GetGLFunctionName(int index)
{
    return index >= 0 && index < GetGLFunctionCount() ? kFunctionNames[index] : "";
}
