#pragma once

struct GraphicsCaps;

// How the OpenGL ES 2 detection finds an entry point by name; null when absent.
using GLEntryPointLookup = void* (*)(const char* name);
// The process's own symbols first, then the EGL lookup (whose answer the callers back with an extension).
void* LookupGLES2EntryPoint(const char* name);

// The OpenGL ES 2 capability detection; the context is current. Runs once before the device is made.
void InitGLES2Caps(GraphicsCaps& caps, GLEntryPointLookup lookup = &LookupGLES2EntryPoint);
// Its first step: entry points, multisampling, the shared driver-string fill, half floats, binaries.
void InitGLES2BaseCaps(GraphicsCaps& caps, GLEntryPointLookup lookup = &LookupGLES2EntryPoint);
// The shared extension entries, then the ES 2 ones tried with the vendor suffixes.
void LoadGLES2ExtensionEntryPoints(GLEntryPointLookup lookup = &LookupGLES2EntryPoint);
// Apple multisampling, then IMG/EXT multisampled render-to-texture; fills the flags and the samples query.
void InitGLES2MultisampleCaps(bool& apple, bool& renderToTexture, unsigned& samplesQuery,
                              GLEntryPointLookup lookup = &LookupGLES2EntryPoint);

// A temporary frame buffer, 8 x 8 depth render buffer and texture; the previous bindings come back on leaving.
class RenderTextureFormatTestScope
{
public:
    RenderTextureFormatTestScope();
    ~RenderTextureFormatTestScope();
    RenderTextureFormatTestScope(const RenderTextureFormatTestScope&) = delete;
    RenderTextureFormatTestScope& operator=(const RenderTextureFormatTestScope&) = delete;

    unsigned texture = 0;
    unsigned depth = 0;

private:
    int m_SavedFramebuffer = 0;
    int m_SavedRenderbuffer = 0;
    unsigned m_Framebuffer = 0;
};

// Whether an 8 x 8 texture of the format completes the scope's frame buffer.
bool TestRenderTextureFormatGLES(RenderTextureFormatTestScope& scope, int internalFormat, unsigned format,
                                 unsigned type);
