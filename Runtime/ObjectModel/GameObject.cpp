#include "Runtime/ObjectModel/GameObject.h"

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/SceneLogging.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
ActiveGameObjectLists* gActiveLists = nullptr;
ClassMessageTables* gHandlerTables = nullptr;
int gLargestComponentClassID = -1;

void UnlinkAll(GameObjectListNode& head)
{
    while (head.next != &head)
        head.next->RemoveFromList();
}

ClassMessageTables& HandlerTables()
{
    if (gHandlerTables == nullptr)
        gHandlerTables = ZANTH_NEW(ClassMessageTables, kMemManager)(kMemManager);
    return *gHandlerTables;
}
} // namespace

ActiveGameObjectLists* GetActiveGameObjectLists() { return gActiveLists; }

void GameObject::RegisterClass() { RegisterObjectClass<GameObject>(kConcreteClass); }

void GameObject::InitializeClass()
{
    if (gActiveLists != nullptr)
        return;
    gActiveLists = ZANTH_NEW(ActiveGameObjectLists, kMemBaseObject)();
    gActiveLists->tagged.MakeHead();
    gActiveLists->untagged.MakeHead();
}

void GameObject::CleanupClass()
{
    if (gActiveLists != nullptr)
    {
        UnlinkAll(gActiveLists->tagged);
        UnlinkAll(gActiveLists->untagged);
        ZANTH_DELETE(gActiveLists, kMemBaseObject);
        gActiveLists = nullptr;
    }
    DestroyMessageHandler();
    ZANTH_DELETE(gHandlerTables, kMemManager);
    gHandlerTables = nullptr;
    gLargestComponentClassID = -1;
}

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(kMemBaseObject)
{
    m_ActiveListNode.data = this;
}

GameObject::~GameObject() { m_ActiveListNode.RemoveFromList(); }

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateSupportedMessages();
    UpdateActiveListMembership();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    Object::SetHideFlags(flags);
    for (int i = 0; i < GetComponentCount(); ++i)
        if (Component* component = GetComponentPtrAtIndex(i))
            component->SetHideFlags(flags);
}

// ----- components -----

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component.Get() == component)
            return int(i);
    return -1;
}

Component* GameObject::FindComponentExactClassID(int classID) const
{
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == classID)
            return pair.component.Get();
    return nullptr;
}

Component* GameObject::FindComponentDerivedFrom(int classID) const
{
    for (const ComponentPair& pair : m_Component)
        if (Object::IsDerivedFrom(pair.classID, classID))
            return pair.component.Get();
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
        count += Object::IsDerivedFrom(pair.classID, classID);
    return count;
}

Component* GameObject::FindConflictingComponent(int classID) const
{
    const ComponentClassSet& conflicts = FindConflictingComponents(classID);
    if (conflicts.empty())
        return nullptr;
    for (const ComponentPair& pair : m_Component)
        for (int conflict : conflicts)
            if (Object::IsDerivedFrom(pair.classID, conflict))
                return pair.component.Get();
    return nullptr;
}

Transform* GameObject::GetTransformComponent() const
{
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == ClassID(Transform) || pair.classID == ClassID(RectTransform))
            return static_cast<Transform*>(pair.component.Get());
    return nullptr;
}

bool GameObject::PeekTransformComponent(Transform*& transform) const
{
    transform = nullptr;
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == ClassID(Transform) || pair.classID == ClassID(RectTransform))
        {
            Component* component = nullptr;
            if (!pair.component.PeekResolved(component))
                return false;
            transform = static_cast<Transform*>(component);
            return true;
        }
    return true;
}

void GameObject::AddComponentInternal(Component* component)
{
    ForgetSilentMessages();
    m_Component.push_back(ComponentPair{component->GetClassIDBits(), LazyPtr<Component>(component)});
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
    component->AwakeFromLoad(IsActive() ? kAwakeFromLoadActivation : kAwakeFromLoadManagerFromCode);
    MessageData data;
    data.SetObject(component, kOnDidAddComponent.parameterClassID);
    SendMessageAny(kOnDidAddComponent, data);
    UpdateSupportedMessages();
}

