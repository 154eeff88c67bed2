// The native halves of the camera, renderer, mesh filter, material, shader and property block calls.
// `this` and required engine objects convert with the raising conversions; engine errors are logged.

#include <algorithm>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "ScriptApi/BindingSupport.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ScriptingPropertyID.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

// ----- the counted engine property block -------------------------------------------------------------

namespace
{
// The constructor raises it and the destructor lowers it, so it counts engine blocks and not
// references: one block retained twice still counts as 1. It is atomic because blocks may be
// created and released on different threads.
std::atomic<int> s_LivePropertyBlocks{0};
} // namespace

SharedPropertyBlock::SharedPropertyBlock() : m_Block(ZANTH_NEW(MaterialPropertyBlock, kMemShader)())
{
    ++s_LivePropertyBlocks;
}

SharedPropertyBlock::~SharedPropertyBlock()
{
    ZANTH_DELETE(m_Block, kMemShader);
    --s_LivePropertyBlocks;
}

// Allocates under kMemShader, the label Release deletes with. A block therefore has to come from
// here; one on the stack or inside another object would be handed to the wrong deallocation by its
// last Release.
SharedPropertyBlock* SharedPropertyBlock::Create()
{
    return ZANTH_NEW(SharedPropertyBlock, kMemShader)();
}

void SharedPropertyBlock::Retain()
{
    // Relaxed order is enough: a caller can only retain a block it already holds a reference to,
    // so nothing has to be synchronised at this point.
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void SharedPropertyBlock::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means the last reference has just
    // gone. With a count of 2, the first Release reads 2 and leaves the block, the second reads 1
    // and deletes it. The acquire-release order makes writes by other former holders visible
    // before the destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // `this` cannot be assigned to, so the macro is given a local pointer. No member may be
        // touched after the delete.
        SharedPropertyBlock* self = this;
        ZANTH_DELETE(self, kMemShader);
    }
}

int SharedPropertyBlock::GetLiveCount()
{
    // A snapshot: another thread may create or release a block before the caller looks at the
    // number.
    return s_LivePropertyBlocks.load();
}

// The bounds scripts see for a game object: its renderer's world bounds when it draws, else its mesh's
// local bounds, else its sprite's, else an empty box at the origin.
AABB CalculateObjectBounds(GameObject& gameObject)
{
    // A renderer that is disabled, or whose object is inactive, is passed over, which changes the
    // space of the answer and not just its source. For an object at x = 10 with a mesh centred on
    // its own origin, the box is centred near 10 while it draws and at 0 once the renderer is
    // disabled.
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer != nullptr && gameObject.IsActive() && renderer->GetEnabled())
    {
        AABB box;
        renderer->GetWorldAABB(box);
        return box;
    }
    // A filter without a mesh does not end the search; the sprite below is still tried. The same
    // goes for a sprite renderer without a sprite, which ends at the empty box.
    if (MeshFilter* filter = gameObject.QueryComponent<MeshFilter>())
        if (Mesh* mesh = filter->GetSharedMesh())
            return mesh->GetBounds();
    if (SpriteRenderer* sprites = gameObject.QueryComponent<SpriteRenderer>())
        if (Sprite* sprite = sprites->GetSprite())
            return sprite->CalculateBounds();
    return AABB(Vector3f::zero, Vector3f::zero);
}

