/*
 * Evaluates keyed curves by turning the segment around the requested time into cubic coefficients
 * and caching it, so nearby times cost a range test and a polynomial. A miss goes through
 * FindIndexForSampling and CalculateCacheData, or SetConstantCache where the curve is held beyond
 * its keys. The range test runs before the keys are read, so a direct edit of the keys must be
 * followed by InvalidateCache. Evaluation is const yet writes these mutable caches. EvaluateClamp
 * has its own, because Evaluate may cache a repeated segment at times where the clamped value
 * differs.
 */
#include "Runtime/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// Component access, so that one body serves the float, vector and rotation forms.
template<class T>
struct CurveValue;

template<>
struct CurveValue<float>
{
    static constexpr int kCount = 1;
    static constexpr bool kStepHoldsAll = false;
    static float Get(const float& v, int) { return v; }
    static void Set(float& v, int, float x) { v = x; }
};

template<>
struct CurveValue<Vector3f>
{
    static constexpr int kCount = 3;
    // Components step on their own: x can hold its value while y still interpolates.
    static constexpr bool kStepHoldsAll = false;
    static float Get(const Vector3f& v, int i) { return v[i]; }
    static void Set(Vector3f& v, int i, float x) { v[i] = x; }
};

template<>
struct CurveValue<Quaternionf>
{
    static constexpr int kCount = 4;
    static constexpr bool kStepHoldsAll = true; // rotation components must change together
    static float Get(const Quaternionf& v, int i) { return v[i]; }
    static void Set(Quaternionf& v, int i, float x) { v[i] = x; }
};

// Sets each component to 0, so the quaternion form is (0, 0, 0, 0) and not the identity; that is
// also what EvaluateClamp returns for a rotation curve without keys.
template<class T>
T ZeroValue()
{
    T v;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        CurveValue<T>::Set(v, i, 0.0f);
    return v;
}

template<class T>
T EvaluateCache(const CurveCacheTpl<T>& cache, float t)
{
    typedef CurveValue<T> V;
    float u = t - cache.time;
    T result;
    for (int i = 0; i < V::kCount; ++i)
    {
        float a = V::Get(cache.coeff[0], i), b = V::Get(cache.coeff[1], i);
        float c = V::Get(cache.coeff[2], i), d = V::Get(cache.coeff[3], i);
        V::Set(result, i, d + u * (c + u * (b + u * a)));
    }
    return result;
}

// A cache that holds one value over [from, to).
template<class T>
void SetConstantCache(CurveCacheTpl<T>& cache, int index, float from, float to, const T& value)
{
    T zero = ZeroValue<T>();
    cache.index = index;
    cache.time = from;
    cache.timeEnd = to;
    cache.coeff[0] = zero;
    cache.coeff[1] = zero;
    cache.coeff[2] = zero;
    cache.coeff[3] = value;
}
} // namespace

template<class T>
KeyframeTpl<T>::KeyframeTpl(float time_, const T& value_)
    : time(time_), value(value_), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

// The reversed infinite range contains no time, so the first evaluation misses.
template<class T>
CurveCacheTpl<T>::CurveCacheTpl() : time(kInfinity), timeEnd(-kInfinity)
{
    T zero = ZeroValue<T>();
    for (T& c : coeff)
        c = zero;
}

// Moving the start to +infinity is enough to fail the range test, whatever timeEnd holds. Index 0
// restarts the segment search at the first key.
template<class T>
void CurveCacheTpl<T>::Invalidate()
{
    index = 0;
    time = kInfinity;
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_EvaluationCache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

// Needs at least one key. The cached index is only a starting guess, checked against the key
// count, so an outdated one costs time but does not change the result.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = int(m_Curve.size());
    const int hint = cache.index;
    if (hint >= 0 && hint < n)
    {
        if (t > m_Curve[hint].time)
        {
            // Tries the hinted segment and the two after it. Since t lies past the hinted key, the
            // first segment whose right key is later than t contains it.
            for (int k = 0; k < 3; ++k)
            {
                int i = hint + k;
                if (i + 1 < n && t < m_Curve[i + 1].time)
                {
                    lhs = i;
                    rhs = std::min(i + 1, n - 1);
                    return;
                }
            }
        }
        else
        {
            // Walks back over at most three keys to the first one not later than t; a time exactly
            // on the hinted key stops at once.
            for (int i = hint; i > hint - 3; --i)
            {
                if (i >= 0 && t >= m_Curve[i].time)
                {
                    lhs = i;
                    rhs = std::min(i + 1, n - 1);
                    return;
                }
            }
        }
    }

    // First key whose time is greater than t.
    int lo = 0, hi = n;
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (t < m_Curve[mid].time)
            hi = mid;
        else
            lo = mid + 1;
    }
    // A time before the first key (rounding in the repeat wrap can land there) uses the first segment
    // instead of reading before the keys.
    lhs = std::max(lo - 1, 0);
    rhs = std::min(lo, n - 1);
}

