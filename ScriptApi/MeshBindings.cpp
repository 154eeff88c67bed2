#include "ScriptApi/MeshBindings.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/Geometry.h"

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

namespace ZanthEngine
{
namespace
{
::Mesh& NativeMesh(Mesh* self)
{
    ::Mesh* native = ObjectCast<::Mesh>(ScriptingObjectToObject(self));
    if (native == nullptr)
        RaiseNullExceptionObject(self);
    return *native;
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
} // namespace

void Mesh::Internal_Create(Mesh* self)
{
    ::Mesh* mesh = static_cast<::Mesh*>(::Object::Produce(ClassID(Mesh), 0, kMemGeometry, kCreateObjectDefault));
    if (mesh == nullptr)
        return;
    mesh->Reset();
    ConnectScriptingWrapperToObject(self, mesh);
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

void Mesh::set_vertices(System::Array* values)
{
    MeshScripting::SetVertices(NativeMesh(this), ArrayData<Vector3f>(values), ArrayLength(values));
}

void Mesh::set_normals(System::Array* values)
{
    MeshScripting::SetNormals(NativeMesh(this), ArrayData<Vector3f>(values), ArrayLength(values));
}

void Mesh::set_tangents(System::Array* values)
{
    MeshScripting::SetTangents(NativeMesh(this), ArrayData<Vector4f>(values), ArrayLength(values));
}

void Mesh::set_uv(System::Array* values)
{
    MeshScripting::SetUv(NativeMesh(this), 0, ArrayData<Vector2f>(values), ArrayLength(values));
}

void Mesh::set_uv2(System::Array* values)
{
    MeshScripting::SetUv(NativeMesh(this), 1, ArrayData<Vector2f>(values), ArrayLength(values));
}

void Mesh::set_colors32(System::Array* values)
{
    MeshScripting::SetColors32(NativeMesh(this), ArrayData<ColorRGBA32>(values), ArrayLength(values));
}

void Mesh::INTERNAL_get_bounds(Bounds* value)
{
    const AABB& box = NativeMesh(this).GetBounds();
    *value = Bounds(Vector3(box.m_Center.x, box.m_Center.y, box.m_Center.z),
                    Vector3(box.m_Extent.x * 2, box.m_Extent.y * 2, box.m_Extent.z * 2));
}

void Mesh::INTERNAL_set_bounds(const Bounds* value)
{
    const Vector3 c = value->get_center(), e = value->get_extents();
    NativeMesh(this).SetBounds(AABB(Vector3f(c.x, c.y, c.z), Vector3f(e.x, e.y, e.z)));
}

void Mesh::RecalculateBounds()
{
    MeshScripting::RecalculateBounds(NativeMesh(this));
}

void Mesh::set_triangles(System::Array* values)
{
    MeshScripting::SetTriangles(NativeMesh(this), ArrayData<int32_t>(values), ArrayLength(values));
}

void Mesh::MarkDynamic()
{
    MeshScripting::MarkDynamic(NativeMesh(this));
}

void RegisterMeshBindings(Script::Image* image)
{
    Script::RegisterClass<Mesh>(image, [](Script::ClassBuilder<Mesh>& c) {
        c.Name("ZanthEngine", "Mesh").Parent<Object>().Sealed();
        ZANTH_METHOD(Internal_Create);
        ZANTH_METHOD(set_vertices);
        ZANTH_METHOD(set_normals);
        ZANTH_METHOD(set_tangents);
        ZANTH_METHOD(set_uv);
        ZANTH_METHOD(set_uv2);
        ZANTH_METHOD(set_colors32);
        ZANTH_METHOD(INTERNAL_get_bounds);
        ZANTH_METHOD(INTERNAL_set_bounds);
        ZANTH_METHOD(RecalculateBounds);
        ZANTH_METHOD(set_triangles);
        ZANTH_METHOD(MarkDynamic);
    });
}
} // namespace ZanthEngine