namespace
{
typedef ScriptingObjectPtr Ref;

Camera& CameraOf(Ref self)
{
    return ScriptApiBindings::ThisOrThrow<Camera>(self);
}
Renderer& RendererOf(Ref self)
{
    return ScriptApiBindings::ThisOrThrow<Renderer>(self);
}
// Serves for a required material argument as well as for `this`:
// Material_Internal_CreateWithMaterial passes its source through here to get the same raising
// check.
Material& MaterialOf(Ref self)
{
    return ScriptApiBindings::ThisOrThrow<Material>(self);
}

// ----- MeshFilter ------------------------------------------------------------------------------------

void MeshFilter_set_mesh(Ref self, Ref mesh)
{
    // Only the filter is converted with ThisOrThrow. The mesh goes through ScriptingObjectTo, so a
    // missing mesh is not rejected by this function.
    ScriptApiBindings::ThisOrThrow<MeshFilter>(self).SetSharedMeshObject(ScriptingObjectTo<Mesh>(mesh));
}

Ref MeshFilter_get_sharedMesh(Ref self)
{
    return ObjectToScriptingObject(ScriptApiBindings::ThisOrThrow<MeshFilter>(self).GetSharedMesh());
}

// ----- Renderer --------------------------------------------------------------------------------------

void Renderer_set_enabled(Ref self, bool value)
{
    RendererOf(self).SetEnabled(value);
}

void Renderer_set_castShadows(Ref self, bool value)
{
    RendererOf(self).SetCastShadows(value);
}

void Renderer_set_receiveShadows(Ref self, bool value)
{
    RendererOf(self).SetReceiveShadows(value);
}

Ref Renderer_get_material(Ref self)
{
    // Reads slot 0 through GetInstantiatedMaterial where get_sharedMaterial uses GetMaterial, so
    // the two getters are not interchangeable even though both setters share one function.
    return ObjectToScriptingObject(RendererOf(self).GetInstantiatedMaterial(0));
}

// set_material and set_sharedMaterial alike: slot 0 holds the material itself, no copy.
void Renderer_set_sharedMaterial(Ref self, Ref material)
{
    Renderer& renderer = RendererOf(self);
    // Makes sure slot 0 exists before it is written and never shrinks the list: a renderer with 0
    // slots grows to 1, one with 3 keeps 3 and only its first material changes.
    renderer.SetMaterialCount(std::max(1, renderer.GetMaterialCount()));
    renderer.SetMaterial(PPtr<Material>(ScriptingObjectTo<Material>(material)), 0);
}

Ref Renderer_get_sharedMaterial(Ref self)
{
    Renderer& renderer = RendererOf(self);
    // With no slots there is no index 0 to read, so the script gets null.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return ObjectToScriptingObject(static_cast<Material*>(renderer.GetMaterial(0)));
}

// Returns a new array with one element per slot, in slot order. A renderer without slots gives an
// empty array, not null. Writing to the array afterwards does not change the renderer.
ScriptingArrayPtr Renderer_get_sharedMaterials(Ref self)
{
    Renderer& renderer = RendererOf(self);
    const int count = renderer.GetMaterialCount();
    System::Array* array = Script::NewArray<ZanthEngine::Material>(count);
    for (int i = 0; i < count; ++i)
        array->Elements<Ref>()[i] = ObjectToScriptingObject(static_cast<Material*>(renderer.GetMaterial(i)));
    return array;
}

AABB Renderer_get_bounds(Ref self)
{
    Renderer& renderer = RendererOf(self);
    // The box is worked out from the game object and not from this renderer alone, so a disabled
    // renderer still reports mesh or sprite bounds. A renderer attached to no game object gives
    // the empty box at the origin.
    GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr ? CalculateObjectBounds(*gameObject) : AABB(Vector3f::zero, Vector3f::zero);
}

int32_t Renderer_get_sortingLayerID(Ref self)
{
    // The engine keeps the id unsigned and scripts see it signed. The casts here and in the setter
    // undo each other: 4294967295 reads as -1, and setting -1 stores 4294967295 again.
    return int32_t(RendererOf(self).GetSortingLayerID());
}

void Renderer_set_sortingLayerID(Ref self, int32_t id)
{
    RendererOf(self).SetSortingLayerID(uint32_t(id));
}

int32_t Renderer_get_sortingOrder(Ref self)
{
    return RendererOf(self).GetSortingOrder();
}

void Renderer_set_sortingOrder(Ref self, int32_t order)
{
    // Stored in 16 bits: 40000 reads back as -25536.
    RendererOf(self).SetSortingOrder(int16_t(order));
}

// ----- MaterialPropertyBlock, Shader ------------------------------------------------------------------

void MaterialPropertyBlock_DestroyBlock(Ref self)
{
    // RaiseIfNull covers a null wrapper only. A wrapper that holds no engine block is a normal
    // case and returns quietly below.
    auto* block = reinterpret_cast<ZanthEngine::MaterialPropertyBlock*>(RaiseIfNull(self));
    if (block->m_Ptr == nullptr)
        return;
    SharedPropertyBlock* shared = static_cast<SharedPropertyBlock*>(block->m_Ptr);
    // Cleared first, so a second call (Dispose, then the finalizer) releases nothing more.
    block->m_Ptr = nullptr;
    // Gives up the wrapper's own reference. The engine block itself lives on while anyone else who
    // called Retain has not released it.
    shared->Release();
}

void Graphics_Blit(Ref source, Ref destination, Ref material, int32_t pass)
{
    // The material is the one argument required here; null raises with the parameter name "mat".
    // Source and destination are passed on as converted, so what a null there means is decided by
    // Blit.
    Material* through = ScriptingObjectTo<Material>(material);
    if (through == nullptr)
        RaiseScriptingException("System", "ArgumentNullException", "mat");
    Blit(ScriptingObjectTo<Texture>(source), ScriptingObjectTo<RenderTexture>(destination), through, pass, true);
}

int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    // Turns a property name into the integer that the material getters and setters below take as
    // id; they accept no names themselves.
    return ScriptingPropertyToID(name);
}

