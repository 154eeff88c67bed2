#pragma once

#include <cstdint>

// Small state caches both OpenGL ES devices keep.

// Binds the program unless it is the cached one (then only with the capability's re-bind flag).
void UseGLProgram(uint32_t& currentProgram, uint32_t program);

// What one texture unit holds and how its coordinates are made.
struct TextureUnitState
{
    float matrix[16];
    float constantColor[4];
    float mipBias;
    int32_t textureName;
    int32_t textureTarget;   // the dimension bound
    int32_t extra;
    int32_t zero;
    int32_t texGen;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    uint8_t identityMatrix;
    uint8_t projectedMatrix;
    uint8_t needsPosition;   // generation reads the vertex position (modes 2 and 3)
    uint8_t needsNormal;     // generation reads the normal (modes 1, 4 and 5)

    TextureUnitState() { Reset(); }
    void Reset();
    void SetTexGen(int mode);
};
