#pragma once

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/ObjectModel/Object.h"

// Errors of the scene graph: the text, this file's line and, when given, the context object.
inline int SceneErrorContextID(const Object* context) { return context != nullptr ? context->GetInstanceID() : 0; }
#define ZANTH_SCENE_ERROR(text, context) \
    LogMessage((text), 0, __FILE__, __LINE__, kLogModeError, SceneErrorContextID(context))
