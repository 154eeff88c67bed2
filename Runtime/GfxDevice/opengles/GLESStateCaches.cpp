/*
 * Keeps GL calls down by remembering what is bound, and holds the per-unit texture state from
 * which coordinate generation needs are derived.
 */
#include "Runtime/GfxDevice/opengles/GLESStateCaches.h"

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

void UseGLProgram(uint32_t& currentProgram, uint32_t program)
{
    if (program != currentProgram)
    {
        gGL.glUseProgram(program);
        currentProgram = program;
    }
    else if (gGraphicsCaps.gles.rebindProgram)
    {
        // Going through program 0 makes the second call a real change of program.
        gGL.glUseProgram(0);
        gGL.glUseProgram(program);
    }
}

void TextureUnitState::Reset()
{
    // Elements 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i)
        matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    for (float& c : constantColor)
        c = -1.0f;
    mipBias = 1000000.0f;
    // -1 means unknown, while 0 would claim that no texture is bound.
    textureName = -1;
    textureTarget = -1;
    extra = -1;
    zero = 0;
    texGen = -1;
    colorCombiner = 0xFFFFFFFFu;
    alphaCombiner = 0xFFFFFFFFu;
    identityMatrix = 1;
    projectedMatrix = 0;
    needsPosition = 0;
    needsNormal = 0;
}

void TextureUnitState::SetTexGen(int mode)
{
    texGen = mode;
    needsPosition = mode == 2 || mode == 3;
    needsNormal = mode == 1 || mode == 4 || mode == 5;
}
