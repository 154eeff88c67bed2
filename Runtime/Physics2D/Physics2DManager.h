#pragma once

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/ListNode.h"

class Rigidbody2D;

// Drives the process's one 2D physics world from the frame: each fixed step steps the world, writes
// the bodies' poses back to their transforms (parents before children) and reports the step's contacts;
// once a frame it interpolates or extrapolates the bodies that ask for it. While it writes transforms
// itself, the colliders' (and during interpolation the bodies') transform reactions are switched off.
class Physics2DManager
{
public:
    static constexpr int kDepthListCount = 64;

    Physics2DManager();
    virtual ~Physics2DManager();

    virtual void FixedUpdate();
    virtual void Interpolate();

    // A body enters the list of its transform depth (clamped to 63); both lists are rebuilt lazily.
    void RegisterBody(Rigidbody2D& body);
    void UnregisterBody(Rigidbody2D& body);
    void SetTransformMessagesEnabled(bool enabled);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }
    // After a level's objects are gone: a world without bodies, joints or ground fixtures is made anew
    // with the settings' gravity.
    void RebuildWorldIfEmpty();

    // The depth lists in write-back order, for tests: calls visit for every registered body.
    template<class Visit>
    void ForEachBodyInWriteOrder(Visit visit)
    {
        for (auto& head : m_DepthLists)
            for (ListNodeOf<Rigidbody2D>* node = head.next; node != &head; node = node->next)
                visit(*node->data);
    }
    int GetInterpolationCount() const;

private:
    void SetMessageBits(bool enabled);

    ListNodeOf<Rigidbody2D> m_DepthLists[kDepthListCount];
    ListNodeOf<Rigidbody2D> m_InterpolationList;
    DynamicArray<int, alignof(int)> m_ColliderClasses;
    bool m_TransformMessagesEnabled = true;
    bool m_ListsDirty = true;
};

// The module record: made by the settings class's initialise step, destroyed by its clean-up step.
void CreatePhysics2DModule();
void DestroyPhysics2DModule();
// The manager, null without the module.
Physics2DManager* GetPhysics2DManager();
// The frame work of the module's descriptor.
void Physics2DFixedUpdate();
void Physics2DInterpolate();
