#include "ScriptApi/RenderingApi.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/ValueTypeSupport.h"

namespace ZanthEngine
{
// ----- Camera ----------------------------------------------------------------------------------------

float Camera::get_nearClipPlane()
{
    ZANTH_INTERNAL_CALL(float (*)(Camera*), "ZanthEngine.Camera::get_nearClipPlane()", this);
}

float Camera::get_farClipPlane()
{
    ZANTH_INTERNAL_CALL(float (*)(Camera*), "ZanthEngine.Camera::get_farClipPlane()", this);
}

float Camera::get_orthographicSize()
{
    ZANTH_INTERNAL_CALL(float (*)(Camera*), "ZanthEngine.Camera::get_orthographicSize()", this);
}

void Camera::set_orthographicSize(float value)
{
    ZANTH_INTERNAL_CALL(void (*)(Camera*, float), "ZanthEngine.Camera::set_orthographicSize(System.Single)", this, value);
}

float Camera::get_depth()
{
    ZANTH_INTERNAL_CALL(float (*)(Camera*), "ZanthEngine.Camera::get_depth()", this);
}

int32_t Camera::get_cullingMask()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Camera*), "ZanthEngine.Camera::get_cullingMask()", this);
}

int32_t Camera::get_eventMask()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Camera*), "ZanthEngine.Camera::get_eventMask()", this);
}

void Camera::INTERNAL_get_pixelRect(Rect& value)
{
    ZANTH_INTERNAL_CALL(void (*)(Camera*, Rect&), "ZanthEngine.Camera::INTERNAL_get_pixelRect(ZanthEngine.Rect&)", this,
                        value);
}

float Camera::get_pixelHeight()
{
    ZANTH_INTERNAL_CALL(float (*)(Camera*), "ZanthEngine.Camera::get_pixelHeight()", this);
}

RenderTexture* Camera::get_targetTexture()
{
    ZANTH_INTERNAL_CALL(RenderTexture* (*)(Camera*), "ZanthEngine.Camera::get_targetTexture()", this);
}

CameraClearFlags Camera::get_clearFlags()
{
    ZANTH_INTERNAL_CALL(CameraClearFlags (*)(Camera*), "ZanthEngine.Camera::get_clearFlags()", this);
}

Vector3 Camera::INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position)
{
    ZANTH_INTERNAL_CALL(Vector3 (*)(Camera*, Vector3&),
                        "ZanthEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(ZanthEngine.Camera,ZanthEngine.Vector3&)",
                        self, position);
}

Vector3 Camera::INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position)
{
    ZANTH_INTERNAL_CALL(Vector3 (*)(Camera*, Vector3&),
                        "ZanthEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(ZanthEngine.Camera,ZanthEngine.Vector3&)",
                        self, position);
}

Ray Camera::INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position)
{
    ZANTH_INTERNAL_CALL(Ray (*)(Camera*, Vector3&),
                        "ZanthEngine.Camera::INTERNAL_CALL_ScreenPointToRay(ZanthEngine.Camera,ZanthEngine.Vector3&)",
                        self, position);
}

Camera* Camera::get_main()
{
    ZANTH_INTERNAL_CALL(Camera* (*)(), "ZanthEngine.Camera::get_main()");
}

int32_t Camera::get_allCamerasCount()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(), "ZanthEngine.Camera::get_allCamerasCount()");
}

int32_t Camera::GetAllCameras(System::Array* cameras)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(System::Array*), "ZanthEngine.Camera::GetAllCameras(ZanthEngine.Camera[])", cameras);
}

// ----- Renderer --------------------------------------------------------------------------------------

void Renderer::set_enabled(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(Renderer*, bool), "ZanthEngine.Renderer::set_enabled(System.Boolean)", this, value);
}

void Renderer::set_castShadows(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(Renderer*, bool), "ZanthEngine.Renderer::set_castShadows(System.Boolean)", this, value);
}

void Renderer::set_receiveShadows(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(Renderer*, bool), "ZanthEngine.Renderer::set_receiveShadows(System.Boolean)", this,
                        value);
}

Material* Renderer::get_material()
{
    ZANTH_INTERNAL_CALL(Material* (*)(Renderer*), "ZanthEngine.Renderer::get_material()", this);
}

