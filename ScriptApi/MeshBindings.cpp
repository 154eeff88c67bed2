/*
 * Connects the managed Mesh class to the engine's native mesh. A script call arrives at a Mesh_
 * function, which converts the wrapper to the native mesh, unpacks the managed array into a
 * pointer and a count, and passes them to MeshScripting, where readability is checked before data
 * changes. Bounds access skips that layer and goes straight to the mesh. The macros near the end
 * pair each native function with its managed member, and two separate functions register the
 * natives and the class.
 */
#include "ScriptApi/MeshBindings.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "ScriptApi/BindingSupport.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/Geometry.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "ScriptApi/InternalCallValues.h"

namespace MeshScripting
{
namespace
{
// Logs an error naming the data and the mesh, then returns false. Callers simply return on false,
// so a refused write leaves the mesh as it was and raises no script exception from here.
bool CheckReadable(Mesh& mesh, const char* what)
{
    if (mesh.GetIsReadable())
        return true;
    ZANTH_LOG_ERROR("Not allowed to access %s on mesh '%s'", what, mesh.GetName());
    return false;
}
} // namespace

void SetVertices(Mesh& mesh, const Vector3f* values, uint32_t count)
{
    if (CheckReadable(mesh, "vertices"))
        mesh.SetVertices(values, count);
}

void SetNormals(Mesh& mesh, const Vector3f* values, uint32_t count)
{
    if (CheckReadable(mesh, "normals"))
        mesh.SetNormals(values, count);
}

void SetTangents(Mesh& mesh, const Vector4f* values, uint32_t count)
{
    if (CheckReadable(mesh, "tangents"))
        mesh.SetTangents(values, count);
}

void SetUv(Mesh& mesh, int set, const Vector2f* values, uint32_t count)
{
    // Set 0 is reported as uv; other values are reported as uv2, though the set number itself is
    // passed on unchanged.
    if (CheckReadable(mesh, set == 0 ? "uv" : "uv2"))
        mesh.SetUv(set, values, count);
}

void SetColors32(Mesh& mesh, const ColorRGBA32* values, uint32_t count)
{
    if (CheckReadable(mesh, "colors"))
        mesh.SetColors32(values, count);
}

void RecalculateBounds(Mesh& mesh)
{
    if (!mesh.GetIsReadable())
    {
        // Logs its own message because the wording in CheckReadable speaks of accessing data, not
        // of calling a method.
        ZANTH_LOG_ERROR("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName());
        return;
    }
    mesh.RecalculateBounds();
}

void SetTriangles(Mesh& mesh, const int32_t* indices, uint32_t count)
{
    if (!CheckReadable(mesh, "triangles"))
        return;
    // Assigning triangles reduces the mesh to one submesh. The count is set first so that submesh
    // 0, the one written next, is the only one left.
    mesh.SetSubMeshCount(1, true);
    mesh.SetIndices(indices, count, 0, kMeshTopologyTriangles, kMeshIndicesCollisionDirty);
}

void MarkDynamic(Mesh& mesh)
{
    // A mesh that is not readable is skipped without a log entry, unlike in the setters above.
    if (mesh.GetIsReadable())
        mesh.MarkDynamic();
}
} // namespace MeshScripting

namespace
{
typedef ScriptingObjectPtr Ref;

::Mesh& NativeMesh(Ref self)
{
    // Raises a script exception when the wrapper has no native mesh to give, so callers can use
    // the reference without a null test.
    return ScriptApiBindings::ThisOrThrow<::Mesh>(self);
}

template<class T>
const T* ArrayData(System::Array* values)
{
    // Null and empty arrays both become a null pointer. ArrayLength gives 0 for the same arrays,
    // so the pointer and count passed on agree.
    return values != nullptr && values->length != 0 ? values->Elements<T>() : nullptr;
}

uint32_t ArrayLength(System::Array* values)
{
    return values != nullptr ? uint32_t(values->length) : 0;
}

void Mesh_Internal_Create(Ref self)
{
    ::Mesh* mesh = static_cast<::Mesh*>(::Object::Produce(ClassID(Mesh), 0, kMemGeometry, kCreateObjectDefault));
    // If no mesh was produced, the wrapper stays unconnected and later calls on it reach
    // ThisOrThrow without a native mesh behind them.
    if (mesh == nullptr)
        return;
    // The mesh is reset to its defaults and tied to its wrapper before AwakeFromLoad runs, so the
    // awake step sees an initialised, connected object.
    mesh->Reset();
    ConnectScriptingWrapperToObject(self, mesh);
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

void Mesh_set_vertices(Ref self, System::Array* values)
{
    MeshScripting::SetVertices(NativeMesh(self), ArrayData<Vector3f>(values), ArrayLength(values));
}

void Mesh_set_normals(Ref self, System::Array* values)
{
    MeshScripting::SetNormals(NativeMesh(self), ArrayData<Vector3f>(values), ArrayLength(values));
}

void Mesh_set_tangents(Ref self, System::Array* values)
{
    MeshScripting::SetTangents(NativeMesh(self), ArrayData<Vector4f>(values), ArrayLength(values));
}

void Mesh_set_uv(Ref self, System::Array* values)
{
    MeshScripting::SetUv(NativeMesh(self), 0, ArrayData<Vector2f>(values), ArrayLength(values));
}

void Mesh_set_uv2(Ref self, System::Array* values)
{
    MeshScripting::SetUv(NativeMesh(self), 1, ArrayData<Vector2f>(values), ArrayLength(values));
}

void Mesh_set_colors32(Ref self, System::Array* values)
{
    MeshScripting::SetColors32(NativeMesh(self), ArrayData<ColorRGBA32>(values), ArrayLength(values));
}

void Mesh_INTERNAL_get_bounds(Ref self, AABB& value)
{
    // The result is written through the reference because the managed side passes in a Bounds to
    // fill. No readability check applies to bounds.
    value = NativeMesh(self).GetBounds();
}

void Mesh_INTERNAL_set_bounds(Ref self, AABB& value)
{
    NativeMesh(self).SetBounds(value);
}

void Mesh_RecalculateBounds(Ref self)
{
    MeshScripting::RecalculateBounds(NativeMesh(self));
}

void Mesh_set_triangles(Ref self, System::Array* values)
{
    MeshScripting::SetTriangles(NativeMesh(self), ArrayData<int32_t>(values), ArrayLength(values));
}

void Mesh_MarkDynamic(Ref self)
{
    MeshScripting::MarkDynamic(NativeMesh(self));
}
} // namespace

void RegisterMeshInternalCalls()
{
    Script::RegisterNativeMembers<ZanthEngine::Mesh>();
}

namespace ZanthEngine
{
Mesh* Mesh::New()
{
    // Allocation alone does not create a native mesh; Ctor does that through Internal_Create, so
    // it must run before the wrapper is used.
    Mesh* mesh = Script::New<Mesh>();
    mesh->Ctor();
    return mesh;
}

ZANTH_MANAGED_CLASS_NAME(Mesh, "ZanthEngine.Mesh");
// Bound as a static, with the wrapper passed as an explicit argument, which is how Ctor calls it.
ZANTH_STATIC_NATIVE(Mesh, Internal_Create, (Mesh*), &Mesh_Internal_Create);
ZANTH_NATIVE(Mesh, set_vertices, (System::Array*), &Mesh_set_vertices);
ZANTH_NATIVE(Mesh, set_normals, (System::Array*), &Mesh_set_normals);
ZANTH_NATIVE(Mesh, set_tangents, (System::Array*), &Mesh_set_tangents);
ZANTH_NATIVE(Mesh, set_uv, (System::Array*), &Mesh_set_uv);
ZANTH_NATIVE(Mesh, set_uv2, (System::Array*), &Mesh_set_uv2);
ZANTH_NATIVE(Mesh, set_colors32, (System::Array*), &Mesh_set_colors32);
// The managed signature names Bounds where the native function takes AABB, so the two types have
// to stay interchangeable across this call.
ZANTH_NATIVE(Mesh, INTERNAL_get_bounds, (Bounds&), &Mesh_INTERNAL_get_bounds);
ZANTH_NATIVE(Mesh, INTERNAL_set_bounds, (Bounds&), &Mesh_INTERNAL_set_bounds);
ZANTH_NATIVE(Mesh, RecalculateBounds, (), &Mesh_RecalculateBounds);
ZANTH_NATIVE(Mesh, set_triangles, (System::Array*), &Mesh_set_triangles);
ZANTH_NATIVE(Mesh, MarkDynamic, (), &Mesh_MarkDynamic);

Bounds Mesh::get_bounds()
{
    Bounds value;
    INTERNAL_get_bounds(value);
    return value;
}

void RegisterMeshBindings(Script::Image* image)
{
    Script::RegisterClass<Mesh>(image, [](Script::ClassBuilder<Mesh>& c) {
        c.Name("ZanthEngine", "Mesh").Parent<Object>().Sealed();
        // Ctor is exposed under the runtime's reserved constructor name, so creating a Mesh from
        // script runs it.
        ZANTH_METHOD_AS(".ctor", &Mesh::Ctor);
        // The bounds accessors are listed by hand because they are ordinary C++ methods wrapping
        // the INTERNAL_ calls, not natives bound above.
        ZANTH_METHOD(get_bounds);
        ZANTH_METHOD(set_bounds);
        ZANTH_NATIVE_METHODS();
    });
}
} // namespace ZanthEngine
