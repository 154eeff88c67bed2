#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/Component.h"

// A component that can be switched on and off and may take part in the per-frame update steps. It is
// in its update lists exactly while it is enabled and its game object is active in the hierarchy.
class Behaviour : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(Behaviour, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Behaviour(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Behaviour() override;

    // Joins the update lists when enabled and active (whatever the mode).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Leaves the update lists (whatever the mode).
    void Deactivate(int mode) override;

    // The per-frame steps the update lists call; empty here.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Stores a changed value and moves the behaviour in or out of its lists.
    virtual void SetEnabled(bool enabled);
    // Each concrete class puts itself into the managers it needs, and takes itself out.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAddedToManager; }
    // Keeps the invariant for the given active-in-hierarchy state.
    void UpdateManagerMembership(bool active);

protected:
    uint8_t m_Enabled = 1;
    bool m_IsAddedToManager = false;
};
