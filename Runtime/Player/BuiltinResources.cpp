/*
 * Maps a name and class to an instance id for the engine's own assets, and loads the object when
 * it is asked for. Rows are gathered unsorted, sorted once by RegisterResources and from then on
 * found by binary search, so look-ups before that step find nothing. Script look-ups take the same
 * path, with the bridge in gResourceScripting translating types and wrappers around it.
 * gReportedLock guards only the set of names already reported.
 */
#include "Runtime/Player/BuiltinResources.h"

#include <mutex>
#include <set>
#include <string>

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/PPtr.h"

namespace
{
// Owned by the create and destroy functions below; null before the first and after the second.
BuiltinResourceTable* gTable = nullptr;
std::mutex gReportedLock;
std::set<std::string> gReported;

DoorSlot<IBuiltinResourceScripting> gResourceScripting;

// The one order shared by the sort, the sorted insert and the look-up; changing it in one place
// only would break the binary search. The class id is part of the key because names repeat:
// "Arial.ttf" is registered as a Material, a Font and a Texture2D.
bool RowLess(const BuiltinResource& a, const char* name, int32_t classID)
{
    int order = std::strcmp(a.name, name);
    return order < 0 || (order == 0 && a.classID < classID);
}

void CreateBuiltinResourceTableIfMissing()
{
    if (gTable == nullptr)
        gTable = ZANTH_NEW(BuiltinResourceTable, kMemResource)();
}

void DestroyBuiltinResourceTableNow()
{
    ZANTH_DELETE(gTable, kMemResource);
    gTable = nullptr;
}

// The position in this list fixes the file id, so entries must not be reordered:
// "GameSkin/button.png" at index 5 gets 11001 + 5 = 11006. The exact spelling, spaces included, is
// the look-up key.
const char* const kGameSkinImages[kGameSkinImageCount] = {
    "GameSkin/box.png", "GameSkin/button active.png", "GameSkin/button hover.png", "GameSkin/button on hover.png",
    "GameSkin/button on.png", "GameSkin/button.png", "GameSkin/horizontal scrollbar thumb.png",
    "GameSkin/horizontal scrollbar.png", "GameSkin/horizontalslider.png", "GameSkin/slider thumb active.png",
    "GameSkin/slider thumb.png", "GameSkin/slidert humb hover.png", "GameSkin/toggle active.png",
    "GameSkin/toggle hover.png", "GameSkin/toggle on hover.png", "GameSkin/toggle on.png",
    "GameSkin/toggle on active.png", "GameSkin/toggle.png", "GameSkin/vertical scrollbar thumb.png",
    "GameSkin/vertical scrollbar.png", "GameSkin/verticalslider.png", "GameSkin/window on.png",
    "GameSkin/window.png", "GameSkin/textfield.png", "GameSkin/textfield on.png", "GameSkin/textfield hover.png",
};
} // namespace

// An index out of range gives an empty text, not null, so the result can be used as a C string
// without a check.
const char* GetGameSkinImageName(int index)
{
    return index >= 0 && index < kGameSkinImageCount ? kGameSkinImages[index] : "";
}

// The row keeps the name pointer itself, not a copy, so the text must outlive the table.
void BuiltinResourceTable::RegisterResource(int32_t fileID, const char* name, const char* className)
{
    BuiltinResource row;
    row.name = name;
    row.classID = Object::StringToClassIDCStr(className);
    row.fileID = fileID;
    row.instanceID = GetIManagerFiles().InstanceIDFromPathAndLocalID(m_ResourcePath.c_str(), fileID);
    if (!m_Sorted)
    {
        m_Resources.push_back(row);
        return;
    }
    // A row added to a filled table goes to its sorted place.
    BuiltinResource* place = std::lower_bound(m_Resources.begin(), m_Resources.end(), row,
                                              [](const BuiltinResource& a, const BuiltinResource& b) { return RowLess(a, b.name, b.classID); });
    // The insert goes before an equal row, so a later registration with the same name and class is
    // the one GetResource finds.
    m_Resources.insert(place, row);
}

