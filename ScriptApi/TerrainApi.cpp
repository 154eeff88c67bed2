/*
 * Gives scripts a Terrain component backed by a native terrain that is reached through an opaque
 * pointer. The component's fields decide the settings: a setter writes the field and passes it on,
 * and a getter returns the field and corrects the native value if it differs. Operations fetch the
 * pointer from get_InstanceObject, which builds the native terrain on first use and copies the
 * fields into it; OnDestroy or Finalize releases it. RegisterTerrainApi describes the classes,
 * their stored fields and their methods to the script runtime.
 */
#include "ScriptApi/TerrainApi.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/RenderingApi.h"

namespace ZanthEngine
{
ZANTH_MANAGED_CLASS_NAME(TerrainData, "ZanthEngine.TerrainData");
ZANTH_NATIVE_BY_NAME(TerrainData, HasUser, (GameObject*));

ZANTH_MANAGED_CLASS_NAME(Terrain, "ZanthEngine.Terrain");
ZANTH_NATIVE_BY_NAME(Terrain, MakeSureObjectIsAlive, ());
ZANTH_NATIVE_BY_NAME(Terrain, Construct, ());
// The static natives receive the native terrain as a plain void* argument, so a caller has to
// fetch it from get_InstanceObject first. Only the two get_activeTerrain calls further down take
// no pointer.
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Cleanup, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, GetEditorRenderFlags, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, SetEditorRenderFlags, (void*, TerrainRenderFlags));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetTerrainData, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetTerrainData, (void*, TerrainData*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetTreeDistance, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetTreeDistance, (void*, float));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetTreeBillboardDistance, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetTreeBillboardDistance, (void*, float));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetTreeCrossFadeLength, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetTreeCrossFadeLength, (void*, float));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetTreeMaximumFullLODCount, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetTreeMaximumFullLODCount, (void*, int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetDetailObjectDistance, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetDetailObjectDistance, (void*, float));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetDetailObjectDensity, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetDetailObjectDensity, (void*, float));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetHeightmapPixelError, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetHeightmapPixelError, (void*, float));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetHeightmapMaximumLOD, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetHeightmapMaximumLOD, (void*, int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetBasemapDistance, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetBasemapDistance, (void*, float));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetLightmapIndex, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetLightmapIndex, (void*, int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetLightmapSize, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetLightmapSize, (void*, int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetCastShadows, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetCastShadows, (void*, bool));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetMaterialTemplate, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetMaterialTemplate, (void*, Material*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetDrawTreesAndFoliage, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetDrawTreesAndFoliage, (void*, bool));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetCollectDetailPatches, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetCollectDetailPatches, (void*, bool));
// The INTERNAL_CALL forms take structs by reference and are handed the script object as well as
// the native pointer.
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, INTERNAL_CALL_Internal_SampleHeight, (Terrain*, void*, Vector3&));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_ApplyDelayedHeightmapModification, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, INTERNAL_CALL_Internal_AddTreeInstance, (Terrain*, void*, TreeInstance&));
// The order is this terrain, then its left, top, right and bottom neighbours. All five have the
// same type, so the compiler will not notice a swap.
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_SetNeighbors, (void*, void*, void*, void*, void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_GetPosition, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_Flush, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, INTERNAL_CALL_Internal_RemoveTrees, (Terrain*, void*, Vector2&, float, int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_OnTerrainChanged, (void*, TerrainChangedFlags));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_OnEnable, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, Internal_OnDisable, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, get_activeTerrain, ());
ZANTH_STATIC_NATIVE_BY_NAME(Terrain, get_activeTerrains, ());

