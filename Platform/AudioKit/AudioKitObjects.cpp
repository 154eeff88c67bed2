/*
 * Carries out the control calls on channels, sounds, groups, effect units and reverbs by reading
 * and changing the records that the mixer works from. The calls take the system's recursive lock
 * before touching those records, so a change from another thread falls between two mixed blocks,
 * while a callback run by the mixer can still call in. A channel is only a system pointer and a
 * handle, looked up afresh in each call, and a stale one gets kErrInvalidHandle. The other objects
 * are heap objects linked by raw pointers, so their release calls first undo the links the mixer
 * or the system could follow and then delete the object.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Unlinks both directions, parent to child and child to parent. The mixer walks down from the
// master, so a detached group is not reached until the caller links it again.
void DetachGroup(ChannelGroup* group)
{
    ChannelGroup::Data& g = *group->m_Data;
    if (g.parent == nullptr)
        return;
    std::vector<ChannelGroup*>& list = g.parent->m_Data->children;
    list.erase(std::remove(list.begin(), list.end(), group), list.end());
    g.parent = nullptr;
}

// Walks up the parent links and counts the group as its own ancestor. addGroup relies on it to
// keep the groups a tree: if A holds B, adding A to B finds A on the way up from B and is refused.
// A cycle would make the mixer's recursion endless.
bool IsAncestor(ChannelGroup* maybeAncestor, ChannelGroup* group)
{
    for (ChannelGroup* at = group; at != nullptr; at = at->m_Data->parent)
        if (at == maybeAncestor)
            return true;
    return false;
}
} // namespace

// ----- Channel -----

#define ZANTH_KIT_CHANNEL()                                 \
    if (m_System == nullptr)                                \
        return kErrInvalidHandle;                           \
    Lock lock(m_System->m_Impl->lock);                      \
    ChannelSlot* slot = Mixer::Find(m_System, m_Handle);    \
    if (slot == nullptr)                                    \
        return kErrInvalidHandle

// Stopping moves the slot to a new generation, so this handle and all copies of it are dead
// afterwards and a second stop returns kErrInvalidHandle.
int Channel::stop()
{
    ZANTH_KIT_CHANNEL();
    // The low 7 bits are the slot index, which the lookup has already checked.
    Mixer::StopSlot(*m_System, int(m_Handle & 127u));
    return kOK;
}

// The mixer skips a paused slot, so its position stands still while the system clock goes on.
int Channel::setPaused(bool paused)
{
    ZANTH_KIT_CHANNEL();
    slot->paused = paused;
    return kOK;
}

int Channel::getPaused(bool* paused)
{
    ZANTH_KIT_CHANNEL();
    if (paused != nullptr)
        *paused = slot->paused;
    return kOK;
}

int Channel::setVolume(float volume)
{
    ZANTH_KIT_CHANNEL();
    // std::clamp hands a NaN back unchanged, and it would then spread through the shared mix
    // buffer.
    if (std::isnan(volume))
        return kErrInvalidParam;
    slot->volume = std::clamp(volume, 0.0f, 1.0f);
    return kOK;
}

int Channel::getVolume(float* volume)
{
    ZANTH_KIT_CHANNEL();
    if (volume != nullptr)
        *volume = slot->volume;
    return kOK;
}

// The frequency sets how fast the position moves through the sound, relative to the output rate. A
// negative value plays backwards and 0 stays on one frame. It has no effect on a channel that
// plays an effect unit.
int Channel::setFrequency(float frequency)
{
    ZANTH_KIT_CHANNEL();
    if (!std::isfinite(frequency))
        return kErrInvalidParam;
    slot->frequency = std::clamp(frequency, -kMaxDecodeFrequency * 8.0f, kMaxDecodeFrequency * 8.0f);
    return kOK;
}

int Channel::getFrequency(float* frequency)
{
    ZANTH_KIT_CHANNEL();
    if (frequency != nullptr)
        *frequency = slot->frequency;
    return kOK;
}

// This is the 2D pan; on a 3D channel it counts only as far as the pan level leaves room for it.
int Channel::setPan(float pan)
{
    ZANTH_KIT_CHANNEL();
    if (std::isnan(pan))
        return kErrInvalidParam;
    slot->pan = std::clamp(pan, -1.0f, 1.0f);
    return kOK;
}

int Channel::getPan(float* pan)
{
    ZANTH_KIT_CHANNEL();
    if (pan != nullptr)
        *pan = slot->pan;
    return kOK;
}

// Times are values of the mixer's frame clock, passed as two 32-bit halves. A clock of 0 removes
// the start or end time.
int Channel::setDelay(int delayType, uint32_t clockHi, uint32_t clockLo)
{
    ZANTH_KIT_CHANNEL();
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    const uint64_t clock = uint64_t(clockHi) << 32 | clockLo;
    if (delayType == kDelayDSPClockStart)
        slot->hasStart = clock != 0, slot->startClock = clock;
    else if (delayType == kDelayDSPClockEnd)
        slot->hasEnd = clock != 0, slot->endClock = clock;
    else
        return kErrInvalidParam;
    return kOK;
}

// Returns the stored clock split into halves again; 0 means that no time is set.
int Channel::getDelay(int delayType, uint32_t* clockHi, uint32_t* clockLo)
{
    ZANTH_KIT_CHANNEL();
    uint64_t clock;
    if (delayType == kDelayDSPClockStart)
        clock = slot->startClock;
    else if (delayType == kDelayDSPClockEnd)
        clock = slot->endClock;
    else
        return kErrInvalidParam;
    if (clockHi != nullptr)
        *clockHi = uint32_t(clock >> 32);
    if (clockLo != nullptr)
        *clockLo = uint32_t(clock);
    return kOK;
}

// Held apart from the volume, so unmuting brings back the old level. A muted channel is still
// rendered at zero gain, and its position moves on.
int Channel::setMute(bool mute)
{
    ZANTH_KIT_CHANNEL();
    slot->mute = mute;
    return kOK;
}

int Channel::getMute(bool* mute)
{
    ZANTH_KIT_CHANNEL();
    if (mute != nullptr)
        *mute = slot->mute;
    return kOK;
}

int Channel::setPriority(int priority)
{
    ZANTH_KIT_CHANNEL();
    // Both ends are allowed, and a value outside is refused rather than clamped as volume and pan
    // are.
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    slot->priority = priority;
    return kOK;
}

int Channel::getPriority(int* priority)
{
    ZANTH_KIT_CHANNEL();
    if (priority != nullptr)
        *priority = slot->priority;
    return kOK;
}

// The position is kept in frames of the sound, whatever unit is passed in. A channel without a
// sound accepts the call and ignores it, even with an unknown unit.
int Channel::setPosition(uint32_t position, uint32_t timeUnit)
{
    ZANTH_KIT_CHANNEL();
    if (slot->sound == nullptr)
        return kOK;
    const Sound::Data& data = *slot->sound->m_Data;
    double frames;
    if (timeUnit == kTimeUnitMS)
        frames = double(position) * data.frequency / 1000.0;
    else if (timeUnit == kTimeUnitPCM)
        frames = double(position);
    else if (timeUnit == kTimeUnitPCMBytes)
        frames = double(position) / std::max(1, BytesPerSample(data.format) * data.channels);
    else
        return kErrInvalidParam;
    if (!data.userStream)
        frames = std::min(frames, double(data.frames));
    slot->position = frames;
    return kOK;
}

// Reports the place in the sound, not the time played: at double the sound's frequency,
// milliseconds pass twice as fast. Fractions are cut off, and byte units, which setPosition takes,
// are refused here.
int Channel::getPosition(uint32_t* position, uint32_t timeUnit)
{
    ZANTH_KIT_CHANNEL();
    if (position == nullptr)
        return kErrInvalidParam;
    const int frequency = slot->sound != nullptr ? slot->sound->m_Data->frequency : kOutputRate;
    if (timeUnit == kTimeUnitMS)
        *position = uint32_t(slot->position * 1000.0 / frequency);
    else if (timeUnit == kTimeUnitPCM)
        *position = uint32_t(slot->position);
    else
        return kErrInvalidParam;
    return kOK;
}

int Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    ZANTH_KIT_CHANNEL();
    if (properties == nullptr)
        return kErrInvalidParam;
    // The values are copied into the slot, so they last until the channel stops and the slot is
    // reset.
    slot->reverb = *properties;
    return kOK;
}

int Channel::getReverbProperties(ReverbChannelProperties* properties)
{
    ZANTH_KIT_CHANNEL();
    if (properties != nullptr)
        *properties = slot->reverb;
    return kOK;
}

int Channel::setChannelGroup(ChannelGroup* group)
{
    ZANTH_KIT_CHANNEL();
    // Null puts the channel back on the master, so the mixer has a group to send it to. The move
    // is heard from the next block.
    slot->group = group != nullptr ? group : m_System->m_Impl->master;
    return kOK;
}

int Channel::getChannelGroup(ChannelGroup** group)
{
    ZANTH_KIT_CHANNEL();
    if (group != nullptr)
        *group = slot->group;
    return kOK;
}

// A null pointer leaves that vector as it was, so position and velocity can be updated separately.
int Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    ZANTH_KIT_CHANNEL();
    if (position != nullptr)
        slot->position3D = *position;
    if (velocity != nullptr)
        slot->velocity3D = *velocity;
    return kOK;
}

int Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    ZANTH_KIT_CHANNEL();
    if (position != nullptr)
        *position = slot->position3D;
    if (velocity != nullptr)
        *velocity = slot->velocity3D;
    return kOK;
}

int Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    ZANTH_KIT_CHANNEL();
    // Written as negated comparisons so that NaN is refused too, because every comparison with NaN
    // is false. Equal distances are allowed and give a built-in rolloff gain of 1 at any range.
    if (!(minDistance >= 0) || !(maxDistance >= minDistance))
        return kErrInvalidParam;
    slot->minDistance = minDistance;
    slot->maxDistance = maxDistance;
    return kOK;
}

int Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    ZANTH_KIT_CHANNEL();
    if (minDistance != nullptr)
        *minDistance = slot->minDistance;
    if (maxDistance != nullptr)
        *maxDistance = slot->maxDistance;
    return kOK;
}

// The angles are stored as given; only the outside volume is held to 0..1.
int Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    ZANTH_KIT_CHANNEL();
    slot->coneInside = insideAngle;
    slot->coneOutside = outsideAngle;
    slot->coneOutsideVolume = std::clamp(outsideVolume, 0.0f, 1.0f);
    return kOK;
}

int Channel::set3DConeOrientation(const Vector* orientation)
{
    ZANTH_KIT_CHANNEL();
    if (orientation != nullptr)
        slot->coneOrientation = *orientation;
    return kOK;
}

int Channel::set3DSpread(float degrees)
{
    ZANTH_KIT_CHANNEL();
    // Zero keeps the full direction of the source and 360 places it in the centre.
    slot->spread = std::clamp(degrees, 0.0f, 360.0f);
    return kOK;
}

int Channel::get3DSpread(float* degrees)
{
    ZANTH_KIT_CHANNEL();
    if (degrees != nullptr)
        *degrees = slot->spread;
    return kOK;
}

int Channel::set3DPanLevel(float level)
{
    ZANTH_KIT_CHANNEL();
    slot->panLevel = std::clamp(level, 0.0f, 1.0f);
    return kOK;
}

int Channel::get3DPanLevel(float* level)
{
    ZANTH_KIT_CHANNEL();
    if (level != nullptr)
        *level = slot->panLevel;
    return kOK;
}

// Scales the pitch shift for this channel alone, on top of the system's scale. Zero turns it off.
int Channel::set3DDopplerLevel(float level)
{
    ZANTH_KIT_CHANNEL();
    slot->dopplerLevel = std::clamp(level, 0.0f, 5.0f);
    return kOK;
}

int Channel::get3DDopplerLevel(float* level)
{
    ZANTH_KIT_CHANNEL();
    if (level != nullptr)
        *level = slot->dopplerLevel;
    return kOK;
}

int Channel::isPlaying(bool* playing)
{
    // Written before the handle check, which returns early on a stale handle, so the caller reads
    // false together with the error.
    if (playing != nullptr)
        *playing = false;
    ZANTH_KIT_CHANNEL();
    if (playing != nullptr)
        *playing = true;
    return kOK;
}

// A channel that plays an effect unit gives null and kErrInvalidParam, although the channel itself
// is valid.
int Channel::getCurrentSound(Sound** sound)
{
    if (sound != nullptr)
        *sound = nullptr;
    ZANTH_KIT_CHANNEL();
    if (sound != nullptr)
        *sound = slot->sound;
    return slot->sound != nullptr ? kOK : kErrInvalidParam;
}

// Loop and dimension are two pairs in which setting one flag clears its partner. A pair not named
// in the argument stays as it is, and other bits are ignored. If both flags of a pair are passed,
// the later test wins, so looping and 3D prevail. The sound's own mode is not touched.
int Channel::setMode(uint32_t mode)
{
    ZANTH_KIT_CHANNEL();
    if ((mode & kModeLoopOff) != 0)
        slot->mode = (slot->mode & ~kModeLoopNormal) | kModeLoopOff;
    if ((mode & kModeLoopNormal) != 0)
        slot->mode = (slot->mode & ~kModeLoopOff) | kModeLoopNormal;
    if ((mode & kMode2D) != 0)
        slot->mode = (slot->mode & ~kMode3D) | kMode2D;
    if ((mode & kMode3D) != 0)
        slot->mode = (slot->mode & ~kMode2D) | kMode3D;
    return kOK;
}

int Channel::getMode(uint32_t* mode)
{
    ZANTH_KIT_CHANNEL();
    if (mode != nullptr)
        *mode = slot->mode | (slot->sound != nullptr ? slot->sound->m_Data->mode & kMode3DCustomRolloff : 0);
    return kOK;
}

int Channel::setUserData(void* data)
{
    ZANTH_KIT_CHANNEL();
    slot->userData = data;
    return kOK;
}

int Channel::getUserData(void** data)
{
    // Cleared first so that a stale handle yields null rather than whatever the caller's variable
    // held.
    if (data != nullptr)
        *data = nullptr;
    ZANTH_KIT_CHANNEL();
    if (data != nullptr)
        *data = slot->userData;
    return kOK;
}
#undef ZANTH_KIT_CHANNEL

// ----- Sound -----

Sound::~Sound()
{
    // The samples came from KitAlloc and must go back through KitFree, before the record holding
    // their pointer is deleted.
    if (m_Data != nullptr)
        KitFree(m_Data->samples, kMemorySampleData);
    delete m_Data;
}

int Sound::getDefaults(float* frequency, int* priority)
{
    Lock lock(m_System->m_Impl->lock);
    if (frequency != nullptr)
        *frequency = float(m_Data->frequency);
    if (priority != nullptr)
        *priority = 128;
    return kOK;
}

int Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    Lock lock(m_System->m_Impl->lock);
    if (type != nullptr)
        *type = m_Data->type;
    if (format != nullptr)
        *format = m_Data->format;
    if (channels != nullptr)
        *channels = m_Data->channels;
    if (bits != nullptr)
        *bits = m_Data->bits;
    return kOK;
}

int Sound::getLength(uint32_t* length, uint32_t timeUnit)
{
    Lock lock(m_System->m_Impl->lock);
    if (length == nullptr)
        return kErrInvalidParam;
    // A callback-fed stream has no known end and reports the largest 32-bit frame count.
    const uint64_t frames = m_Data->userStream ? 0xFFFFFFFFu : m_Data->frames;
    if (timeUnit == kTimeUnitPCM)
        *length = uint32_t(frames);
    else if (timeUnit == kTimeUnitMS)
        *length = uint32_t(frames * 1000 / uint64_t(std::max(1, m_Data->frequency)));
    else if (timeUnit == kTimeUnitPCMBytes)
        *length = uint32_t(frames * uint64_t(BytesPerSample(m_Data->format) * m_Data->channels));
    else
        return kErrInvalidParam;
    return kOK;
}

int Sound::getMode(uint32_t* mode)
{
    Lock lock(m_System->m_Impl->lock);
    if (mode != nullptr)
        *mode = m_Data->mode;
    return kOK;
}

// Changes the sound's flags alone. A channel already playing it keeps the loop and dimension flags
// in its own slot.
int Sound::setMode(uint32_t mode)
{
    Lock lock(m_System->m_Impl->lock);
    uint32_t& m = m_Data->mode;
    if ((mode & kModeLoopOff) != 0)
        m = (m & ~kModeLoopNormal) | kModeLoopOff;
    if ((mode & kModeLoopNormal) != 0)
        m = (m & ~kModeLoopOff) | kModeLoopNormal;
    if ((mode & kMode2D) != 0)
        m = (m & ~kMode3D) | kMode2D;
    if ((mode & kMode3D) != 0)
        m = (m & ~kMode2D) | kMode3D;
    return kOK;
}

int Sound::getUserData(void** data)
{
    Lock lock(m_System->m_Impl->lock);
    if (data != nullptr)
        *data = m_Data->userData;
    return kOK;
}

int Sound::setUserData(void* data)
{
    Lock lock(m_System->m_Impl->lock);
    m_Data->userData = data;
    return kOK;
}

// The pointer is dead after this returns. The lock lives in the system, not in the sound, so it
// can still be released after the delete.
int Sound::release()
{
    System* system = m_System;
    Lock lock(system->m_Impl->lock);
    // Goes through all the slots because several can play the same sound. This must come before
    // the delete, since StopSlot writes to the sound's record.
    for (int i = 0; i < kMaxChannels; ++i)
        if (system->m_Impl->slots[i].used && system->m_Impl->slots[i].sound == this)
            Mixer::StopSlot(*system, i);
    std::vector<Sound*>& list = system->m_Impl->sounds;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    delete this;
    return kOK;
}

// ----- ChannelGroup -----

int ChannelGroup::setVolume(float volume)
{
    Lock lock(m_System->m_Impl->lock);
    // std::max would turn a NaN into 0 and mute the group without an error.
    if (std::isnan(volume))
        return kErrInvalidParam;
    // Unlike a channel's volume there is no upper limit, so 2 doubles the level of everything in
    // the group.
    m_Data->volume = std::max(0.0f, volume);
    return kOK;
}

int ChannelGroup::getVolume(float* volume)
{
    Lock lock(m_System->m_Impl->lock);
    if (volume != nullptr)
        *volume = m_Data->volume;
    return kOK;
}

int ChannelGroup::addGroup(ChannelGroup* group)
{
    Lock lock(m_System->m_Impl->lock);
    // The master stays the root and cannot be moved, groups of another system are refused, and the
    // ancestor test prevents a cycle.
    if (group == nullptr || group == this || group->m_System != m_System || group == m_System->m_Impl->master ||
        IsAncestor(group, this))
        return kErrInvalidParam;
    // Leaves the old parent first, so that the group stands in one child list only; in two it
    // would be processed twice in a block.
    DetachGroup(group);
    group->m_Data->parent = this;
    m_Data->children.push_back(group);
    return kOK;
}

int ChannelGroup::addDSP(DSP* dsp, void** connection)
{
    Lock lock(m_System->m_Impl->lock);
    if (connection != nullptr)
        *connection = nullptr;
    if (dsp == nullptr || dsp->m_System != m_System)
        return kErrInvalidParam;
    // A unit works either on a channel or in a group's chain, so a channel playing it is stopped
    // first.
    if (dsp->m_Data->playingSlot >= 0)
        Mixer::StopSlot(*m_System, dsp->m_Data->playingSlot);
    DetachDSP(dsp);
    dsp->m_Data->owner = this;
    // Appended units run after those already in the chain.
    m_Data->dsps.push_back(dsp);
    return kOK;
}

int ChannelGroup::getParentGroup(ChannelGroup** group)
{
    Lock lock(m_System->m_Impl->lock);
    if (group != nullptr)
        *group = m_Data->parent;
    return kOK;
}

int ChannelGroup::getNumDSPs(int* count)
{
    Lock lock(m_System->m_Impl->lock);
    if (count != nullptr)
        *count = int(m_Data->dsps.size());
    return kOK;
}

// Index 0 is the unit that runs first.
int ChannelGroup::getDSP(int index, DSP** dsp)
{
    Lock lock(m_System->m_Impl->lock);
    if (dsp == nullptr || index < 0 || size_t(index) >= m_Data->dsps.size())
        return kErrInvalidParam;
    *dsp = m_Data->dsps[size_t(index)];
    return kOK;
}

// The head is the last unit of the chain, the one added most recently. An empty chain gives null
// and still returns kOK.
int ChannelGroup::getDSPHead(DSP** dsp)
{
    Lock lock(m_System->m_Impl->lock);
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = m_Data->dsps.empty() ? nullptr : m_Data->dsps.back();
    return kOK;
}

// Counts the channels assigned directly to this group, paused ones included, but not those in its
// child groups.
int ChannelGroup::getNumChannels(int* count)
{
    Lock lock(m_System->m_Impl->lock);
    int found = 0;
    for (const ChannelSlot& slot : m_System->m_Impl->slots)
        found += slot.used && slot.group == this ? 1 : 0;
    if (count != nullptr)
        *count = found;
    return kOK;
}

int ChannelGroup::getName(char* name, int length)
{
    Lock lock(m_System->m_Impl->lock);
    if (name == nullptr || length <= 0)
        return kErrInvalidParam;
    // Cuts a long name to fit and always ends it with a zero: with length 4, "Music" becomes
    // "Mus".
    std::snprintf(name, size_t(length), "%s", m_Data->name.c_str());
    return kOK;
}

// Hands everything the group held to others before it goes: channels and child groups move to the
// master, and effect units are left without an owner but stay alive. The master itself cannot be
// released.
int ChannelGroup::release()
{
    System* system = m_System;
    Lock lock(system->m_Impl->lock);
    ChannelGroup* master = system->m_Impl->master;
    if (this == master)
        return kErrInvalidParam;
    for (ChannelSlot& slot : system->m_Impl->slots)
        if (slot.group == this)
            slot.group = master;
    // Loops over a copy because DetachGroup erases from the very list being walked.
    for (ChannelGroup* child : std::vector<ChannelGroup*>(m_Data->children))
    {
        DetachGroup(child);
        child->m_Data->parent = master;
        // The children no longer pass through this group's volume and chain, so their level can
        // change.
        master->m_Data->children.push_back(child);
    }
    for (DSP* dsp : m_Data->dsps)
        dsp->m_Data->owner = nullptr;
    DetachGroup(this);
    std::vector<ChannelGroup*>& list = system->m_Impl->groups;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    delete m_Data;
    delete this;
    return kOK;
}

// ----- DSP -----

DSP::~DSP() { delete m_Data; }

// A value outside the parameter's range is clamped and accepted; only a bad index returns an
// error.
int DSP::setParameter(int index, float value)
{
    Lock lock(m_System->m_Impl->lock);
    return m_Data->effect.SetParameter(index, value) ? kOK : kErrInvalidParam;
}

int DSP::getParameter(int index, float* value)
{
    Lock lock(m_System->m_Impl->lock);
    return m_Data->effect.GetParameter(index, value) ? kOK : kErrInvalidParam;
}

int DSP::getNumParameters(int* count)
{
    Lock lock(m_System->m_Impl->lock);
    if (count != nullptr)
        *count = m_Data->effect.GetParameterCount();
    return kOK;
}

// Takes effect at the next block. If this was the only running unit of a group, the group then
// gives up its own buffer and its input goes straight to an ancestor.
int DSP::setActive(bool active)
{
    Lock lock(m_System->m_Impl->lock);
    m_Data->active = active;
    return kOK;
}

int DSP::getActive(bool* active)
{
    Lock lock(m_System->m_Impl->lock);
    if (active != nullptr)
        *active = m_Data->active;
    return kOK;
}

// In a group's chain this skips the unit just as clearing active does. On a channel of its own, a
// bypassed unit plays silence.
int DSP::setBypass(bool bypass)
{
    Lock lock(m_System->m_Impl->lock);
    m_Data->bypass = bypass;
    return kOK;
}

int DSP::getBypass(bool* bypass)
{
    Lock lock(m_System->m_Impl->lock);
    if (bypass != nullptr)
        *bypass = m_Data->bypass;
    return kOK;
}

int DSP::getType(int* type)
{
    Lock lock(m_System->m_Impl->lock);
    if (type != nullptr)
        *type = m_Data->type;
    return kOK;
}

// Only takes the unit out of use; it stays allocated and can be added to a group again.
int DSP::remove()
{
    Lock lock(m_System->m_Impl->lock);
    DetachDSP(this);
    return kOK;
}

int DSP::getUserData(void** data)
{
    Lock lock(m_System->m_Impl->lock);
    if (data != nullptr)
        *data = m_Data->userData;
    return kOK;
}

int DSP::setUserData(void* data)
{
    Lock lock(m_System->m_Impl->lock);
    m_Data->userData = data;
    return kOK;
}

// The chain and the slot both hold raw pointers to the unit, so both are cleared before it leaves
// the system's list and is deleted.
int DSP::release()
{
    System* system = m_System;
    Lock lock(system->m_Impl->lock);
    DetachDSP(this);
    if (m_Data->playingSlot >= 0)
        Mixer::StopSlot(*system, m_Data->playingSlot);
    std::vector<DSP*>& list = system->m_Impl->dsps;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    delete this;
    return kOK;
}

// ----- Reverb -----

int Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    Lock lock(m_System->m_Impl->lock);
    if (position != nullptr)
        m_Position = *position;
    // Stored without a range check, unlike a channel's distances, while a null position keeps the
    // old one.
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kOK;
}

int Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    Lock lock(m_System->m_Impl->lock);
    if (position != nullptr)
        *position = m_Position;
    if (minDistance != nullptr)
        *minDistance = m_MinDistance;
    if (maxDistance != nullptr)
        *maxDistance = m_MaxDistance;
    return kOK;
}

int Reverb::setProperties(const ReverbProperties* properties)
{
    Lock lock(m_System->m_Impl->lock);
    if (properties == nullptr)
        return kErrInvalidParam;
    m_Properties = *properties;
    return kOK;
}

int Reverb::getProperties(ReverbProperties* properties)
{
    // Null is refused here, whereas most getters in the kit accept it and skip the output.
    Lock lock(m_System->m_Impl->lock);
    if (properties == nullptr)
        return kErrInvalidParam;
    *properties = m_Properties;
    return kOK;
}

int Reverb::setActive(bool active)
{
    Lock lock(m_System->m_Impl->lock);
    m_Active = active;
    return kOK;
}

int Reverb::getActive(bool* active)
{
    Lock lock(m_System->m_Impl->lock);
    if (active != nullptr)
        *active = m_Active;
    return kOK;
}

// No channel slot points to a reverb, so leaving the system's list is the only step before the
// delete.
int Reverb::release()
{
    System* system = m_System;
    Lock lock(system->m_Impl->lock);
    std::vector<Reverb*>& list = system->m_Impl->reverbs;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    delete this;
    return kOK;
}
} // namespace AudioKit
