#pragma once

// A small family of managed classes for the tests: an interface, a base and a derived class, a value
// type, an enum, a generic class, an attribute and finalizable classes.

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"

namespace Tests
{
struct IShape : System::Object
{
    float Area();
};

struct Vector2
{
    float x, y;
    float Dot(Vector2 other) const { return x * other.x + y * other.y; }
    ZANTH_MANAGED_CLASS(Vector2);
};

enum class Tint : int32_t
{
    Red = 1,
    Green = 2,
};

struct MarkAttribute : System::Attribute
{
    int32_t m_Level;
    ZANTH_MANAGED_CLASS(MarkAttribute);
};

struct Base : System::Object
{
    int32_t m_Count;
    System::String* m_Name;
    Vector2 m_Position;
    static Base* s_Root;

    void Ctor() { m_Count = 7; }
    int32_t GetValue() { return 1; }
    void Update() { ++m_Count; }
    static int32_t Twice(int32_t v) { return v * 2; }
    int32_t Fail();
    float Scale(float factor, Vector2 v) { return factor * (v.x + v.y); }
    System::String* Describe(System::String* prefix) { return System::String::Concat(prefix, m_Name); }
    bool IsPositive(int32_t v) { return v > 0; }
    Tint GetTint() { return Tint::Green; }
    ZANTH_MANAGED_CLASS(Base);
};

struct Derived : Base
{
    float m_Extra;
    System::Object* m_Child;

    int32_t GetValue() { return 2; }
    float Area() { return m_Extra * 2; }
    void Update(int32_t steps) { m_Count += steps; }
    ZANTH_MANAGED_CLASS(Derived);
};

// Implements the interface through a virtual method that a subclass overrides.
struct VirtualShape : System::Object
{
    float Area() { return 1; }
    ZANTH_MANAGED_CLASS(VirtualShape);
};

struct BiggerShape : VirtualShape
{
    float Area() { return 2; }
    ZANTH_MANAGED_CLASS(BiggerShape);
};

template<class T>
struct Holder : System::Object
{
    T m_Value;
    T Get() { return m_Value; }
};

struct Tracked : System::Object
{
    int32_t m_Id;
    System::Object* m_Next;
    static int s_Finalized;     // finalized objects with an id of 0 or more
    static int s_KeptFinalized; // finalized objects with an id in the current kept range
    // Ids the running test keeps alive: (s_KeptBase - 100, s_KeptBase]. Each test moves the base, so
    // objects that earlier tests kept (and dropped) are not counted.
    static int s_KeptBase;
    void Finalize()
    {
        if (m_Id >= 0)
            ++s_Finalized;
        else if (m_Id <= s_KeptBase && m_Id > s_KeptBase - 100)
            ++s_KeptFinalized;
    }
    // A new kept range; returns its base.
    static int NextKeptRange()
    {
        s_KeptBase -= 100;
        s_Finalized = 0;
        s_KeptFinalized = 0;
        return s_KeptBase;
    }
    ZANTH_MANAGED_CLASS(Tracked);
};

struct ThrowingFinalizer : System::Object
{
    void Finalize();
    ZANTH_MANAGED_CLASS(ThrowingFinalizer);
};

// Registers the classes into the image "Tests.dll" (once).
void RegisterTestClasses();
Script::Image* TestImage();
} // namespace Tests
