/*
 * Sends the state of a view's observed component to other players and applies the state that
 * arrives from them. SendState chooses the receivers and has Pack build one message, whose body
 * comes from the serializer matching the observed component; Unpack runs the same choice of
 * serializer over a received stream. Each serializer works through a DeltaStatePacker, and the
 * stream carries no field names, so writer and reader must visit the same values in the same
 * order. In delta mode the view keeps the last sent and last received state as raw bytes, and a
 * value crosses only when it differs from them. A first state, packed against nothing, has to
 * reach a player before updates do, and m_InitialStateSent tracks this per scope index.
 */
#include "Runtime/Networking/NetworkView.h"

#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Platform/NetKit/NetPeer.h"

namespace
{
// SendState passes one of the next two ids to Pack, which writes it just ahead of the view ID;
// Unpack uses it to tell a first state from an update.
constexpr uint8_t kMsgStateUpdate = 127;
constexpr uint8_t kMsgInitialState = 128;
// Goes in front of the timestamp when a client sends through the proxy.
constexpr uint8_t kMsgClientProxyPrefix = 133;
// Opens the wrapper for relayed players; the target address and then the complete message follow
// it.
constexpr uint8_t kMsgRelay = 134;
// In delta mode a float moves only when it differs by at least this much: 1.0 to 1.000001 stays
// home, 1.0 to 1.5 is sent.
constexpr float kPositionDelta = 0.00001f;
constexpr float kRotationDelta = 0.0001f;
} // namespace

// ----- the packer -----

DeltaStatePacker::DeltaStatePacker(bool reading, NetBitStream& stream, std::vector<uint8_t>* newState,
                                   const uint8_t* previous, size_t previousSize)
    : m_Stream(stream), m_Previous(previous), m_PreviousSize(previousSize), m_NewState(newState), m_Reading(reading)
{
}

// Takes the next value from the previous state. The position advances even when there is no
// previous data, so it stays in step with the order of Serialize calls. Past the end the result is
// a value-initialised T: with 8 stored bytes, a third float would need bytes 8 to 11, so it reads
// as 0 and the position moves to 12.
template<class T>
T DeltaStatePacker::Previous()
{
    T value{};
    if (m_Previous != nullptr && size_t(m_ReadPosition) + sizeof(T) <= m_PreviousSize)
        std::memcpy(&value, m_Previous + m_ReadPosition, sizeof(T));
    m_ReadPosition += int32_t(sizeof(T));
    return value;
}

// Appends the raw memory of the value to the state that the next message is compared with.
// Previous later reads it back by offset, so each Serialize call that consumes a previous value
// must record exactly one of the same size, changed or not.
template<class T>
void DeltaStatePacker::Record(const T& value)
{
    if (m_NewState == nullptr)
        return;
    // Byte by byte: the buffer keeps its capacity between sends, so this stays on the inline path.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i)
        m_NewState->push_back(bytes[i]);
}

// A separate changed flag would cost as much as the bool, so none is written. The previous value
// serves only to decide whether the message has anything new in it.
void DeltaStatePacker::Serialize(bool& value)
{
    // Always one bit, the value itself.
    if (m_NewState == nullptr)
    {
        // The read stands before m_OK so that it still runs after an earlier failure, and one
        // failure keeps m_OK false for the rest of the message.
        if (m_Reading)
            m_OK = m_Stream.ReadBit(value) && m_OK;
        else
            m_Stream.WriteBit(value), m_Written = true;
        return;
    }
    // Stored as one byte. The reader has no use for the value but must still take it, or all later
    // offsets would be off by one.
    const uint8_t previous = Previous<uint8_t>();
    if (m_Reading)
    {
        bool bit = false;
        if (m_Stream.ReadBit(bit))
            value = bit;
        else
            m_OK = false;
        // Recorded after a failed read too, which keeps the layout complete; Unpack discards the
        // whole state in that case.
        Record(uint8_t(value));
        return;
    }
    m_Stream.WriteBit(value);
    Record(uint8_t(value));
    // The bit is in the stream either way, but an unchanged bool does not by itself make the
    // message worth sending.
    if (uint8_t(value) != previous)
        m_Written = true;
}

