#pragma once

#include "Runtime/ObjectModel/Component.h"

// The component of a tree prefab: it asks its game object to hear "OnWillRenderObject" and then hands
// the wind at its mesh renderer's bounds, in the tree's local space, to that renderer as "_Wind".
class Tree : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(Tree, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Tree(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Tree() override;

    static void InitializeClass();
    uint32_t CalculateSupportedMessages() override { return 16; }
    void OnWillRenderObject();
};