// ----- Material --------------------------------------------------------------------------------------

void Material_Internal_CreateWithMaterial(Ref self, Ref source)
{
    // The source is converted before anything is created, so a bad source raises without leaving
    // behind a copy that no wrapper refers to.
    Material& from = MaterialOf(source);
    Material* copy = Material::CreateMaterialCopy(from, 0);
    // `self` is a wrapper that has no engine object yet, which is why it does not go through
    // MaterialOf. From here on it stands for the copy.
    ConnectScriptingWrapperToObject(self, copy);
}

// The colour arrives by reference and `self` as an ordinary first argument, because this is bound
// below as a static INTERNAL_CALL_ entry. GetColor is bound as an instance method and returns its
// colour by value.
void Material_SetColor(Ref self, int32_t id, ColorRGBAf& color)
{
    MaterialOf(self).SetColor(id, color);
}

ColorRGBAf Material_GetColor(Ref self, int32_t id)
{
    return MaterialOf(self).GetColor(id);
}

void Material_SetTexture(Ref self, int32_t id, Ref texture)
{
    // The texture uses the conversion that can yield null, so clearing a texture property is not
    // refused here; only the material is required.
    MaterialOf(self).SetTexture(id, ScriptingObjectTo<Texture>(texture));
}

Ref Material_GetTexture(Ref self, int32_t id)
{
    return ObjectToScriptingObject(MaterialOf(self).GetTexture(id));
}

void Material_SetMatrix(Ref self, int32_t id, Matrix4x4f& matrix)
{
    // Passes the matrix's raw element array, so the element order is the one Matrix4x4f stores.
    MaterialOf(self).SetMatrix(id, matrix.m_Data);
}

void Material_SetFloat(Ref self, int32_t id, float value)
{
    MaterialOf(self).SetFloat(id, value);
}

float Material_GetFloat(Ref self, int32_t id)
{
    return MaterialOf(self).GetFloat(id);
}

bool Material_HasProperty(Ref self, int32_t id)
{
    return MaterialOf(self).HasProperty(id);
}

int32_t Material_get_passCount(Ref self)
{
    return MaterialOf(self).GetPassCount();
}

void Material_set_renderQueue(Ref self, int32_t queue)
{
    MaterialOf(self).SetCustomRenderQueue(queue);
}

void Material_EnableKeyword(Ref self, ScriptingStringPtr keyword)
{
    // Converted ahead of the null test, so a bad `this` raises even when the keyword is null.
    Material& material = MaterialOf(self);
    // A null keyword names nothing: no change.
    if (keyword != nullptr)
        material.EnableKeyword(Script::ToUTF8(keyword));
}

void Material_DisableKeyword(Ref self, ScriptingStringPtr keyword)
{
    Material& material = MaterialOf(self);
    // Follows the same null rule as EnableKeyword.
    if (keyword != nullptr)
        material.DisableKeyword(Script::ToUTF8(keyword));
}

