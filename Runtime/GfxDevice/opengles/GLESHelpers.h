#pragma once

// What both OpenGL ES devices share: the hand-over of the main rendering context, the optional entry
// points looked up by name, the driver strings in the capability record and the extension query.

#include "Foundation/Strings/EngineString.h"

struct GraphicsCaps;
struct EGLContextSettings;

// Optional GL entry points, null when the driver lacks them. Declared with plain pointer types so this
// header needs no GL headers; the users cast to the GL prototypes.
struct GLExtensionEntryPoints
{
    void* pushGroupMarker = nullptr;
    void* popGroupMarker = nullptr;
    void* alphaFuncQCOM = nullptr;
    void* queryCounter = nullptr;
    void* getQueryObjectui64v = nullptr;
    void* debugMessageControl = nullptr;
    void* debugMessageCallback = nullptr;
    // OpenGL ES 3 entries, core there (filled by the ES 3 detection).
    void* getProgramBinary = nullptr;
    void* programBinary = nullptr;
    void* bindBufferRange = nullptr;
    // OpenGL ES 2 entries, each under its extension or suffix (filled by the ES 2 detection).
    void* genQueries = nullptr;
    void* deleteQueries = nullptr;
    void* beginQuery = nullptr;
    void* endQuery = nullptr;
    void* getQueryObjectuiv = nullptr;
    void* mapBufferRange = nullptr;
    void* flushMappedBufferRange = nullptr;
    void* unmapBuffer = nullptr;
    void* discardFramebuffer = nullptr;
    void* mapBuffer = nullptr;
    void* drawBuffers = nullptr;
    void* renderbufferStorageMultisample = nullptr;
    void* resolveMultisampleFramebuffer = nullptr;
    void* framebufferTexture2DMultisample = nullptr;
    // Frame buffers stored top row first, as the window system stores its own.
    void* framebufferParameteriMESA = nullptr;
};
extern GLExtensionEntryPoints gGLExtensions;

// Settings used when the device has to open the main context itself (no shell made one first).
void SetMainGLContextSettings(const EGLContextSettings& settings);

// Makes sure the main context exists (made for the OpenGL ES major version when it does not) and is
// current; false when none can be had.
bool InitializeMainGLContext(int majorVersion = 3);
bool IsGLContextValid();
// Stores whether the context was lost (never, here) and answers true.
bool CheckGLContextLost(bool* lost);
void MakeMainGLContextCurrent();
void ClearCurrentGLContext();
// Nothing to release here; answers its argument.
int ReleaseMainGLContext(int deviceKind);

// Extension entry points in the documented order of preference; each only when its extension is listed.
void LoadGLExtensionEntryPoints(GLExtensionEntryPoints& entries);

// Fills the driver strings, memory, limits, family and extension flags of the record and logs the banner.
void ReadGLStrings(GraphicsCaps& caps);
// The driver-version part of a GL_VERSION text: what follows "OpenGL ES <digit...>", else "n/a".
EngineString ParseGLDriverVersion(const char* version);
// A quarter of the physical memory, rounded up to a power of two (megabytes).
float ComputeVideoMemoryMB(int physicalMemoryMB);

// Whole-word lookup of an extension in the driver's list (cached on the first non-null answer).
bool QueryGLExtension(const char* name);
// Forgets the cached list (a new context).
void ResetGLExtensionCache();
// The engine entry through which the shell asks for an extension.
bool ZanthHasGLExtension(const char* name);
