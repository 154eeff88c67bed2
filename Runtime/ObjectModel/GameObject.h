#pragma once

#include <cstdint>

#include "Foundation/Utilities/ConstantString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/LazyPtr.h"
#include "Runtime/ObjectModel/ListNode.h"

class Transform;
class AwakeFromLoadQueue;
struct MessageIdentifier;
struct MessageData;
struct ClassMessageTable;
typedef void MessageCallback(Object* receiver, int messageIndex, MessageData& data);
typedef bool CanHandleMessageCallback(Object* receiver, int messageIndex, MessageData& data);

class GameObject;
// Node of the lists of active game objects; a head has no data.
typedef ListNodeOf<GameObject> GameObjectListNode;

// The two lists of game objects active in the hierarchy: tagged (m_Tag != 0) first, untagged second.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};

// The entity of the scene: a named object with a layer, a tag, an active flag and an ordered list of
// components. Main thread only.
class GameObject : public EditorExtension
{
    ZANTH_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    struct ComponentPair
    {
        int32_t classID;
        LazyPtr<Component> component;
    };
    typedef DynamicArray<ComponentPair> Container;

    explicit GameObject(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    // Unlinks from the active list and frees the list; destroying the components is not done here.
    ~GameObject() override;

    // Class callbacks: the active lists are created on initialize and destroyed on cleanup (with the
    // message dispatcher and the handler tables).
    static void InitializeClass();
    static void CleanupClass();

    // Runs UpdateSupportedMessages, then UpdateActiveListMembership.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The load-time repair of the component list (GameObjectRepair.cpp).
    void CheckConsistency() override;
    // Layer and tag back to 0.
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    // Stores the name under the object's own label.
    void SetName(const char* name) override;
    // Stores the hide flags and passes them to every component.
    void SetHideFlags(int flags) override;

    // ----- components -----
    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].component.Get(); }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].component.Get(); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    // Index of the entry holding the component, -1 when none.
    int GetComponentIndex(const Component* component) const;
    Component* FindComponentExactClassID(int classID) const;
    Component* FindComponentDerivedFrom(int classID) const;
    int CountDerivedComponents(int classID) const;
    // The first component conflicting with the class by the component rules, or null.
    Component* FindConflictingComponent(int classID) const;
    // The first Transform or RectTransform, or null.
    Transform* GetTransformComponent() const;
    Transform& GetTransform() const { return *GetTransformComponent(); }
    // The same without resolving a reference: false when the entry found is not resolved yet.
    bool PeekTransformComponent(Transform*& transform) const;
    template<class T> T* QueryComponent() const { return static_cast<T*>(FindComponentDerivedFrom(T::kClassID)); }

    // Appends, gives hide flags, links, wakes (8 when active, else 0), sends OnDidAddComponent and
    // updates the message mask.
    void AddComponentInternal(Component* component);
    // Appends and links only.
    void AddComponentNoAwake(Component* component);
    // Erases the entry, detaches the component and updates the mask; no deactivation, no destruction.
    void RemoveComponentAtIndex(int index);
    // Swaps two entries (the single-transform rule moves the transform to index 0).
    void SwapComponents(int first, int second);
    Container& GetComponentContainerInternal() { return m_Component; }

    // ----- activation -----
    // Active in the hierarchy: own flag, not persistent, and the father's game object active.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    // The activity as IsActive last worked it out, without working it out: false when it is not known.
    // Only reads, so jobs may ask side by side while the hierarchy stands still.
    bool PeekActive(bool& active) const
    {
        if (m_IsActiveCached == 255)
            return false;
        active = m_IsActiveCached != 0;
        return true;
    }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int mode);
    // Walks again when the cached state was ever computed (after the father changed).
    void RefreshActivation();
    // The activation walk with its own awake queue.
    void ActivateAwakeRecursively(int mode);
    void ActivateRecursively(int mode, AwakeFromLoadQueue& queue);
    bool IsActivating() const { return m_IsActivating; }
    bool IsDestroying() const { return m_IsDestroying; }
    // Sets the being-destroyed flag, then tells every component in list order.
    void WillDestroyGameObject();
    // Relinks at the end of the tagged or untagged list.
    void UpdateActiveListMembership();

    // ----- layer, tag -----
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    // 0..31; other values are refused with an error. Sends OnLayersChanged.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);

    // ----- messages -----
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();
    // The message to every component, in list order, whose class handles it.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    // True when some component handles the message.
    bool WillHandleMessage(const MessageIdentifier& message);
    // Drops what SendMessageAny learnt about messages that reach nobody here (a component's script or
    // handlers changed).
    void ForgetSilentMessages() { m_SilentKnown = 0; }
    // True when SendMessageAny has learnt that the message reaches the first component (the
    // transform) alone, through its own handler; false while that is not known.
    bool ReachesFirstComponentOnly(const MessageIdentifier& message) const;

    // Start-up: the dispatcher and its identifiers, handler registration per class, then the tables.
    static void InitializeMessageIdentifiers();
    static void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageCallback* handler,
                                       int parameterClassID);
    static void RegisterAllMessagesHandler(int classID, MessageCallback* handler, CanHandleMessageCallback* canHandle);
    static void InitializeMessageHandlers();

    // ----- repair (GameObjectRepair.cpp) -----
    // Exactly one transform kind, at index 0.
    void EnsureSingleTransform(bool preferTransform, bool force);

    GameObjectListNode& GetActiveListNode() { return m_ActiveListNode; }

private:
    Container m_Component;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    mutable uint8_t m_IsActiveCached = 255;
    bool m_IsDestroying = false;
    bool m_IsActivating = false;
    uint32_t m_SupportedMessages = 0;
    // Of the messages numbered below 64: which were looked at in epoch m_SilentEpoch, and of those
    // which reach no component, which reach no script and which reach the first component alone.
    uint32_t m_SilentEpoch = 0;
    uint64_t m_SilentKnown = 0;
    uint64_t m_Silent = 0;
    uint64_t m_NoGeneral = 0;
    uint64_t m_FirstOnly = 0;
    ConstantString m_Name;
    GameObjectListNode m_ActiveListNode;
};

// The active lists (created by the GameObject class's initialize callback), or null.
ActiveGameObjectLists* GetActiveGameObjectLists();

// Delivers a message to one object when its class handles it; true when delivered.
bool SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data);

// A component's class derives from T (tested through the derivation matrix).
template<class T>
inline T* DynamicCastComponent(Object* object) { return ObjectCast<T>(object); }
inline GameObject* DynamicCastToGameObject(Object* object) { return ObjectCast<GameObject>(object); }
