#pragma once

#include "Runtime/ObjectModel/Behaviour.h"

// Fades, disables and lets raycasts through a whole UI subtree.
class CanvasGroup : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit CanvasGroup(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CanvasGroup() override;

    static void InitializeClass();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetAlpha() const { return m_Alpha; }
    // Clamped to [0, 1]; an unchanged value does nothing.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool interactable);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool blocks);
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool ignore);
    // Tells the subtree ("OnCanvasGroupChanged") while the game object is active.
    void NotifyGroupChanged();

private:
    float m_Alpha = 1;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

class Transform;
// The product of the enabled groups' alphas from start up to, not including, stop; a group that ignores
// its parents ends the walk without the initial value.
float GetCanvasGroupAlpha(Transform* start, Transform* stop, float initial);
