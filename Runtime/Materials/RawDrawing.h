#pragma once

#include <cstdint>

#include "Runtime/Meshes/MeshDrawing.h" // DrawMeshRaw

class ChannelBindings;
class Mesh;
class VBO;

// Drawing a mesh straight through its vertex buffer, clearing the current render target, and the hook
// through which the current camera's view reaches matrix draws.

// Draws one submesh (clamped like DrawMeshRaw; a mesh without submeshes draws nothing).
void DrawSubmeshRaw(VBO& vbo, Mesh& mesh, const ChannelBindings& channels, int submesh);
// Draws with an object matrix (submesh -1: every submesh), under the current camera's view when there
// is one; the device's view and world matrices are restored afterwards.
void DrawMeshWithMatrix(const ChannelBindings& channels, Mesh& mesh, const float matrix[16], int submesh,
                        uint32_t transformType);
void DrawMeshWithMatrixScaled(const ChannelBindings& channels, Mesh& mesh, const float matrix[16], int submesh);
// Position and rotation quaternion (x, y, z, w).
void DrawMeshWithPositionRotation(const ChannelBindings& channels, Mesh& mesh, const float position[3],
                                  const float rotation[4], int submesh);

// Clears the current target (flags: 1 colour, 2 depth, 4 stencil). A viewport that covers part of the
// target on a device whose clear ignores the viewport is cleared with a quad of the clear shader.
void ClearRenderTarget(uint32_t flags, const float color[4], float depth, int stencil);
// Draws the clear quad over the viewport with pass (flags & 7) of "Internal-Clear.shader" (which must have
// 8 passes in its active subshader; otherwise nothing happens).
void ClearWithQuad(uint32_t flags, const float color[4]);
// Applies pass (flags & 7) of the clear shader for drawing through it; null when the shader lacks its
// 8 passes.
const ChannelBindings* ApplyClearShaderPass(uint32_t flags);
// Whether the device's viewport covers its current target whole.
bool ViewportCoversTarget();