namespace
{
// Plain comparison; a NaN field differs from everything, so it is pushed on every read.
template<class T>
bool Differs(T native, T field)
{
    // The comparison is exact, with no tolerance. If the native side keeps anything other than the
    // very value it was given, for instance a limited one, each read pushes the field again.
    return !(native == field);
}

// A getter of the mirrored settings: the field is the answer; the native value is set back to it
// whenever it drifted.
template<class T>
T Mirror(Terrain* self, T& field, T (*get)(void*), void (*set)(void*, T))
{
    // The field is read first and is what the caller gets, whatever the native side holds. With 80
    // in the field and 60 in the native terrain, the native value is set to 80 and 80 is returned.
    T value = field;
    // Reading a setting can build the native terrain. The fields have then just been pushed, so
    // the comparison below normally finds nothing to correct.
    void* instance = self->get_InstanceObject();
    if (Differs(get(instance), value))
        set(instance, value);
    return value;
}

template<class T>
void Store(Terrain* self, T& field, T value, void (*set)(void*, T))
{
    // Written before the instance is fetched: if that call has to build the native terrain, it
    // already starts with the new value. No range is checked here, and the field keeps the value
    // whatever the native setter makes of it.
    field = value;
    set(self->get_InstanceObject(), value);
}

// Asks the engine's own comparison instead of testing the pointer, so an object is gone whenever
// Object::op_Equality counts it as equal to null.
bool IsGone(Object* object) { return Object::op_Equality(object, nullptr); }
} // namespace

// Sets the defaults without calling into the native terrain, which is built only when first
// needed. The fields are set before the base constructor runs, as C# does with field initialisers.
void Terrain::Ctor()
{
    m_TerrainData = nullptr;
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_HeightmapPixelError = 5.0f;
    // This is the field behind the basemapDistance property; the two names differ.
    m_SplatMapDistance = 1000.0f;
    m_HeightmapMaximumLOD = 0;
    m_CastShadows = true;
    m_LightmapIndex = -1;
    m_LightmapSize = 1024;
    m_DrawTreesAndFoliage = true;
    m_CollectDetailPatches = true;
    m_MaterialTemplate = nullptr;
    m_TerrainInstance = nullptr;
    ScriptBehaviour::Ctor();
}

// Returns the native terrain, building it on first use. Callers should fetch the pointer for each
// operation and not keep it, because OnDestroy releases the instance and clears the field.
void* Terrain::get_InstanceObject()
{
    // Runs on each call, before even an existing pointer is handed out, so every operation that
    // comes through here includes this check.
    MakeSureObjectIsAlive();
    if (m_TerrainInstance == nullptr)
    {
        // Stored before the settings are pushed, so that Finalize can still release the instance
        // if one of the pushes raises an exception.
        m_TerrainInstance = Construct();
        void* instance = m_TerrainInstance;
        // Each mirrored field has to be pushed here, or a new native terrain keeps its own default
        // until the property is next read or written. A new setting therefore needs a default in
        // Ctor, a line here, a getter and setter, and a registered field.
        Internal_SetTerrainData(instance, m_TerrainData);
        Internal_SetTreeDistance(instance, m_TreeDistance);
        Internal_SetTreeBillboardDistance(instance, m_TreeBillboardDistance);
        Internal_SetTreeCrossFadeLength(instance, m_TreeCrossFadeLength);
        Internal_SetTreeMaximumFullLODCount(instance, m_TreeMaximumFullLODCount);
        Internal_SetDetailObjectDistance(instance, m_DetailObjectDistance);
        Internal_SetDetailObjectDensity(instance, m_DetailObjectDensity);
        Internal_SetHeightmapPixelError(instance, m_HeightmapPixelError);
        Internal_SetBasemapDistance(instance, m_SplatMapDistance);
        Internal_SetHeightmapMaximumLOD(instance, m_HeightmapMaximumLOD);
        Internal_SetCastShadows(instance, m_CastShadows);
        Internal_SetLightmapIndex(instance, m_LightmapIndex);
        Internal_SetLightmapSize(instance, m_LightmapSize);
        Internal_SetDrawTreesAndFoliage(instance, m_DrawTreesAndFoliage);
        Internal_SetCollectDetailPatches(instance, m_CollectDetailPatches);
        Internal_SetMaterialTemplate(instance, m_MaterialTemplate);
    }
    return m_TerrainInstance;
}

// ----- mirrored settings --------------------------------------------------------------------------------

TerrainData* Terrain::get_terrainData()
{
    TerrainData* value = m_TerrainData;
    void* instance = get_InstanceObject();
    // Written out instead of using Mirror, whose == would compare raw pointers. References to
    // engine objects are compared with Object::op_Inequality, so the engine's idea of equality
    // decides whether a push is needed.
    if (Object::op_Inequality(Internal_GetTerrainData(instance), value))
        Internal_SetTerrainData(instance, value);
    return value;
}
// Store can be used for an object reference because it never compares; it pushes the new value
// even if it equals the old one.
void Terrain::set_terrainData(TerrainData* value) { Store(this, m_TerrainData, value, &Internal_SetTerrainData); }