namespace
{
// Decides whether a value has to be sent again. The threshold matters only for floats: against
// 0.50 with a limit of 0.01, 0.505 counts as the same and 0.52 as different.
template<class T>
bool DifferentEnough(const T& a, const T& b, float maxDelta)
{
    // Written as a negated "less than" so that NaN, for which each comparison is false, counts as
    // different. A limit of 0 makes every float different, even an equal one.
    if constexpr (std::is_same_v<T, float>)
        return !(std::fabs(a - b) < maxDelta);
    else
        return !(a == b);
}

// View ids have a wire form of their own and read themselves; the other kinds use the stream's
// overloads.
template<class T>
bool ReadValue(NetBitStream& s, T& v)
{
    if constexpr (std::is_same_v<T, NetworkViewID>)
        return v.Read(s);
    else
        return s.Read(v);
}

// Only a view ID can refuse to be written. The plain kinds report true through the comma operator,
// so the callers can treat both alike.
template<class T>
bool WriteValue(NetBitStream& s, const T& v)
{
    if constexpr (std::is_same_v<T, NetworkViewID>)
        return v.Write(s);
    else
        return s.Write(v), true;
}

template<class T>
struct PackedSize
{
    static constexpr size_t value = sizeof(T);
};
} // namespace

// One value of a kind: the same steps for bytes, integers, floats and view ids.
#define ZANTH_DELTA_SERIALIZE(T, MAXDELTA)                                                         \
    if (m_NewState == nullptr)                                                                     \
    {                                                                                              \
        if (m_Reading)                                                                             \
        {                                                                                          \
            T read{};                                                                              \
            if (ReadValue(m_Stream, read))                                                         \
                value = read;                                                                      \
            else                                                                                   \
                m_OK = false;                                                                      \
        }                                                                                          \
        else if (WriteValue(m_Stream, value))                                                      \
            m_Written = true;                                                                      \
        else                                                                                       \
            m_OK = false;                                                                          \
        return;                                                                                    \
    }                                                                                              \
    const T previous = Previous<T>();                                                              \
    if (m_Reading)                                                                                 \
    {                                                                                              \
        bool changed = false;                                                                      \
        T read = previous;                                                                         \
        if (!m_Stream.ReadBit(changed) || (changed && !ReadValue(m_Stream, read)))                 \
            m_OK = false;                                                                          \
        else                                                                                       \
            value = read;                                                                          \
        Record(value);                                                                             \
        return;                                                                                    \
    }                                                                                              \
    if (DifferentEnough(value, previous, MAXDELTA))                                                \
    {                                                                                              \
        m_Stream.WriteBit(true);                                                                   \
        if (!WriteValue(m_Stream, value))                                                          \
            m_OK = false;                                                                          \
        Record(value);                                                                             \
        m_Written = true;                                                                          \
    }                                                                                              \
    else                                                                                           \
    {                                                                                              \
        m_Stream.WriteBit(false);                                                                  \
        Record(previous);                                                                          \
    }

// Without a new state the value goes out whole, with no flag and no regard to the threshold. With
// one, a changed bit comes first and the value follows only if that bit is set: 5 after 5 costs
// one bit, 6 after 5 costs one bit plus the integer. When the bit is clear the reader takes the
// previous value, not whatever the caller passed in.
void DeltaStatePacker::Serialize(uint8_t& value) { ZANTH_DELTA_SERIALIZE(uint8_t, 0.0f) }
void DeltaStatePacker::Serialize(int32_t& value) { ZANTH_DELTA_SERIALIZE(int32_t, 0.0f) }
// An unsent change records the previous value instead of the current one, so slow drift adds up
// until it is sent. With a limit of 0.01 and a base of 0, 0.006 is held back and 0 is recorded;
// 0.012 is then compared with 0, not with 0.006, and goes out.
void DeltaStatePacker::Serialize(float& value, float maxDelta) { ZANTH_DELTA_SERIALIZE(float, maxDelta) }
// A view ID that cannot be written clears m_OK after its changed bit is already in the stream;
// Pack then empties the stream, so the half-written field is not sent.
void DeltaStatePacker::Serialize(NetworkViewID& value) { ZANTH_DELTA_SERIALIZE(NetworkViewID, 0.0f) }
#undef ZANTH_DELTA_SERIALIZE

