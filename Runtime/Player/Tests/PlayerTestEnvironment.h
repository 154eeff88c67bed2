#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

// Stand-ins for two level managers of later modules, registered under their class ids so that the level
// slots can be exercised.
class TestRenderSettings : public LevelGameManager
{
public:
    typedef TestRenderSettings DeclaredClass; // a stand-in under the real class's id and name
    static constexpr int kClassID = 104; // RenderSettings
    typedef LevelGameManager Super;
    static const char* GetClassStringStatic() { return "RenderSettings"; }
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    explicit TestRenderSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : LevelGameManager(label, mode) {}
};

class TestLightmapSettings : public LevelGameManager
{
public:
    typedef TestLightmapSettings DeclaredClass; // a stand-in under the real class's id and name
    static constexpr int kClassID = 157; // LightmapSettings
    typedef LevelGameManager Super;
    static const char* GetClassStringStatic() { return "LightmapSettings"; }
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    explicit TestLightmapSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : LevelGameManager(label, mode) {}
};

// Starts memory, the object system with the player module's classes, the manager context and the tag
// tables; idempotent.
void StartPlayerForTests();

// Produces an object of the class in code.
template<class T>
T* MakeObject()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}