void GameObject::AddComponentNoAwake(Component* component)
{
    ForgetSilentMessages();
    m_Component.push_back(ComponentPair{component->GetClassIDBits(), LazyPtr<Component>(component)});
    component->SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    Component* component = m_Component[index].component.Get();
    for (size_t i = size_t(index); i + 1 < m_Component.size(); ++i)
        m_Component[i] = m_Component[i + 1];
    m_Component.pop_back();
    ForgetSilentMessages();
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    UpdateSupportedMessages();
}

void GameObject::SwapComponents(int first, int second)
{
    ComponentPair temp = m_Component[first];
    m_Component[first] = m_Component[second];
    m_Component[second] = temp;
}

// ----- activation -----

bool GameObject::IsActive() const
{
    if (m_IsActiveCached != 255)
        return m_IsActiveCached != 0;
    bool active = m_IsActive && !IsPersistent();
    if (active)
    {
        if (Transform* transform = GetTransformComponent())
            if (Transform* father = transform->GetParent())
            {
                GameObject* fatherObject = father->GetGameObjectPtr();
                active = fatherObject != nullptr && fatherObject->IsActive();
            }
    }
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    m_IsActive = true;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int mode)
{
    if (IsActive())
    {
        m_IsActive = false;
        ActivateAwakeRecursively(mode);
    }
    else
        m_IsActive = false;
}

void GameObject::RefreshActivation()
{
    if (m_IsActiveCached != 255)
        ActivateAwakeRecursively(0);
}

void GameObject::ActivateAwakeRecursively(int mode)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateRecursively(mode, queue);
    queue.AwakeFromLoadInScriptOrder(kAwakeFromLoadActivation);
}