// Handles a run of floats with the same bits as single Serialize calls. The two must stay
// interchangeable, because the reader always takes the single path while the delta writer takes
// the batch below.
void DeltaStatePacker::SerializeFloats(float* values, size_t count, float maxDelta)
{
    // Reading, and writing without a delta state, gain nothing from the batch and go value by
    // value.
    if (m_NewState == nullptr || m_Reading)
    {
        for (size_t i = 0; i < count; ++i)
            Serialize(values[i], maxDelta);
        return;
    }
    // Writing against the previous state: the new state grows once for the whole run.
    const size_t at = m_NewState->size();
    // The resize has to come before the pointer is taken, since it may move the buffer. Nothing in
    // the loop grows m_NewState, so the pointer stays valid to the end.
    m_NewState->resize(at + count * sizeof(float));
    uint8_t* recorded = m_NewState->data() + at;
    for (size_t i = 0; i < count; ++i)
    {
        const float previous = Previous<float>();
        float value = values[i];
        if (DifferentEnough(value, previous, maxDelta))
        {
            // Flag and value alternate for each float; grouping the flags would break the
            // single-value reader.
            m_Stream.WriteBit(true);
            m_Stream.Write(value);
            m_Written = true;
        }
        else
        {
            // As in the single path, the old value is what gets recorded, because that is what the
            // receiver still holds.
            m_Stream.WriteBit(false);
            value = previous;
        }
        std::memcpy(recorded + i * sizeof(float), &value, sizeof(float));
    }
}

// The array is copied back for the sake of reading; when writing, the values return unchanged.
void DeltaStatePacker::Serialize(Vector3f& value, float maxDelta)
{
    float v[3] = {value.x, value.y, value.z};
    SerializeFloats(v, 3, maxDelta);
    value = Vector3f(v[0], v[1], v[2]);
}

// Each component has its own flag. A turn about y away from identity (0, 0, 0, 1) changes only y
// and w, so in delta mode it costs four bits and two floats.
void DeltaStatePacker::Serialize(Quaternionf& value, float maxDelta)
{
    float v[4] = {value.x, value.y, value.z, value.w};
    SerializeFloats(v, 4, maxDelta);
    value.x = v[0], value.y = v[1], value.z = v[2], value.w = v[3];
}

// Raw bytes travel only without a delta state. In delta mode both ends pass over them: nothing
// enters the stream, nothing is recorded and the written flag stays as it was.
void DeltaStatePacker::Serialize(uint8_t* bytes, size_t length)
{
    if (m_NewState != nullptr)
        return;
    if (m_Reading)
        m_OK = m_Stream.ReadBytes(bytes, length) && m_OK;
    else
    {
        m_Stream.WriteBytes(bytes, length);
        m_Written = true;
    }
}

// ----- the serializers -----

bool SerializeTransformState(Component& component, DeltaStatePacker& packer)
{
    // The cast relies on the class check made in SerializeObserved.
    Transform& transform = static_cast<Transform&>(component);
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    // Position, rotation, scale is the wire order, and DeserializeTransformState has to follow it
    // with the same thresholds.
    packer.Serialize(position, kPositionDelta);
    packer.Serialize(rotation, kRotationDelta);
    packer.Serialize(scale, kPositionDelta);
    return packer.HasWritten();
}

