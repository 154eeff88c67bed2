/*
 * Declares the script-side terrain component, the records it hands to the native terrain module
 * and the module's entry points. Almost all of the internal calls are static and take the native
 * instance as an explicit pointer, so a member that uses one needs that pointer from
 * get_InstanceObject first and not from the raw field, which may still be null. Settings travel
 * from a property to its stored field and on to the matching Internal_Set call. Vectors and tree
 * records cross to the natives by reference, and flag sets cross as 32-bit integers.
 */
#pragma once

// The managed terrain: the Terrain component, a script behaviour of the engine API whose stored fields
// are the authority and are mirrored into the terrain module's native instance (made on first use),
// the TerrainData membership query, the TreeInstance record and the two flag enumerations. The natives
// are the terrain module's, reached by name.

#include <cstdint>

#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace Script
{
// A forward declaration is enough, because the type is used here through a pointer only; the same
// holds for Material below.
struct Image;
}

namespace ZanthEngine
{
struct Material;

// Independent bits, so a set is their sum: trees and details without the heightmap is 2 + 4 = 6.
// The last value is 1 + 2 + 4 = 7, written out by hand, and a new bit has to be added to it as
// well.
enum TerrainRenderFlags : int32_t
{
    kTerrainRenderHeightmap = 1,
    kTerrainRenderTrees = 2,
    kTerrainRenderDetails = 4,
    kTerrainRenderAll = 7,
};

// Also bits, to be joined in one notification: heightmap and tree instances together are 1 + 2 =
// 3. Joining two of them in C++ gives an integer, so the result needs a cast back to this type.
// The zero value cannot be tested with a mask; compare for equality instead.
enum TerrainChangedFlags : int32_t
{
    kTerrainNoChange = 0,
    kTerrainHeightmap = 1,
    kTerrainTreeInstances = 2,
    kTerrainDelayedHeightmapUpdate = 4,
    kTerrainFlushEverythingImmediately = 8,
    kTerrainRemoveDirtyDetailsImmediately = 16,
    kTerrainWillBeDestroyed = 256,
};

// Passed by value to AddTreeInstance but by reference to the native call behind it, so the order
// and types of the fields are a contract with the native side. Change them on both sides together.
struct TreeInstance
{
    Vector3 m_Position;
    float m_WidthScale;
    float m_HeightScale;
    Color32 m_Color;
    Color32 m_LightmapColor;
    int32_t m_Index;
    float m_TemporaryDistance;
};

struct TerrainData : Object
{
    // The user is a game object, not the Terrain component, so a terrain has to be looked up
    // through the object it sits on.
    bool HasUser(GameObject* user);
};

struct Terrain : ScriptBehaviour
{
    TerrainData* m_TerrainData;
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int32_t m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    float m_DetailObjectDensity;
    float m_HeightmapPixelError;
    float m_SplatMapDistance;
    int32_t m_HeightmapMaximumLOD;
    bool m_CastShadows;
    int32_t m_LightmapIndex;
    int32_t m_LightmapSize;
    bool m_DrawTreesAndFoliage;
    bool m_CollectDetailPatches;
    Material* m_MaterialTemplate;
    // An untyped pointer that frees nothing by itself: the instance is released by handing it to
    // Cleanup, and overwriting a non-null value first would lose the handle stored here.
    void* m_TerrainInstance; // the native instance; null until first use

    // The fields above have no initialisers in their declarations, so a default for a new one has
    // to be assigned explicitly.
    void Ctor();
    // The native instance, made and given every stored setting on first use.
    void* get_InstanceObject();

    // A new setting needs more than an accessor pair: a stored field, an Internal_Get and
    // Internal_Set pair, and a line where get_InstanceObject passes the stored settings on.
    // Without that last step, an instance made from stored fields would start without the value.
    TerrainData* get_terrainData();
    void set_terrainData(TerrainData* value);
    float get_treeDistance();
    void set_treeDistance(float value);
    float get_treeBillboardDistance();
    void set_treeBillboardDistance(float value);
    float get_treeCrossFadeLength();
    void set_treeCrossFadeLength(float value);
    int32_t get_treeMaximumFullLODCount();
    void set_treeMaximumFullLODCount(int32_t value);
    float get_detailObjectDistance();
    void set_detailObjectDistance(float value);
    float get_detailObjectDensity();
    void set_detailObjectDensity(float value);
    float get_heightmapPixelError();
    void set_heightmapPixelError(float value);
    float get_basemapDistance();
    void set_basemapDistance(float value);
    // Two names for one setting: both accessors forward to the basemap pair, so the last write
    // through either name wins.
    float get_splatmapDistance() { return get_basemapDistance(); }
    void set_splatmapDistance(float value) { set_basemapDistance(value); }
    int32_t get_heightmapMaximumLOD();
    void set_heightmapMaximumLOD(int32_t value);
    bool get_castShadows();
    void set_castShadows(bool value);
    int32_t get_lightmapIndex();
    void set_lightmapIndex(int32_t value);
    int32_t get_lightmapSize();
    void set_lightmapSize(int32_t value);
    bool get_drawTreesAndFoliage();
    void set_drawTreesAndFoliage(bool value);
    bool get_collectDetailPatches();
    void set_collectDetailPatches(bool value);
    Material* get_materialTemplate();
    void set_materialTemplate(Material* value);
    // Unlike the settings above, these flags have no stored field. They are reached only through
    // the native instance, so there is nothing here to restore them from when a new instance is
    // made.
    TerrainRenderFlags get_editorRenderFlags();
    void set_editorRenderFlags(TerrainRenderFlags value);

