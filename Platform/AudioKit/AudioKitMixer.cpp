// The mixer: channels rendered into their groups, groups run their chains and fold into their parents.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Works as a balance rather than a constant-power pan: the side being panned towards stays at 1
// and only the other one drops. A pan of 0.5 gives left 0.5 and right 1; -1 gives left 1 and right
// 0.
void PanGains(float pan, float* left, float* right)
{
    // A centred mono signal keeps its full level on both sides.
    pan = std::clamp(pan, -1.0f, 1.0f);
    *left = pan <= 0 ? 1.0f : 1.0f - pan;
    *right = pan >= 0 ? 1.0f : 1.0f + pan;
}

float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector Cross(const Vector& a, const Vector& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(const Vector& v) { return std::sqrt(Dot(v, v)); }

// Makes sure a PCM-fed stream holds frames up to `until` (stream frames); missing data reads as silence.
void FillUserStream(Sound& sound, Sound::Data& data, double until)
{
    const int bytesPerSample = BytesPerSample(data.userFormat);
    const size_t frameBytes = size_t(bytesPerSample) * size_t(data.channels);
    // An unknown frame size would divide by zero below, and without a callback nothing could ever
    // satisfy the loop.
    if (frameBytes == 0 || data.pcmRead == nullptr)
        return;
    while (data.fifoBase + double(data.fifo.size() / size_t(data.channels)) < until)
    {
        // Asks for whole frames only, and for at least one. With 4096 bytes and six 16-bit
        // channels a frame takes 12 bytes, so the request is 341 * 12 = 4092 bytes.
        const uint32_t bytes = std::max<uint32_t>(uint32_t(data.decodeBytes / frameBytes * frameBytes), uint32_t(frameBytes));
        // Zeroed before each call, so whatever part the callback leaves unwritten holds zeros
        // instead of the previous read.
        data.decodeBuffer.assign(bytes, 0);
        // A failed read still adds its frames, as zeros, so the stream keeps its timing and the
        // loop moves on.
        if (data.pcmRead(&sound, data.decodeBuffer.data(), bytes) != kOK)
            std::fill(data.decodeBuffer.begin(), data.decodeBuffer.end(), uint8_t(0));
        PCMLayout layout;
        ParseRaw(data.decodeBuffer.data(), bytes, data.userFormat, data.channels, data.frequency, &layout);
        const size_t at = data.fifo.size();
        data.fifo.resize(at + layout.frames * size_t(data.channels));
        ConvertToFloat(layout, data.fifo.data() + at);
    }
}

// Frames of a channel's signal as (left, right) pairs read at a rate from the sound; false when the
// sound ended inside the block.
bool RenderSound(ChannelSlot& slot, Sound& sound, float* out, uint32_t begin, uint32_t end, double rate, float gl,
                 float gr)
{
    Sound::Data& data = *sound.m_Data;
    const bool loop = (slot.mode & kModeLoopNormal) != 0;
    const int channels = data.channels;
    const float* samples = data.samples;
    double base = 0;
    double frames = double(data.frames);
    if (data.userStream)
    {
        // The two extra frames cover the fractional start and the right-hand neighbour used for
        // interpolation. From position 10.5 at rate 1, a block of 512 frames last reads frames 521
        // and 522, and 524.5 is asked for.
        FillUserStream(sound, data, slot.position + rate * (end - begin) + 2);
        samples = data.fifo.data();
        base = data.fifoBase;
        frames = 1e300; // endless: it plays while its callback feeds it
    }
    const size_t stored = data.userStream ? data.fifo.size() / size_t(channels) : data.frames;
    // An empty stored sound reports its end, which makes MixBlock free the channel; an empty
    // stream stays alive and is asked again in the next block.
    if (stored == 0)
        return data.userStream;
    double pos = slot.position;
    bool ended = false;
    for (uint32_t i = begin; i < end; ++i)
    {
        // The position counts frames from the start of the stream, while the buffer starts at
        // fifoBase, so the index is relative to that.
        const double local = pos - base;
        size_t i0 = size_t(local);
        const float frac = float(local - double(i0));
        size_t i1 = i0 + 1;
        if (i1 >= stored)
            i1 = loop && !data.userStream ? 0 : i0;
        if (i0 >= stored)
            i0 = stored - 1;
        float left, right;
        if (channels == 1)
        {
            const float a = samples[i0], b = samples[i1];
            left = right = a + (b - a) * frac;
        }
        else
        {
            // The stride is the sound's full channel count but only the first two channels are
            // read, so further channels are not heard.
            const float* a = samples + i0 * size_t(channels);
            const float* b = samples + i1 * size_t(channels);
            left = a[0] + (b[0] - a[0]) * frac;
            right = a[1] + (b[1] - a[1]) * frac;
        }
        // Adds to the buffer because every channel that lands in this sink shares it.
        out[2 * i] += left * gl;
        out[2 * i + 1] += right * gr;
        pos += rate;
        if (pos >= frames || pos < 0)
        {
            if (!loop)
            {
                ended = true;
                break;
            }
            // Carries the overshoot across the seam so that a loop keeps its pitch and timing: in
            // 100 frames, 100.5 becomes 0.5. Played backwards, -0.5 becomes 99.5.
            pos = pos < 0 ? pos + frames : pos - frames;
        }
    }
    slot.position = pos;
    if (data.userStream)
    {
        // Frames behind the read position are not needed again.
        const size_t drop = size_t(std::max(0.0, pos - data.fifoBase - 1));
        if (drop > 0 && drop <= data.fifo.size() / size_t(channels))
        {
            data.fifo.erase(data.fifo.begin(), data.fifo.begin() + ptrdiff_t(drop * size_t(channels)));
            // Moves by exactly the number of frames erased, so position minus base still points at
            // the same frame in the next block.
            data.fifoBase += double(drop);
        }
    }
    return !ended;
}

void RunChain(System::Impl& impl, ChannelGroup::Data& group, float* buffer, uint32_t frames)
{
    // Units run in list order, each one taking the output of the one before it, so the order of
    // the list changes the sound.
    for (DSP* dsp : group.dsps)
    {
        DSP::Data& d = *dsp->m_Data;
        if (!d.active || d.bypass)
            continue;
        // A non-zero type is a built-in effect, which works in place on the stereo buffer; type 0
        // goes through the caller's read callback with separate input and output.
        if (d.type != 0)
        {
            d.effect.Process(buffer, frames, 2, kOutputRate);
            continue;
        }
        if (d.description.read == nullptr)
            continue;
        // The output starts as the input, so a callback that writes nothing passes the signal on.
        d.scratch.assign(buffer, buffer + size_t(frames) * 2);
        d.state.instance = dsp;
        d.description.read(&d.state, buffer, d.scratch.data(), frames, 2, 2);
        std::memcpy(buffer, d.scratch.data(), size_t(frames) * 2 * sizeof(float));
    }
    (void)impl;
}

// Decides whether the group needs a buffer of its own. A custom unit without a read callback
// counts too, although RunChain then skips it.
bool HasRunningChain(const ChannelGroup::Data& group)
{
    for (const DSP* dsp : group.dsps)
        if (dsp->m_Data->active && !dsp->m_Data->bypass)
            return true;
    return false;
}

// A group without a running chain only scales what it receives, so its input goes straight into the
// nearest ancestor that keeps a buffer, weighted by the volumes on the way.
void ResolveSinks(ChannelGroup& group, ChannelGroup* parentSink, float parentWeight, uint32_t frames)
{
    ChannelGroup::Data& data = *group.m_Data;
    // The master is the one called without a parent sink, so it owns a buffer even with an empty
    // chain, and every path down the tree has somewhere to land.
    data.ownBuffer = parentSink == nullptr || HasRunningChain(data);
    if (data.ownBuffer)
    {
        data.sink = &group;
        // The group's own volume is left out here because ProcessGroup applies it after the chain
        // has run.
        data.weight = 1;
        data.buffer.assign(size_t(frames) * 2, 0.0f);
    }
    else
    {
        data.sink = parentSink;
        // Volumes multiply down the tree. A group at 0.5 inside another at 0.5, neither with a
        // running chain, has weight 0.25 and writes straight into the master's buffer.
        data.weight = parentWeight * data.volume;
    }
    for (ChannelGroup* child : data.children)
        ResolveSinks(*child, data.sink, data.weight, frames);
}

void ProcessGroup(System::Impl& impl, ChannelGroup& group, uint32_t frames)
{
    ChannelGroup::Data& data = *group.m_Data;
    // Children go first, so that all their output is in this group's buffer before its chain runs.
    // This holds even when the group has no buffer, since a child may have one.
    for (ChannelGroup* child : data.children)
        ProcessGroup(impl, *child, frames);
    if (!data.ownBuffer)
        return;
    RunChain(impl, data, data.buffer.data(), frames);
    float scale = data.volume;
    float* out = nullptr;
    if (data.parent != nullptr)
    {
        const ChannelGroup::Data& parent = *data.parent->m_Data;
        // The parent may itself be folded away. A group at volume 0.8 under a chainless parent of
        // weight 0.5 adds its buffer at 0.4 to the parent's sink.
        scale *= parent.weight;
        out = parent.sink->m_Data->buffer.data();
    }
    float* in = data.buffer.data();
    // No parent means the master, whose buffer is the final mix and is scaled in place.
    if (out == nullptr)
    {
        if (scale != 1.0f)
            for (size_t i = 0, n = size_t(frames) * 2; i < n; ++i)
                in[i] *= scale;
        return;
    }
    for (size_t i = 0, n = size_t(frames) * 2; i < n; ++i)
        out[i] += in[i] * scale;
}
} // namespace