// Reads everything into local copies and sets the transform in a single call at the end, so a
// message that breaks off halfway cannot leave a new position with an old rotation.
bool DeserializeTransformState(Component& component, DeltaStatePacker& packer)
{
    Transform& transform = static_cast<Transform&>(component);
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kPositionDelta);
    packer.Serialize(rotation, kRotationDelta);
    packer.Serialize(scale, kPositionDelta);
    // A damaged state moves nothing.
    if (packer.IsOK())
        transform.SetLocalTRS(rotation, position, scale);
    // The packer's reading paths do not raise the written flag, so this result says nothing about
    // success; Unpack asks IsOK instead.
    return packer.HasWritten();
}

// Serves both directions: when writing, the body fills the record before the loops; when reading,
// the loops fill it and the body receives it afterwards. Sharing the loops keeps the field order
// equal on both ends.
bool SerializeRigidbodyState(Component& body, DeltaStatePacker& packer)
{
    RigidbodyState3D state;
    if (packer.IsWriting())
        GetIPhysics().GetRigidbodyState(&body, state);
    for (float& value : state.position)
        packer.Serialize(value, kPositionDelta);
    for (float& value : state.rotation)
        packer.Serialize(value, kRotationDelta);
    for (float& value : state.velocity)
        packer.Serialize(value, kPositionDelta);
    for (float& value : state.angularVelocity)
        packer.Serialize(value, kPositionDelta);
    // The body gets the record only once every value has been read.
    if (packer.IsReading() && packer.IsOK())
        GetIPhysics().SetRigidbodyState(&body, state);
    return packer.HasWritten();
}

// Sends enabled, weight and time for each animation state, in the provider's order. The count is
// not part of the message: each end asks its own provider, so both need the same states in the
// same order for the fields to line up.
bool SerializeAnimationState(Component& component, DeltaStatePacker& packer)
{
    Animation& animation = static_cast<Animation&>(component);
    IAnimationStateNetworkProvider& provider = GetIAnimationStateNetworkProvider();
    const int count = provider.GetStateCount(animation);
    // Nothing to send or apply, and the later calls get a non-empty array.
    if (count <= 0)
        return false;
    std::vector<AnimationStateNetworkRecord> states(static_cast<size_t>(count), AnimationStateNetworkRecord{false, 0, 0});
    if (packer.IsWriting())
        provider.GetStates(animation, states.data(), count);
    for (AnimationStateNetworkRecord& state : states)
    {
        packer.Serialize(state.enabled);
        // A coarse limit: in delta mode a time that went from 1.000 to 1.005 is not sent yet.
        packer.Serialize(state.weight, 0.01f);
        packer.Serialize(state.time, 0.01f);
    }
    if (packer.IsReading() && packer.IsOK())
        provider.SetStates(animation, states.data(), count);
    return packer.HasWritten();
}

namespace
{
// The managed bit stream's first field holds the packer it stands for while the script runs.
void SetManagedPacker(ScriptingObjectPtr managed, DeltaStatePacker* packer)
{
    // The offset is looked up by field name rather than assumed, and a class without the field is
    // left untouched.
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(managed), "m_Ptr");
    if (field != nullptr)
        *reinterpret_cast<DeltaStatePacker**>(reinterpret_cast<char*>(managed) + ScriptingFieldGetOffset(field)) = packer;
}

// The managed twin of the message info.
struct ManagedStateInfo
{
    // Passed to the script by address, so the order and types of these fields must match the
    // managed struct.
    double timeStamp;
    int32_t sender;
    NetworkViewID viewID;
};
} // namespace