// Fields and natives are paired by hand in these accessors, and many share the same type. A getter
// and its setter must name the same field and the matching natives, since the compiler accepts a
// wrong pair.
float Terrain::get_treeDistance() { return Mirror(this, m_TreeDistance, &Internal_GetTreeDistance, &Internal_SetTreeDistance); }
void Terrain::set_treeDistance(float value) { Store(this, m_TreeDistance, value, &Internal_SetTreeDistance); }

float Terrain::get_treeBillboardDistance()
{
    return Mirror(this, m_TreeBillboardDistance, &Internal_GetTreeBillboardDistance, &Internal_SetTreeBillboardDistance);
}
void Terrain::set_treeBillboardDistance(float value)
{
    Store(this, m_TreeBillboardDistance, value, &Internal_SetTreeBillboardDistance);
}

float Terrain::get_treeCrossFadeLength()
{
    return Mirror(this, m_TreeCrossFadeLength, &Internal_GetTreeCrossFadeLength, &Internal_SetTreeCrossFadeLength);
}
void Terrain::set_treeCrossFadeLength(float value)
{
    Store(this, m_TreeCrossFadeLength, value, &Internal_SetTreeCrossFadeLength);
}

int32_t Terrain::get_treeMaximumFullLODCount()
{
    // T is deduced from the field and from both function pointers, so all three must agree exactly
    // on int32_t; a mismatch does not compile.
    return Mirror(this, m_TreeMaximumFullLODCount, &Internal_GetTreeMaximumFullLODCount,
                  &Internal_SetTreeMaximumFullLODCount);
}
void Terrain::set_treeMaximumFullLODCount(int32_t value)
{
    Store(this, m_TreeMaximumFullLODCount, value, &Internal_SetTreeMaximumFullLODCount);
}

float Terrain::get_detailObjectDistance()
{
    return Mirror(this, m_DetailObjectDistance, &Internal_GetDetailObjectDistance, &Internal_SetDetailObjectDistance);
}
void Terrain::set_detailObjectDistance(float value)
{
    Store(this, m_DetailObjectDistance, value, &Internal_SetDetailObjectDistance);
}

float Terrain::get_detailObjectDensity()
{
    return Mirror(this, m_DetailObjectDensity, &Internal_GetDetailObjectDensity, &Internal_SetDetailObjectDensity);
}
void Terrain::set_detailObjectDensity(float value)
{
    Store(this, m_DetailObjectDensity, value, &Internal_SetDetailObjectDensity);
}

float Terrain::get_heightmapPixelError()
{
    return Mirror(this, m_HeightmapPixelError, &Internal_GetHeightmapPixelError, &Internal_SetHeightmapPixelError);
}
void Terrain::set_heightmapPixelError(float value)
{
    Store(this, m_HeightmapPixelError, value, &Internal_SetHeightmapPixelError);
}

float Terrain::get_basemapDistance()
{
    // Backed by m_SplatMapDistance, which is also the name the field is registered and serialized
    // under. Renaming it to match the property would change the stored name.
    return Mirror(this, m_SplatMapDistance, &Internal_GetBasemapDistance, &Internal_SetBasemapDistance);
}
void Terrain::set_basemapDistance(float value) { Store(this, m_SplatMapDistance, value, &Internal_SetBasemapDistance); }

int32_t Terrain::get_heightmapMaximumLOD()
{
    return Mirror(this, m_HeightmapMaximumLOD, &Internal_GetHeightmapMaximumLOD, &Internal_SetHeightmapMaximumLOD);
}
void Terrain::set_heightmapMaximumLOD(int32_t value)
{
    Store(this, m_HeightmapMaximumLOD, value, &Internal_SetHeightmapMaximumLOD);
}

bool Terrain::get_castShadows() { return Mirror(this, m_CastShadows, &Internal_GetCastShadows, &Internal_SetCastShadows); }
void Terrain::set_castShadows(bool value) { Store(this, m_CastShadows, value, &Internal_SetCastShadows); }

int32_t Terrain::get_lightmapIndex()
{
    return Mirror(this, m_LightmapIndex, &Internal_GetLightmapIndex, &Internal_SetLightmapIndex);
}
void Terrain::set_lightmapIndex(int32_t value) { Store(this, m_LightmapIndex, value, &Internal_SetLightmapIndex); }

