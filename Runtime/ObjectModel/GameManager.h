#pragma once

#include "Runtime/ObjectModel/Object.h"

// Base of the engine's singletons that live in asset files. Each sits in a fixed slot of the manager
// context (ManagerContext.h); destroying a manager empties every slot that points at it.
class GameManager : public Object
{
    ZANTH_DECLARE_OBJECT_CLASS(GameManager, Object)
public:
    explicit GameManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    ~GameManager() override;

    // Back to the state of a fresh start; nothing by default.
    virtual void ResetManagerState() {}
    // Called once a frame for the managers that ask for it; nothing by default.
    virtual void ManagerUpdate() {}
};

// A manager that belongs to the loaded level and is replaced when another level loads.
class LevelGameManager : public GameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
public:
    explicit LevelGameManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : GameManager(label, mode) {}
    // The class name.
    const char* GetName() const override;
};

// A project-wide manager, loaded once from "mainData" at start-up.
class GlobalGameManager : public GameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
public:
    explicit GlobalGameManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : GameManager(label, mode) {}
    // The class name.
    const char* GetName() const override;
};
