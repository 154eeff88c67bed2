/*
 * Exposes native terrain objects to managed script code as a set of plain functions.
 * Terrain_Construct creates a TerrainInstance and returns its address, which the managed side
 * hands back as the instance argument until Terrain_Cleanup deletes it. Terrain_OnEnable and
 * Terrain_OnDisable move the instance in and out of the terrain manager, and the active-terrain
 * queries go the other way, from the manager's instances to managed components.
 * RegisterTerrainBindings ties the functions to their managed names and has to run before script
 * code calls them.
 */
#include "Runtime/Terrain/TerrainBindings.h"

#include <cstdint>
#include <vector>

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
// The managed side passes the instance it was given by Construct; it is trusted as such.
TerrainInstance& Of(void* instance) { return *static_cast<TerrainInstance*>(instance); }

// The managed Terrain component of a game object, or null.
ScriptingObjectPtr ManagedTerrainOf(GameObject* gameObject)
{
    ScriptingClassPtr terrainClass = GetCommonScriptingClasses().terrain;
    // Without the managed Terrain class there is nothing to compare with, so the search ends
    // before it touches a component.
    if (gameObject == nullptr || terrainClass == nullptr)
        return nullptr;
    // Components are tried in their order on the object, and the first match wins if there are
    // several.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        // This test is what makes the static_cast below valid; other kinds of component must not
        // reach it.
        if (component == nullptr || !component->IsScriptBehaviour())
            continue;
        auto* behaviour = static_cast<ScriptBehaviour*>(component);
        ScriptingClassPtr klass = behaviour->GetScriptClass();
        // A behaviour can be without a script class, so null is ruled out first. The subclass test
        // also lets classes derived from Terrain match.
        if (klass != nullptr && ScriptingClassIsSubclassOf(klass, terrainClass))
            return behaviour->GetInstance();
    }
    return nullptr;
}

bool TerrainData_HasUser(ScriptingObjectPtr self, ScriptingObjectPtr user)
{
    TerrainData* data = ScriptingObjectTo<TerrainData>(self);
    // The next statement uses data unconditionally, so this relies on the raise leaving the
    // function and not returning here.
    if (data == nullptr)
        RaiseNullExceptionObject(self);
    // The question is asked per game object: the managed user is converted to its native object
    // and looked up among the data's users, which Terrain_OnEnable and Terrain_OnDisable maintain
    // through the instance.
    return data->HasUser(ScriptingObjectToGameObject(user));
}

// The converted pointer is thrown away on purpose. The call is made for the check that the
// conversion performs on the object behind self.
void Terrain_MakeSureObjectIsAlive(ScriptingObjectPtr self)
{
    (void)ScriptingObjectToObjectOfClass(self, ClassID(ScriptBehaviour));
}

// The returned pointer is the handle for the other calls, and the managed side owns it: nothing
// here keeps a copy, so it must be passed to Terrain_Cleanup exactly once. The instance is tied to
// the behaviour's game object, from which ManagedTerrainOf later finds the way back.
void* Terrain_Construct(ScriptingObjectPtr self)
{
    ScriptBehaviour* behaviour = ScriptingObjectTo<ScriptBehaviour>(self);
    if (behaviour == nullptr)
        RaiseNullExceptionObject(self);
    return ZANTH_NEW(TerrainInstance, kMemTerrain)(behaviour->GetGameObjectPtr());
}

// Null is accepted, so cleaning up a terrain that was never constructed does nothing. The memory
// label has to be the one used in Terrain_Construct. Afterwards the handle is dangling and must
// not be passed to any other function here.
void Terrain_Cleanup(void* instance)
{
    if (instance != nullptr)
        ZANTH_DELETE(static_cast<TerrainInstance*>(instance), kMemTerrain);
}

// The accessors from here to the material template mostly read or write a field directly. Those
// setters store the value as given, with no range check, and tell nobody; code that uses the field
// sees the change when it next reads it.
int32_t Terrain_GetEditorRenderFlags(void* instance) { return Of(instance).m_EditorRenderFlags; }
void Terrain_SetEditorRenderFlags(void* instance, int32_t flags) { Of(instance).m_EditorRenderFlags = flags; }