void Renderer::set_material(Material* value)
{
    ZANTH_INTERNAL_CALL(void (*)(Renderer*, Material*), "ZanthEngine.Renderer::set_material(ZanthEngine.Material)", this,
                        value);
}

Material* Renderer::get_sharedMaterial()
{
    ZANTH_INTERNAL_CALL(Material* (*)(Renderer*), "ZanthEngine.Renderer::get_sharedMaterial()", this);
}

void Renderer::set_sharedMaterial(Material* value)
{
    ZANTH_INTERNAL_CALL(void (*)(Renderer*, Material*), "ZanthEngine.Renderer::set_sharedMaterial(ZanthEngine.Material)",
                        this, value);
}

System::Array* Renderer::get_sharedMaterials()
{
    ZANTH_INTERNAL_CALL(System::Array* (*)(Renderer*), "ZanthEngine.Renderer::get_sharedMaterials()", this);
}

Bounds Renderer::get_bounds()
{
    ZANTH_INTERNAL_CALL(Bounds (*)(Renderer*), "ZanthEngine.Renderer::get_bounds()", this);
}

int32_t Renderer::get_sortingLayerID()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Renderer*), "ZanthEngine.Renderer::get_sortingLayerID()", this);
}

void Renderer::set_sortingLayerID(int32_t value)
{
    ZANTH_INTERNAL_CALL(void (*)(Renderer*, int32_t), "ZanthEngine.Renderer::set_sortingLayerID(System.Int32)", this,
                        value);
}

int32_t Renderer::get_sortingOrder()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Renderer*), "ZanthEngine.Renderer::get_sortingOrder()", this);
}

void Renderer::set_sortingOrder(int32_t value)
{
    ZANTH_INTERNAL_CALL(void (*)(Renderer*, int32_t), "ZanthEngine.Renderer::set_sortingOrder(System.Int32)", this,
                        value);
}

// ----- SpriteRenderer --------------------------------------------------------------------------------

Sprite* SpriteRenderer::GetSprite_INTERNAL()
{
    ZANTH_INTERNAL_CALL(Sprite* (*)(SpriteRenderer*), "ZanthEngine.SpriteRenderer::GetSprite_INTERNAL()", this);
}

void SpriteRenderer::SetSprite_INTERNAL(Sprite* sprite)
{
    ZANTH_INTERNAL_CALL(void (*)(SpriteRenderer*, Sprite*),
                        "ZanthEngine.SpriteRenderer::SetSprite_INTERNAL(ZanthEngine.Sprite)", this, sprite);
}

void SpriteRenderer::INTERNAL_set_color(Color& value)
{
    ZANTH_INTERNAL_CALL(void (*)(SpriteRenderer*, Color&),
                        "ZanthEngine.SpriteRenderer::INTERNAL_set_color(ZanthEngine.Color&)", this, value);
}

// ----- MeshFilter ---------------------------------------------------------------------------

void MeshFilter::set_mesh(Mesh* value)
{
    ZANTH_INTERNAL_CALL(void (*)(MeshFilter*, Mesh*), "ZanthEngine.MeshFilter::set_mesh(ZanthEngine.Mesh)", this, value);
}

Mesh* MeshFilter::get_sharedMesh()
{
    ZANTH_INTERNAL_CALL(Mesh* (*)(MeshFilter*), "ZanthEngine.MeshFilter::get_sharedMesh()", this);
}


// ----- MaterialPropertyBlock, Shader ------------------------------------------------------------------

void MaterialPropertyBlock::DestroyBlock()
{
    ZANTH_INTERNAL_CALL(void (*)(MaterialPropertyBlock*), "ZanthEngine.MaterialPropertyBlock::DestroyBlock()", this);
}

void MaterialPropertyBlock::Finalize()
{
    try
    {
        DestroyBlock();
    }
    catch (System::Exception*)
    {
        // The base finalizer still runs; System.Object's does nothing.
    }
}

int32_t Shader::PropertyToID(System::String* name)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(System::String*), "ZanthEngine.Shader::PropertyToID(System.String)", name);
}

// ----- Material --------------------------------------------------------------------------------------

Material* Material::New(Material* source)
{
    Material* material = Script::New<Material>();
    material->Ctor(source);
    return material;
}

void Material::Internal_CreateWithMaterial(Material* self, Material* source)
{
    ZANTH_INTERNAL_CALL(void (*)(Material*, Material*),
                        "ZanthEngine.Material::Internal_CreateWithMaterial(ZanthEngine.Material,ZanthEngine.Material)",
                        self, source);
}