// Leaves the content to the script: its handler receives a managed stream that forwards to the
// packer, and it runs for sending and receiving alike. The handler must therefore touch the same
// values in the same order in both directions.
bool SerializeScriptState(Component& component, DeltaStatePacker& packer, const NetworkMessageInfo& info)
{
    ScriptBehaviour& behaviour = static_cast<ScriptBehaviour&>(component);
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    ScriptingClassPtr bitStreamClass = GetCommonScriptingClasses().bitStream;
    if (gameObject == nullptr || !gameObject->IsActive() || behaviour.GetInstance() == nullptr ||
        behaviour.GetMethods() == nullptr || bitStreamClass == nullptr)
        return false;
    // The table has one slot per script message; a null slot means that this script has no
    // handler, and its state is then empty.
    ScriptingMethodPtr method = behaviour.GetMethods()[kScriptOnSerializeNetworkView];
    if (method == nullptr)
        return false;
    ScriptingObjectPtr stream = ScriptingObjectNew(bitStreamClass);
    if (stream == nullptr)
        return false;
    // The managed object holds a raw pointer to a packer on the caller's stack. A script may keep
    // the stream object after the call, so the pointer is cleared below once the handler has
    // returned; nothing may return between the two steps.
    SetManagedPacker(stream, &packer);
    ManagedStateInfo managedInfo{info.timeStamp, info.sender, info.viewID};
    ScriptingInvocation invocation(method);
    invocation.object = behaviour.GetInstance();
    invocation.logContext = behaviour.GetInstanceID();
    invocation.arguments.AddObject(stream);
    // The message info is optional in the handler's signature, and the argument count has to match
    // the method's.
    if (ScriptingMethodGetParameterCount(method) == 2)
        invocation.arguments.AddStruct(&managedInfo);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // The packer lives only for this call.
    SetManagedPacker(stream, nullptr);
    return packer.HasWritten();
}

namespace
{
// Accepts derived classes as well as the class itself.
bool IsOfClass(const Object& object, int classID) { return Object::IsDerivedFrom(object.GetClassIDBits(), classID); }

// The observed kinds in the order they are tried; 0 when none matches.
bool SerializeObserved(Component& observed, DeltaStatePacker& packer, const NetworkMessageInfo& info, bool& supported)
{
    // Tells the caller the two kinds of false apart: a supported component with nothing new to
    // send, and one that no serializer handles.
    supported = true;
    if (IsOfClass(observed, ClassID(Rigidbody)))
        return SerializeRigidbodyState(observed, packer);
    if (IsOfClass(observed, ClassID(Transform)))
        return packer.IsReading() ? DeserializeTransformState(observed, packer) : SerializeTransformState(observed, packer);
    if (IsOfClass(observed, ClassID(Animation)))
        return SerializeAnimationState(observed, packer);
    // Compares the exact class, unlike the tests above, which also accept derived ones.
    if (observed.GetClassID() == ClassID(ScriptBehaviour))
        return SerializeScriptState(observed, packer, info);
    supported = false;
    return false;
}
} // namespace

// ----- the view -----

void NetworkView::RegisterClass() { RegisterObjectClass<NetworkView>(kConcreteClass); }

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) { m_Enabled = 1; }

// The manager keeps references to this view in two lists, so both must let go of it before the
// memory does. The manager may already be gone at shutdown.
NetworkView::~NetworkView()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        manager->RemoveView(*this);
        manager->RemoveFromAllViews(*this);
    }
}


// Scope, sent flags and the last states are not transferred; they belong to a running session and
// are built up again in it.
template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", 16);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(NetworkView)

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // Waking can happen more than once for the same view; the flag keeps it from being listed
    // twice.
    if (!m_InAllViews)
    {
        manager->AddToAllViews(*this);
        m_InAllViews = true;
    }
    GameObject* gameObject = GetGameObjectPtr();
    // Scene IDs are handed out only outside play mode. An ID already present, as on a copied
    // object, goes through validation, and the manager's answer replaces it.
    if (gameObject != nullptr && gameObject->IsActive() && !IsPlaying())
    {
        if (m_ViewID.IsUnset())
        {
            if (manager->GetDebugLevel() > 0)
                LogMessage("Allocating scene view ID to new object", 0, __FILE__, __LINE__, kLogModeLog);
            m_ViewID = manager->AllocateSceneViewID();
        }
        else
            m_ViewID = manager->ValidateSceneViewID(*this, m_ViewID);
    }
    // Comes after the allocation above so that a fresh scene ID receives the prefix too. IDs that
    // are not scene IDs keep theirs.
    if ((int(mode) & 1) && m_ViewID.IsSceneID())
        m_ViewID.m_LevelPrefix = manager->GetLevelPrefix();
}