ScriptingObjectPtr Terrain_GetTerrainData(void* instance) { return ObjectToScriptingObject(Of(instance).GetTerrainData()); }
void Terrain_SetTerrainData(void* instance, ScriptingObjectPtr data)
{
    // The data is passed on as an instance ID wrapped in a PPtr, not as a native pointer, so the
    // object doesn't have to be resolved at this point.
    Of(instance).SetTerrainData(PPtr<TerrainData>(ScriptingObjectGetInstanceID(data)));
}

float Terrain_GetTreeDistance(void* instance) { return Of(instance).m_TreeDistance; }
void Terrain_SetTreeDistance(void* instance, float value) { Of(instance).m_TreeDistance = value; }
float Terrain_GetTreeBillboardDistance(void* instance) { return Of(instance).m_TreeBillboardDistance; }
void Terrain_SetTreeBillboardDistance(void* instance, float value) { Of(instance).m_TreeBillboardDistance = value; }
float Terrain_GetTreeCrossFadeLength(void* instance) { return Of(instance).m_TreeCrossFadeLength; }
void Terrain_SetTreeCrossFadeLength(void* instance, float value) { Of(instance).m_TreeCrossFadeLength = value; }
int32_t Terrain_GetTreeMaximumFullLODCount(void* instance) { return Of(instance).m_TreeMaximumFullLODCount; }
void Terrain_SetTreeMaximumFullLODCount(void* instance, int32_t value) { Of(instance).m_TreeMaximumFullLODCount = value; }
float Terrain_GetDetailObjectDistance(void* instance) { return Of(instance).m_DetailObjectDistance; }
void Terrain_SetDetailObjectDistance(void* instance, float value) { Of(instance).m_DetailObjectDistance = value; }
float Terrain_GetDetailObjectDensity(void* instance) { return Of(instance).m_DetailObjectDensity; }
// Goes through a method, unlike the detail distance above. Writing the field directly would bypass
// whatever the instance does when the density changes.
void Terrain_SetDetailObjectDensity(void* instance, float value) { Of(instance).SetDetailObjectDensity(value); }
float Terrain_GetHeightmapPixelError(void* instance) { return Of(instance).m_HeightmapPixelError; }
void Terrain_SetHeightmapPixelError(void* instance, float value) { Of(instance).m_HeightmapPixelError = value; }
int32_t Terrain_GetHeightmapMaximumLOD(void* instance) { return Of(instance).m_HeightmapMaximumLOD; }
void Terrain_SetHeightmapMaximumLOD(void* instance, int32_t value) { Of(instance).m_HeightmapMaximumLOD = value; }
float Terrain_GetBasemapDistance(void* instance) { return Of(instance).m_BasemapDistance; }
void Terrain_SetBasemapDistance(void* instance, float value) { Of(instance).m_BasemapDistance = value; }
int32_t Terrain_GetLightmapIndex(void* instance) { return Of(instance).m_LightmapIndex; }
// The lightmap index and size are also set by method while their getters read the fields; keep new
// code on the same path.
void Terrain_SetLightmapIndex(void* instance, int32_t value) { Of(instance).SetLightmapIndex(value); }
int32_t Terrain_GetLightmapSize(void* instance) { return Of(instance).m_LightmapSize; }
void Terrain_SetLightmapSize(void* instance, int32_t value) { Of(instance).SetLightmapSize(value); }
bool Terrain_GetCastShadows(void* instance) { return Of(instance).m_CastShadows; }
void Terrain_SetCastShadows(void* instance, bool value) { Of(instance).m_CastShadows = value; }
bool Terrain_GetDrawTreesAndFoliage(void* instance) { return Of(instance).m_DrawTreesAndFoliage; }
void Terrain_SetDrawTreesAndFoliage(void* instance, bool value) { Of(instance).m_DrawTreesAndFoliage = value; }
bool Terrain_GetCollectDetailPatches(void* instance) { return Of(instance).m_CollectDetailPatches; }
void Terrain_SetCollectDetailPatches(void* instance, bool value) { Of(instance).m_CollectDetailPatches = value; }

ScriptingObjectPtr Terrain_GetMaterialTemplate(void* instance)
{
    // The cast resolves the PPtr to a native pointer first, because the conversion to a managed
    // object takes an object and not a reference by ID.
    return ObjectToScriptingObject(static_cast<Material*>(Of(instance).m_MaterialTemplate));
}
void Terrain_SetMaterialTemplate(void* instance, ScriptingObjectPtr material)
{
    // Unlike the terrain data, the material is resolved to its native object before its ID is
    // taken. If there is none, ID 0 is stored, which clears the template and sends the renderer
    // back to the built-in shaders.
    Material* native = ScriptingObjectTo<Material>(material);
    Of(instance).m_MaterialTemplate = PPtr<Material>(native != nullptr ? native->GetInstanceID() : 0);
}