// Builds a new array and new strings on each call. A script that edits the array has to assign it
// back through set_shaderKeywords before the material changes.
ScriptingArrayPtr Material_get_shaderKeywords(Ref self)
{
    const Material::KeywordList& keywords = MaterialOf(self).GetShaderKeywords();
    System::Array* array = Script::NewArray<System::String>(int32_t(keywords.size()));
    for (size_t i = 0; i < keywords.size(); ++i)
        array->Elements<System::String*>()[i] = Script::NewString(keywords[i].c_str());
    return array;
}

// Replaces the whole keyword list instead of adding to it. A null array counts as length 0 and
// clears the list, and null elements are left out: {"A", null, "B"} sets "A" and "B".
void Material_set_shaderKeywords(Ref self, ScriptingArrayPtr keywords)
{
    Material& material = MaterialOf(self);
    Material::KeywordList list;
    const int count = keywords != nullptr ? keywords->get_Length() : 0;
    for (int i = 0; i < count; ++i)
        if (System::String* keyword = keywords->Elements<System::String*>()[i])
            list.push_back(Script::ToUTF8(keyword));
    material.SetShaderKeywords(list);
}

// ----- Camera ----------------------------------------------------------------------------------------

float Camera_get_nearClipPlane(Ref self)
{
    return CameraOf(self).GetNear();
}

float Camera_get_farClipPlane(Ref self)
{
    return CameraOf(self).GetFar();
}

float Camera_get_orthographicSize(Ref self)
{
    return CameraOf(self).GetOrthographicSize();
}

void Camera_set_orthographicSize(Ref self, float size)
{
    CameraOf(self).SetOrthographicSize(size);
}

float Camera_get_depth(Ref self)
{
    return CameraOf(self).GetDepth();
}

int32_t Camera_get_cullingMask(Ref self)
{
    // The mask is a set of 32 layer bits, and the cast keeps the bits: a mask with all layers set
    // reads as -1 in scripts. The event mask below is handled alike.
    return int32_t(CameraOf(self).GetCullingMask());
}

int32_t Camera_get_eventMask(Ref self)
{
    return int32_t(CameraOf(self).GetEventMask());
}

void Camera_INTERNAL_get_pixelRect(Ref self, Rectf& rect)
{
    // Uses the same GetCameraRect(true) call as get_pixelHeight, so the height of this rectangle
    // and that property agree.
    rect = CameraOf(self).GetCameraRect(true);
}

float Camera_get_pixelHeight(Ref self)
{
    return CameraOf(self).GetCameraRect(true).height;
}

Ref Camera_get_targetTexture(Ref self)
{
    return ObjectToScriptingObject(CameraOf(self).GetTargetTexture());
}

int32_t Camera_get_clearFlags(Ref self)
{
    return CameraOf(self).GetClearFlags();
}

Vector3f Camera_ScreenToWorldPoint(Ref self, Vector3f& position)
{
    return CameraOf(self).ScreenToWorldPoint(position);
}

Vector3f Camera_ScreenToViewportPoint(Ref self, Vector3f& position)
{
    return CameraOf(self).ScreenToViewportPoint(position);
}

Ray Camera_ScreenPointToRay(Ref self, Vector3f& position)
{
    // Only x and y choose the ray; the z of the screen position is dropped. ScreenToWorldPoint, by
    // contrast, passes all three components on.
    return CameraOf(self).ScreenPointToRay(Vector2f(position.x, position.y));
}

Ref Camera_get_main()
{
    return ObjectToScriptingObject(FindMainCamera());
}

// Counts on-screen and off-screen cameras together. GetAllCameras relies on this being the same
// two lists it walks, as the number decides whether the caller's array is long enough.
int32_t Camera_get_allCamerasCount()
{
    RenderManager& manager = GetRenderManager();
    return int32_t(manager.GetOnscreenCameras().size() + manager.GetOffscreenCameras().size());
}

