#pragma once

// The managed faces of cameras, renderers, mesh filters, materials, shaders and property blocks, with
// the value types BoneWeight and Particle. Nearly every member is an internal call bound by full name;
// the native halves are in RenderingBindings.cpp.

#include <atomic>
#include <cstdint>

#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/Quaternion.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct Material;
struct Mesh;
struct RenderTexture;
struct Sprite;
struct Texture;

enum CameraClearFlags : int32_t
{
    kCameraClearSkybox = 1,
    kCameraClearColor = 2,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

struct Camera : Behaviour
{
    float get_nearClipPlane();
    float get_farClipPlane();
    float get_orthographicSize();
    void set_orthographicSize(float value);
    float get_depth();
    int32_t get_cullingMask();
    int32_t get_eventMask();
    Rect get_pixelRect()
    {
        Rect value;
        INTERNAL_get_pixelRect(value);
        return value;
    }
    void INTERNAL_get_pixelRect(Rect& value);
    float get_pixelHeight();
    RenderTexture* get_targetTexture();
    CameraClearFlags get_clearFlags();
    Vector3 ScreenToWorldPoint(Vector3 position) { return INTERNAL_CALL_ScreenToWorldPoint(this, position); }
    static Vector3 INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position);
    Vector3 ScreenToViewportPoint(Vector3 position) { return INTERNAL_CALL_ScreenToViewportPoint(this, position); }
    static Vector3 INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position);
    Ray ScreenPointToRay(Vector3 position) { return INTERNAL_CALL_ScreenPointToRay(this, position); }
    static Ray INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position);

    static Camera* get_main();
    static int32_t get_allCamerasCount();
    // Fills the array (Camera[]) and returns the count.
    static int32_t GetAllCameras(System::Array* cameras);
};

struct Renderer : Component
{
    void set_enabled(bool value);
    void set_castShadows(bool value);
    void set_receiveShadows(bool value);
    // The renderer's own copy of its first material, made on first access.
    Material* get_material();
    void set_material(Material* value);
    Material* get_sharedMaterial();
    void set_sharedMaterial(Material* value);
    // Material[], one element per slot.
    System::Array* get_sharedMaterials();
    Bounds get_bounds();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
};

struct SpriteRenderer : Renderer
{
    Sprite* get_sprite() { return GetSprite_INTERNAL(); }
    void set_sprite(Sprite* value) { SetSprite_INTERNAL(value); }
    void set_color(Color value) { INTERNAL_set_color(value); }
    Sprite* GetSprite_INTERNAL();
    void SetSprite_INTERNAL(Sprite* sprite);
    void INTERNAL_set_color(Color& value);
};

// Draws its object's mesh filter's mesh; everything it offers scripts is the Renderer's.
struct MeshRenderer : Renderer
{
};

struct MeshFilter : Component
{
    void set_mesh(Mesh* value);
    Mesh* get_sharedMesh();
};

struct MaterialPropertyBlock : System::Object
{
    void* m_Ptr;

    void DestroyBlock();
    // Releases the block, then the base finalizer runs even when that raised.
    void Finalize();
};

struct Shader : Object
{
    // -1 for null; the same name gives the same id for the life of the process.
    static int32_t PropertyToID(System::String* name);
};

// Drawing outside the renderers.
struct Graphics
{
    // source through mat into dest (null: the screen): every pass for pass -1, else that one.
    static void Blit(Texture* source, RenderTexture* dest, Material* mat, int32_t pass);
    static void Blit(Texture* source, RenderTexture* dest, Material* mat) { Blit(source, dest, mat, -1); }
};

struct Material : Object
{
    // A copy of the source's shader, name and saved properties.
    void Ctor(Material* source) { Internal_CreateWithMaterial(this, source); }
    static Material* New(Material* source);
    static void Internal_CreateWithMaterial(Material* self, Material* source);