// The unnamed first parameter is the managed object itself. It is unused but has to stay, since it
// holds the place of an argument that the managed call passes. Structures such as the position
// arrive by reference.
float Terrain_SampleHeight(ScriptingObjectPtr, void* instance, Vector3f& position) { return Of(instance).SampleHeight(position); }
void Terrain_ApplyDelayedHeightmapModification(void* instance) { Of(instance).ApplyDelayedHeightmapModification(); }
void Terrain_AddTreeInstance(ScriptingObjectPtr, void* instance, TreeInstance& tree) { Of(instance).AddTreeInstance(tree); }

// Only the terrain itself goes through Of and must be non-null. The neighbours are cast as
// pointers, so a side without a terrain can be passed as null. The order is left, top, right,
// bottom, and since the types are the same the compiler won't notice a swap.
void Terrain_SetNeighbors(void* instance, void* left, void* top, void* right, void* bottom)
{
    Of(instance).SetNeighbors(static_cast<TerrainInstance*>(left), static_cast<TerrainInstance*>(top),
                              static_cast<TerrainInstance*>(right), static_cast<TerrainInstance*>(bottom));
}

Vector3f Terrain_GetPosition(void* instance) { return Of(instance).GetPosition(); }
void Terrain_Flush(void* instance) { Of(instance).Flush(); }

void Terrain_RemoveTrees(ScriptingObjectPtr, void* instance, Vector2f& position, float radius, int32_t prototypeIndex)
{
    Of(instance).RemoveTrees(position, radius, prototypeIndex);
}

// The flags are handed through unchanged; their meaning is settled between the managed caller and
// the instance.
void Terrain_OnTerrainChanged(void* instance, int32_t flags) { Of(instance).OnTerrainChanged(flags); }

// Registers the instance as a user of its data before the manager lists it and makes it the active
// terrain. The manager is used without a null check, so it must exist before a terrain is enabled.
void Terrain_OnEnable(void* instance)
{
    Of(instance).RegisterUser();
    GetTerrainManager()->AddTerrainAndSetActive(&Of(instance));
}

// Undoes Terrain_OnEnable in reverse: the terrain leaves the manager's list first, so it can't be
// found there any more while it gives up its data. The flush comes last, and the instance itself
// stays alive for a later enable.
void Terrain_OnDisable(void* instance)
{
    GetTerrainManager()->RemoveTerrain(&Of(instance));
    Of(instance).UnregisterUser();
    Of(instance).Flush();
}

ScriptingObjectPtr Terrain_get_activeTerrain()
{
    TerrainInstance* active = GetTerrainManager()->GetActiveTerrain();
    // Null has two causes: no terrain is active, or the active one's game object has no managed
    // Terrain component.
    return active != nullptr ? ManagedTerrainOf(active->GetGameObject()) : nullptr;
}

ScriptingArrayPtr Terrain_get_activeTerrains()
{
    // A copy first: finding the components may run script code that changes the list.
    const std::list<TerrainInstance*>& list = GetTerrainManager()->GetActiveTerrains();
    std::vector<TerrainInstance*> terrains(list.begin(), list.end());
    std::vector<ScriptingObjectPtr> managed;
    managed.reserve(terrains.size());
    // One entry is added per terrain, null where no managed component is found, so the array is as
    // long as the list and script code may meet null elements.
    for (TerrainInstance* terrain : terrains)
        managed.push_back(ManagedTerrainOf(terrain->GetGameObject()));
    // The element class makes this a Terrain array on the managed side; with no active terrains
    // the count is 0.
    return ScriptingArrayFromObjects(managed.data(), int(managed.size()), GetCommonScriptingClasses().terrain);
}
} // namespace