void NetworkView::Reset()
{
    Super::Reset();
    // Falls back to the object's own transform, but only when nothing is observed yet, so an
    // earlier choice survives.
    if (GetObserved() == nullptr && GetGameObjectPtr() != nullptr)
        m_Observed = static_cast<Component*>(&GetGameObject().GetTransform());
}

// Does nothing when already listed, so repeated calls are harmless. The manager is told here
// whether the view synchronises, which is why a change of mode has to list it again.
void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || m_InManagerList)
        return;
    manager->AddView(*this, m_StateSynchronization != kStateSyncOff);
    m_InManagerList = true;
}

void NetworkView::RemoveFromManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveView(*this);
    m_InManagerList = false;
}

// Takes a listed view out, changes the mode and lists it again, in that order, since AddToManager
// passes on the mode it finds. Going from off to delta thus turns the manager's flag from false to
// true. An unlisted view only stores the mode.
void NetworkView::SetStateSynchronization(int mode)
{
    const bool listed = m_InManagerList;
    if (listed)
        RemoveFromManager();
    m_StateSynchronization = mode;
    if (listed)
        AddToManager();
}

Component* NetworkView::GetObserved() const { return m_Observed; }
void NetworkView::SetObserved(Component* component) { m_Observed = component; }

// Stores the ID and works out the owner's address from it, so the two should not be set
// separately. Without a manager there is no one to ask, and only the ID is kept.
void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
    {
        m_ViewID = viewID;
        return;
    }
    NetworkLogFull(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                   viewID.ToString().c_str());
    // Three cases follow. For a client with player id 2, an ID owned by 2 gives its own address
    // and one owned by 3 gives the zero address; the server looks up the address of whichever
    // player owns it.
    const int32_t owner = manager->GetViewIDAllocator().FindOwner(viewID);
    // -1 is nobody, even before this peer has a player id of its own.
    if (owner >= 0 && owner == manager->GetPlayerID())
        m_OwnerAddress = manager->GetPeer().GetInternalID();
    else if (manager->IsServer())
        m_OwnerAddress = manager->GetPlayerAddress(owner);
    else
        m_OwnerAddress = SystemAddress{0, 0};
    m_Scope.Resize(manager->GetScopeIndexCount(), true);
    m_ViewID = viewID;
}

void NetworkView::SetScope(uint32_t i, bool in)
{
    // Taken before the table grows, because the log text below depends on whether the index was
    // new.
    const bool inside = m_Scope.Inside(i);
    if (!inside)
        m_Scope.Resize(i + 1, false);
    m_Scope.Set(i, in);
    NetworkLog(this, inside ? "Scope index %d is now %s scope for %s" : "New scope index %d is now %s scope for %s",
               int(i), in ? "in" : "out of", m_ViewID.ToString().c_str());
}

// Asking can change the table: an index not covered yet counts as in scope and is stored that way.
bool NetworkView::IsInScope(uint32_t i)
{
    if (m_Scope.Inside(i))
        return m_Scope.Test(i);
    m_Scope.Resize(i + 1, false);
    m_Scope.Set(i, true);
    return true;
}

// An index beyond the table already counts as not sent, so only a true value is worth growing it
// for.
void NetworkView::SetInitialStateSent(uint32_t i, bool sent)
{
    if (m_InitialStateSent.Inside(i))
    {
        m_InitialStateSent.Set(i, sent);
        NetworkLog(this, "Initial state being sent to index %d", int(i));
    }
    else if (sent)
    {
        m_InitialStateSent.Resize(i + 1, false);
        m_InitialStateSent.Set(i, true);
    }
}

// With the flags gone, each player gets a first state again after a reconnect instead of an update
// built on a state it no longer has.
void NetworkView::ClearStateOnDisconnect()
{
    m_InitialStateSent.Free();
    m_OwnerAddress = SystemAddress{0, 0};
}