// A handle holds the slot index in its low 7 bits and the slot's generation above them: 389 is 3 *
// 128 + 5, slot 5 in generation 3. A handle kept after its channel stopped no longer matches and
// gives null. The pointer is good only while the lock is held.
ChannelSlot* Mixer::Find(System* system, uint32_t handle)
{
    if (system == nullptr)
        return nullptr;
    const uint32_t index = handle & 127u;
    if (index >= uint32_t(kMaxChannels))
        return nullptr;
    ChannelSlot& slot = system->m_Impl->slots[index];
    return slot.used && (handle >> 7) == slot.generation ? &slot : nullptr;
}

void Mixer::StopSlot(System& system, int index)
{
    ChannelSlot& slot = system.m_Impl->slots[index];
    if (!slot.used)
        return;
    // Clears the back link only if it names this slot, as the sound may be linked to another one.
    if (slot.sound != nullptr && slot.sound->m_Data->playingSlot == index)
        slot.sound->m_Data->playingSlot = -1;
    if (slot.dsp != nullptr && slot.dsp->m_Data->playingSlot == index)
        slot.dsp->m_Data->playingSlot = -1;
    const uint32_t generation = slot.generation + 1;
    slot = ChannelSlot();
    // The generation has 25 bits beside the 7 of the index, so it wraps to 1. It skips 0, which
    // keeps handle 0 from ever matching a slot.
    slot.generation = generation == 0 || generation >= (1u << 25) ? 1 : generation;
}

