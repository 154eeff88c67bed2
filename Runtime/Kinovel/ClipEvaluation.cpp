/*
 * Computes the values of a clip's curves at a given time. A clip keeps its curves in three runs,
 * numbered one after another: streamed cubic keys, dense samples at a fixed rate, and constants.
 * The streamed part works from state in ClipMemory, which holds the latest key of each curve and
 * how far the stream has been read, so a memory belongs to one clip and moving forward in time is
 * cheap. The dense and constant parts keep no state. ValidateClip checks the counts and ranges
 * that the evaluation relies on.
 */
#include "Runtime/Kinovel/ClipEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <emmintrin.h>

#include "Runtime/Kinovel/KinovelAllocator.h"

namespace kinovel
{
namespace
{
// A frame of the stream: time, key count, then the keys of five words each.
constexpr uint32_t kFrameHeaderWords = 2;
// The curve's index and then its four coefficients. The key's time is that of its frame.
constexpr uint32_t kKeyWords = 5;

// Copies the bits, since reading the word through a float pointer would break the aliasing rules.
float WordAsFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// The polynomial runs in the time since the key. A key at time 1 with c2 = 2, c3 = 5 and the rest
// 0 gives 0.5 * 2 + 5 = 6 at time 1.5.
float Cubic(const StreamedClipMemory::Key& key, float time)
{
    const float d = time - key.time;
    return ((key.c0 * d + key.c1) * d + key.c2) * d + key.c3;
}
} // namespace

ClipMemory* CreateClipMemory(const Clip& clip, int32_t totalCurveCount, memory::Allocator& allocator)
{
    auto* memory = memory::New<ClipMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    // What is left of the total after the streamed and dense curves: 10 in all with 4 streamed and
    // 3 dense leaves 3. A total smaller than those two gives 0, not a negative count.
    memory->m_ConstantClipValueCount = std::max<int32_t>(0, totalCurveCount - int32_t(streamed) - int32_t(clip.m_DenseClip.m_CurveCount));
    // Earlier than any finite time, so the first seek walks forward from the start of the stream.
    memory->m_StreamedClipCache.m_Time = -std::numeric_limits<float>::infinity();
    if (streamed > 0)
    {
        memory->m_StreamedClipCache.m_KeyCache = static_cast<StreamedClipMemory::Key*>(
            allocator.Allocate(sizeof(StreamedClipMemory::Key) * streamed, alignof(StreamedClipMemory::Key)));
        if (memory->m_StreamedClipCache.m_KeyCache != nullptr)
        {
            // Zeroed keys make a curve evaluate to 0 until its first key has been read.
            std::fill_n(memory->m_StreamedClipCache.m_KeyCache, streamed, StreamedClipMemory::Key{0, 0, 0, 0, 0});
            // Set only when the cache exists. With the count at 0 a seek stores no keys and the
            // evaluation reads none.
            memory->m_StreamedClipCache.m_CacheCount = streamed;
        }
    }
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    if (memory->m_StreamedClipCache.m_KeyCache != nullptr)
        allocator.Deallocate(memory->m_StreamedClipCache.m_KeyCache);
    memory::Delete(allocator, memory);
}

// The values stay null for a count of 0 or a failed allocation.
ClipOutput* CreateClipOutput(uint32_t curveCount, memory::Allocator& allocator)
{
    auto* output = memory::New<ClipOutput>(allocator);
    if (output != nullptr && curveCount > 0)
        output->m_Values = static_cast<float*>(allocator.Allocate(sizeof(float) * curveCount, alignof(float)));
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Values != nullptr)
        allocator.Deallocate(output->m_Values);
    memory::Delete(allocator, output);
}

uint32_t GetClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.data.count;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& clip) { return clip.m_Clip.IsNull() ? 0 : GetClipCurveCount(*clip.m_Clip); }

// Brings the key cache to the given time by reading on from where the last seek stopped, so each
// frame is read once while time moves forward.
void StreamedClipSeek(const StreamedClip& clip, StreamedClipMemory& memory, float time)
{
    if (memory.m_Time == time)
        return;
    // The cache holds only the latest key of each curve, so going back means reading the stream
    // again from its start.
    if (memory.m_Time > time)
    {
        memory.m_Time = -std::numeric_limits<float>::infinity();
        memory.m_ReadOffset = 0;
    }
    const uint32_t* words = clip.data.begin();
    const uint32_t wordCount = clip.data.count;
    uint32_t at = memory.m_ReadOffset / 4;
    // The walk stops at a later frame or at the end of the data.
    while (at + kFrameHeaderWords <= wordCount)
    {
        const float frameTime = WordAsFloat(words[at]);
        // A frame at exactly the sought time is taken in. Written as a negation so that a frame
        // time that is not a number also stops the walk.
        if (!(frameTime <= time))
            break;
        const uint32_t keys = words[at + 1];
        // Multiplied in 64 bits so that a huge key count cannot wrap round and pass. It also means
        // the 32-bit step at the end of the loop cannot overflow.
        if (at + kFrameHeaderWords + uint64_t(kKeyWords) * keys > wordCount)
            break;
        const uint32_t* key = words + at + kFrameHeaderWords;
        for (uint32_t k = 0; k < keys; ++k, key += kKeyWords)
        {
            const uint32_t curve = key[0];
            // A key for a curve outside the cache is skipped, which keeps the write in bounds.
            if (curve < memory.m_CacheCount)
                memory.m_KeyCache[curve] = {frameTime, WordAsFloat(key[1]), WordAsFloat(key[2]), WordAsFloat(key[3]),
                                            WordAsFloat(key[4])};
        }
        at += kFrameHeaderWords + kKeyWords * keys;
    }
    // The offset is kept in bytes while the walk counts words. A frame with 2 keys takes 2 + 5 * 2
    // = 12 words and moves it by 48.
    memory.m_ReadOffset = at * 4;
    memory.m_Time = time;
}

