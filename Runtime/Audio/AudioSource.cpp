/*
 * Plays sounds for a game object: one main channel, fed by a clip or a custom filter unit, plus
 * one-shot channels held as heap records in m_OneShots. Channels go into a dry group, which feeds
 * a wet group carrying the filter units unless effects are bypassed, and then one of the manager's
 * groups. Setters store a value and push it to the live channels, and ApplySettings replays them
 * for a new channel. Play and PlayOneShot register the source with the manager; Stop and
 * StopChannel end in FinishStop, which undoes that once no channel is left.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectFilters.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Rebuilds the chain so that the filter of an added component takes its place in it. A source
// without a wet group is left alone by ApplyFilters and picks the filter up at its next Play.
void SourceDidAddComponent(Object* receiver, int, MessageData&) { static_cast<AudioSource*>(receiver)->ApplyFilters(); }

// Reports and carries on: a failed kit call doesn't end the caller, which has to test the
// resulting pointer or channel itself.
void LogKitFailure(int result)
{
    if (result != AudioKit::kOK)
        ZANTH_LOG_ERROR("%s", AudioKit::ErrorString(result));
}

bool ManagerPaused()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetPause();
}

void DefaultCurveKey(AnimationCurve& curve, float value)
{
    // Old keys go first, so the curve ends up with a single key and thus one constant value.
    curve.GetKeys().clear();
    curve.AddKey(AnimationCurve::KeyframeType(0.0f, value));
}

void ClampSingleKey(AnimationCurve& curve)
{
    // One key makes the curve a constant, which is limited to 0..1: 1.7 becomes 1. Curves with no
    // key or with several pass unchanged.
    if (curve.GetKeyCount() != 1)
        return;
    float& value = curve.GetKeys()[0].value;
    value = value < 0 ? 0 : (value > 1 ? 1 : value);
    // The key was written through a reference, which the curve can't notice, so its cached data
    // has to be dropped by hand.
    curve.InvalidateCache();
}
} // namespace

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_Node(this), m_ScheduledNode(this)
{
    m_PanLevelCustomCurve.SetPreInfinity(kCurveWrapClamp);
    DefaultCurveKey(m_PanLevelCustomCurve, 1.0f);
    DefaultCurveKey(m_SpreadCustomCurve, 0.0f);
    // Fills the locked rolloff copy even without a manager, then with a scale of 1. ApplySettings
    // would refresh it too, but is called here just when a manager exists.
    RefreshRolloffSettings();
    if (GetAudioManagerPtr() != nullptr)
        ApplySettings();
}

AudioSource::~AudioSource()
{
    // The channels go with the source (their user data points at it); the game object's other
    // components may be gone already, so the filters are not walked here.
    if (m_Channel)
        m_Channel.stop();
    // The source owns these records. Each channel is stopped before its record is deleted, because
    // the channel's user data points at the record.
    for (OneShot* shot : m_OneShots)
    {
        shot->channel.stop();
        delete shot;
    }
    m_OneShots.clear();
    if (m_PlayingDSP != nullptr)
    {
        m_PlayingDSP->remove();
        // The custom filter holds a pointer to the source that plays it, which must be cleared
        // before this object is gone.
        void* user = nullptr;
        m_PlayingDSP->getUserData(&user);
        if (user != nullptr)
            static_cast<AudioCustomFilter*>(user)->SetPlayingSource(nullptr);
    }
    // The groups go after the channels that played into them. The nodes are unlinked directly and
    // not through FinishStop, since that calls DetachFilters, which walks the components.
    ReleaseGroups();
    m_Node.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
}

void AudioSource::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &SourceDidAddComponent, kOnDidAddComponent.parameterClassID);
}

// The strings name the stored values and often differ from the member names, so renaming a member
// must leave its string alone. An Align follows each run of bools. Cone settings, the
// ignore-listener flags and the sample position are not stored.
template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioSource)

AudioClip* AudioSource::GetAudioClip() const { return m_AudioClip; }

// The callback gets a null record for the main channel and the owning record for a one-shot, which
// is how setters tell them apart. It must not add or erase one-shots, as that would invalidate the
// loop. One-shot channels need no test, because PlayOneShot stores none without a channel.
template<class F>
void AudioSource::ForEachChannel(F f)
{
    if (m_Channel)
        f(m_Channel, static_cast<OneShot*>(nullptr));
    for (OneShot* shot : m_OneShots)
        f(shot->channel, shot);
}

bool AudioSource::ActiveForPlay()
{
    // A refusal is logged, so this belongs in real attempts to play and not in mere queries.
    if (GetEnabled() && GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        return true;
    LogMessage("Can not play a disabled audio source", 0, __FILE__, __LINE__, 0x200, GetInstanceID(), 0);
    return false;
}

// ----- groups, filters, settings -----

void AudioSource::SetupGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a ready manager the groups stay null, and ApplyFilters then returns early. The
    // groups are created once, but routing is redone on each call, so a changed bypass flag takes
    // effect here.
    if (manager == nullptr || manager->GetKitSystem() == nullptr || manager->GetChannelGroupFXUseVolume() == nullptr)
        return;
    AudioKit::System* system = manager->GetKitSystem();
    if (m_DryGroup == nullptr)
        LogKitFailure(system->createChannelGroup("Dry Group", &m_DryGroup));
    if (m_WetGroup == nullptr)
        LogKitFailure(system->createChannelGroup("Wet Group", &m_WetGroup));
    // Two flags pick one of four manager groups: with m_BypassListenerEffects set and
    // m_IgnoreListenerVolume clear, for example, the target is the NoFXUseVolume group.
    AudioKit::ChannelGroup* target =
        m_BypassListenerEffects ? (m_IgnoreListenerVolume ? manager->GetChannelGroupNoFXIgnoreVolume() : manager->GetChannelGroupNoFXUseVolume())
                                : (m_IgnoreListenerVolume ? manager->GetChannelGroupFXIgnoreVolume() : manager->GetChannelGroupFXUseVolume());
    if (m_DryGroup == nullptr || m_WetGroup == nullptr)
        return;
    // Bypassing effects links the dry group straight to the target, past the wet group that holds
    // the filter units. Otherwise the path is dry, wet, target.
    if (m_BypassEffects)
        LogKitFailure(target->addGroup(m_DryGroup));
    else
    {
        LogKitFailure(m_WetGroup->addGroup(m_DryGroup));
        LogKitFailure(target->addGroup(m_WetGroup));
    }
    if (GameObject* gameObject = GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (AudioFilter* filter = ObjectCast<AudioFilter>(gameObject->GetComponentPtrAtIndex(i)))
                if (AudioKit::DSP* unit = filter->GetDSP())
                    unit->setActive(!m_BypassEffects);
    // Sent to the channels already playing, so a change of m_BypassReverbZones reaches them as
    // well.
    const AudioKit::ReverbChannelProperties reverb{0, m_BypassReverbZones ? -10000 : 0, 0, nullptr};
    ForEachChannel([&](AudioKit::Channel channel, OneShot*) { channel.setReverbProperties(&reverb); });
}

// Appends to out in component order and doesn't clear it. The create flag is handed on:
// ApplyFilters and Play pass true, while DetachFilters passes false because taking filters off
// should not make new ones.
void AudioSource::GetFilterDSPs(std::vector<AudioKit::DSP*>& out, bool create)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (Component* component = gameObject->GetComponentPtrAtIndex(i))
            if (AudioKit::DSP* unit = GetComponentFilterDSP(*component, create))
                out.push_back(unit);
}

void AudioSource::ApplyFilters()
{
    if (m_WetGroup == nullptr)
        return;
    std::vector<AudioKit::DSP*> units;
    GetFilterDSPs(units, true);
    for (AudioKit::DSP* unit : units)
    {
        // The unit being played is the sound's source and not an effect on it; moving it into the
        // wet group would take it away from its channel.
        if (unit == m_PlayingDSP)
            continue;
        // Each unit is taken out before it is added, so repeated calls rebuild the chain in
        // component order and don't attach a unit twice.
        LogKitFailure(unit->remove());
        LogKitFailure(m_WetGroup->addDSP(unit, nullptr));
    }
}

void AudioSource::DetachFilters()
{
    std::vector<AudioKit::DSP*> units;
    GetFilterDSPs(units, false);
    for (AudioKit::DSP* unit : units)
        LogKitFailure(unit->remove());
}

// Passes the fields back through their setters, which clamps them and pushes them to the live
// channels. A new channel must already be in m_Channel or m_OneShots to be reached.
void AudioSource::ApplySettings()
{
    SetOutsideConeAngle(m_ConeOutsideAngle);
    SetInsideConeAngle(m_ConeInsideAngle);
    SetOutsideConeVolume(m_ConeOutsideVolume);
    SetupGroups();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    // The minimum goes before the maximum, because SetMaxDistance uses it as a floor: with 10 and
    // 5 stored, the maximum becomes 10.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan2D);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && m_Channel)
        m_Channel.setMode(clip->Get3D() ? AudioKit::kMode3D : AudioKit::kMode2D);
}

void AudioSource::ReleaseGroups()
{
    if (m_DryGroup != nullptr)
        LogKitFailure(m_DryGroup->release());
    // Null makes the next SetupGroups create a fresh group; the same holds for the wet group.
    m_DryGroup = nullptr;
    if (m_WetGroup != nullptr)
        LogKitFailure(m_WetGroup->release());
    m_WetGroup = nullptr;
}

// ----- playback -----

void AudioSource::Play(double delay)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (!ActiveForPlay())
        return;
    // Comes before the channel is made, as the dry group is needed to route it.
    SetupGroups();
    AudioClip* clip = GetAudioClip();
    // Having no clip is allowed and leads to the custom filter path further down; a clip that
    // isn't ready ends the call without a message.
    if (clip != nullptr && !clip->ReadyToPlay())
        return;
    // A source that ignores the listener's pause starts at once even while the manager is paused.
    const bool pausedNow = manager->GetPause() && !m_IgnoreListenerPause;
    if (m_Channel)
    {
        m_Channel.setChannelGroup(m_DryGroup);
        // A paused channel is resumed; one that is running, or whose handle no longer answers, is
        // stopped and started anew.
        bool paused = false;
        if (m_Channel.getPaused(&paused) == AudioKit::kOK && paused)
        {
            // A resume: the channel goes on from where it was.
            ApplySettings();
            m_Channel.setPaused(pausedNow);
            if (clip != nullptr)
                m_Channel.setMode(clip->Get3D() ? AudioKit::kMode3D : AudioKit::kMode2D);
            manager->AddAudioSource(*this, pausedNow);
            return;
        }
        // One-shots go on playing. If there are none, FinishStop also detaches the filters and
        // drops the source from the manager; ApplyFilters and AddAudioSource further down put both
        // back.
        Stop(false);
    }
    if (clip != nullptr)
        m_Channel = clip->CreateChannel(this);
    else
    {
        std::vector<AudioKit::DSP*> units;
        GetFilterDSPs(units, true);
        if (units.empty())
            return;
        // Without a clip the first filter unit is the sound, and it must be a custom one: type 0,
        // with its AudioCustomFilter as user data. If a unit of another type comes first, the call
        // is refused even when a custom filter follows.
        void* user = nullptr;
        units[0]->getUserData(&user);
        int type = 0;
        units[0]->getType(&type);
        if (type != 0 || user == nullptr)
        {
            LogMessage(Format("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                              "audiosource (%s).",
                              GetGameObject().GetName()).c_str(),
                       0, __FILE__, __LINE__, 0x200, GetInstanceID(), 0);
            return;
        }
        AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(user);
        filter->SetPlayingSource(this);
        // Has to be set before ApplyFilters runs, which would otherwise put this unit into the wet
        // group. It is removed from its present chain before it is played.
        m_PlayingDSP = units[0];
        m_PlayingDSP->remove();
        LogKitFailure(manager->GetKitSystem()->playDSP(-1, m_PlayingDSP, true, &m_Channel));
        if (m_Channel)
            LogKitFailure(m_Channel.setMode(AudioKit::kMode3D));
    }
    if (!m_Channel)
        return;
    m_Channel.setChannelGroup(m_DryGroup);
    ApplyFilters();
    m_Channel.setUserData(this);
    ApplySettings();
    UpdateChannel3D(m_Channel, nullptr);
    // Starts at the offset kept by SetTime, counted in samples.
    m_Channel.setPosition(m_SamplePosition, AudioKit::kTimeUnitPCM);
    manager->ScheduleSource(*this, delay);
    m_UserPaused = false;
    // The pause state is settled after routing, filters, settings, position and schedule are on
    // the channel.
    m_Channel.setPaused(pausedNow);
    manager->AddAudioSource(*this, pausedNow);
}

void AudioSource::FinishStop()
{
    // Filters and registration are shared by the main channel and the one-shots, so they stay
    // until the last of them is gone. Callers must therefore clear their handle or record first.
    if (!m_OneShots.empty() || m_Channel)
        return;
    DetachFilters();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(*this);
    else
    {
        m_Node.RemoveFromList();
        m_ScheduledNode.RemoveFromList();
    }
}

void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    if (m_Channel)
        m_Channel.stop();
    // An empty handle is what marks "no main channel"; with the old one left in place, FinishStop
    // would return without cleaning up.
    m_Channel = AudioKit::Channel();
    if (stopOneShots)
    {
        for (OneShot* shot : m_OneShots)
        {
            shot->channel.stop();
            delete shot;
        }
        m_OneShots.clear();
    }
    // Takes the custom filter unit out and clears its link to this source, so that it can serve as
    // an ordinary filter again.
    if (m_PlayingDSP != nullptr)
    {
        m_PlayingDSP->remove();
        void* user = nullptr;
        m_PlayingDSP->getUserData(&user);
        if (user != nullptr)
            static_cast<AudioCustomFilter*>(user)->SetPlayingSource(nullptr);
        m_PlayingDSP = nullptr;
    }
    FinishStop();
}

// Ends one channel and leaves the others alone. A channel that isn't the main one is looked up
// among the one-shots; if it isn't found there, nothing is stopped.
void AudioSource::StopChannel(AudioKit::Channel channel)
{
    if (m_Channel && channel == m_Channel)
    {
        m_HasScheduledStart = false;
        m_Channel.stop();
        m_Channel = AudioKit::Channel();
        if (m_PlayingDSP != nullptr)
        {
            m_PlayingDSP->remove();
            void* user = nullptr;
            m_PlayingDSP->getUserData(&user);
            if (user != nullptr)
                static_cast<AudioCustomFilter*>(user)->SetPlayingSource(nullptr);
            m_PlayingDSP = nullptr;
        }
    }
    else
    {
        for (size_t i = 0; i < m_OneShots.size(); ++i)
            if (m_OneShots[i]->channel == channel)
            {
                m_OneShots[i]->channel.stop();
                delete m_OneShots[i];
                m_OneShots.erase(m_OneShots.begin() + ptrdiff_t(i));
                // The search must end here, as the erase has shifted the records behind index i.
                break;
            }
    }
    FinishStop();
}

// Affects the main channel; one-shots have PauseOneShots.
void AudioSource::Pause()
{
    m_UserPaused = true;
    if (m_Channel)
        m_Channel.setPaused(true);
}

bool AudioSource::IsPlaying() const
{
    if (!m_Channel)
        return false;
    // Works on a copy of the handle because this method is const. One-shots don't count as playing
    // here.
    AudioKit::Channel channel = m_Channel;
    bool playing = false, paused = false;
    channel.isPlaying(&playing);
    if (channel.getPaused(&paused) != AudioKit::kOK)
        return false;
    // Unless Pause was called, a channel that answers counts as playing, even while the manager
    // holds it paused. After Pause the kit's own state decides.
    if (!m_UserPaused)
        return true;
    return playing && !paused;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (!ActiveForPlay())
        return;
    SetupGroups();
    // The record is made first because the channel's user data needs its address. If no channel
    // came of it, the record is deleted and the list stays as it was.
    OneShot* shot = new OneShot{clip.CreateChannel(this), &clip, volumeScale, this};
    ApplyFilters();
    if (!shot->channel)
    {
        delete shot;
        return;
    }
    // A one-shot's user data is its record with the lowest bit set.
    shot->channel.setUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(shot) | 1));
    // The bit is free because a OneShot is aligned to more than one byte, so the low bit of its
    // address is 0. GetFromChannel clears it again.
    if (m_DryGroup != nullptr)
        shot->channel.setChannelGroup(m_DryGroup);
    const Vector3f position = GetGameObject().GetTransformComponent() != nullptr
                                  ? GetGameObject().GetTransformComponent()->GetPosition()
                                  : Vector3f(0, 0, 0);
    const AudioKit::Vector p{position.x, position.y, position.z};
    shot->channel.set3DAttributes(&p, nullptr);
    // The record must be in the list before ApplySettings, or the setters would miss it. With
    // m_Volume 0.5 and volumeScale 0.4 its channel gets 0.2.
    m_OneShots.push_back(shot);
    ApplySettings();
    const bool pausedNow = manager->GetPause() && !m_IgnoreListenerPause;
    shot->channel.setPaused(pausedNow);
    manager->AddAudioSource(*this, pausedNow);
}

void AudioSource::SetTime(float seconds)
{
    if (m_Channel)
        m_Channel.setPosition(uint32_t(seconds * 1000.0f), AudioKit::kTimeUnitMS);
    AudioClip* clip = GetAudioClip();
    m_SamplePosition = clip != nullptr ? uint32_t(double(clip->GetFrequency()) * seconds) : 0;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    const InstanceID id = clip != nullptr ? clip->GetInstanceID() : 0;
    // Setting the clip that is already there doesn't interrupt it. A different one, or null in
    // place of a clip, stops the main channel and the one-shots first.
    if (id == m_AudioClip.GetInstanceID())
        return;
    Stop(true);
    m_AudioClip = PPtr<AudioClip>(clip);
}

void AudioSource::PauseOneShots()
{
    for (OneShot* shot : m_OneShots)
        shot->channel.setPaused(true);
}

void AudioSource::ResumeOneShots()
{
    // One-shots stay paused if the manager is still paused and this source doesn't ignore that.
    const bool pausedNow = ManagerPaused() && !m_IgnoreListenerPause;
    for (OneShot* shot : m_OneShots)
        shot->channel.setPaused(pausedNow);
}

// Pushes a scheduled start back by a number of DSP clock ticks; without a channel or a scheduled
// start there is nothing to move.
void AudioSource::DelayScheduledTimes(uint64_t ticks)
{
    if (!m_Channel || !m_HasScheduledStart)
        return;
    uint32_t hi = 0, lo = 0;
    m_Channel.getDelay(AudioKit::kDelayDSPClockStart, &hi, &lo);
    // The clock is 64 bits wide but passed as two halves, so they are joined before adding to let
    // the carry through: hi 0 and lo 0xFFFFFFF0 plus 0x20 give hi 1 and lo 0x10.
    const uint64_t clock = (uint64_t(hi) << 32 | lo) + ticks;
    m_Channel.setDelay(AudioKit::kDelayDSPClockStart, uint32_t(clock >> 32), uint32_t(clock));
}

void AudioSource::Cleanup()
{
    // Playback ends before the filters are cleaned up, since one of their units may be the sound
    // being played. The groups that held the units are released last.
    Stop(true);
    if (GameObject* gameObject = GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (AudioFilter* filter = ObjectCast<AudioFilter>(component))
                filter->Cleanup();
            else if (ScriptBehaviour* behaviour = ObjectCast<ScriptBehaviour>(component))
                if (void* custom = behaviour->GetAudioCustomFilterDSP())
                    static_cast<AudioCustomFilter*>(custom)->Cleanup();
        }
    ReleaseGroups();
}

// Finds the source behind a channel of either kind: Play stores the source itself, PlayOneShot a
// tagged record. A channel without user data, or one that fails to answer, gives null.
AudioSource* AudioSource::GetFromChannel(AudioKit::Channel channel)
{
    void* user = nullptr;
    if (channel.getUserData(&user) != AudioKit::kOK || user == nullptr)
        return nullptr;
    const uintptr_t bits = reinterpret_cast<uintptr_t>(user);
    if ((bits & 1) != 0)
        return reinterpret_cast<OneShot*>(bits & ~uintptr_t(1))->source;
    return static_cast<AudioSource*>(user);
}

// ----- setters -----

void AudioSource::SetVolume(float volume)
{
    m_Volume = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
    // A one-shot's own scale is multiplied in again from the stored volume, so repeated calls
    // don't build up.
    ForEachChannel([&](AudioKit::Channel channel, OneShot* shot) {
        channel.setVolume(shot != nullptr ? m_Volume * shot->volumeScale : m_Volume);
    });
}

void AudioSource::SetPitch(float pitch)
{
    // Infinite and NaN values are refused and the old pitch stays.
    if (std::isinf(pitch))
    {
        ZANTH_LOG_ERROR("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(pitch))
    {
        ZANTH_LOG_ERROR("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    AudioClip* clip = GetAudioClip();
    // Downloaded clips are held to 0..3, so -1 becomes 0. For other clips this setter sets no
    // limit; CheckConsistency limits the field to -3..3.
    if (clip != nullptr && clip->IsFromDownload())
        pitch = pitch < 0 ? 0 : (pitch > 3 ? 3 : pitch);
    m_Pitch = pitch;
    ForEachChannel([&](AudioKit::Channel channel, OneShot* shot) {
        // A main channel without a clip plays a filter unit, so there is no sound to take a base
        // frequency from.
        if (shot == nullptr && clip == nullptr)
            return;
        AudioKit::Sound* sound = nullptr;
        float frequency = 0;
        if (channel.getCurrentSound(&sound) != AudioKit::kOK || sound == nullptr ||
            sound->getDefaults(&frequency, nullptr) != AudioKit::kOK)
            return;
        // Starts from the sound's default frequency and not the current one, so calls don't add
        // up: 44100 at pitch 1.5 gives 66150.
        channel.setFrequency(frequency * m_Pitch);
    });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = priority < 0 ? 0 : (priority > 255 ? 255 : priority);
    ForEachChannel([&](AudioKit::Channel channel, OneShot*) { channel.setPriority(m_Priority); });
}

void AudioSource::ApplyMinMax()
{
    ForEachChannel([&](AudioKit::Channel channel, OneShot*) { channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
    // The distances are also part of the locked rolloff copy, which would otherwise keep the old
    // ones.
    RefreshRolloffSettings();
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = distance < 0 ? 0 : distance;
    ApplyMinMax();
}

void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = distance < m_MinDistance ? m_MinDistance : distance;
    ApplyMinMax();
}

void AudioSource::SetPan(float pan)
{
    m_Pan2D = pan < -1 ? -1 : (pan > 1 ? 1 : pan);
    ForEachChannel([&](AudioKit::Channel channel, OneShot*) { channel.setPan(m_Pan2D); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = level < 0 ? 0 : (level > 5 ? 5 : level);
    ForEachChannel([&](AudioKit::Channel channel, OneShot*) { channel.set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots are always set to loop off, whatever the source's flag says; a looping one would
    // not end by itself.
    ForEachChannel([&](AudioKit::Channel channel, OneShot* shot) {
        channel.setMode(shot == nullptr && loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff);
    });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([&](AudioKit::Channel channel, OneShot*) { channel.setMute(mute); });
}

// The kit takes the three cone values in one call, so each cone setter sends all of them.
void AudioSource::ApplyConeSettings()
{
    ForEachChannel([&](AudioKit::Channel channel, OneShot*) {
        channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    });
}

void AudioSource::SetInsideConeAngle(float angle)
{
    m_ConeInsideAngle = angle;
    ApplyConeSettings();
}

void AudioSource::SetOutsideConeAngle(float angle)
{
    m_ConeOutsideAngle = angle;
    ApplyConeSettings();
}

void AudioSource::SetOutsideConeVolume(float volume)
{
    m_ConeOutsideVolume = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
    ApplyConeSettings();
}

void AudioSource::SetRolloffMode(int mode)
{
    m_RolloffMode = mode;
    RefreshRolloffSettings();
}

// Copies mode, distances, scale and curve under m_RolloffLock, so code that takes the same lock
// sees one matching set. Whoever writes these fields directly has to call this afterwards, as
// CheckConsistency does.
void AudioSource::RefreshRolloffSettings()
{
    AudioManager* manager = GetAudioManagerPtr();
    std::lock_guard<std::mutex> lock(m_RolloffLock);
    m_RolloffSettings.mode = m_RolloffMode;
    m_RolloffSettings.minDistance = m_MinDistance;
    m_RolloffSettings.maxDistance = m_MaxDistance;
    m_RolloffSettings.rolloffScale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    m_RolloffSettings.curve = m_RolloffCustomCurve;
}

// ----- object life -----

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = m_Volume < 0 ? 0 : (m_Volume > 1 ? 1 : m_Volume);
    m_Priority = m_Priority < 0 ? 0 : (m_Priority > 255 ? 255 : m_Priority);
    m_Pitch = m_Pitch < -3 ? -3 : (m_Pitch > 3 ? 3 : m_Pitch);
    m_DopplerLevel = m_DopplerLevel < 0 ? 0 : (m_DopplerLevel > 5 ? 5 : m_DopplerLevel);
    m_MinDistance = m_MinDistance < 0 ? 0 : m_MinDistance;
    // The maximum is kept a tiny step above the minimum: 1 and 1 become 1 and about 1.000001.
    m_MaxDistance = m_MaxDistance < m_MinDistance + 0.000001f ? m_MinDistance + 0.000001f : m_MaxDistance;
    // An empty curve gets a default: rolloff falls from 1 at 0 to 0 at 1, pan level is a constant
    // 1 and spread a constant 0.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(AnimationCurve::KeyframeType(1.0f, 0.0f));
    }
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        DefaultCurveKey(m_PanLevelCustomCurve, 1.0f);
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        DefaultCurveKey(m_SpreadCustomCurve, 0.0f);
    ClampSingleKey(m_RolloffCustomCurve);
    ClampSingleKey(m_PanLevelCustomCurve);
    ClampSingleKey(m_SpreadCustomCurve);
    RefreshRolloffSettings();
}

void AudioSource::Reset()
{
    Super::Reset();
    m_ConeInsideAngle = m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_Loop = m_Mute = m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    // The curves are emptied on purpose, so that CheckConsistency fills in the defaults. The new
    // values reach live channels when ApplySettings next runs.
    m_RolloffCustomCurve.GetKeys().clear();
    m_PanLevelCustomCurve.GetKeys().clear();
    m_SpreadCustomCurve.GetKeys().clear();
    CheckConsistency();
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
    // An inactive source doesn't get this call, though ApplySettings sets up the groups in either
    // case.
    if (active)
        SetupGroups();
    ApplySettings();
    if (active && (int(mode) & (0x1 | 0x4 | 0x8)) != 0 && GetGameObject().GetTransformComponent() != nullptr)
        m_LastPosition = GetGameObject().GetTransformComponent()->GetPosition();
    Super::AwakeFromLoad(mode);
}

void AudioSource::AddToManager()
{
    // The leading :: picks the global IsPlaying, which this class's own method would otherwise
    // hide. A source that doesn't start here isn't registered with the manager; Play does that.
    if (m_PlayOnAwake && IsPlaying() == false && GetEnabled() && GetGameObjectPtr() != nullptr &&
        GetGameObject().IsActive() && ::IsPlaying())
        Play(0);
}

// Stopping everything empties the channel and the list, so FinishStop takes the source out of the
// manager.
void AudioSource::RemoveFromManager() { Stop(true); }

void AudioSource::Deactivate(int mode)
{
    // Mode 1 skips the base class as well and keeps the groups. In other modes they are released,
    // and the next SetupGroups creates them again.
    if (mode == 1)
        return;
    Super::Deactivate(mode);
    ReleaseGroups();
}

void AudioSource::Update()
{
    // Mode 0 means not yet decided. It is settled on the first call from either update and then
    // kept: 2 updates the channels here, 1 in FixedUpdate, so they aren't moved by both.
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == 2)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == 1)
        UpdateChannels();
}

void AudioSource::UpdateChannels()
{
    if (!GetEnabled() || GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    // The index advances just for a one-shot that stays. When the second of three is erased at i =
    // 1, the third moves to 1 and is looked at next.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        OneShot* shot = m_OneShots[i];
        bool playing = true;
        shot->channel.isPlaying(&playing);
        // A one-shot also ends when UpdateChannel3D returns false, not just when its sound is
        // over.
        if (playing && UpdateChannel3D(shot->channel, shot))
        {
            ++i;
            continue;
        }
        shot->channel.stop();
        delete shot;
        m_OneShots.erase(m_OneShots.begin() + ptrdiff_t(i));
    }
    if (m_Channel)
    {
        bool paused = false;
        const int result = m_Channel.getPaused(&paused);
        // The kit no longer knows this channel, so the handle is dropped; IsPlaying then gives
        // false and the next Play starts afresh. A paused channel keeps its handle but isn't
        // updated.
        if (result == AudioKit::kErrInvalidHandle)
        {
            m_HasScheduledStart = false;
            m_Channel = AudioKit::Channel();
        }
        else if (!paused)
            UpdateChannel3D(m_Channel, nullptr);
    }
}
