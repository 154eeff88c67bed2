#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/LazyPtr.h"

class GameObject;
struct MessageIdentifier;
struct MessageData;

// The part of a game object: attached to exactly one game object (or detached, with a null owner).
// Transforms, behaviours, renderers and the rest derive from it.
class Component : public EditorExtension
{
    ZANTH_DECLARE_OBJECT_CLASS(Component, EditorExtension)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Component(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Component() override;

    // Only resolves the game object; every component class calls it first from its own AwakeFromLoad.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Puts the component back into its game object's list when that list lost it.
    void CheckConsistency() override;
    // The game object's name; the class name when detached.
    const char* GetName() const override;
    // Renames the game object; nothing when detached.
    void SetName(const char* name) override;

    // The messages this component handles, as game-object mask bits (8: OnTransformChanged).
    virtual uint32_t CalculateSupportedMessages() { return 0; }
    // Told the game object's new mask when it changed.
    virtual void SupportedMessagesDidChange(uint32_t mask) { (void)mask; }
    // Called once when destruction starts.
    virtual void WillDestroyComponent() {}
    // Called when the game object leaves the active hierarchy (mode 0 ordinary, 2 removal, 3 destruction).
    virtual void Deactivate(int mode) { (void)mode; }

    // The owning game object, or null.
    GameObject* GetGameObjectPtr() const { return m_GameObject.Get(); }
    GameObject& GetGameObject() const { return *m_GameObject.Get(); }
    // Sets the owner directly (the caller keeps the game object's list in step).
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject.Set(gameObject); }
    InstanceID GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    // True when attached to a game object that is active in the hierarchy.
    bool IsActive() const;

    // The message to every component of the game object that handles it; nothing when detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);

protected:
    LazyPtr<GameObject> m_GameObject;
};