int32_t Terrain::get_lightmapSize()
{
    return Mirror(this, m_LightmapSize, &Internal_GetLightmapSize, &Internal_SetLightmapSize);
}
void Terrain::set_lightmapSize(int32_t value) { Store(this, m_LightmapSize, value, &Internal_SetLightmapSize); }

bool Terrain::get_drawTreesAndFoliage()
{
    return Mirror(this, m_DrawTreesAndFoliage, &Internal_GetDrawTreesAndFoliage, &Internal_SetDrawTreesAndFoliage);
}
void Terrain::set_drawTreesAndFoliage(bool value)
{
    Store(this, m_DrawTreesAndFoliage, value, &Internal_SetDrawTreesAndFoliage);
}

bool Terrain::get_collectDetailPatches()
{
    return Mirror(this, m_CollectDetailPatches, &Internal_GetCollectDetailPatches, &Internal_SetCollectDetailPatches);
}
void Terrain::set_collectDetailPatches(bool value)
{
    Store(this, m_CollectDetailPatches, value, &Internal_SetCollectDetailPatches);
}

Material* Terrain::get_materialTemplate()
{
    // Follows the same pattern as get_terrainData, for the same reason: a Material reference is
    // compared by the engine's rules, not by address.
    Material* value = m_MaterialTemplate;
    void* instance = get_InstanceObject();
    if (Object::op_Inequality(Internal_GetMaterialTemplate(instance), value))
        Internal_SetMaterialTemplate(instance, value);
    return value;
}
void Terrain::set_materialTemplate(Material* value)
{
    Store(this, m_MaterialTemplate, value, &Internal_SetMaterialTemplate);
}

// These flags have no field in the component, so the native terrain is their only store. They are
// not among the settings copied into a new instance, and a value set here goes when the instance
// is released.
TerrainRenderFlags Terrain::get_editorRenderFlags() { return GetEditorRenderFlags(get_InstanceObject()); }
void Terrain::set_editorRenderFlags(TerrainRenderFlags value) { SetEditorRenderFlags(get_InstanceObject(), value); }

// ----- operations ---------------------------------------------------------------------------------------

float Terrain::SampleHeight(Vector3 worldPosition)
{
    // The native call takes a reference, but to this method's own copy of the position, so nothing
    // it writes there reaches the caller.
    return INTERNAL_CALL_Internal_SampleHeight(this, get_InstanceObject(), worldPosition);
}

void Terrain::ApplyDelayedHeightmapModification() { Internal_ApplyDelayedHeightmapModification(get_InstanceObject()); }

void Terrain::AddTreeInstance(TreeInstance instance)
{
    // Here too the native side gets a reference to the local copy, not to the caller's tree.
    INTERNAL_CALL_Internal_AddTreeInstance(this, get_InstanceObject(), instance);
}

void Terrain::RemoveTrees(Vector2 position, float radius, int32_t prototypeIndex)
{
    // Position, radius and prototype index are passed on as given; nothing is checked on this
    // side.
    INTERNAL_CALL_Internal_RemoveTrees(this, get_InstanceObject(), position, radius, prototypeIndex);
}

// Tells this terrain about its four neighbours. The neighbours are not told about this one, so a
// two-way link takes a call on each terrain.
void Terrain::SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom)
{
    void* instance = get_InstanceObject();
    // A neighbour that is null or gone becomes a null pointer, so a side can be left open. A live
    // neighbour without a native terrain gets one built here, with its settings pushed.
    auto of = [](Terrain* neighbor) -> void* { return IsGone(neighbor) ? nullptr : neighbor->get_InstanceObject(); };
    // Resolved into locals because C++ does not fix the order in which arguments are evaluated.
    // This way any native terrains that are missing are built in the order left, top, right,
    // bottom.
    void* l = of(left);
    void* t = of(top);
    void* r = of(right);
    void* b = of(bottom);
    Internal_SetNeighbors(instance, l, t, r, b);
}

