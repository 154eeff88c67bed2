#pragma once

// What the rendering bindings share: the conversion of `this`, with the wrapper's cached pointer and
// class bits tested inline before the general (raising) conversion. Include in binding sources only.

#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"

namespace ScriptApiBindings
{
// The engine object of class T behind the wrapper; NullReferenceException (empty message) for a null,
// destroyed or foreign wrapper.
template<class T>
inline T& ThisOrThrow(ScriptingObjectPtr wrapper)
{
    if (wrapper != nullptr)
    {
        const ReferenceData* data =
            reinterpret_cast<const ReferenceData*>(reinterpret_cast<const char*>(wrapper) + Script::kObjectHeaderSize);
        Object* cached = static_cast<Object*>(data->cachedPtr);
        if (cached != nullptr && Object::IsDerivedFrom(cached->GetClassIDBits(), T::kClassID))
            return *static_cast<T*>(cached);
    }
    return *ScriptingObjectToOrThrow<T>(wrapper);
}
} // namespace ScriptApiBindings