    // The position is a copy, so the caller's vector stays as it was even though the native takes
    // a non-const reference.
    float SampleHeight(Vector3 worldPosition);
    void ApplyDelayedHeightmapModification();
    void AddTreeInstance(TreeInstance instance);
    void RemoveTrees(Vector2 position, float radius, int32_t prototypeIndex);
    // The native version takes four untyped instance pointers in this same order. Each neighbour
    // therefore has to be turned into its native instance first; a Terrain pointer passed directly
    // would compile, and so would two swapped sides.
    void SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    Vector3 GetPosition();
    void Flush();
    void OnTerrainChanged(TerrainChangedFlags flags);
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void Finalize();
    void SetLightmapIndex(int32_t value) { set_lightmapIndex(value); }
    void ShiftLightmapIndex(int32_t offset);
    static Terrain* get_activeTerrain();
    static System::Array* get_activeTerrains();
    // Re-registers every active terrain whose data lost it as a user; disables those without data.
    static void ReconnectTerrainData();

    // The internal calls (the terrain module's natives).
    void MakeSureObjectIsAlive();
    // Runs on the component because there is no instance yet; its result is the pointer the static
    // calls below take.
    void* Construct();
    static void Cleanup(void* instance);
    static TerrainRenderFlags GetEditorRenderFlags(void* instance);
    static void SetEditorRenderFlags(void* instance, TerrainRenderFlags flags);
    static TerrainData* Internal_GetTerrainData(void* instance);
    static void Internal_SetTerrainData(void* instance, TerrainData* data);
    static float Internal_GetTreeDistance(void* instance);
    static void Internal_SetTreeDistance(void* instance, float value);
    static float Internal_GetTreeBillboardDistance(void* instance);
    static void Internal_SetTreeBillboardDistance(void* instance, float value);
    static float Internal_GetTreeCrossFadeLength(void* instance);
    static void Internal_SetTreeCrossFadeLength(void* instance, float value);
    static int32_t Internal_GetTreeMaximumFullLODCount(void* instance);
    static void Internal_SetTreeMaximumFullLODCount(void* instance, int32_t value);
    static float Internal_GetDetailObjectDistance(void* instance);
    static void Internal_SetDetailObjectDistance(void* instance, float value);
    static float Internal_GetDetailObjectDensity(void* instance);
    static void Internal_SetDetailObjectDensity(void* instance, float value);
    static float Internal_GetHeightmapPixelError(void* instance);
    static void Internal_SetHeightmapPixelError(void* instance, float value);
    static int32_t Internal_GetHeightmapMaximumLOD(void* instance);
    static void Internal_SetHeightmapMaximumLOD(void* instance, int32_t value);
    static float Internal_GetBasemapDistance(void* instance);
    static void Internal_SetBasemapDistance(void* instance, float value);
    static int32_t Internal_GetLightmapIndex(void* instance);
    static void Internal_SetLightmapIndex(void* instance, int32_t value);
    static int32_t Internal_GetLightmapSize(void* instance);
    static void Internal_SetLightmapSize(void* instance, int32_t value);
    static bool Internal_GetCastShadows(void* instance);
    static void Internal_SetCastShadows(void* instance, bool value);
    static Material* Internal_GetMaterialTemplate(void* instance);
    static void Internal_SetMaterialTemplate(void* instance, Material* material);
    static bool Internal_GetDrawTreesAndFoliage(void* instance);
    static void Internal_SetDrawTreesAndFoliage(void* instance, bool value);
    static bool Internal_GetCollectDetailPatches(void* instance);
    static void Internal_SetCollectDetailPatches(void* instance, bool value);
    // The three calls with this prefix pass a struct by reference and take the component as well
    // as the instance.
    static float INTERNAL_CALL_Internal_SampleHeight(Terrain* self, void* instance, Vector3& position);
    static void Internal_ApplyDelayedHeightmapModification(void* instance);
    static void INTERNAL_CALL_Internal_AddTreeInstance(Terrain* self, void* instance, TreeInstance& tree);
    static void Internal_SetNeighbors(void* instance, void* left, void* top, void* right, void* bottom);
    static Vector3 Internal_GetPosition(void* instance);
    static void Internal_Flush(void* instance);
    static void INTERNAL_CALL_Internal_RemoveTrees(Terrain* self, void* instance, Vector2& position, float radius,
                                                   int32_t prototypeIndex);
    static void Internal_OnTerrainChanged(void* instance, TerrainChangedFlags flags);
    static void Internal_OnEnable(void* instance);
    static void Internal_OnDisable(void* instance);
};

void RegisterTerrainApi(Script::Image* image);
} // namespace ZanthEngine