    Texture* get_mainTexture() { return GetTexture(MainTextureID()); }
    void set_mainTexture(Texture* value) { SetTexture(MainTextureID(), value); }
    Texture* GetTexture(System::String* name) { return GetTexture(Shader::PropertyToID(name)); }
    void SetTexture(System::String* name, Texture* value) { SetTexture(Shader::PropertyToID(name), value); }
    void SetFloat(System::String* name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    bool HasProperty(System::String* name) { return HasProperty(Shader::PropertyToID(name)); }
    void SetInt(System::String* name, int32_t value) { SetFloat(name, float(value)); }

    void SetColor(int32_t nameID, Color color) { INTERNAL_CALL_SetColor(this, nameID, color); }
    static void INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color);
    Color GetColor(int32_t nameID);
    void SetVector(int32_t nameID, Vector4 v) { SetColor(nameID, Color(v.x, v.y, v.z, v.w)); }
    Vector4 GetVector(int32_t nameID)
    {
        const Color c = GetColor(nameID);
        return Vector4(c.r, c.g, c.b, c.a);
    }
    void SetTexture(int32_t nameID, Texture* texture);
    Texture* GetTexture(int32_t nameID);
    void SetMatrix(int32_t nameID, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(this, nameID, matrix); }
    static void INTERNAL_CALL_SetMatrix(Material* self, int32_t nameID, Matrix4x4& matrix);
    void SetFloat(int32_t nameID, float value);
    float GetFloat(int32_t nameID);
    // The fraction is dropped toward zero.
    int32_t GetInt(int32_t nameID) { return int32_t(GetFloat(nameID)); }
    bool HasProperty(int32_t nameID);
    int32_t get_passCount();
    void set_renderQueue(int32_t value);
    void EnableKeyword(System::String* keyword);
    void DisableKeyword(System::String* keyword);
    // string[] in stored order.
    System::Array* get_shaderKeywords();
    void set_shaderKeywords(System::Array* keywords);

private:
    static int32_t MainTextureID();
};

struct BoneWeight
{
    float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
    int32_t m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;

    float get_weight0() const { return m_Weight0; }
    void set_weight0(float v) { m_Weight0 = v; }
    float get_weight1() const { return m_Weight1; }
    void set_weight1(float v) { m_Weight1 = v; }
    float get_weight2() const { return m_Weight2; }
    void set_weight2(float v) { m_Weight2 = v; }
    float get_weight3() const { return m_Weight3; }
    void set_weight3(float v) { m_Weight3 = v; }
    int32_t get_boneIndex0() const { return m_BoneIndex0; }
    void set_boneIndex0(int32_t v) { m_BoneIndex0 = v; }
    int32_t get_boneIndex1() const { return m_BoneIndex1; }
    void set_boneIndex1(int32_t v) { m_BoneIndex1 = v; }
    int32_t get_boneIndex2() const { return m_BoneIndex2; }
    void set_boneIndex2(int32_t v) { m_BoneIndex2 = v; }
    int32_t get_boneIndex3() const { return m_BoneIndex3; }
    void set_boneIndex3(int32_t v) { m_BoneIndex3 = v; }

    int32_t GetHashCode() const;
    // Indices equal and the weights exactly equal.
    bool Equals(System::Object* other) const;
    // Indices equal and the weights equal as Vector4 (within its epsilon).
    static bool op_Equality(BoneWeight lhs, BoneWeight rhs);
    static bool op_Inequality(BoneWeight lhs, BoneWeight rhs) { return !op_Equality(lhs, rhs); }
    bool operator==(const BoneWeight& o) const { return op_Equality(*this, o); }
    bool operator!=(const BoneWeight& o) const { return !op_Equality(*this, o); }
};

// The legacy particle record.
struct Particle
{
    Vector3 m_Position;
    Vector3 m_Velocity;
    float m_Size;
    float m_Rotation;
    float m_AngularVelocity;
    float m_Energy;
    float m_StartEnergy;
    Color m_Color;

    Vector3 get_position() const { return m_Position; }
    void set_position(Vector3 v) { m_Position = v; }
    Vector3 get_velocity() const { return m_Velocity; }
    void set_velocity(Vector3 v) { m_Velocity = v; }
    float get_energy() const { return m_Energy; }
    void set_energy(float v) { m_Energy = v; }
    float get_startEnergy() const { return m_StartEnergy; }
    void set_startEnergy(float v) { m_StartEnergy = v; }
    float get_size() const { return m_Size; }
    void set_size(float v) { m_Size = v; }
    float get_rotation() const { return m_Rotation; }
    void set_rotation(float v) { m_Rotation = v; }
    float get_angularVelocity() const { return m_AngularVelocity; }
    void set_angularVelocity(float v) { m_AngularVelocity = v; }
    Color get_color() const { return m_Color; }
    void set_color(Color v) { m_Color = v; }
};

// The classes above, after the engine objects and the texture classes.
void RegisterRenderingApi(Script::Image* image);
} // namespace ZanthEngine

// The native halves of the camera, renderer, material and shader calls, entered into the internal-call
// table by the engine API's descriptor.
void RegisterRenderingInternalCalls();

// The engine property block behind a managed MaterialPropertyBlock: counted, freed with its last reference.
class MaterialPropertyBlock;
struct SharedPropertyBlock
{
    static SharedPropertyBlock* Create();
    void Retain();
    void Release();
    MaterialPropertyBlock& GetBlock() { return *m_Block; }
    // Blocks alive in the process.
    static int GetLiveCount();

    // Through Create and Release only.
    SharedPropertyBlock();
    ~SharedPropertyBlock();

private:
    std::atomic<int> m_RefCount{1};
    MaterialPropertyBlock* m_Block;
};