void GameObject::ActivateRecursively(int mode, AwakeFromLoadQueue& queue)
{
    if (m_IsActivating)
    {
        ZANTH_SCENE_ERROR("GameObject is already being activated or deactivated.", this);
        return;
    }
    m_IsActivating = true;

    bool changed;
    bool state;
    if (m_IsActiveCached != 255)
    {
        bool old = m_IsActiveCached != 0;
        m_IsActiveCached = 255;
        state = IsActive();
        changed = old != state;
    }
    else
    {
        state = IsActive();
        changed = true;
    }

    // Children first, so the deepest components are told before their parents'.
    if (Transform* transform = GetTransformComponent())
        for (int i = 0; i < transform->GetChildCount(); ++i)
            if (Transform* child = transform->GetChildPtr(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    childObject->ActivateRecursively(mode, queue);

    if (changed)
    {
        // The list is read again at every step: a component may change it.
        for (int i = 0; i < GetComponentCount(); ++i)
        {
            Component* component = GetComponentPtrAtIndex(i);
            if (component == nullptr)
                continue;
            if (state)
            {
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
                component->Deactivate(mode);
        }
        if (state)
            UpdateActiveListMembership();
        else
            m_ActiveListNode.RemoveFromList();
    }
    m_IsActivating = false;
}

void GameObject::WillDestroyGameObject()
{
    m_IsDestroying = true;
    for (int i = 0; i < GetComponentCount(); ++i)
        if (Component* component = GetComponentPtrAtIndex(i))
            component->WillDestroyComponent();
}

void GameObject::UpdateActiveListMembership()
{
    m_ActiveListNode.RemoveFromList();
    if (gActiveLists == nullptr || !IsActive())
        return;
    m_ActiveListNode.InsertAtEnd(m_Tag != 0 ? gActiveLists->tagged : gActiveLists->untagged);
}

// ----- layer, tag -----

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= 32)
    {
        ZANTH_SCENE_ERROR("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                          static_cast<const Object*>(nullptr));
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    if (m_ActiveListNode.IsInList())
        UpdateActiveListMembership();
}

// ----- messages -----

void GameObject::UpdateSupportedMessages()
{
    ForgetSilentMessages();
    uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    uint32_t mask = 0;
    for (int i = 0; i < GetComponentCount(); ++i)
        if (Component* component = GetComponentPtrAtIndex(i))
            mask |= component->CalculateSupportedMessages();
    m_SupportedMessages = mask;
    if (mask == old)
        return;
    for (int i = 0; i < GetComponentCount(); ++i)
        if (Component* component = GetComponentPtrAtIndex(i))
            component->SupportedMessagesDidChange(mask);
}

namespace
{
// Who among these components could take a message, support bits aside (modules switch those off
// and on around their own work): a class handler of its own, or a general handler (scripts) whose
// can-handle test says yes. Unknown while one of them is not loaded.
struct Reach
{
    bool known = true;
    bool own = false;
    bool general = false;
    bool firstOnly = false; // the first component's own handler is all there is
};

template<class Container>
Reach ReachOf(const Container& components, const MessageHandler& handler, int index)
{
    Reach reach;
    int owners = 0;
    bool firstOwns = false;
    for (size_t i = 0; i < components.size(); ++i)
    {
        const ClassMessageTable* table = handler.GetClassTable(components[i].classID);
        if (table == nullptr || (table->HandlerAt(index) == nullptr && table->generalHandler == nullptr))
            continue;
        Component* component = components[i].component.Get();
        if (component == nullptr)
            return Reach{false};
        if (table->HandlerAt(index) != nullptr)
        {
            reach.own = true;
            ++owners;
            firstOwns = firstOwns || i == 0;
        }
        else
        {
            MessageData empty;
            if (table->canHandle == nullptr || table->canHandle(component, index, empty))
                reach.general = true;
        }
    }
    reach.firstOnly = owners == 1 && firstOwns && !reach.general;
    return reach;
}
} // namespace

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    int index = message.messageID;
    // Many notices (a rect's new size, a group's new opacity) reach nobody on most objects, and most
    // reach no script, every frame: that is found once and kept until the components, their scripts
    // or the class tables change.
    uint64_t bit = 0;
    if (uint32_t(index) < 64)
    {
        bit = uint64_t(1) << index;
        if (m_SilentEpoch != MessageHandler::s_DeliveryEpoch)
        {
            m_SilentEpoch = MessageHandler::s_DeliveryEpoch;
            m_SilentKnown = 0;
        }
        if ((m_SilentKnown & bit) == 0)
        {
            const Reach reach = ReachOf(m_Component, handler, index);
            if (reach.known)
            {
                m_SilentKnown |= bit;
                m_Silent = !reach.own && !reach.general ? m_Silent | bit : m_Silent & ~bit;
                m_NoGeneral = !reach.general ? m_NoGeneral | bit : m_NoGeneral & ~bit;
                m_FirstOnly = reach.firstOnly ? m_FirstOnly | bit : m_FirstOnly & ~bit;
            }
        }
        if ((m_SilentKnown & m_Silent & bit) != 0)
            return;
    }
    const MessageHandler::MessageRow row = handler.RowOf(index);
    size_t from = 0;
    // A transform's change notice mostly reaches the transform alone (a rect transform's own
    // handler): no walk over the others, unless the handler added components.
    if ((m_SilentKnown & m_FirstOnly & bit) != 0)
    {
        const size_t count = m_Component.size();
        const int classID = m_Component[0].classID;
        if (row.Has(classID))
            if (Component* component = m_Component[0].component.Get())
                handler.HandleMessage(classID, component, index, data, false);
        if (m_Component.size() == count)
            return;
        from = 1;
    }
    // The size is read again at every step: handlers may add components, which are reached too (and
    // make the object learn its messages again).
    for (size_t i = from; i < m_Component.size(); ++i)
    {
        int classID = m_Component[i].classID;
        if (!row.Has(classID))
            continue;
        if (Component* component = m_Component[i].component.Get())
            handler.HandleMessage(classID, component, index, data, (m_SilentKnown & m_NoGeneral & bit) == 0);
    }
}

bool GameObject::ReachesFirstComponentOnly(const MessageIdentifier& message) const
{
    const int index = message.messageID;
    if (uint32_t(index) >= 64 || m_SilentEpoch != MessageHandler::s_DeliveryEpoch)
        return false;
    return (m_SilentKnown & m_FirstOnly & (uint64_t(1) << index)) != 0;
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    int index = message.messageID;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        int classID = m_Component[i].classID;
        if (!handler.HasMessageCallback(classID, index))
            continue;
        Component* component = m_Component[i].component.Get();
        if (component != nullptr && handler.WillHandleMessage(component, classID, index))
            return true;
    }
    return false;
}

bool SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data)
{
    if (object == nullptr)
        return false;
    return GetMessageHandler().SendMessage(object->GetClassIDBits(), object, message.messageID, data);
}