int32_t Material::MainTextureID()
{
    return Shader::PropertyToID(Script::NewString("_MainTex"));
}

void Material::INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color)
{
    ZANTH_INTERNAL_CALL(void (*)(Material*, int32_t, Color&),
                        "ZanthEngine.Material::INTERNAL_CALL_SetColor(ZanthEngine.Material,System.Int32,ZanthEngine.Color&)",
                        self, nameID, color);
}

Color Material::GetColor(int32_t nameID)
{
    ZANTH_INTERNAL_CALL(Color (*)(Material*, int32_t), "ZanthEngine.Material::GetColor(System.Int32)", this, nameID);
}

void Material::SetTexture(int32_t nameID, Texture* texture)
{
    ZANTH_INTERNAL_CALL(void (*)(Material*, int32_t, Texture*),
                        "ZanthEngine.Material::SetTexture(System.Int32,ZanthEngine.Texture)", this, nameID, texture);
}

Texture* Material::GetTexture(int32_t nameID)
{
    ZANTH_INTERNAL_CALL(Texture* (*)(Material*, int32_t), "ZanthEngine.Material::GetTexture(System.Int32)", this, nameID);
}

void Material::INTERNAL_CALL_SetMatrix(Material* self, int32_t nameID, Matrix4x4& matrix)
{
    ZANTH_INTERNAL_CALL(
        void (*)(Material*, int32_t, Matrix4x4&),
        "ZanthEngine.Material::INTERNAL_CALL_SetMatrix(ZanthEngine.Material,System.Int32,ZanthEngine.Matrix4x4&)", self,
        nameID, matrix);
}

void Material::SetFloat(int32_t nameID, float value)
{
    ZANTH_INTERNAL_CALL(void (*)(Material*, int32_t, float), "ZanthEngine.Material::SetFloat(System.Int32,System.Single)",
                        this, nameID, value);
}

float Material::GetFloat(int32_t nameID)
{
    ZANTH_INTERNAL_CALL(float (*)(Material*, int32_t), "ZanthEngine.Material::GetFloat(System.Int32)", this, nameID);
}

bool Material::HasProperty(int32_t nameID)
{
    ZANTH_INTERNAL_CALL(bool (*)(Material*, int32_t), "ZanthEngine.Material::HasProperty(System.Int32)", this, nameID);
}

int32_t Material::get_passCount()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Material*), "ZanthEngine.Material::get_passCount()", this);
}

void Material::set_renderQueue(int32_t value)
{
    ZANTH_INTERNAL_CALL(void (*)(Material*, int32_t), "ZanthEngine.Material::set_renderQueue(System.Int32)", this, value);
}

void Material::EnableKeyword(System::String* keyword)
{
    ZANTH_INTERNAL_CALL(void (*)(Material*, System::String*), "ZanthEngine.Material::EnableKeyword(System.String)", this,
                        keyword);
}

void Material::DisableKeyword(System::String* keyword)
{
    ZANTH_INTERNAL_CALL(void (*)(Material*, System::String*), "ZanthEngine.Material::DisableKeyword(System.String)", this,
                        keyword);
}

System::Array* Material::get_shaderKeywords()
{
    ZANTH_INTERNAL_CALL(System::Array* (*)(Material*), "ZanthEngine.Material::get_shaderKeywords()", this);
}

void Material::set_shaderKeywords(System::Array* keywords)
{
    ZANTH_INTERNAL_CALL(void (*)(Material*, System::Array*), "ZanthEngine.Material::set_shaderKeywords(System.String[])",
                        this, keywords);
}

// ----- BoneWeight ------------------------------------------------------------------------------------

int32_t BoneWeight::GetHashCode() const
{
    return m_BoneIndex0 ^ HashShiftLeft(m_BoneIndex1, 2) ^ HashShiftRight(m_BoneIndex2, 2) ^
           HashShiftRight(m_BoneIndex3, 1) ^ HashShiftLeft(FloatHash(m_Weight0), 5) ^
           HashShiftLeft(FloatHash(m_Weight1), 4) ^ HashShiftRight(FloatHash(m_Weight2), 4) ^
           HashShiftRight(FloatHash(m_Weight3), 3);
}

