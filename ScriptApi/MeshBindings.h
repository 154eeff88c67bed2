#pragma once

// ZanthEngine.Mesh: the managed face of the Mesh asset. Scripts build meshes from arrays; every member
// that touches vertex or index data refuses a mesh that is not readable, with a logged message.

#include <cstdint>

#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"

class Mesh;
struct AABB;
struct ColorRGBA32;
struct Vector2f;
struct Vector3f;
struct Vector4f;

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct Bounds;

struct Mesh : Object
{
    // The managed constructor: a new, empty engine mesh bound to this wrapper.
    void Ctor() { Internal_Create(this); }
    static Mesh* New();
    static void Internal_Create(Mesh* self);
    void set_vertices(System::Array* values);
    void set_normals(System::Array* values);
    void set_tangents(System::Array* values);
    void set_uv(System::Array* values);
    void set_uv2(System::Array* values);
    void set_colors32(System::Array* values);
    Bounds get_bounds();
    void set_bounds(Bounds value) { INTERNAL_set_bounds(value); }
    void INTERNAL_get_bounds(Bounds& value);
    void INTERNAL_set_bounds(Bounds& value);
    void RecalculateBounds();
    void set_triangles(System::Array* values);
    void MarkDynamic();
};

void RegisterMeshBindings(Script::Image* image);
} // namespace ZanthEngine

// The native halves of the Mesh calls.
void RegisterMeshInternalCalls();

// The native halves, callable without a managed wrapper: each checks readability first, as scripts see it.
namespace MeshScripting
{
void SetVertices(Mesh& mesh, const Vector3f* values, uint32_t count);
void SetNormals(Mesh& mesh, const Vector3f* values, uint32_t count);
void SetTangents(Mesh& mesh, const Vector4f* values, uint32_t count);
void SetUv(Mesh& mesh, int set, const Vector2f* values, uint32_t count);
void SetColors32(Mesh& mesh, const ColorRGBA32* values, uint32_t count);
void RecalculateBounds(Mesh& mesh);
void SetTriangles(Mesh& mesh, const int32_t* indices, uint32_t count);
void MarkDynamic(Mesh& mesh);
} // namespace MeshScripting