template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    typedef CurveValue<T> V;
    const KeyframeType& l = m_Curve[lhs];
    const KeyframeType& r = m_Curve[rhs];
    cache.index = lhs;
    // The offset moves the cached range to where the caller's unwrapped time lies, so later calls
    // can test t directly.
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    // The lower bound avoids a division by zero when lhs and rhs are the same key. That cached
    // range is empty, so it serves this evaluation at u = 0 and the next one misses.
    const float dx = std::max(r.time - l.time, 0.0001f);
    bool anyStep = false;
    for (int i = 0; i < V::kCount; ++i)
    {
        float lOut = V::Get(l.outSlope, i);
        float rIn = V::Get(r.inSlope, i);
        float lValue = V::Get(l.value, i);
        float dy = V::Get(r.value, i) - lValue;
        float m1 = lOut * dx;
        float m2 = rIn * dx;
        // Hermite form rewritten as powers of u. Values 0 and 4 two seconds apart with flat slopes
        // give a = -1, b = 3, c = 0, d = 0: 2 at u = 1 and 4 at u = 2.
        V::Set(cache.coeff[0], i, (m1 + m2 - 2.0f * dy) / (dx * dx * dx));
        V::Set(cache.coeff[1], i, (3.0f * dy - 2.0f * m1 - m2) / (dx * dx));
        V::Set(cache.coeff[2], i, lOut);
        V::Set(cache.coeff[3], i, lValue);
        // An infinite slope makes the coefficients above unusable, so they are replaced by zeros
        // and only the left value remains.
        if (lOut == kInfinity || rIn == kInfinity)
        {
            anyStep = true;
            V::Set(cache.coeff[0], i, 0.0f);
            V::Set(cache.coeff[1], i, 0.0f);
            V::Set(cache.coeff[2], i, 0.0f);
        }
    }
    if (V::kStepHoldsAll && anyStep)
        SetConstantCache(cache, lhs, cache.time, cache.timeEnd, l.value);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t) const
{
    Cache& cache = m_ClampCache;
    if (t >= cache.time && t < cache.timeEnd)
        return EvaluateCache(cache, t);
    if (m_Curve.empty())
        return ZeroValue<T>();

    const int n = int(m_Curve.size());
    // Past the last key one constant entry serves any later time. Before the first key the entry
    // reaches 1000 back from t, so playing backwards rarely refills it.
    if (t > m_Curve[n - 1].time)
        SetConstantCache(cache, n - 1, m_Curve[n - 1].time, kInfinity, m_Curve[n - 1].value);
    else if (t < m_Curve[0].time)
        SetConstantCache(cache, 0, t - 1000.0f, m_Curve[0].time, m_Curve[0].value);
    else
    {
        int lhs, rhs;
        FindIndexForSampling(cache, t, lhs, rhs);
        CalculateCacheData(cache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(cache, t);
}

// The keys stay sorted because the insertion point is the first key not earlier than the new one.
// With keys at 0, 1 and 2, adding 1.5 returns 2, while adding 1 returns -1 and leaves the existing
// key alone.
template<class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    KeyframeType* at = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                        [](const KeyframeType& k, float time) { return k.time < time; });
    if (at != m_Curve.end() && at->time == key.time)
        return -1;
    return int(m_Curve.insert(at, key) - m_Curve.begin());
}

// Slopes are value per time, so factor 2 moves a key from 3 to 6 and turns slope 4 into 2, keeping
// the shape. The factor must be positive: a negative one would reverse the key order. Infinite
// step slopes stay infinite.
template<class T>
void AnimationCurveTpl<T>::ScaleCurveTime(float factor)
{
    typedef CurveValue<T> V;
    for (KeyframeType& key : m_Curve)
    {
        key.time *= factor;
        for (int i = 0; i < V::kCount; ++i)
        {
            V::Set(key.inSlope, i, V::Get(key.inSlope, i) / factor);
            V::Set(key.outSlope, i, V::Get(key.outSlope, i) / factor);
        }
    }
    InvalidateCache();
}