void GameObject::InitializeMessageIdentifiers()
{
    CreateMessageHandler();
    GetMessageHandler().InitializeMessageIdentifiers();
    HandlerTables().clear();
}

void GameObject::RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageCallback* handler,
                                        int parameterClassID)
{
    if (gLargestComponentClassID < 0)
        for (int c = 0; c < kClassIDLimit; ++c)
            if (Object::IsDerivedFrom(c, ClassID(Component)))
                gLargestComponentClassID = c;
    ClassMessageTables& tables = HandlerTables();
    size_t count = size_t(std::max(classID, gLargestComponentClassID)) + 1;
    if (tables.size() < count)
        tables.resize(count);
    tables[classID].RegisterMessageCallback(message.messageID, handler, parameterClassID);
}

void GameObject::RegisterAllMessagesHandler(int classID, MessageCallback* handler, CanHandleMessageCallback* canHandle)
{
    ClassMessageTables& tables = HandlerTables();
    if (tables.size() < size_t(classID) + 1)
        tables.resize(size_t(classID) + 1);
    tables[classID].RegisterAllMessagesHandler(handler, canHandle);
}

void GameObject::InitializeMessageHandlers()
{
    int largest = -1;
    for (int c = 0; c < kClassIDLimit; ++c)
        if (Object::FindClassRecord(c) != nullptr)
            largest = c;
    ClassMessageTables& tables = HandlerTables();
    if (tables.size() < size_t(largest + 1))
        tables.resize(size_t(largest + 1));
    for (int c = 0; c <= largest; ++c)
    {
        const ClassRecord* record = Object::FindClassRecord(c);
        if (record == nullptr)
            continue;
        // The nearest base wins: AddBaseMessages fills only the slots still empty.
        for (const ClassRecord* base = record->base; base != nullptr; base = base->base)
            tables[c].AddBaseMessages(tables[base->classID]);
    }
    GetMessageHandler().Initialize(std::move(tables));
    tables.clear();
}

// ----- serialized form -----

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if ((transfer.GetFlags() & kIsCloningObject) == 0)
    {
        typedef std::pair<int32_t, PPtr<Component>> Pair;
        DynamicArray<Pair> list(kMemTempAlloc);
        if constexpr (!TransferFunction::kIsReading && !TransferFunction::kIsTypeTreeTransfer)
        {
            list.reserve(m_Component.size());
            for (const ComponentPair& pair : m_Component)
                list.push_back(Pair(pair.classID, PPtr<Component>(pair.component.GetInstanceID())));
        }
        transfer.Transfer(list, "m_Component", 0x10041);
        if constexpr (TransferFunction::kIsReading)
        {
            ForgetSilentMessages();
            m_Component.clear();
            m_Component.reserve(list.size());
            for (const Pair& pair : list)
            {
                ComponentPair entry{pair.first, LazyPtr<Component>()};
                entry.component.SetInstanceID(pair.second.GetInstanceID());
                m_Component.push_back(entry);
            }
        }
        else if constexpr (TransferFunction::kIsRemapping)
        {
            if (transfer.IsWritingPPtr())
                for (size_t i = 0; i < m_Component.size(); ++i)
                    m_Component[i].component.SetInstanceID(list[i].second.GetInstanceID());
        }
    }
    transfer.Transfer(m_Layer, "m_Layer");
    if constexpr (TransferFunction::kIsReading)
    {
        EngineString name;
        transfer.Transfer(name, "m_Name");
        m_Name.Assign(name.c_str(), GetMemoryLabel());
    }
    else if constexpr (TransferFunction::kIsWriting || TransferFunction::kIsTypeTreeTransfer)
    {
        EngineString name(m_Name.c_str());
        transfer.Transfer(name, "m_Name");
    }
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(GameObject)