// Writes one float for each cached key, so the destination needs room for m_CacheCount values.
void StreamedClipEvaluate(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* destination)
{
    StreamedClipSeek(clip, memory, time);
    const StreamedClipMemory::Key* keys = memory.m_KeyCache;
    const uint32_t count = memory.m_CacheCount;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        destination[i] = Cubic(keys[i], time);
        destination[i + 1] = Cubic(keys[i + 1], time);
        destination[i + 2] = Cubic(keys[i + 2], time);
        destination[i + 3] = Cubic(keys[i + 3], time);
    }
    for (; i < count; ++i)
        destination[i] = Cubic(keys[i], time);
}

float StreamedClipEvaluateCurve(const StreamedClip& clip, StreamedClipMemory& memory, int32_t index, float time)
{
    StreamedClipSeek(clip, memory, time);
    // The cast turns a negative index into a huge one, so a single test covers both ends and gives
    // 0.
    return uint32_t(index) < memory.m_CacheCount ? Cubic(memory.m_KeyCache[index], time) : 0.0f;
}

// Finds the two sample rows around the time and the fraction between them. At 30 samples a second
// from time 0, a time of 0.05 gives 1.5, so rows 1 and 2 with fraction 0.5. The clip must have at
// least one frame, which both callers check.
void DenseClipFrames(const DenseClip& clip, float time, const float*& frameA, const float*& frameB, float& fraction)
{
    const float x = (time - clip.m_BeginTime) * clip.m_SampleRate;
    float whole;
    fraction = std::modf(x, &whole);
    // A time or sample rate that is not a number holds the first frame.
    if (std::isnan(whole))
        whole = fraction = 0;
    const int32_t last = std::max(clip.m_FrameCount - 1, 0);
    // Clamped in float first so that a far time cannot overflow the frame index.
    const int32_t i = int32_t(std::clamp(whole, -1.0f, float(last)));
    // From the last frame on, both indices name the same row and the value holds: with 4 frames, a
    // whole part of 3 gives 3 and 3.
    const int32_t a = std::clamp(i, 0, last), b = std::clamp(i + 1, 0, last);
    if (whole < -1 || whole > float(last))
        fraction = 0;
    // Samples lie frame by frame with one value per curve, so with 100 curves row 2 begins at
    // sample 200.
    frameA = clip.m_SampleArray.begin() + size_t(a) * clip.m_CurveCount;
    frameB = clip.m_SampleArray.begin() + size_t(b) * clip.m_CurveCount;
}

void DenseClipEvaluate(const DenseClip& clip, float time, float* destination)
{
    if (clip.m_FrameCount <= 0)
    {
        std::fill_n(destination, clip.m_CurveCount, 0.0f); // no frame to read
        return;
    }
    const float *a, *b;
    float fraction;
    DenseClipFrames(clip, time, a, b, fraction);
    const uint32_t count = clip.m_CurveCount;
    uint32_t k = 0;
    // Four curves a pass, each lane the one-curve arithmetic in its order, so the bits are the same.
    const __m128 f = _mm_set1_ps(fraction);
    for (; k + 4 <= count; k += 4)
    {
        // The loads and stores are the unaligned kind, as the pointers are only known to be
        // aligned for a float.
        const __m128 from = _mm_loadu_ps(a + k);
        _mm_storeu_ps(destination + k, _mm_add_ps(from, _mm_mul_ps(f, _mm_sub_ps(_mm_loadu_ps(b + k), from))));
    }
    // The up to three curves left over after the passes of four.
    for (; k < count; ++k)
        destination[k] = a[k] + fraction * (b[k] - a[k]);
}

// The index is not checked and must be below m_CurveCount; EvaluateClipCurve passes only such
// indices.
float DenseClipEvaluateCurve(const DenseClip& clip, int32_t index, float time)
{
    if (clip.m_FrameCount <= 0)
        return 0;
    const float *a, *b;
    float fraction;
    DenseClipFrames(clip, time, a, b, fraction);
    return a[index] + fraction * (b[index] - a[index]);
}

