#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Kinovel/ClipMuscleConstant.h"

namespace kinovel
{
struct StreamedClipMemory
{
    struct Key
    {
        float time, c0, c1, c2, c3;
    };
    Key* m_KeyCache = nullptr;
    uint32_t m_CacheCount = 0;
    float m_Time;
    uint32_t m_ReadOffset = 0; // bytes
};

// What a human clip's evaluation works out from the clip constant alone: worked out when the clip's
// memory is made for it, and used only for that clip.
struct alignas(16) HumanClipFrames
{
    xform m_BodyAtEnd, m_LeftFootAtEnd, m_RightFootAtEnd;
    xform m_Start, m_Stop; // the motion's, in its import settings
    xform m_Cycle;         // the cycle seen from the body at the end
    // The match target at the clip's end, one a target index (0 the motion, 1 the body, 2-5 the goals);
    // kept only when the goal curves it reads need no clip memory (none of them streamed).
    xform m_TargetAtEnd[6];
    // The turn of the clip's orientation offset, the inverse of its start's yaw and its start's height.
    float4 m_OrientationOffset, m_StartYawInverse;
    float m_StartHeight = 0;
    // The first curve of the muscles' (each hand's fingers') curves when they follow one another, -2 when
    // they are all missing, else -1.
    int32_t m_MuscleRun = -1, m_LeftFingerRun = -1, m_RightFingerRun = -1;
    uint8_t m_MissingGoals = 0; // bit g: goal g has none of its curves
    const ClipMuscleConstant* m_Clip = nullptr;
    bool m_MotionCurves = false;
    bool m_TargetAtEndKept = false;
};

struct ClipMemory
{
    StreamedClipMemory m_StreamedClipCache;
    int32_t m_ConstantClipValueCount = 0;
    HumanClipFrames m_HumanFrames;
};

struct ClipOutput
{
    float* m_Values = nullptr;
};

ClipMemory* CreateClipMemory(const Clip& clip, int32_t totalCurveCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(uint32_t curveCount, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

uint32_t GetClipCurveCount(const ClipMuscleConstant& clip);
uint32_t GetClipCurveCount(const Clip& clip);

// Every curve's value at the time, in curve order (streamed, dense, constant).
void EvaluateClip(const Clip& clip, const float& time, ClipMemory& memory, ClipOutput& output);
float EvaluateClipCurve(const Clip& clip, const float& time, ClipMemory& memory, int32_t index);

void StreamedClipSeek(const StreamedClip& clip, StreamedClipMemory& memory, float time);
void StreamedClipEvaluate(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* destination);
float StreamedClipEvaluateCurve(const StreamedClip& clip, StreamedClipMemory& memory, int32_t index, float time);
void DenseClipFrames(const DenseClip& clip, float time, const float*& frameA, const float*& frameB, float& fraction);
void DenseClipEvaluate(const DenseClip& clip, float time, float* destination);
float DenseClipEvaluateCurve(const DenseClip& clip, int32_t index, float time);
void ConstantClipEvaluate(const ConstantClip& clip, int32_t count, float* destination);
float ConstantClipEvaluateCurve(const ConstantClip& clip, int32_t index);

// True when the stream's frames, the dense samples and the muscle index array all fit their counts, so
// the evaluation never reads past them; else false with the fault described.
bool ValidateClip(const Clip& clip, std::string& error);
bool ValidateClipMuscleConstant(const ClipMuscleConstant& clip, std::string& error);
} // namespace kinovel
