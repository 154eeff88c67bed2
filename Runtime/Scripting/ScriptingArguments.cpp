/*
 * Builds the pointer list that the runtime reads for a managed call. The Add methods end in
 * Append, the one place that advances count; booleans, integers and floats pass through
 * AppendValue first, which stores them in the slot with the same index as their pointer.
 */
#include "Runtime/Scripting/ScriptingArguments.h"

#include <cstring>

#include "Platform/ScriptRuntime/String.h"

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other)
{
    *this = other;
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    memcpy(values, other.values, sizeof(values));
    memcpy(arguments, other.arguments, sizeof(arguments));
    memcpy(types, other.types, sizeof(types));
    count = other.count;
    // The copied pointers still lead into the other list's slots, which may be gone before this
    // one is used. References, native pointers and structure addresses lie outside the list and
    // stay as copied.
    for (int i = 0; i < count; ++i)
        if (types[i] == kBoolean || types[i] == kInt || types[i] == kFloat)
            arguments[i] = &values[i];
    return *this;
}

bool ScriptingArguments::Append(void* pointer, int32_t tag)
{
    if (count >= kMaxArguments)
        return false;
    arguments[count] = pointer;
    types[count] = tag;
    ++count;
    return true;
}

void ScriptingArguments::AppendValue(uint32_t bits, int32_t tag)
{
    // Checked here as well as in Append, because the slot is written before Append runs.
    if (count >= kMaxArguments)
        return;
    values[count] = bits;
    Append(&values[count], tag);
}

void ScriptingArguments::AddBoolean(bool value)
{
    AppendValue(value ? 1u : 0u, kBoolean);
}

void ScriptingArguments::AddInt(int32_t value)
{
    AppendValue(uint32_t(value), kInt);
}

void ScriptingArguments::AddFloat(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    AppendValue(bits, kFloat);
}

int ScriptingArguments::AddString(const char* utf8)
{
    Append(Script::NewString(utf8), kString);
    return count;
}

void ScriptingArguments::AddIntPtr(void* pointer)
{
    Append(pointer, kIntPtr);
}

void ScriptingArguments::AddStruct(void* address)
{
    Append(address, kStruct);
}

void ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    Append(object, kObject);
}