bool BoneWeight::Equals(System::Object* other) const
{
    if (!Script::IsInstance(other, Script::ClassOf<BoneWeight>()))
        return false;
    const BoneWeight& o = Script::Unbox<BoneWeight>(other);
    if (m_BoneIndex0 != o.m_BoneIndex0 || m_BoneIndex1 != o.m_BoneIndex1 || m_BoneIndex2 != o.m_BoneIndex2 ||
        m_BoneIndex3 != o.m_BoneIndex3)
        return false;
    const Vector4 mine(m_Weight0, m_Weight1, m_Weight2, m_Weight3);
    return mine.Equals(Script::Box(Vector4(o.m_Weight0, o.m_Weight1, o.m_Weight2, o.m_Weight3)));
}

bool BoneWeight::op_Equality(BoneWeight lhs, BoneWeight rhs)
{
    return lhs.m_BoneIndex0 == rhs.m_BoneIndex0 && lhs.m_BoneIndex1 == rhs.m_BoneIndex1 &&
           lhs.m_BoneIndex2 == rhs.m_BoneIndex2 && lhs.m_BoneIndex3 == rhs.m_BoneIndex3 &&
           Vector4(lhs.m_Weight0, lhs.m_Weight1, lhs.m_Weight2, lhs.m_Weight3) ==
               Vector4(rhs.m_Weight0, rhs.m_Weight1, rhs.m_Weight2, rhs.m_Weight3);
}

// ----- registration ----------------------------------------------------------------------------------