// The strings must match the managed declarations letter by letter, namespace and class included,
// and each function's parameters must keep the order and types declared there. A new binding needs
// both its function above and its line here.
void RegisterTerrainBindings()
{
    using Script::RegisterInternalCall;
    RegisterInternalCall("ZanthEngine.TerrainData::HasUser", &TerrainData_HasUser);
    RegisterInternalCall("ZanthEngine.Terrain::MakeSureObjectIsAlive", &Terrain_MakeSureObjectIsAlive);
    RegisterInternalCall("ZanthEngine.Terrain::Construct", &Terrain_Construct);
    RegisterInternalCall("ZanthEngine.Terrain::Cleanup", &Terrain_Cleanup);
    RegisterInternalCall("ZanthEngine.Terrain::GetEditorRenderFlags", &Terrain_GetEditorRenderFlags);
    RegisterInternalCall("ZanthEngine.Terrain::SetEditorRenderFlags", &Terrain_SetEditorRenderFlags);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetTerrainData", &Terrain_GetTerrainData);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetTerrainData", &Terrain_SetTerrainData);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetTreeDistance", &Terrain_GetTreeDistance);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetTreeDistance", &Terrain_SetTreeDistance);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetTreeBillboardDistance", &Terrain_GetTreeBillboardDistance);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetTreeBillboardDistance", &Terrain_SetTreeBillboardDistance);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetTreeCrossFadeLength", &Terrain_GetTreeCrossFadeLength);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetTreeCrossFadeLength", &Terrain_SetTreeCrossFadeLength);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetTreeMaximumFullLODCount", &Terrain_GetTreeMaximumFullLODCount);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetTreeMaximumFullLODCount", &Terrain_SetTreeMaximumFullLODCount);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetDetailObjectDistance", &Terrain_GetDetailObjectDistance);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetDetailObjectDistance", &Terrain_SetDetailObjectDistance);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetDetailObjectDensity", &Terrain_GetDetailObjectDensity);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetDetailObjectDensity", &Terrain_SetDetailObjectDensity);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetHeightmapPixelError", &Terrain_GetHeightmapPixelError);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetHeightmapPixelError", &Terrain_SetHeightmapPixelError);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetHeightmapMaximumLOD", &Terrain_GetHeightmapMaximumLOD);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetHeightmapMaximumLOD", &Terrain_SetHeightmapMaximumLOD);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetBasemapDistance", &Terrain_GetBasemapDistance);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetBasemapDistance", &Terrain_SetBasemapDistance);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetLightmapIndex", &Terrain_GetLightmapIndex);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetLightmapIndex", &Terrain_SetLightmapIndex);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetLightmapSize", &Terrain_GetLightmapSize);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetLightmapSize", &Terrain_SetLightmapSize);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetCastShadows", &Terrain_GetCastShadows);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetCastShadows", &Terrain_SetCastShadows);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetMaterialTemplate", &Terrain_GetMaterialTemplate);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetMaterialTemplate", &Terrain_SetMaterialTemplate);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetDrawTreesAndFoliage", &Terrain_GetDrawTreesAndFoliage);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetDrawTreesAndFoliage", &Terrain_SetDrawTreesAndFoliage);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetCollectDetailPatches", &Terrain_GetCollectDetailPatches);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetCollectDetailPatches", &Terrain_SetCollectDetailPatches);
    // The INTERNAL_CALL_ names, here and on the two lines like it below, belong to the functions
    // that take the managed object first and structures by reference. The prefix is part of the
    // name and can't be dropped.
    RegisterInternalCall("ZanthEngine.Terrain::INTERNAL_CALL_Internal_SampleHeight", &Terrain_SampleHeight);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_ApplyDelayedHeightmapModification",
                         &Terrain_ApplyDelayedHeightmapModification);
    RegisterInternalCall("ZanthEngine.Terrain::INTERNAL_CALL_Internal_AddTreeInstance", &Terrain_AddTreeInstance);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_SetNeighbors", &Terrain_SetNeighbors);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_GetPosition", &Terrain_GetPosition);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_Flush", &Terrain_Flush);
    RegisterInternalCall("ZanthEngine.Terrain::INTERNAL_CALL_Internal_RemoveTrees", &Terrain_RemoveTrees);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_OnTerrainChanged", &Terrain_OnTerrainChanged);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_OnEnable", &Terrain_OnEnable);
    RegisterInternalCall("ZanthEngine.Terrain::Internal_OnDisable", &Terrain_OnDisable);
    // The get_ prefix is the .NET name of a property getter, so script code reads these two as
    // properties. They are static, which is why the functions take no instance.
    RegisterInternalCall("ZanthEngine.Terrain::get_activeTerrain", &Terrain_get_activeTerrain);
    RegisterInternalCall("ZanthEngine.Terrain::get_activeTerrains", &Terrain_get_activeTerrains);
}
