#pragma once

#include <cstdint>
#include <string>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ObjectModel/PPtr.h"

class ScriptAsset;

// One key of an object-reference curve: the object a property switches to at a time (12 bytes in files).
struct PPtrKeyframe
{
    float time = 0;
    PPtr<Object> value;

    PPtrKeyframe() = default;
    PPtrKeyframe(float time_, PPtr<Object> value_) : time(time_), value(value_) {}
    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

// A curve of the transform at a path below the animated root.
template<class CurveType>
struct TransformCurveTpl
{
    std::string path;
    CurveType curve;
    mutable uint32_t hash = 0; // binding key hash, 0 until computed

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct QuaternionCurve : TransformCurveTpl<AnimationCurveQuat>
{
    static const char* GetTypeString() { return "QuaternionCurve"; }
};

// A position or scale curve.
struct Vector3Curve : TransformCurveTpl<AnimationCurveVec3>
{
    static const char* GetTypeString() { return "Vector3Curve"; }
};

// A curve of a component's property (or a script's field) at a path; the file holds the curve first.
template<class CurveType>
struct PropertyCurveTpl
{
    PropertyCurveTpl() = default;

    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<ScriptAsset> script;
    CurveType curve;
    mutable uint32_t hash = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct FloatCurve : PropertyCurveTpl<AnimationCurve>
{
    FloatCurve() = default;
    static const char* GetTypeString() { return "FloatCurve"; }
};

// An object-reference curve: the property takes each key's object from its time on.
struct PPtrCurve : PropertyCurveTpl<DynamicArray<PPtrKeyframe>>
{
    PPtrCurve() = default;
    static const char* GetTypeString() { return "PPtrCurve"; }
};
