#include "Runtime/ObjectModel/EditorExtension.h"

#include "Runtime/ObjectModel/ClassRegistration.h"

void EditorExtension::RegisterClass() { RegisterObjectClass<EditorExtension>(kConcreteClass); }
