#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"

// The engine's own assets (internal shaders, the default font, primitive meshes, the default GUI skin
// and its textures), looked up by class and name. One table per process, filled once during graphics
// start-up; objects load from the built-in resources file on first request.

// One row: the asset's name (a static text), class, local id in the file and instance id.
struct BuiltinResource
{
    const char* name;
    int32_t classID;
    int32_t fileID;
    InstanceID instanceID;
};

class BuiltinResourceTable
{
public:
    BuiltinResourceTable() : m_Resources(kMemResource) {}

    // Sets the resource path, registers every built-in row and sorts the rows by name, then class id.
    void RegisterResources();
    // Appends one row; its instance id is assigned at once for (resource path, file id), unloaded.
    void RegisterResource(int32_t fileID, const char* name, const char* className);
    // The row's object when its class is the class id or derives from it; null for no row (silently) or
    // for an object that cannot be loaded or is of an unrelated class (with an error).
    Object* GetResource(int32_t classID, const EngineString& name);
    // The look-up as scripts see it (the script bridge below): an empty path raises the script exception
    // System.ArgumentException "Invalid path"; an object that is not of the script type gives null.
    void* GetResourceOfType(void* scriptType, const EngineString& path);

    const DynamicArray<BuiltinResource>& GetResources() const { return m_Resources; }
    const EngineString& GetResourcePath() const { return m_ResourcePath; }
    // Empties the table (shut-down).
    void Clear();

private:
    DynamicArray<BuiltinResource> m_Resources;
    EngineString m_ResourcePath;
    bool m_Sorted = false;
};

// The names of the default skin's 26 textures, at local ids 11001 and up in this order.
enum
{
    kGameSkinImageCount = 26,
    kGameSkinFirstFileID = 11001,
};
const char* GetGameSkinImageName(int index);

// The process-wide table: empty until InitializeBuiltinResources.
BuiltinResourceTable& GetBuiltinResourceTable();
// Fills the table; called once from the graphics start-up.
void InitializeBuiltinResources();
// Makes the empty table and destroys it (the player module's start-up and shut-down).
void CreateBuiltinResourceTable();
void DestroyBuiltinResourceTable();

// What a script look-up asks of the script bridge; the defaults know no script classes.
class IBuiltinResourceScripting
{
public:
    virtual ~IBuiltinResourceScripting() = default;
    // The native class id of the script type (the nearest native class up its bases), -1 when none.
    virtual int ClassIDForScriptType(void* scriptType)
    {
        (void)scriptType;
        return -1;
    }
    // The object's script wrapper, null when it has none.
    virtual void* ObjectToScriptingObject(Object* object)
    {
        (void)object;
        return nullptr;
    }
    // Whether the wrapper's class is the script type's class or derives from it.
    virtual bool WrapperIsOfType(void* wrapper, void* scriptType)
    {
        (void)wrapper, (void)scriptType;
        return false;
    }
    // Raises the script exception System.ArgumentException with the message.
    virtual void RaiseArgumentException(const char* message) { (void)message; }
};
// The installed bridge (the script behaviours module) or the default; Set with null puts it back.
IBuiltinResourceScripting& GetIBuiltinResourceScripting();
void SetIBuiltinResourceScripting(IBuiltinResourceScripting* scripting);
// GetResourceOfType on the process-wide table (the internal call ZanthEngine.Resources::GetBuiltinResource).
void* GetBuiltinResourceOfType(void* scriptType, const EngineString& path);
