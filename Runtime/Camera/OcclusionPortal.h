#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"

// A box of the level that the offline bake treats as a view volume; kept only at run time.
class OcclusionArea : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(OcclusionArea, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit OcclusionArea(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;

    Vector3f m_Size{0, 0, 0};
    Vector3f m_Center{0, 0, 0};
    bool m_IsViewVolume = true;
};

// A box that can be opened and closed at run time; while closed the occlusion queries see it as solid.
class OcclusionPortal : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(OcclusionPortal, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit OcclusionPortal(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;
    // Open without a game object, on an inactive one, or when set open.
    bool ShouldBeOpen() const;
    void SetPortalIndex(int index) { m_PortalIndex = index; }
    int GetPortalIndex() const { return m_PortalIndex; }

    bool m_Open = true;
    Vector3f m_Center{0, 0, 0};
    Vector3f m_Size{1, 1, 1};

private:
    int m_PortalIndex = -1;
};
