#pragma once

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameObject.h"

class Transform;

// The transform of the component's game object; null for a detached component or one without a transform.
inline Transform* FindOwnTransform(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformComponent() : nullptr;
}