float AnimationCurve::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    int mode;
    float bound;
    if (t < first)
    {
        mode = m_PreInfinity;
        bound = first;
    }
    else if (t > last)
    {
        mode = m_PostInfinity;
        bound = last;
    }
    else
        return t;

    if (mode == kCurveWrapClamp)
        return bound;
    const float x = t - first;
    const float length = last - first;
    // Folds time back and forth: with keys from 0 to 2, t = 3 gives 0 + 2 - |3 - 0 - 2| = 1.
    if (mode == kCurveWrapPingPong)
        return first + length - std::fabs(x - 2.0f * length * std::floor(x / (2.0f * length)) - length);
    // Floor rounds down for negative x too, so with keys from 0 to 2, t = -0.5 becomes 1.5 and t =
    // 5 becomes 1.
    return first + x - length * std::floor(x / length);
}

// Serves wrap modes such as ping-pong, whose mirrored segments run backwards and cannot be cached
// as a segment with a time offset. It reads the evaluation cache only for its search hint.
float AnimationCurve::EvaluateWithoutCache(float t) const
{
    const float wrapped = WrapTime(t);
    int lhs, rhs;
    FindIndexForSampling(m_EvaluationCache, wrapped, lhs, rhs);
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    // Must precede the slope products, where an infinite slope would spoil the sum.
    if (l.outSlope == kInfinity || r.inSlope == kInfinity)
        return l.value;

    const float dx = r.time - l.time;
    float s = 0.0f, m0 = 0.0f, m1 = 0.0f;
    // When both indices name the same key, s stays 0 and the weights reduce to the left value.
    if (dx != 0.0f)
    {
        s = (wrapped - l.time) / dx;
        m0 = l.outSlope * dx;
        m1 = r.inSlope * dx;
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Hermite weights on the unit interval, which is why the slopes were scaled by dx. At s = 0.5
    // they are 0.5, 0.125, 0.5 and -0.125.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    const float h11 = s3 - s2;
    return h00 * l.value + h10 * m0 + h01 * r.value + h11 * m1;
}

float AnimationCurve::Evaluate(float t) const
{
    Cache& cache = m_EvaluationCache;
    if (t >= cache.time && t < cache.timeEnd)
        return EvaluateCache(cache, t);

    const int n = int(m_Curve.size());
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return m_Curve[0].value;

    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    bool repeat = false;
    // The last key's own time counts as outside here, so in repeat mode it already yields the
    // first key's value, whereas WrapTime leaves that time unchanged.
    if (t >= last)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
            repeat = true;
        else if (m_PostInfinity == kCurveWrapClamp)
            SetConstantCache(cache, n - 1, last, kInfinity, m_Curve[n - 1].value);
        else
            return EvaluateWithoutCache(t);
    }
    else if (t < first)
    {
        if (m_PreInfinity == kCurveWrapRepeat)
            repeat = true;
        else if (m_PreInfinity == kCurveWrapClamp)
            SetConstantCache(cache, 0, t - 1000.0f, first, m_Curve[0].value);
        else
            return EvaluateWithoutCache(t);
    }
    else
    {
        int lhs, rhs;
        FindIndexForSampling(cache, t, lhs, rhs);
        CalculateCacheData(cache, lhs, rhs, 0.0f);
    }

    if (repeat)
    {
        // Cache the segment where it lies in the current repetition.
        const float length = last - first;
        // With keys at 0, 1 and 2, t = 5 gives k = 2 and wrapped = 1. The segment from 1 to 2 is
        // cached with offset 4, covering [5, 6).
        const float k = std::floor((t - first) / length);
        const float wrapped = t - length * k;
        int lhs, rhs;
        FindIndexForSampling(cache, wrapped, lhs, rhs);
        CalculateCacheData(cache, lhs, rhs, t - wrapped);
    }
    return EvaluateCache(cache, t);
}

// The template bodies and CurveValue live in this source file, so another value type needs a
// CurveValue specialization and its own instantiations here.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template struct CurveCacheTpl<float>;
template struct CurveCacheTpl<Vector3f>;
template struct CurveCacheTpl<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
