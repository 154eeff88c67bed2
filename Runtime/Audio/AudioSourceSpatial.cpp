// The source in space: the roll-off the kit asks for, and the per-channel 3D update.

#include <cmath>

#include "Runtime/Audio/AudioEffectFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// A curve of one key gives that key's value; otherwise the curve at t held inside its key range.
float EvaluateClampedToRange(const AnimationCurve& curve, float t)
{
    // One key spans no range to clamp to, so its value is returned directly. An empty curve gives
    // 0. With keys from 0 to 1, a t of 1.7 is evaluated at 1.
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    const std::pair<float, float> range = curve.GetRange();
    t = t < range.first ? range.first : (t > range.second ? range.second : t);
    return curve.Evaluate(t);
}
} // namespace

float AudioSource::EvaluateRolloff(float distance) const
{
    // Held until the return, because s below refers to the shared settings and their curve, not to
    // a copy.
    std::lock_guard<std::mutex> lock(m_RolloffLock);
    const RolloffSettings& s = m_RolloffSettings;
    float gain;
    switch (s.mode)
    {
    case kRolloffLogarithmic:
    {
        // The scale stretches just the part beyond the minimum distance. With minimum 1 and
        // distance 4, scale 1 gives 1/4, while scale 2 gives d = 1 + 2 * 3 = 7 and a gain of 1/7.
        float d = distance;
        if (distance > s.minDistance && s.rolloffScale != 1.0f)
            d = s.minDistance + s.rolloffScale * (distance - s.minDistance);
        // The floor keeps a distance of 0 from dividing by zero; the final clamp then brings the
        // result back to at most 1.
        gain = s.minDistance / (d > 0.000001f ? d : 0.000001f);
        break;
    }
    case kRolloffLinear:
    {
        // With 1 and 500, distance 250.5 gives 249.5 / 499 = 0.5. Equal distances would divide by
        // zero, so they give full gain.
        const float range = s.maxDistance - s.minDistance;
        gain = range > 0 ? (s.maxDistance - distance) / range : 1.0f;
        break;
    }
    case kRolloffCustom: gain = s.maxDistance > 0 ? s.curve.Evaluate(distance / s.maxDistance) : 1.0f; break;
    default: gain = 1.0f; break;
    }
    return gain < 0 ? 0 : (gain > 1 ? 1 : gain);
}

float AudioSource::RolloffCallback(AudioKit::Channel channel, float distance)
{
    // A channel that maps to no source is silent.
    AudioSource* source = GetFromChannel(channel);
    return source != nullptr ? source->EvaluateRolloff(distance) : 0.0f;
}

bool AudioSource::UpdateChannel3D(AudioKit::Channel channel, OneShot*)
{
    bool playing = false;
    // The result code matters here, not the flag: a channel that has stopped but still has a valid
    // handle goes on. False means the handle is empty or invalid; a missing transform still
    // returns true, with nothing applied.
    if (!channel || channel.isPlaying(&playing) == AudioKit::kErrInvalidHandle)
        return false;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformComponent() : nullptr;
    if (transform == nullptr)
        return true;
    const Vector3f position = transform->GetPosition();
    Vector3f velocity;
    if (Component* body = gameObject->FindComponentDerivedFrom(ClassID(Rigidbody)))
    {
        float v[3] = {0, 0, 0};
        GetIPhysics().GetRigidbodyVelocity(body, v);
        velocity = Vector3f(v[0], v[1], v[2]);
    }
    else
        velocity = (position - m_LastPosition) * (GetTimeManagerPtr() != nullptr ? GetTimeManager().GetInvDeltaTime() : 0.0f);
    // The cone faces the transform's forward axis (the cone angles are 360 here, so it is not heard).
    Vector3f cone = RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 0, 1));
    const float coneLength = Magnitude(cone);
    // A vector too short to normalise becomes zero, which avoids a division by almost nothing.
    cone = coneLength > 0.00001f ? cone / coneLength : Vector3f(0, 0, 0);
    const AudioKit::Vector orientation{cone.x, cone.y, cone.z};
    channel.set3DConeOrientation(&orientation);
    const AudioKit::Vector p{position.x, position.y, position.z}, v{velocity.x, velocity.y, velocity.z};
    channel.set3DAttributes(&p, &v);
    AudioManager* manager = GetAudioManagerPtr();
    // Without a listener there is no distance to work from, so pan level, spread and cutoff keep
    // their previous values.
    if (AudioListener* listener = manager != nullptr ? manager->GetAudioListener() : nullptr)
    {
        const float distance = Magnitude(position - listener->GetPosition());
        // The curves run over distance as a fraction of the maximum distance: 125 of 500 is read
        // at 0.25.
        const float t = m_MaxDistance > 0 ? distance / m_MaxDistance : 0.0f;
        channel.set3DPanLevel(EvaluateClampedToRange(m_PanLevelCustomCurve, t));
        if (GetAudioClip() != nullptr)
            channel.set3DSpread(EvaluateClampedToRange(m_SpreadCustomCurve, t) * 360.0f);
        if (AudioLowPassFilter* lowPass = static_cast<AudioLowPassFilter*>(gameObject->FindComponentDerivedFrom(ClassID(AudioLowPassFilter))))
            if (lowPass->GetCustomLowpassLevelCurve().GetKeyCount() >= 2)
            {
                const float level = EvaluateClampedToRange(lowPass->GetCustomLowpassLevelCurve(), t);
                // Level 0 gives 22000, level 0.5 gives 11005 and level 1 gives 10. A curve with
                // fewer than two keys never gets here, so a fixed cutoff is left alone.
                lowPass->SetCutoffFrequency(22000.0f - 21990.0f * level);
                lowPass->Update();
            }
    }
    m_LastPosition = position;
    return true;
}
