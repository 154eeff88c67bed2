#pragma once

struct GraphicsCaps;

// The OpenGL ES 3 capability detection; the context is current. Runs once before the device is made.
void InitGraphicsCapsGLES30(GraphicsCaps& caps);
// Its first step: the ES 3 entry points, the shared driver-string fill and the attribute clamp.
void InitGraphicsCapsGLES3Common(GraphicsCaps& caps);
// Whether linked programs can be cached as binaries (and the cache folder exists).
bool InitProgramBinaryCache();
// The cache folder of program binaries, ending in '/', empty without a cache.
const char* GetProgramBinaryCacheFolder();
