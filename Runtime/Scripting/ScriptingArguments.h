#pragma once

// The argument list of one call of a managed method: up to ten values. Booleans, integers and floats
// live in the list's own 32-bit slots; the pointer handed to the runtime is the slot's address, the
// reference itself for references and native pointers, and the value's address for structures.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptingArguments
{
    enum Tag
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kIntPtr = 4,
        kStruct = 5,
        kObject = 6,
    };
    static constexpr int kMaxArguments = 10;

    uint32_t values[kMaxArguments] = {};
    void* arguments[kMaxArguments] = {};
    int32_t types[kMaxArguments] = {};
    int count = 0;

    ScriptingArguments() = default;
    // The slots point into the list itself, so a copy re-points them.
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    // Appends a new managed string of the UTF-8 text; returns the new count.
    int AddString(const char* utf8);
    void AddIntPtr(void* pointer);
    void AddStruct(void* address);
    void AddObject(ScriptingObjectPtr object);

    void** InArgs() { return arguments; }

private:
    // Appends one argument; a list that is full takes nothing more.
    bool Append(void* pointer, int32_t tag);
    void AppendValue(uint32_t bits, int32_t tag);
};