void RegisterRenderingApi(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<CameraClearFlags>(image, [](ClassBuilder<CameraClearFlags>& c) {
        c.Name("ZanthEngine", "CameraClearFlags");
    });
    Script::RegisterClass<Shader>(image, [](ClassBuilder<Shader>& c) {
        c.Name("ZanthEngine", "Shader").Parent<Object>().Sealed();
        ZANTH_METHOD(PropertyToID);
    });
    Script::RegisterClass<Material>(image, [](ClassBuilder<Material>& c) {
        c.Name("ZanthEngine", "Material").Parent<Object>();
        ZANTH_METHOD_AS(".ctor", &Material::Ctor);
        ZANTH_METHOD(get_mainTexture);
        ZANTH_METHOD(set_mainTexture);
        c.Method<static_cast<void (Material::*)(int32_t, float)>(&Material::SetFloat)>("SetFloat");
        c.Method<static_cast<float (Material::*)(int32_t)>(&Material::GetFloat)>("GetFloat");
        c.Method<static_cast<int32_t (Material::*)(int32_t)>(&Material::GetInt)>("GetInt");
        c.Method<static_cast<void (Material::*)(int32_t, Color)>(&Material::SetColor)>("SetColor");
        c.Method<static_cast<Color (Material::*)(int32_t)>(&Material::GetColor)>("GetColor");
        c.Method<static_cast<bool (Material::*)(int32_t)>(&Material::HasProperty)>("HasProperty");
        ZANTH_METHOD(get_passCount);
        ZANTH_METHOD(set_renderQueue);
        ZANTH_METHOD(EnableKeyword);
        ZANTH_METHOD(DisableKeyword);
        ZANTH_METHOD(get_shaderKeywords);
        ZANTH_METHOD(set_shaderKeywords);
    });
    Script::RegisterClass<Camera>(image, [](ClassBuilder<Camera>& c) {
        c.Name("ZanthEngine", "Camera").Parent<Behaviour>().Sealed();
        ZANTH_METHOD(get_nearClipPlane);
        ZANTH_METHOD(get_farClipPlane);
        ZANTH_METHOD(get_orthographicSize);
        ZANTH_METHOD(set_orthographicSize);
        ZANTH_METHOD(get_depth);
        ZANTH_METHOD(get_cullingMask);
        ZANTH_METHOD(get_eventMask);
        ZANTH_METHOD(get_pixelRect);
        ZANTH_METHOD(get_pixelHeight);
        ZANTH_METHOD(get_targetTexture);
        ZANTH_METHOD(get_clearFlags);
        ZANTH_METHOD(ScreenToWorldPoint);
        ZANTH_METHOD(ScreenToViewportPoint);
        ZANTH_METHOD(ScreenPointToRay);
        ZANTH_METHOD(get_main);
        ZANTH_METHOD(get_allCamerasCount);
        ZANTH_METHOD(GetAllCameras);
    });
    Script::RegisterClass<Renderer>(image, [](ClassBuilder<Renderer>& c) {
        c.Name("ZanthEngine", "Renderer").Parent<Component>();
        ZANTH_METHOD(set_enabled);
        ZANTH_METHOD(set_castShadows);
        ZANTH_METHOD(set_receiveShadows);
        ZANTH_METHOD(get_material);
        ZANTH_METHOD(set_material);
        ZANTH_METHOD(get_sharedMaterial);
        ZANTH_METHOD(set_sharedMaterial);
        ZANTH_METHOD(get_sharedMaterials);
        ZANTH_METHOD(get_bounds);
        ZANTH_METHOD(get_sortingLayerID);
        ZANTH_METHOD(set_sortingLayerID);
        ZANTH_METHOD(get_sortingOrder);
        ZANTH_METHOD(set_sortingOrder);
    });
    Script::RegisterClass<SpriteRenderer>(image, [](ClassBuilder<SpriteRenderer>& c) {
        c.Name("ZanthEngine", "SpriteRenderer").Parent<Renderer>().Sealed();
        ZANTH_METHOD(get_sprite);
        ZANTH_METHOD(set_sprite);
        ZANTH_METHOD(set_color);
    });
    Script::RegisterClass<MeshRenderer>(image, [](ClassBuilder<MeshRenderer>& c) {
        c.Name("ZanthEngine", "MeshRenderer").Parent<Renderer>().Sealed();
    });
    Script::RegisterClass<MeshFilter>(image, [](ClassBuilder<MeshFilter>& c) {
        c.Name("ZanthEngine", "MeshFilter").Parent<Component>().Sealed();
        ZANTH_METHOD(set_mesh);
        ZANTH_METHOD(get_sharedMesh);
    });
    Script::RegisterClass<MaterialPropertyBlock>(image, [](ClassBuilder<MaterialPropertyBlock>& c) {
        c.Name("ZanthEngine", "MaterialPropertyBlock").Sealed();
        c.Field("m_Ptr", &MaterialPropertyBlock::m_Ptr, Script::kFieldPrivate);
        ZANTH_METHOD(DestroyBlock);
        c.Finalizer<&MaterialPropertyBlock::Finalize>();
    });
    Script::RegisterClass<BoneWeight>(image, [](ClassBuilder<BoneWeight>& c) {
        c.Name("ZanthEngine", "BoneWeight");
        c.Field("m_Weight0", &BoneWeight::m_Weight0, Script::kFieldPrivate);
        c.Field("m_Weight1", &BoneWeight::m_Weight1, Script::kFieldPrivate);
        c.Field("m_Weight2", &BoneWeight::m_Weight2, Script::kFieldPrivate);
        c.Field("m_Weight3", &BoneWeight::m_Weight3, Script::kFieldPrivate);
        c.Field("m_BoneIndex0", &BoneWeight::m_BoneIndex0, Script::kFieldPrivate);
        c.Field("m_BoneIndex1", &BoneWeight::m_BoneIndex1, Script::kFieldPrivate);
        c.Field("m_BoneIndex2", &BoneWeight::m_BoneIndex2, Script::kFieldPrivate);
        c.Field("m_BoneIndex3", &BoneWeight::m_BoneIndex3, Script::kFieldPrivate);
        ZANTH_METHOD(GetHashCode);
        ZANTH_METHOD(Equals);
        ZANTH_METHOD(op_Equality);
        ZANTH_METHOD(op_Inequality);
    });
    Script::RegisterClass<Particle>(image, [](ClassBuilder<Particle>& c) {
        c.Name("ZanthEngine", "Particle");
        c.Field("m_Position", &Particle::m_Position, Script::kFieldPrivate);
        c.Field("m_Velocity", &Particle::m_Velocity, Script::kFieldPrivate);
        c.Field("m_Size", &Particle::m_Size, Script::kFieldPrivate);
        c.Field("m_Rotation", &Particle::m_Rotation, Script::kFieldPrivate);
        c.Field("m_AngularVelocity", &Particle::m_AngularVelocity, Script::kFieldPrivate);
        c.Field("m_Energy", &Particle::m_Energy, Script::kFieldPrivate);
        c.Field("m_StartEnergy", &Particle::m_StartEnergy, Script::kFieldPrivate);
        c.Field("m_Color", &Particle::m_Color, Script::kFieldPrivate);
    });
}
} // namespace ZanthEngine