void BuiltinResourceTable::RegisterResources()
{
    // Set before any row is registered, because each row's instance id is made from this path. A
    // second run without Clear would add every row again.
    m_ResourcePath = "Library/zanth default resources";
    static const struct
    {
        int32_t fileID;
        const char* name;
        const char* className;
    } rows[] = {
        {17, "Internal-ErrorShader.shader", "Shader"},
        {60, "Shadow-ScreenBlur.shader", "Shader"},
        {61, "Camera-DepthTexture.shader", "Shader"},
        {62, "Camera-DepthNormalTexture.shader", "Shader"},
        {63, "Internal-PrePassLighting.shader", "Shader"},
        {64, "Internal-PrePassCollectShadows.shader", "Shader"},
        {65, "Internal-CombineDepthNormals.shader", "Shader"},
        {66, "Internal-BlitCopy.shader", "Shader"},
        {67, "Shadow-ScreenBlurRotated.shader", "Shader"},
        {68, "Internal-Clear.shader", "Shader"},
        {102, "Internal-Flare.shader", "Shader"},
        {105, "Internal-Halo.shader", "Shader"},
        {10001, "Soft.psd", "Texture2D"},
        {9000, "Internal-GUITextureClip.shader", "Shader"},
        {9001, "Internal-GUITextureClipText.shader", "Shader"},
        {9002, "Internal-GUITexture.shader", "Shader"},
        {9003, "Internal-GUITextureBlit.shader", "Shader"},
        {10100, "Arial.ttf", "Material"},
        {10101, "Font.shader", "Shader"},
        {10102, "Arial.ttf", "Font"},
        {10103, "Arial.ttf", "Texture2D"},
        {10202, "Cube.fbx", "Mesh"},
        {10206, "New-Cylinder.fbx", "Mesh"},
        {10207, "New-Sphere.fbx", "Mesh"},
        {10208, "New-Capsule.fbx", "Mesh"},
        {10209, "New-Plane.fbx", "Mesh"},
        {10210, "Quad.fbx", "Mesh"},
        {10211, "icosphere.fbx", "Mesh"},
        {10212, "icosahedron.fbx", "Mesh"},
        {10213, "pyramid.fbx", "Mesh"},
        {10200, "Sphere.fbx", "Mesh"},
        {10203, "Cylinder.fbx", "Mesh"},
        {10204, "Plane.fbx", "Mesh"},
        {10205, "Capsule.fbx", "Mesh"},
        {10401, "EscToExit_back.png", "Texture2D"},
        {10402, "EscToExit_text.png", "Texture2D"},
        {10411, "WarningSign.psd", "Texture2D"},
        {10753, "Sprites-Default.shader", "Shader"},
        {10754, "Sprites-Default.mat", "Material"},
        {10770, "UI-Default.shader", "Shader"},
        {10771, "UI-DefaultFont.shader", "Shader"},
        {11000, "GameSkin/GameSkin.guiskin", "ScriptBehaviour"},
    };
    for (const auto& row : rows)
        RegisterResource(row.fileID, row.name, row.className);
    // Ids run from 11001 for index 0 to 11026 for index 25, directly after the skin itself at
    // 11000.
    for (int i = 0; i < kGameSkinImageCount; ++i)
        RegisterResource(kGameSkinFirstFileID + i, kGameSkinImages[i], "Texture2D");
    RegisterResource(11998, "DeveloperConsole", "ScriptAsset");
    RegisterResource(11999, "UserAuthorizationDialog", "ScriptAsset");
    RegisterResource(12000, "Terrain", "ScriptAsset");
    RegisterResource(12001, "GUISkin", "ScriptAsset");

    std::sort(m_Resources.begin(), m_Resources.end(), [](const BuiltinResource& a, const BuiltinResource& b) {
        return RowLess(a, b.name, b.classID);
    });
    // Set only after the sort: it opens GetResource and switches RegisterResource from appending
    // to inserting in place.
    m_Sorted = true;
}

Object* BuiltinResourceTable::GetResource(int32_t classID, const EngineString& name)
{
    if (!m_Sorted)
        return nullptr;
    // The 0 is a dummy: the comparison ignores its second argument and uses the captured name and
    // class id, which saves building a row to search for.
    const BuiltinResource* found = std::lower_bound(
        m_Resources.begin(), m_Resources.end(), 0, [&](const BuiltinResource& row, int) { return RowLess(row, name.c_str(), classID); });
    // The search gives the first row not below the key, which may belong to another asset, so both
    // parts are compared again. The class must match the row exactly here; asking by a base class
    // finds no row.
    if (found == m_Resources.end() || found->classID != classID || std::strcmp(found->name, name.c_str()) != 0)
        return nullptr;
    Object* object = PPtr<Object>(found->instanceID);
    // The object's own class is tested as well, since what the file holds need not be of the class
    // the row states.
    if (object != nullptr && Object::IsDerivedFrom(object->GetClassIDBits(), classID))
        return object;
    // Said once for each resource: a missing one is asked for every frame.
    {
        // The block ends before the message is logged, so the lock is not held during logging.
        std::lock_guard<std::mutex> lock(gReportedLock);
        // The set is keyed by name alone, so rows that share a name also share one report.
        if (!gReported.insert(std::string(name.c_str())).second)
            return nullptr;
    }
    EngineString message = "The resource " + name + " could not be loaded from the resource file!";
    ZANTH_LOG_ERROR("%s", message.c_str());
    return nullptr;
}

void* BuiltinResourceTable::GetResourceOfType(void* scriptType, const EngineString& path)
{
    if (path.empty())
    {
        gResourceScripting.Get().RaiseArgumentException("Invalid path");
        // Needed even after the raise, because the default bridge does nothing there and returns.
        return nullptr;
    }
    Object* object = GetResource(gResourceScripting.Get().ClassIDForScriptType(scriptType), path);
    void* wrapper = object != nullptr ? gResourceScripting.Get().ObjectToScriptingObject(object) : nullptr;
    // Several script types can map to the same nearest native class, so a match on the native
    // class id does not yet prove the script type.
    if (wrapper == nullptr || !gResourceScripting.Get().WrapperIsOfType(wrapper, scriptType))
        return nullptr;
    return wrapper;
}

// Leaves the table as newly made: rows are appended again until the next sort, and a resource
// reported before can be reported once more.
void BuiltinResourceTable::Clear()
{
    m_Resources.clear();
    m_ResourcePath.clear();
    m_Sorted = false;
    std::lock_guard<std::mutex> lock(gReportedLock);
    gReported.clear();
}

BuiltinResourceTable& GetBuiltinResourceTable()
{
    CreateBuiltinResourceTableIfMissing(); // normally made by the start-up step; a caller before it gets the empty table
    return *gTable;
}

void InitializeBuiltinResources() { GetBuiltinResourceTable().RegisterResources(); }

void CreateBuiltinResourceTable() { CreateBuiltinResourceTableIfMissing(); }
void DestroyBuiltinResourceTable() { DestroyBuiltinResourceTableNow(); }

IBuiltinResourceScripting& GetIBuiltinResourceScripting() { return gResourceScripting.Get(); }

void SetIBuiltinResourceScripting(IBuiltinResourceScripting* scripting)
{
    gResourceScripting.Set(scripting);
}

void* GetBuiltinResourceOfType(void* scriptType, const EngineString& path)
{
    return GetBuiltinResourceTable().GetResourceOfType(scriptType, path);
}
