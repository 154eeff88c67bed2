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

// The rotation curve of the transform at a path below the animated root.
struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;
    mutable uint32_t hash = 0; // binding key hash, 0 until computed

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// A position or scale curve of the transform at a path.
struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;
    mutable uint32_t hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// A float property curve of a component (or a script's field) at a path.
struct FloatCurve
{
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<ScriptAsset> script;
    AnimationCurve curve;
    mutable uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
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

// An object-reference curve: the property takes each key's object from its time on.
struct PPtrCurve
{
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<ScriptAsset> script;
    DynamicArray<PPtrKeyframe> curve{kMemDynamicArray};

    static const char* GetTypeString() { return "PPtrCurve"; }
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
