#include "ScriptApi/MeshBindings.h"

#include "Platform/ScriptRuntime/Array.h"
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
        ZANTH_LOG_ERROR("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName());
        return;
    }
    mesh.RecalculateBounds();
}

void SetTriangles(Mesh& mesh, const int32_t* indices, uint32_t count)
{
    if (!CheckReadable(mesh, "triangles"))
        return;
    mesh.SetSubMeshCount(1, true);
    mesh.SetIndices(indices, count, 0, kMeshTopologyTriangles, kMeshIndicesCollisionDirty);
}

void MarkDynamic(Mesh& mesh)
{
    if (mesh.GetIsReadable())
        mesh.MarkDynamic();
}
} // namespace MeshScripting

namespace
{
typedef ScriptingObjectPtr Ref;

::Mesh& NativeMesh(Ref self)
{
    return ScriptApiBindings::ThisOrThrow<::Mesh>(self);
}

template<class T>
const T* ArrayData(System::Array* values)
{
    return values != nullptr && values->length != 0 ? values->Elements<T>() : nullptr;
}

uint32_t ArrayLength(System::Array* values)
{
    return values != nullptr ? uint32_t(values->length) : 0;
}

void Mesh_Internal_Create(Ref self)
{
    ::Mesh* mesh = static_cast<::Mesh*>(::Object::Produce(ClassID(Mesh), 0, kMemGeometry, kCreateObjectDefault));
    if (mesh == nullptr)
        return;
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
    RegisterInternalCall("ZanthEngine.Mesh::Internal_Create", &Mesh_Internal_Create);
    RegisterInternalCall("ZanthEngine.Mesh::set_vertices", &Mesh_set_vertices);
    RegisterInternalCall("ZanthEngine.Mesh::set_normals", &Mesh_set_normals);
    RegisterInternalCall("ZanthEngine.Mesh::set_tangents", &Mesh_set_tangents);
    RegisterInternalCall("ZanthEngine.Mesh::set_uv", &Mesh_set_uv);
    RegisterInternalCall("ZanthEngine.Mesh::set_uv2", &Mesh_set_uv2);
    RegisterInternalCall("ZanthEngine.Mesh::INTERNAL_get_bounds", &Mesh_INTERNAL_get_bounds);
    RegisterInternalCall("ZanthEngine.Mesh::INTERNAL_set_bounds", &Mesh_INTERNAL_set_bounds);
    RegisterInternalCall("ZanthEngine.Mesh::set_colors32", &Mesh_set_colors32);
    RegisterInternalCall("ZanthEngine.Mesh::RecalculateBounds", &Mesh_RecalculateBounds);
    RegisterInternalCall("ZanthEngine.Mesh::set_triangles", &Mesh_set_triangles);
    RegisterInternalCall("ZanthEngine.Mesh::MarkDynamic", &Mesh_MarkDynamic);
}

namespace ZanthEngine
{
Mesh* Mesh::New()
{
    Mesh* mesh = Script::New<Mesh>();
    mesh->Ctor();
    return mesh;
}

void Mesh::Internal_Create(Mesh* self)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*), "ZanthEngine.Mesh::Internal_Create(ZanthEngine.Mesh)", self);
}

void Mesh::set_vertices(System::Array* values)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*, System::Array*), "ZanthEngine.Mesh::set_vertices(ZanthEngine.Vector3[])", this,
                        values);
}

void Mesh::set_normals(System::Array* values)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*, System::Array*), "ZanthEngine.Mesh::set_normals(ZanthEngine.Vector3[])", this,
                        values);
}

void Mesh::set_tangents(System::Array* values)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*, System::Array*), "ZanthEngine.Mesh::set_tangents(ZanthEngine.Vector4[])", this,
                        values);
}

void Mesh::set_uv(System::Array* values)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*, System::Array*), "ZanthEngine.Mesh::set_uv(ZanthEngine.Vector2[])", this, values);
}

void Mesh::set_uv2(System::Array* values)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*, System::Array*), "ZanthEngine.Mesh::set_uv2(ZanthEngine.Vector2[])", this, values);
}

void Mesh::set_colors32(System::Array* values)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*, System::Array*), "ZanthEngine.Mesh::set_colors32(ZanthEngine.Color32[])", this,
                        values);
}

Bounds Mesh::get_bounds()
{
    Bounds value;
    INTERNAL_get_bounds(value);
    return value;
}

void Mesh::INTERNAL_get_bounds(Bounds& value)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*, Bounds&), "ZanthEngine.Mesh::INTERNAL_get_bounds(ZanthEngine.Bounds&)", this,
                        value);
}

void Mesh::INTERNAL_set_bounds(Bounds& value)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*, Bounds&), "ZanthEngine.Mesh::INTERNAL_set_bounds(ZanthEngine.Bounds&)", this,
                        value);
}

void Mesh::RecalculateBounds()
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*), "ZanthEngine.Mesh::RecalculateBounds()", this);
}

void Mesh::set_triangles(System::Array* values)
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*, System::Array*), "ZanthEngine.Mesh::set_triangles(System.Int32[])", this, values);
}

void Mesh::MarkDynamic()
{
    ZANTH_INTERNAL_CALL(void (*)(Mesh*), "ZanthEngine.Mesh::MarkDynamic()", this);
}

void RegisterMeshBindings(Script::Image* image)
{
    Script::RegisterClass<Mesh>(image, [](Script::ClassBuilder<Mesh>& c) {
        c.Name("ZanthEngine", "Mesh").Parent<Object>().Sealed();
        ZANTH_METHOD_AS(".ctor", &Mesh::Ctor);
        ZANTH_METHOD(Internal_Create);
        ZANTH_METHOD(set_vertices);
        ZANTH_METHOD(set_normals);
        ZANTH_METHOD(set_tangents);
        ZANTH_METHOD(set_uv);
        ZANTH_METHOD(set_uv2);
        ZANTH_METHOD(set_colors32);
        ZANTH_METHOD(get_bounds);
        ZANTH_METHOD(set_bounds);
        ZANTH_METHOD(RecalculateBounds);
        ZANTH_METHOD(set_triangles);
        ZANTH_METHOD(MarkDynamic);
    });
}
} // namespace ZanthEngine