// Copies the smaller of the count asked for and the values present, so a short constant part is
// not read past its end.
void ConstantClipEvaluate(const ConstantClip& clip, int32_t count, float* destination)
{
    std::copy_n(clip.data.begin(), std::min<uint32_t>(uint32_t(count), clip.data.count), destination);
}

float ConstantClipEvaluateCurve(const ConstantClip& clip, int32_t index)
{
    return uint32_t(index) < clip.data.count ? clip.data[uint32_t(index)] : 0.0f;
}

// Each part writes behind the one before it, so the output needs room for the streamed and dense
// curves and the memory's constant count.
void EvaluateClip(const Clip& clip, const float& time, ClipMemory& memory, ClipOutput& output)
{
    float* destination = output.m_Values;
    if (clip.m_StreamedClip.curveCount != 0)
    {
        StreamedClipEvaluate(clip.m_StreamedClip, memory.m_StreamedClipCache, time, destination);
        destination += clip.m_StreamedClip.curveCount;
    }
    if (clip.m_DenseClip.m_CurveCount != 0)
    {
        DenseClipEvaluate(clip.m_DenseClip, time, destination);
        destination += clip.m_DenseClip.m_CurveCount;
    }
    // The count comes from the memory, so the total given to CreateClipMemory decides how many
    // constants are written.
    if (memory.m_ConstantClipValueCount != 0)
        ConstantClipEvaluate(clip.m_ConstantClip, memory.m_ConstantClipValueCount, destination);
}

// Takes each part's size off the index in turn: with 4 streamed and 3 dense curves, index 5 is
// dense curve 1 and index 8 is constant 1. A negative index falls to the streamed part, which
// returns 0.
float EvaluateClipCurve(const Clip& clip, const float& time, ClipMemory& memory, int32_t index)
{
    const int32_t streamed = int32_t(clip.m_StreamedClip.curveCount);
    if (index < streamed)
        return StreamedClipEvaluateCurve(clip.m_StreamedClip, memory.m_StreamedClipCache, index, time);
    index -= streamed;
    const int32_t dense = int32_t(clip.m_DenseClip.m_CurveCount);
    if (index < dense)
        return DenseClipEvaluateCurve(clip.m_DenseClip, index, time);
    return ConstantClipEvaluateCurve(clip.m_ConstantClip, index - dense);
}

// Walks the stream with the same frame layout as StreamedClipSeek, so a change to the layout must
// be made in both. The error is written only on failure.
bool ValidateClip(const Clip& clip, std::string& error)
{
    const StreamedClip& streamed = clip.m_StreamedClip;
    const uint32_t* words = streamed.data.begin();
    const uint64_t wordCount = streamed.data.count;
    uint64_t at = 0;
    while (at < wordCount)
    {
        if (at + kFrameHeaderWords > wordCount)
        {
            error = "the clip's stream ends inside a frame";
            return false;
        }
        const uint64_t keys = words[at + 1];
        if (at + kFrameHeaderWords + kKeyWords * keys > wordCount)
        {
            error = "the clip's stream ends inside a frame";
            return false;
        }
        for (uint64_t k = 0; k < keys; ++k)
            if (words[at + kFrameHeaderWords + kKeyWords * k] >= streamed.curveCount)
            {
                error = "a key of the clip's stream names a curve out of range";
                return false;
            }
        at += kFrameHeaderWords + kKeyWords * keys;
    }
    const DenseClip& dense = clip.m_DenseClip;
    // The product is taken in 64 bits; in 32 bits a large frame count could wrap to a small number
    // and pass.
    if (dense.m_FrameCount < 0 || uint64_t(dense.m_SampleArray.count) < uint64_t(dense.m_FrameCount) * dense.m_CurveCount)
    {
        error = "the clip's dense samples do not cover its frames";
        return false;
    }
    // The evaluation casts curve counts to int32_t, so their sum must fit one.
    if (uint64_t(streamed.curveCount) + dense.m_CurveCount + clip.m_ConstantClip.data.count > 0x7FFFFFFF)
    {
        error = "the clip has too many curves";
        return false;
    }
    return true;
}

bool ValidateClipMuscleConstant(const ClipMuscleConstant& clip, std::string& error)
{
    if (clip.m_Clip.IsNull())
    {
        error = "the muscle clip has no curves record";
        return false;
    }
    if (!ValidateClip(*clip.m_Clip, error))
        return false;
    // ValidateClip has bounded the sum by now, so it cannot wrap.
    const uint32_t curves = GetClipCurveCount(clip);
    // An index of -1 means the channel has no curve and is accepted.
    for (int32_t index : clip.m_IndexArray)
        if (index < -1 || (index >= 0 && uint32_t(index) >= curves))
        {
            error = "a muscle channel names a curve out of range";
            return false;
        }
    return true;
}
} // namespace kinovel
