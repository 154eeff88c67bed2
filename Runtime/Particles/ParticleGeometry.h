#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class ParticleBuffer;
class ParticleSystemRenderer;
struct ParticleRenderData;

// The constants of one particle draw shared by the quad generators.
struct QuadGenerationParams
{
    Matrix4x4f viewMatrix;
    Vector3f cameraVelocity;
    const ParticleSystemRenderer* renderer = nullptr;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    float sizeSlope = 0.0f;
    float sizeOffset = 0.0f;
    float tileCount = 1.0f;
    float tileWidth = 1.0f;
    float tileHeight = 1.0f;
    Vector3f rightAxis;
    Vector3f upAxis;
    bool hasUVFrames = false;
    float normalBend = 0.0f;
    Vector3f normalBase;
};

// One vertex of a particle quad: 52 bytes, channels position, normal, colour, uv0, tangent.
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(ParticleQuadVertex) == 52, "quad vertices are 52 bytes");

// Writes four vertices (208 bytes) per particle [first, first + count) for render modes 0 to 3;
// other modes write nothing.
void GenerateParticleQuads(uint8_t* vertexMemory, const QuadGenerationParams& params, const ParticleBuffer& buffer,
                           const ParticleRenderData& data, size_t first, size_t count, const Matrix4x4f& toView,
                           const Matrix4x4f& fromView, int renderMode);

// The mesh a mesh particle shows, of meshCount, from its seed.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount);