// Runs in a fixed order: sinks are resolved and buffers cleared, channels add into them, groups
// fold upwards, and then the clock advances. The same clock value serves the whole block.
void Mixer::MixBlock(System& system, float* out)
{
    System::Impl& impl = *system.m_Impl;
    const uint32_t frames = impl.blockFrames;
    const uint64_t clock = impl.clock.load(std::memory_order_relaxed);
    ResolveSinks(*impl.master, nullptr, 1.0f, frames);
    // The operand order sets the sign. With the default up (0,1,0) and forward (0,0,1) this gives
    // (1,0,0), so +x is heard on the right.
    const Vector right = Cross(impl.listenerUp, impl.listenerForward);
    for (int index = 0; index < kMaxChannels; ++index)
    {
        ChannelSlot& slot = impl.slots[index];
        // A paused channel is passed over before its times are checked, so an end time that goes
        // by takes effect only once it resumes.
        if (!slot.used || slot.paused)
            continue;
        uint32_t begin = 0, end = frames;
        if (slot.hasStart && slot.startClock > clock)
        {
            if (slot.startClock >= clock + frames)
                continue;
            // Starts are exact to the frame: with the clock at 1000 and a start at 1100, the first
            // 100 frames of the block are left alone.
            begin = uint32_t(slot.startClock - clock);
        }
        bool endsHere = false;
        if (slot.hasEnd && slot.endClock < clock + frames)
        {
            // An end time already passed gives 0, so nothing is rendered and the slot is only
            // stopped.
            end = slot.endClock > clock ? uint32_t(slot.endClock - clock) : 0;
            endsHere = true;
        }
        // Gains for the block: the 2D pan, and for 3D channels the distance gain and the direction.
        const float volume = slot.mute ? 0.0f : slot.volume;
        float gl, gr;
        PanGains(slot.pan, &gl, &gr);
        double rate = double(slot.frequency) / kOutputRate;
        if ((slot.mode & kMode3D) != 0)
        {
            const Vector toSource = Sub(slot.position3D, impl.listenerPosition);
            const float distance = Length(toSource);
            float gain;
            const bool custom = slot.sound == nullptr || (slot.sound->m_Data->mode & kMode3DCustomRolloff) != 0;
            if (custom && impl.rolloff != nullptr)
                gain = impl.rolloff(Mixer::MakeChannel(&system, (slot.generation << 7) | uint32_t(index)), distance);
            else
            {
                const float d = std::clamp(distance, slot.minDistance, std::max(slot.minDistance, slot.maxDistance));
                // Inverse distance: with a minimum of 1 and a scale of 1, a source at distance 4
                // gets 1 / (1 + 3) = 0.25. Beyond the maximum distance the gain stays level
                // instead of reaching silence.
                const float denominator = slot.minDistance + impl.rolloffScale * (d - slot.minDistance);
                gain = denominator > 0 ? slot.minDistance / denominator : 1.0f;
            }
            if (!slot.used) // the callback stopped it
                continue;
            // A callback may return anything, so a NaN or infinite gain becomes silence before it
            // can reach the shared buffer.
            gain = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f;
            float side = distance > 1e-6f ? Dot(toSource, right) / distance : 0.0f;
            // Spread pulls the source to the centre: a side of 0.6 becomes 0.3 at 180 degrees and
            // 0 at 360.
            side *= 1.0f - std::clamp(slot.spread, 0.0f, 360.0f) / 360.0f;
            float l3, r3;
            PanGains(side, &l3, &r3);
            const float level = std::clamp(slot.panLevel, 0.0f, 1.0f);
            // Level 0 keeps the plain 2D pan with no distance gain, level 1 is fully positional,
            // and values between blend the two.
            gl = (1 - level) * gl + level * gain * l3;
            gr = (1 - level) * gr + level * gain * r3;
            if (slot.dopplerLevel > 0 && impl.dopplerScale > 0 && distance > 1e-6f)
            {
                // Speeds along the line between them, towards each other positive.
                const float c = 340.0f * impl.distanceFactor;
                const float listenerToward = Dot(impl.listenerVelocity, toSource) / distance;
                const float sourceToward = -Dot(slot.velocity3D, toSource) / distance;
                const float scale = impl.dopplerScale * slot.dopplerLevel;
                // A source approaching at 34 units, with all scales at 1 and the listener still,
                // gives 340 / 306, about 1.11. The floor of 1 keeps the divisor positive when the
                // source reaches the speed of sound.
                const float factor = (c + listenerToward * scale) / std::max(1.0f, c - sourceToward * scale);
                rate *= std::clamp(factor, 0.5f, 2.0f);
            }
        }
        ChannelGroup* group = slot.group != nullptr ? slot.group : impl.master;
        gl *= volume * group->m_Data->weight;
        gr *= volume * group->m_Data->weight;
        float* buffer = group->m_Data->sink->m_Data->buffer.data();
        bool alive = true;
        if (slot.sound != nullptr)
            alive = RenderSound(slot, *slot.sound, buffer, begin, end, rate, gl, gr);
        else if (slot.dsp != nullptr)
        {
            DSP::Data& d = *slot.dsp->m_Data;
            impl.scratch.assign(size_t(frames) * 2, 0.0f);
            // The unit acts as a generator: it gets silence as input and its output starts silent,
            // so a bypassed one adds nothing while its channel stays alive.
            d.scratch.assign(size_t(frames) * 2, 0.0f);
            if (d.description.read != nullptr && !d.bypass)
            {
                d.state.instance = slot.dsp;
                d.description.read(&d.state, impl.scratch.data(), d.scratch.data(), frames, 2, 2);
            }
            // The callback may have stopped its own channel, which resets the slot.
            if (!slot.used)
                continue;
            for (uint32_t i = begin; i < end; ++i)
            {
                buffer[2 * i] += d.scratch[2 * i] * gl;
                buffer[2 * i + 1] += d.scratch[2 * i + 1] * gr;
            }
        }
        if (!alive || endsHere)
            StopSlot(system, index);
    }
    ProcessGroup(impl, *impl.master, frames);
    // With no output buffer the block is still mixed and the clock still advances.
    if (out != nullptr)
        std::memcpy(out, impl.master->m_Data->buffer.data(), size_t(frames) * 2 * sizeof(float));
    impl.clock.store(clock + frames, std::memory_order_relaxed);
}
} // namespace AudioKit