Vector3 Terrain::GetPosition() { return Internal_GetPosition(get_InstanceObject()); }
void Terrain::Flush() { Internal_Flush(get_InstanceObject()); }
void Terrain::OnTerrainChanged(TerrainChangedFlags flags) { Internal_OnTerrainChanged(get_InstanceObject(), flags); }
// On a terrain that has not been used yet, this also builds the native instance and fills in its
// settings before enabling it.
void Terrain::OnEnable() { Internal_OnEnable(get_InstanceObject()); }
void Terrain::OnDisable() { Internal_OnDisable(get_InstanceObject()); }

void Terrain::OnDestroy()
{
    // Disabling comes first because it needs the native terrain that the next line destroys. It
    // also means the instance exists by then, so the cleanup does not build one.
    OnDisable();
    Cleanup(get_InstanceObject());
    // Cleared so that Finalize, which runs later, does not release the same instance a second
    // time.
    m_TerrainInstance = nullptr;
}

// A terrain never awake gets no OnDestroy; the instance its first use made goes with it.
void Terrain::Finalize()
{
    // Reads the field directly. get_InstanceObject would run the alive check on an object being
    // collected, and could build a native terrain only to destroy it.
    if (m_TerrainInstance != nullptr)
        Cleanup(m_TerrainInstance);
    m_TerrainInstance = nullptr;
}

// Goes through the property, so the field and the native terrain change together. Index 2 with
// offset 3 becomes 5; the default of -1 is shifted like any other value and becomes 2.
void Terrain::ShiftLightmapIndex(int32_t offset) { set_lightmapIndex(get_lightmapIndex() + offset); }

// Goes through all active terrains, not just one, and brings each in line with its data. A terrain
// without data is disabled, one whose data does not list its game object as a user is disabled and
// enabled again, and one that is already listed is left alone.
void Terrain::ReconnectTerrainData()
{
    System::Array* terrains = get_activeTerrains();
    for (int32_t i = 0; i < terrains->get_Length(); ++i)
    {
        Terrain* terrain = terrains->At<Terrain*>(i);
        // A plain pointer test is enough for an empty array slot; the exception is the one a
        // script would get for using a null reference.
        if (terrain == nullptr)
            RaiseNullReferenceException("terrain");
        // Read through the property, so data that differs on the native side is corrected before
        // the checks below.
        TerrainData* data = terrain->get_terrainData();
        if (IsGone(data))
            terrain->OnDisable();
        else if (!data->HasUser(terrain->get_gameObject()))
        {
            // Enabling comes second, so the terrain goes through a complete disable and enable and
            // ends up enabled.
            terrain->OnDisable();
            terrain->OnEnable();
        }
    }
}

// ----- registration -------------------------------------------------------------------------------------

