#pragma once

#include <cstdint>
#include <utility>

#include "Foundation/Memory/MemoryLabel.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Quaternion.h"

// One key of a curve: time, value and the slopes on either side. A slope of +infinity marks a step:
// the segment starting at a key with an infinite out-slope, or ending at one with an infinite in-slope,
// holds the left key's value.
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() = default;
    // A key with both slopes zero.
    KeyframeTpl(float time_, const T& value_);
    KeyframeTpl(float time_, const T& value_, const T& inSlope_, const T& outSlope_)
        : time(time_), value(value_), inSlope(inSlope_), outSlope(outSlope_) {}

    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Vector and quaternion nodes carry the vector hint.
        constexpr uint32_t kValueFlags = sizeof(T) == sizeof(float) ? 0 : 0x200000;
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value", kValueFlags);
        transfer.Transfer(inSlope, "inSlope", kValueFlags);
        transfer.Transfer(outSlope, "outSlope", kValueFlags);
    }
};

typedef KeyframeTpl<float> Keyframe;

// Wrap modes of a float curve before its first and after its last key; any other value wraps as repeat.
enum CurveWrapMode
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// One cached segment [time, timeEnd) whose value is d + u * (c + u * (b + u * a)) with u = t - time.
template<class T>
struct CurveCacheTpl
{
    int index = 0; // left key of the cached segment
    float time;
    float timeEnd;
    T coeff[4]; // a, b, c, d

    CurveCacheTpl();
    // Makes the next evaluation miss this cache.
    void Invalidate();
};

// A piecewise cubic Hermite curve over keys sorted by time, with unique times. Consecutive evaluations
// reuse the cached segment or move within three keys of it.
template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> KeyframeType;
    typedef CurveCacheTpl<T> Cache;
    typedef DynamicArray<KeyframeType> KeyframeContainer;

    AnimationCurveTpl() : m_Curve(kMemAnimation) {}

    // The value at time t clamped to the key range; the curve must have a key (zero otherwise).
    T EvaluateClamp(float t) const;
    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    // Inserts the key in time order and returns its index; -1 when a key has exactly that time.
    int AddKey(const KeyframeType& key);
    // Multiplies every key time by the factor and divides every slope by it.
    void ScaleCurveTime(float factor);
    // Invalidates both segment caches; call after changing the keys directly.
    void InvalidateCache();

    int GetKeyCount() const { return int(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    // The keys, for filling or editing in place; invalidate the caches after changing them.
    KeyframeContainer& GetKeys() { return m_Curve; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }

    int GetPreInfinity() const { return m_PreInfinity; }
    int GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int mode) { m_PreInfinity = mode; InvalidateCache(); }
    void SetPostInfinity(int mode) { m_PostInfinity = mode; InvalidateCache(); }

    // Serialized as "m_Curve", "m_PreInfinity", "m_PostInfinity" (version 2); a read invalidates the caches.
    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", 1);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 1);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 1);
        if (transfer.IsReading())
            InvalidateCache();
    }

    // The segment (lhs, rhs) holding t, searched from the cache's index first.
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    // Fills the cache with the segment between keys lhs and rhs, shifted in time by the offset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

protected:
    mutable Cache m_EvaluationCache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity = kCurveWrapClamp;
    int m_PostInfinity = kCurveWrapClamp;
};

// The float curve, with wrap modes before the first and after the last key. Serialized as "m_Curve",
// "m_PreInfinity", "m_PostInfinity".
class AnimationCurve : public AnimationCurveTpl<float>
{
public:
    // The value at time t with the wrap modes, using and refilling the evaluation cache.
    float Evaluate(float t) const;
    // t mapped into the key range by the wrap modes.
    float WrapTime(float t) const;

private:
    float EvaluateWithoutCache(float t) const;
};

// Three-component curve of animation clips; a step applies per component.
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
// Four-component rotation curve of animation clips; a step in any component holds all four. The result
// is not normalized.
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template struct CurveCacheTpl<float>;
extern template struct CurveCacheTpl<Vector3f>;
extern template struct CurveCacheTpl<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