int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras)
{
    RaiseIfNull(cameras);
    const int32_t count = Camera_get_allCamerasCount();
    // Tested before the first write, so an array that is too short is left untouched. A longer one
    // is accepted.
    if (cameras->get_Length() < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    RenderManager& manager = GetRenderManager();
    int32_t index = 0;
    // On-screen cameras come first, then off-screen ones, each list in its own order. The lists
    // hold instance ids, so every entry is turned into its managed object here.
    for (const RenderManager::CameraList* list : {&manager.GetOnscreenCameras(), &manager.GetOffscreenCameras()})
        for (InstanceID id : *list)
            cameras->Elements<Ref>()[index++] = InstanceIDToScriptingObject(id);
    // Clears the slots past the last camera, so a reused array keeps no cameras from an earlier
    // call. With 2 on-screen and 1 off-screen camera and an array of 5, slots 3 and 4 become null
    // and the result is 3.
    for (int32_t i = index; i < cameras->get_Length(); ++i)
        cameras->Elements<Ref>()[i] = nullptr;
    return count;
}
} // namespace

namespace ZanthEngine
{
ZANTH_MANAGED_CLASS_NAME(MeshFilter, "ZanthEngine.MeshFilter");
// The parenthesised list is the managed parameter list, without `this`. It has to match both the
// script-side signature and the parameters of the native function after `self`.
ZANTH_NATIVE(MeshFilter, set_mesh, (Mesh*), &MeshFilter_set_mesh);
ZANTH_NATIVE(MeshFilter, get_sharedMesh, (), &MeshFilter_get_sharedMesh);

ZANTH_MANAGED_CLASS_NAME(Renderer, "ZanthEngine.Renderer");
ZANTH_NATIVE(Renderer, set_enabled, (bool), &Renderer_set_enabled);
ZANTH_NATIVE(Renderer, set_castShadows, (bool), &Renderer_set_castShadows);
ZANTH_NATIVE(Renderer, set_receiveShadows, (bool), &Renderer_set_receiveShadows);
ZANTH_NATIVE(Renderer, get_material, (), &Renderer_get_material);
ZANTH_NATIVE(Renderer, set_material, (Material*), &Renderer_set_sharedMaterial);
ZANTH_NATIVE(Renderer, get_sharedMaterial, (), &Renderer_get_sharedMaterial);
ZANTH_NATIVE(Renderer, set_sharedMaterial, (Material*), &Renderer_set_sharedMaterial);
ZANTH_NATIVE(Renderer, get_sharedMaterials, (), &Renderer_get_sharedMaterials);
ZANTH_NATIVE(Renderer, get_bounds, (), &Renderer_get_bounds);
ZANTH_NATIVE(Renderer, get_sortingLayerID, (), &Renderer_get_sortingLayerID);
ZANTH_NATIVE(Renderer, set_sortingLayerID, (int32_t), &Renderer_set_sortingLayerID);
ZANTH_NATIVE(Renderer, get_sortingOrder, (), &Renderer_get_sortingOrder);
ZANTH_NATIVE(Renderer, set_sortingOrder, (int32_t), &Renderer_set_sortingOrder);

ZANTH_MANAGED_CLASS_NAME(MaterialPropertyBlock, "ZanthEngine.MaterialPropertyBlock");
ZANTH_NATIVE(MaterialPropertyBlock, DestroyBlock, (), &MaterialPropertyBlock_DestroyBlock);

ZANTH_MANAGED_CLASS_NAME(Graphics, "ZanthEngine.Graphics");
ZANTH_STATIC_NATIVE(Graphics, Blit, (Texture*, RenderTexture*, Material*, int32_t), &Graphics_Blit);

ZANTH_MANAGED_CLASS_NAME(Shader, "ZanthEngine.Shader");
ZANTH_STATIC_NATIVE(Shader, PropertyToID, (System::String*), &Shader_PropertyToID);

ZANTH_MANAGED_CLASS_NAME(Material, "ZanthEngine.Material");
// The INTERNAL_CALL_ entries are static, so the object is listed as the first parameter. It lands
// in the same `self` argument the instance entries use, and structs are passed by reference.
ZANTH_STATIC_NATIVE(Material, INTERNAL_CALL_SetColor, (Material*, int32_t, Color&), &Material_SetColor);
ZANTH_NATIVE(Material, SetTexture, (int32_t, Texture*), &Material_SetTexture);
ZANTH_NATIVE(Material, GetTexture, (int32_t), &Material_GetTexture);
ZANTH_NATIVE(Material, GetColor, (int32_t), &Material_GetColor);
ZANTH_NATIVE(Material, SetFloat, (int32_t, float), &Material_SetFloat);
ZANTH_NATIVE(Material, GetFloat, (int32_t), &Material_GetFloat);
ZANTH_NATIVE(Material, HasProperty, (int32_t), &Material_HasProperty);
ZANTH_STATIC_NATIVE(Material, INTERNAL_CALL_SetMatrix, (Material*, int32_t, Matrix4x4&), &Material_SetMatrix);
ZANTH_NATIVE(Material, get_passCount, (), &Material_get_passCount);
ZANTH_NATIVE(Material, set_renderQueue, (int32_t), &Material_set_renderQueue);
ZANTH_STATIC_NATIVE(Material, Internal_CreateWithMaterial, (Material*, Material*),
                    &Material_Internal_CreateWithMaterial);
ZANTH_NATIVE(Material, EnableKeyword, (System::String*), &Material_EnableKeyword);
ZANTH_NATIVE(Material, DisableKeyword, (System::String*), &Material_DisableKeyword);
ZANTH_NATIVE(Material, get_shaderKeywords, (), &Material_get_shaderKeywords);
ZANTH_NATIVE(Material, set_shaderKeywords, (System::Array*), &Material_set_shaderKeywords);

ZANTH_MANAGED_CLASS_NAME(Camera, "ZanthEngine.Camera");
ZANTH_NATIVE(Camera, get_nearClipPlane, (), &Camera_get_nearClipPlane);
ZANTH_NATIVE(Camera, get_farClipPlane, (), &Camera_get_farClipPlane);
ZANTH_NATIVE(Camera, get_orthographicSize, (), &Camera_get_orthographicSize);
ZANTH_NATIVE(Camera, set_orthographicSize, (float), &Camera_set_orthographicSize);
ZANTH_NATIVE(Camera, get_depth, (), &Camera_get_depth);
ZANTH_NATIVE(Camera, get_cullingMask, (), &Camera_get_cullingMask);
ZANTH_NATIVE(Camera, get_eventMask, (), &Camera_get_eventMask);
ZANTH_NATIVE(Camera, INTERNAL_get_pixelRect, (Rect&), &Camera_INTERNAL_get_pixelRect);
ZANTH_NATIVE(Camera, get_targetTexture, (), &Camera_get_targetTexture);
ZANTH_NATIVE(Camera, get_pixelHeight, (), &Camera_get_pixelHeight);
ZANTH_NATIVE(Camera, get_clearFlags, (), &Camera_get_clearFlags);
ZANTH_STATIC_NATIVE(Camera, INTERNAL_CALL_ScreenToWorldPoint, (Camera*, Vector3&), &Camera_ScreenToWorldPoint);
ZANTH_STATIC_NATIVE(Camera, INTERNAL_CALL_ScreenToViewportPoint, (Camera*, Vector3&), &Camera_ScreenToViewportPoint);
ZANTH_STATIC_NATIVE(Camera, INTERNAL_CALL_ScreenPointToRay, (Camera*, Vector3&), &Camera_ScreenPointToRay);
ZANTH_STATIC_NATIVE(Camera, get_main, (), &Camera_get_main);
ZANTH_STATIC_NATIVE(Camera, get_allCamerasCount, (), &Camera_get_allCamerasCount);
ZANTH_STATIC_NATIVE(Camera, GetAllCameras, (System::Array*), &Camera_GetAllCameras);
} // namespace ZanthEngine

// Hands over the natives declared above, class by class. A new class with ZANTH_NATIVE entries
// needs its own line here too, or this function does not register them.
void RegisterRenderingInternalCalls()
{
    Script::RegisterNativeMembers<ZanthEngine::MeshFilter>();
    Script::RegisterNativeMembers<ZanthEngine::Renderer>();
    Script::RegisterNativeMembers<ZanthEngine::MaterialPropertyBlock>();
    Script::RegisterNativeMembers<ZanthEngine::Graphics>();
    Script::RegisterNativeMembers<ZanthEngine::Shader>();
    Script::RegisterNativeMembers<ZanthEngine::Material>();
    Script::RegisterNativeMembers<ZanthEngine::Camera>();
}