void RegisterTerrainApi(Script::Image* image)
{
    using Script::ClassBuilder;
    // The two flag types are registered by name alone; no fields or methods are described for
    // them.
    Script::RegisterClass<TerrainRenderFlags>(image, [](ClassBuilder<TerrainRenderFlags>& c) {
        c.Name("ZanthEngine", "TerrainRenderFlags");
    });
    Script::RegisterClass<TerrainChangedFlags>(image, [](ClassBuilder<TerrainChangedFlags>& c) {
        c.Name("ZanthEngine", "TerrainChangedFlags");
    });
    // AddTreeInstance hands this struct to native code by reference, so the script side and the
    // native side must agree on its fields.
    Script::RegisterClass<TreeInstance>(image, [](ClassBuilder<TreeInstance>& c) {
        c.Name("ZanthEngine", "TreeInstance");
        ZANTH_FIELD(m_Position);
        ZANTH_FIELD(m_WidthScale);
        ZANTH_FIELD(m_HeightScale);
        ZANTH_FIELD(m_Color);
        ZANTH_FIELD(m_LightmapColor);
        ZANTH_FIELD(m_Index);
        ZANTH_FIELD(m_TemporaryDistance);
    });
    // No fields are described for TerrainData, only its native methods. Being sealed, it cannot
    // serve as a base class for scripts.
    Script::RegisterClass<TerrainData>(image, [](ClassBuilder<TerrainData>& c) {
        c.Name("ZanthEngine", "TerrainData").Parent<Object>().Sealed();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<Terrain>(image, [](ClassBuilder<Terrain>& c) {
        c.Name("ZanthEngine", "Terrain").Parent<ScriptBehaviour>();
        // The runtime has to know the finalizer to call it. Without this line, the native terrain
        // of a component that never gets OnDestroy would not be released.
        c.Finalizer<&Terrain::Finalize>();
        // The fields are private, so the attribute is what marks them for serialization. The
        // marked fields are exactly those get_InstanceObject pushes, which is how stored settings
        // reach a newly built native terrain.
        ZANTH_PRIVATE_FIELD(m_TerrainData).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_TreeDistance).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_TreeBillboardDistance).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_TreeCrossFadeLength).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_TreeMaximumFullLODCount).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DetailObjectDistance).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DetailObjectDensity).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_HeightmapPixelError).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_SplatMapDistance).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_HeightmapMaximumLOD).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_CastShadows).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_LightmapIndex).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_LightmapSize).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DrawTreesAndFoliage).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_CollectDetailPatches).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MaterialTemplate).Attribute(Script::New<SerializeField>());
        // Registered without the attribute: the pointer means something only while this process
        // runs, and a restored one would keep get_InstanceObject from building a new instance.
        ZANTH_PRIVATE_FIELD(m_TerrainInstance);
        // Registered under ".ctor", the name the script runtime uses for constructors, because the
        // C++ method has to be called something else.
        ZANTH_METHOD_AS(".ctor", &Terrain::Ctor);
        // Methods are listed one by one, so a new member of Terrain is not registered with the
        // script runtime until it has a line here.
        ZANTH_METHOD(get_InstanceObject);
        ZANTH_METHOD(get_terrainData);
        ZANTH_METHOD(set_terrainData);
        ZANTH_METHOD(get_treeDistance);
        ZANTH_METHOD(set_treeDistance);
        ZANTH_METHOD(get_treeBillboardDistance);
        ZANTH_METHOD(set_treeBillboardDistance);
        ZANTH_METHOD(get_treeCrossFadeLength);
        ZANTH_METHOD(set_treeCrossFadeLength);
        ZANTH_METHOD(get_treeMaximumFullLODCount);
        ZANTH_METHOD(set_treeMaximumFullLODCount);
        ZANTH_METHOD(get_detailObjectDistance);
        ZANTH_METHOD(set_detailObjectDistance);
        ZANTH_METHOD(get_detailObjectDensity);
        ZANTH_METHOD(set_detailObjectDensity);
        ZANTH_METHOD(get_heightmapPixelError);
        ZANTH_METHOD(set_heightmapPixelError);
        ZANTH_METHOD(get_basemapDistance);
        ZANTH_METHOD(set_basemapDistance);
        ZANTH_METHOD(get_splatmapDistance);
        ZANTH_METHOD(set_splatmapDistance);
        ZANTH_METHOD(get_heightmapMaximumLOD);
        ZANTH_METHOD(set_heightmapMaximumLOD);
        ZANTH_METHOD(get_castShadows);
        ZANTH_METHOD(set_castShadows);
        ZANTH_METHOD(get_lightmapIndex);
        ZANTH_METHOD(set_lightmapIndex);
        ZANTH_METHOD(get_lightmapSize);
        ZANTH_METHOD(set_lightmapSize);
        ZANTH_METHOD(get_drawTreesAndFoliage);
        ZANTH_METHOD(set_drawTreesAndFoliage);
        ZANTH_METHOD(get_collectDetailPatches);
        ZANTH_METHOD(set_collectDetailPatches);
        ZANTH_METHOD(get_materialTemplate);
        ZANTH_METHOD(set_materialTemplate);
        ZANTH_METHOD(get_editorRenderFlags);
        ZANTH_METHOD(set_editorRenderFlags);
        ZANTH_METHOD(SampleHeight);
        ZANTH_METHOD(ApplyDelayedHeightmapModification);
        ZANTH_METHOD(AddTreeInstance);
        ZANTH_METHOD(RemoveTrees);
        ZANTH_METHOD(SetNeighbors);
        ZANTH_METHOD(GetPosition);
        ZANTH_METHOD(Flush);
        ZANTH_METHOD(OnTerrainChanged);
        ZANTH_METHOD(OnEnable);
        ZANTH_METHOD(OnDisable);
        ZANTH_METHOD(OnDestroy);
        ZANTH_METHOD(SetLightmapIndex);
        ZANTH_METHOD(ShiftLightmapIndex);
        ZANTH_METHOD(ReconnectTerrainData);
        ZANTH_NATIVE_METHODS();
    });
}
} // namespace ZanthEngine