// Builds a complete message: proxy prefix if needed, timestamp, id, view ID, then the component's
// state. False can mean two things. After a failure the stream is empty; when merely nothing
// changed it still holds a full message. SendState relies on this difference for first states,
// where it checks the bit count and not the result.
bool NetworkView::Pack(NetBitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                       size_t previousSize, uint8_t id)
{
    Component* observed = GetObserved();
    // The stream is the manager's shared work stream and may still hold another view's message.
    stream.Reset();
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->IsClient() && manager->GetUseProxy())
        stream.Write(kMsgClientProxyPrefix);
    stream.Write(uint8_t(kNetTimestamp));
    stream.Write(manager != nullptr ? manager->GetStateTimeStamp() : GetNetworkTimeMs());
    stream.Write(id);
    // An id no form can carry would shift every later field: such a state is not sent.
    if (!m_ViewID.Write(stream))
    {
        NetworkError(this, "The view ID %s cannot be sent; its state is not synchronised", m_ViewID.ToString().c_str());
        stream.Reset();
        return false;
    }
    if (observed == nullptr)
    {
        stream.Reset();
        return false;
    }
    DeltaStatePacker packer(false, stream, newState, previous, previousSize);
    bool supported = false;
    // Only the view ID is filled in on the sending side; time and sender keep their defaults.
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    const bool written = SerializeObserved(*observed, packer, info, supported);
    if (supported)
    {
        // A failed value may have left a flag without its data, so none of the message is kept.
        if (!packer.IsOK())
            stream.Reset();
        return written && packer.IsOK();
    }
    NetworkError(this, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                 observed->GetClassName());
    stream.Reset();
    return false;
}

// With broadcast on, the address is the one player to leave out; with it off, the only one to send
// to. This and the group check apply on the server; a client sends to each entry in scope.
void NetworkView::SendState(const SystemAddress& address, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    NetPeer& peer = manager->GetPeer();
    // Sending changes no player entry, so the table is read in place.
    const std::vector<NetworkPlayerEntry>& players = manager->GetPlayers();
    const bool detailed = manager->GetDebugLevel() >= 2;
    // IsInScope stands last because it can grow the scope table; a player already ruled out should
    // leave no entry there.
    auto selected = [&](const NetworkPlayerEntry& e) {
        return (manager->IsClient() ||
                (manager->MaySend(e.address, m_Group) && (broadcast ? e.address != address : e.address == address))) &&
               IsInScope(uint32_t(e.scopeIndex));
    };
    NetBitStream& stream = manager->GetWorkStream();
    auto sendTo = [&](const NetworkPlayerEntry& e, NetReliability reliability, const char* failure,
                      const char* relayFailure) {
        if (e.relayed)
        {
            // The wrapper needs its own stream, since the packed message must stay intact for the
            // remaining players. It is copied by bit count because it need not end on a byte
            // boundary.
            NetBitStream relay;
            relay.Write(kMsgRelay);
            e.address.Write(relay);
            relay.WriteBits(stream.GetData(), stream.GetNumberOfBitsUsed(), false);
            if (!peer.Send(relay, kNetHighPriority, reliability, 0, manager->GetProxyAddress(), false))
                NetworkError(this, "%s", relayFailure);
        }
        else if (!peer.Send(stream, kNetHighPriority, reliability, 0, e.address, false))
            NetworkError(this, "%s", failure);
    };
    // Players that have the first state get the update, packed once for all of them (and only when
    // one needs it); then the others get the first state. Two passes keep the frame free of lists.
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    int packed = 0; // 0 not yet, 1 packed with something to send, -1 nothing to send
    for (const NetworkPlayerEntry& e : players)
    {
        // Players without a first state are left to the second pass. Their flag is set only there,
        // so nobody gets both messages from one call.
        if (!selected(e) || !m_InitialStateSent.Test(uint32_t(e.scopeIndex)))
            continue;
        if (packed == 0)
        {
            // The previous buffer is reused for the next state, so steady sends allocate nothing.
            m_NextSentState.clear();
            if (delta)
                m_NextSentState.reserve(m_LastSentState.size());
            packed = Pack(stream, delta ? &m_NextSentState : nullptr, delta ? m_LastSentState.data() : nullptr,
                          delta ? m_LastSentState.size() : 0, kMsgStateUpdate)
                         ? 1
                         : -1;
        }
        // The message is the same for all players, so if it holds nothing for one it holds nothing
        // for the rest.
        if (packed < 0)
            break;
        // A delta only makes sense on top of the one before it, so none may be lost or overtaken.
        // Whole states can be: the next one replaces whatever went missing.
        sendTo(e, delta ? kNetReliableOrdered : kNetUnreliableSequenced, "Failed to send state update",
               "Failed to send relayed state update");
    }
    if (packed > 0)
    {
        if (detailed)
            NetworkLogFull(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                           m_ViewID.ToString().c_str());
        // What was just sent becomes the base for the next comparison, and the old base becomes
        // the next scratch buffer. If nothing changed, the recorded state equals the old one and
        // no swap is needed.
        if (delta)
            m_LastSentState.swap(m_NextSentState);
    }
    bool initialPacked = false;
    std::vector<uint8_t> initialState;
    for (const NetworkPlayerEntry& e : players)
    {
        if (!selected(e) || m_InitialStateSent.Test(uint32_t(e.scopeIndex)))
            continue;
        SetInitialStateSent(uint32_t(e.scopeIndex), true);
        if (!initialPacked)
        {
            // With no previous state every value is compared with zero, and the receiver clears
            // its own base on this id, so both start alike. In delta mode a position of (0, 2, 0)
            // sends y in full and one bit each for x and z.
            Pack(stream, delta ? &initialState : nullptr, nullptr, 0, kMsgInitialState);
            initialPacked = true;
        }
        // The first state goes out whole, even when every value is zero.
        if (stream.GetNumberOfBitsUsed() > 0)
            sendTo(e, kNetReliableOrdered, "Failed to send initial update", "Failed to send relayed initial update");
    }
    if (initialPacked && stream.GetNumberOfBitsUsed() > 0)
    {
        if (detailed)
            NetworkLogFull(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                           broadcast ? "on" : "off", m_ViewID.ToString().c_str());
        // The next update is compared with the state the new players have just been given.
        if (delta)
            m_LastSentState.swap(initialState);
    }
}

