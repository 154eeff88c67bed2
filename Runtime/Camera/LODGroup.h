/*
 * Declares the component that holds the authored levels of detail and the manager that holds one
 * compact row per registered, enabled group. The component remembers its row index and the row
 * keeps a plain pointer back, so a group has to unregister before it dies, which its destructor
 * does. The component's setters change its fields alone; the row follows when the group registers
 * again or a transform message recomputes it.
 */
#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/PPtr.h"

class Renderer;

struct LODRenderer
{
    // May resolve to null; AttachRenderers skips such entries.
    PPtr<Renderer> renderer;
    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

struct LOD
{
    // Divides the group's world size to give the switching distance, so a smaller height keeps the
    // level in use farther out.
    float screenRelativeHeight = 0.0f;
    DynamicArray<LODRenderer> renderers{kMemRenderer};
    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

// Several levels of detail of one object, each a set of renderers, and the screen heights at which
// each level shows.
class LODGroup : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(LODGroup, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum
    {
        // Sizes Entry::distances and fits the eight bits of a mask byte, so raising it also needs
        // wider masks in ComputeCameraLODs.
        kMaximumLODLevels = 8
    };
    explicit LODGroup(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LODGroup() override;

    static void InitializeClass();

    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;

    void RegisterWithManager();
    void UnregisterFromManager();
    void AttachRenderers();
    void DetachRenderers();
    void RemoveRenderer(Renderer& renderer);
    void GetRendererLODInfo(const Renderer& renderer, int& index, uint32_t& mask) const;
    void SetManagerIndex(int index);
    int GetManagerIndex() const { return m_LODGroupManagerIndex; }
    void OnTransformChanged(int changeMask);

    Vector3f GetWorldReferencePoint() const;
    float GetWorldSpaceSize() const;

    int GetLODCount() const { return int(m_LODs.size()); }
    const LOD& GetLOD(int i) const { return m_LODs[size_t(i)]; }
    DynamicArray<LOD>& GetLODs() { return m_LODs; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float h) { m_ScreenRelativeTransitionHeight = h; }
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& p) { m_LocalReferencePoint = p; }
    bool GetEnabled() const { return m_Enabled; }
    // A group that is already registered keeps its row, or stays without one, until it registers
    // again.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

private:
    Vector3f m_LocalReferencePoint{0, 0, 0};
    float m_Size = 1.0f;
    float m_ScreenRelativeTransitionHeight = 0.0f;
    DynamicArray<LOD> m_LODs{kMemRenderer};
    bool m_Enabled = true;
    // -1 while unregistered, 0 while registered but disabled, otherwise the row in the manager. It
    // can change during registration when rows move.
    int m_LODGroupManagerIndex = -1;
    // Renderers this group has claimed, each held once even if several levels list it. The
    // pointers are not owned.
    DynamicArray<Renderer*> m_CachedRenderers{kMemRenderer};
};

// One compact entry per enabled group; entry 0 is a dummy so that index 0 means "registered disabled".
class LODGroupManager
{
public:
    struct Entry
    {
        Vector3f worldReferencePoint{0, 0, 0};
        float maxDistanceSqr = 0.0f;
        // Size over height for each level, before camera scaling; slots from lodCount up carry no
        // meaning.
        float distances[LODGroup::kMaximumLODLevels] = {};
        int32_t lodCount = 0;
        // 0 means that levels switch without a transition.
        float fadeDistance = 0.0f;
        // Lets the manager tell a group its new index when its row moves.
        LODGroup* group = nullptr;
        int32_t reserved = 0;
    };
    struct CameraParameters
    {
        Vector3f worldPosition{0, 0, 0};
        float fieldOfView = 60.0f;
        float orthoSize = 5.0f;
        int32_t cameraPixelHeight = 1;
        bool isOrthographic = false;
    };

    LODGroupManager();

    void AddLODGroup(LODGroup& group, const Vector3f& position, float worldSize);
    void UpdateLODGroup(int index, LODGroup& group, const Vector3f& position, float worldSize);
    // Does no range check, so the index must belong to a live row.
    void UpdateLODGroupPosition(int index, const Vector3f& position) { m_Entries[size_t(index)].worldReferencePoint = position; }
    void RemoveLODGroup(LODGroup& group);
    // One mask byte and one fade per entry.
    void ComputeCameraLODs(const CameraParameters& camera, uint8_t* masks, float* fades) const;

    int GetEntryCount() const { return int(m_Entries.size()); }
    const Entry& GetEntry(int i) const { return m_Entries[size_t(i)]; }

    // Used as a divisor, so it must not be 0. Larger values keep detailed levels in use farther
    // out.
    float lodBias = 1.0f;
    int maximumLODLevel = 0;

private:
    // References to rows do not outlive AddLODGroup, which can reallocate the array.
    DynamicArray<Entry> m_Entries{kMemRenderer};
};

LODGroupManager& GetLODGroupManager();
void CreateLODGroupManager();
void CleanupLODGroupManager();
