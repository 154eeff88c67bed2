#pragma once

// The core class library ("mscorlib.dll"): System.Object, the primitives, strings, arrays, the
// exception hierarchy, System.Type, delegates, IEnumerator and IDisposable, attributes, lists and the
// string builder. Registered by Script::Initialize.

#include "Platform/ScriptRuntime/Object.h"

namespace System
{
// Base of attribute classes.
struct Attribute : Object
{
};
} // namespace System

namespace Script
{
struct Class;
// Registers the core library; false when it was registered already or cannot be.
bool RegisterCoreLibrary();
} // namespace Script
