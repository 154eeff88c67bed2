/*
 * Feeds the position, velocity and facing of a game object to the kit and puts that object's
 * filter units on the manager's FX_IgnoreVol group. AddToManager records the starting position,
 * joins the manager's list and applies the filters; from then on the manager calls Update and
 * FixedUpdate, and the update mode lets just one of them reach DoUpdate. Adding a component later
 * applies the filters again through the message handler.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Platform/AudioKit/AudioKit.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
void ListenerDidAddComponent(Object* receiver, int, MessageData&) { static_cast<AudioListener*>(receiver)->ApplyFilters(); }

Vector3f UnitOrZero(const Vector3f& v)
{
    // Lengths up to 0.00001 give the zero vector, which avoids dividing by zero.
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0, 0, 0);
}
} // namespace

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioListener)

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode), m_Node(this) {}

// The node lives inside this object, so it must leave the manager's list before the memory goes.
AudioListener::~AudioListener() { m_Node.RemoveFromList(); }

void AudioListener::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &ListenerDidAddComponent, kOnDidAddComponent.parameterClassID);
}

void AudioListener::AddToManager()
{
    // Without this the first velocity would be measured from the old position and show a jump.
    if (Transform* transform = GetGameObject().GetTransformComponent())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(*this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(*this);
}

void AudioListener::Update()
{
    // 0 means undecided: the mode is looked up on first use and then kept, 1 for fixed steps and 2
    // for frames.
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformComponent() : nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const float inverseStep = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetInvDeltaTime() : 0.0f;
    // Moving 0.5 units with an inverse step of 50 gives 25 units per second; without a time
    // manager the velocity is zero.
    const Vector3f velocity = (position - m_LastPosition) * inverseStep;
    const Quaternionf rotation = transform->GetRotation();
    const Vector3f up = UnitOrZero(RotateVectorByQuat(rotation, Vector3f(0, 1, 0)));
    const Vector3f forward = UnitOrZero(RotateVectorByQuat(rotation, Vector3f(0, 0, 1)));
    manager->UpdateListenerAttributes(position, velocity, forward, up);
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr || manager->GetChannelGroupFXIgnoreVolume() == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        AudioKit::DSP* unit = component != nullptr ? GetComponentFilterDSP(*component, true) : nullptr;
        if (unit == nullptr)
            continue;
        // The unit may already hang in a chain from an earlier call, so it is taken out before it
        // is added again.
        int result = unit->remove();
        if (result == AudioKit::kOK)
            result = manager->GetChannelGroupFXIgnoreVolume()->addDSP(unit, nullptr);
        if (result != AudioKit::kOK)
            ZANTH_LOG_ERROR("%s", AudioKit::ErrorString(result));
    }
}

void AudioListener::ReleaseFilterUnits()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Only effect filters are released here; script filters are cleaned up by
    // AudioManager::CloseKit.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (AudioFilter* filter = ObjectCast<AudioFilter>(gameObject->GetComponentPtrAtIndex(i)))
            filter->Cleanup();
}