// Expects a stream whose header, up to and including the view ID, has already been read, since the
// first bit taken here belongs to the component's state.
void NetworkView::Unpack(NetBitStream& stream, const NetworkMessageInfo& info, uint8_t id)
{
    // Emptying the base makes the packer's previous values zero, which matches how the sender
    // packed the first state.
    if (id == kMsgInitialState)
    {
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (!m_InitialStateReceived && m_StateSynchronization == kReliableDeltaCompressed)
    {
        // A delta without its base would give wrong values. In the other modes an update is
        // complete in itself and is accepted without a first state.
        NetworkError(this, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                     m_ViewID.ToString().c_str());
        return;
    }
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    std::vector<uint8_t> newState;
    if (delta)
        newState.reserve(m_LastReceivedState.size());
    DeltaStatePacker packer(true, stream, delta ? &newState : nullptr, delta ? m_LastReceivedState.data() : nullptr,
                            delta ? m_LastReceivedState.size() : 0);
    Component* observed = GetObserved();
    if (observed == nullptr)
    {
        LogMessage("Receiving state for an object whose network view exists but the observed object no longer exists", 0,
                   __FILE__, __LINE__, kLogModeLog);
        return;
    }
    bool supported = false;
    SerializeObserved(*observed, packer, info, supported);
    if (!supported)
    {
        LogMessage("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type",
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // The base is left alone as well, because a half-read state would spoil the decoding of later
    // deltas.
    if (!packer.IsOK())
    {
        NetworkError(this, "Received a damaged state update for view ID %s; it was not applied", m_ViewID.ToString().c_str());
        return;
    }
    if (GetNetworkManagerPtr() != nullptr && GetNetworkManagerPtr()->GetDebugLevel() >= 2)
        NetworkLogFull(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // Moves the base forward only after a complete read, in step with the swap in SendState.
    if (delta)
        m_LastReceivedState.swap(newState);
}
