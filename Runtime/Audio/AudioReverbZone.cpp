/*
 * Keeps one kit reverb in step with a zone component: its place, its two distances and a set of
 * reverb values taken from a fixed table or from the zone's own fields. ActivateReverb creates the
 * reverb when the zone joins the manager, and ApplyReverb then pushes position and properties;
 * Update later pushes position and distances alone. The shared state is m_KitReverb, where null
 * means there is nothing to drive, so the pushing methods return early. Leaving the manager
 * switches the reverb off but keeps it, and the destructor releases it.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Instance 0, RoomLF 0, DecayLFRatio 1, HFReference 5000 and LFReference 250 in every row.
AudioKit::ReverbProperties ZonePreset(int environment, float envDiffusion, int room, int roomHF, float decayTime,
                                      float decayHFRatio, int reflections, float reflectionsDelay, int reverb,
                                      float reverbDelay, float modulationTime, float modulationDepth, float diffusion,
                                      float density, uint32_t flags)
{
    // The list fills ReverbProperties by position, so its order must follow that struct and not
    // the parameter list; the 0 after roomHF is RoomLF.
    return {0,           environment, envDiffusion, room,       roomHF, 0,      decayTime,
            decayHFRatio, 1.0f,       reflections, reflectionsDelay, reverb, reverbDelay, modulationTime,
            modulationDepth, 5000.0f, 250.0f,      diffusion,  density, flags};
}

// The row index is the preset number and the first column is that number minus one: preset 1, the
// zone's default, is the row with environment 0, and preset 26 the row with 25. Rows must stay in
// this order, and a change in their number has to be matched by the bound of 26 in
// GetReverbProperties.
const AudioKit::ReverbProperties kZonePresets[27] = {
    ZonePreset(-1, 1, -10000, -10000, 1, 1, -2602, 0.007f, 200, 0.011f, 0.25f, 0, 0, 0, 0x33F),
    ZonePreset(0, 1, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(1, 1, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(2, 1, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(3, 1, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 0.25f, 0, 100, 60, 0x3F),
    ZonePreset(4, 1, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(5, 1, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(6, 1, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(7, 1, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(8, 1, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0, 100, 100, 0x1F),
    ZonePreset(9, 1, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(10, 1, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(11, 1, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(12, 1, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(13, 1, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(14, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(15, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 0.25f, 0, 79, 100, 0x3F),
    ZonePreset(16, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0, 50, 100, 0x3F),
    ZonePreset(17, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 0.25f, 0, 27, 100, 0x1F),
    ZonePreset(18, 1, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 0.25f, 0, 100, 100, 0x3F),
    ZonePreset(19, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 0.25f, 0, 21, 100, 0x3F),
    ZonePreset(20, 1, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0, 100, 100, 0x1F),
    ZonePreset(21, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 0.25f, 0, 80, 60, 0x3F),
    ZonePreset(22, 1, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 100, 100, 0x3F),
    ZonePreset(23, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 0.25f, 0, 100, 100, 0x1F),
    ZonePreset(24, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 0.25f, 0.31f, 100, 100, 0x1F),
    ZonePreset(25, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0, 100, 100, 0x1F),
};

// Both bounds are inclusive and low must not exceed high. The arguments share one type T, so an
// integer field needs integer bounds and a float field float ones, or T can't be deduced.
template<class T>
T ClampZone(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

AudioReverbZone::AudioReverbZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}

AudioReverbZone::~AudioReverbZone()
{
    // The zone owns the kit reverb, so it is released here whether or not RemoveFromManager ran.
    // The node leaves its list as well, since the list would otherwise keep a link into a
    // destroyed object.
    ReleaseReverb();
    m_Node.RemoveFromList();
}

// For presets 0 to 26 the stored room, decay, reflection and reverb values are overwritten by the
// table row in AwakeFromLoad, so those read here count just for presets outside that range.
template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioReverbZone)

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10;
    m_MaxDistance = 15;
    m_ReverbPreset = 1;
    // Needs m_ReverbPreset set first: it copies row 1 into the fields, so m_DecayTime becomes 1.49
    // and m_Reverb 200. An existing kit reverb doesn't hear of it until ApplyReverb runs.
    ApplyPresetToFields();
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    m_MinDistance = m_MinDistance < 0 ? 0 : m_MinDistance;
    // Uses the minimum as its floor, so the minimum has to be settled first: -5 and -8 become 0
    // and 0, and 20 and 15 become 20 and 20.
    m_MaxDistance = m_MaxDistance < m_MinDistance ? m_MinDistance : m_MaxDistance;
    // The ranges from here on hold each value in kZonePresets, so a copied row passes unchanged.
    // Some rows sit right on a bound, such as preset 18 with its reflections delay of 0.3 and
    // reverb delay of 0.1.
    m_Room = ClampZone(m_Room, -10000, 0);
    m_RoomHF = ClampZone(m_RoomHF, -10000, 0);
    m_RoomLF = ClampZone(m_RoomLF, -10000, 0);
    m_DecayTime = ClampZone(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampZone(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ClampZone(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampZone(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ClampZone(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampZone(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = ClampZone(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = ClampZone(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = ClampZone(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ClampZone(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampZone(m_Density, 0.0f, 100.0f);
}

AudioKit::ReverbProperties AudioReverbZone::GetReverbProperties(int preset) const
{
    // A negative preset has no row before the table: the zone's own values, as for the user presets.
    if (preset >= 0 && preset <= 26)
        return kZonePresets[preset];
    // The constants fill the values for which the zone has no field. Environment -1 and flags
    // 0x33F are those of row 0, not of rows 1 to 26.
    return {0,
            -1,
            1.0f,
            m_Room,
            m_RoomHF,
            m_RoomLF,
            m_DecayTime,
            m_DecayHFRatio,
            1.0f,
            m_Reflections,
            m_ReflectionsDelay,
            m_Reverb,
            m_ReverbDelay,
            0.25f,
            0.0f,
            m_HFReference,
            m_LFReference,
            m_Diffusion,
            m_Density,
            0x33F};
}

void AudioReverbZone::ApplyPresetToFields()
{
    // For a preset outside 0 to 26 the properties are built from these same fields, so the copies
    // from p write back what was there. For the others the row replaces the user's values.
    const AudioKit::ReverbProperties p = GetReverbProperties(m_ReverbPreset);
    m_Room = p.room;
    m_RoomHF = p.roomHF;
    m_RoomLF = p.roomLF;
    m_DecayTime = p.decayTime;
    m_DecayHFRatio = p.decayHFRatio;
    m_Reflections = p.reflections;
    m_ReflectionsDelay = p.reflectionsDelay;
    m_Reverb = p.reverb;
    m_ReverbDelay = p.reverbDelay;
    m_HFReference = p.hfReference;
    m_LFReference = p.lfReference;
    m_Diffusion = p.diffusion;
    m_Density = p.density;
    m_RoomRolloffFactor = 0;
}

void AudioReverbZone::ApplyReverb()
{
    if (m_KitReverb == nullptr)
        return;
    Vector3f position(0, 0, 0);
    // A zone without a game object or transform is placed at the origin.
    if (GetGameObjectPtr() != nullptr && GetGameObject().GetTransformComponent() != nullptr)
        position = GetGameObject().GetTransformComponent()->GetPosition();
    const AudioKit::Vector p{position.x, position.y, position.z};
    m_KitReverb->set3DAttributes(&p, m_MinDistance, m_MaxDistance);
    // Goes by the preset and not by the fields, so with presets 0 to 26 a direct edit of
    // m_DecayTime, for instance, has no effect on the kit.
    const AudioKit::ReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    m_KitReverb->setProperties(&properties);
}

void AudioReverbZone::ActivateReverb()
{
    AudioManager* manager = GetAudioManagerPtr();
    // A reverb left over from an earlier RemoveFromManager is used again; creation happens on the
    // first activation or after ReleaseReverb.
    if (m_KitReverb == nullptr)
    {
        // A missing manager or kit system is turned into an error code, so it takes the same
        // logging path as a failed creation.
        const int result = manager != nullptr && manager->GetKitSystem() != nullptr
                               ? manager->GetKitSystem()->createReverb(&m_KitReverb)
                               : AudioKit::kErrUninitialized;
        if (result != AudioKit::kOK)
        {
            // Null is the mark for "no reverb" that the other methods test, and it lets the next
            // activation try again.
            m_KitReverb = nullptr;
            ZANTH_LOG_ERROR("%s", AudioKit::ErrorString(result));
            return;
        }
    }
    m_KitReverb->setActive(true);
    // Catches up with changes to the transform, distances or preset made while there was no reverb
    // or it was switched off.
    ApplyReverb();
    manager->GetKitSystem()->update();
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb != nullptr)
        m_KitReverb->release();
    // Clearing the pointer makes a second call harmless and turns the later pushes into early
    // returns.
    m_KitReverb = nullptr;
}

void AudioReverbZone::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The fields are refreshed before the push. If no reverb exists yet, ApplyReverb returns at
    // once and ActivateReverb does the push later.
    ApplyPresetToFields();
    ApplyReverb();
}

void AudioReverbZone::AddToManager()
{
    // The zone joins the manager's list even if this fails to create a reverb; Update then has
    // nothing to do for it.
    ActivateReverb();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioReverbZone(*this);
}

void AudioReverbZone::RemoveFromManager()
{
    // Switched off but not released, so ActivateReverb can turn the same reverb on again.
    if (m_KitReverb != nullptr)
        m_KitReverb->setActive(false);
    m_Node.RemoveFromList();
}

void AudioReverbZone::Update()
{
    if (m_KitReverb == nullptr)
        return;
    Vector3f position(0, 0, 0);
    if (GetGameObjectPtr() != nullptr && GetGameObject().GetTransformComponent() != nullptr)
        position = GetGameObject().GetTransformComponent()->GetPosition();
    // The distances travel in the same call as the position, so changes to them reach the kit
    // here, while a new preset waits for ApplyReverb.
    const AudioKit::Vector p{position.x, position.y, position.z};
    m_KitReverb->set3DAttributes(&p, m_MinDistance, m_MaxDistance);
}
