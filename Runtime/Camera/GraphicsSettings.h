#pragma once

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"

class Shader;

// The project's list of shaders that every build includes; its class callbacks bracket the render
// manager's lifetime.
class GraphicsSettings : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit GraphicsSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    static void InitializeClass();
    static void CleanupClass();

    DynamicArray<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }

private:
    DynamicArray<PPtr<Shader>> m_AlwaysIncludedShaders{MemoryLabel(42)};
};
