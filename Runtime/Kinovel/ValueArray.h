#pragma once

#include <cstdint>

#include "Runtime/Kinovel/KinovelMath.h"
#include "Runtime/Kinovel/OffsetPtr.h"

namespace kinovel
{
namespace memory
{
class Allocator;
}

// Kinds of values (ValueConstant::m_Type); a trigger is stored among the bools.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10,
};

// One value of a value array: its id (CRC-32 of its name or path), kind and index within that kind.
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0;
};

struct ValueArrayConstant
{
    BlobArray<ValueConstant> m_ValueArray;
};

// Values of one layout, one array per kind.
struct ValueArray
{
    BlobArray<bool> m_BoolValues;
    BlobArray<int32_t> m_IntValues;
    BlobArray<float> m_FloatValues;
    BlobArray<float4> m_PositionValues;
    BlobArray<float4> m_QuaternionValues;
    BlobArray<float4> m_ScaleValues;
};

// One flag per value of a layout; bools are never masked (their count is 0 in masks made here).
struct ValueArrayMask
{
    BlobArray<bool> m_BoolValues;
    BlobArray<bool> m_IntValues;
    BlobArray<bool> m_FloatValues;
    BlobArray<bool> m_PositionValues;
    BlobArray<bool> m_QuaternionValues;
    BlobArray<bool> m_ScaleValues;
};

// The position of the first entry of that id, -1 when none (or no constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

// Per kind the number of entries of the constant (bools count triggers too).
struct ValueCounts
{
    uint32_t boolCount = 0, intCount = 0, floatCount = 0, positionCount = 0, quaternionCount = 0, scaleCount = 0;
};
ValueCounts CountValues(const ValueArrayConstant& constant);

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);

void SetValueArrayMask(ValueArrayMask& mask, bool flag);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void OrValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);

void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void ValueArrayCopyIndexed(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
void ValueArrayCopyReverseIndexed(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                  const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                  const int32_t* map);

// Weighted sum of n inputs, topped up with the defaults (when given) while the weights sum below 1.
void ValueArrayBlend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs, const float* weights,
                     uint32_t count, const ValueArrayMask& mask);
// One layer over the output: override or additive with the weight; values still unwritten start from
// the defaults, and written ones clear their flag. A value passes where the layer mask and, when given,
// the second mask are both set.
void ValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, float weight,
                          bool additive, ValueArray& output, ValueArrayMask& unwritten, const ValueArrayMask* alsoMask = nullptr);
// values -= reference.
void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// output += weight (value - reference).
void ValueArrayAddDelta(const ValueArray& value, const ValueArray& reference, ValueArray& output, float weight,
                        const ValueArrayMask& mask);

inline void Float4Zero(float4& out) { out = {0, 0, 0, 0}; }
inline void Float4MulAdd(float4& out, const float4& a, const float4& b, const float4& c) { out = c * b + a; }
inline void Float4Sub(float4& out, const float4& a, const float4& b) { out = a - b; }
inline void Float4AddScaledDifference(float4& out, const float4& a, const float4& b, const float4& c, const float4& d)
{
    out = (b - c) * d + a;
}
inline void Float4Lerp(float4& out, const float4& a, const float4& b, const float4& t) { out = a + (b - a) * t; }
void XformWeight(xform& out, const xform& x, const float4& w);
void XformBlend(xform& out, const xform& a, const xform& b, const float4& w);
} // namespace kinovel
