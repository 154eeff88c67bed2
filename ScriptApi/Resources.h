#pragma once

// Assets by path (Resources), asset bundles and the requests that load them.

#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZanthEngine
{
struct AssetBundle : Object
{
    // The first object of the type stored under the name (any case); null when none.
    ZanthEngine::Object* Load(System::String* name, System::Type* type);
};

// The creation of an asset bundle; yield it to wait until the bundle exists.
struct AssetBundleCreateRequest : AsyncOperation
{
    AssetBundle* get_assetBundle();
    void DisableCompatibilityChecks();
};

struct AssetBundleRequest : AsyncOperation
{
    AssetBundle* m_AssetBundle;
    System::String* m_Path;
    System::Type* m_Type;
    ZanthEngine::Object* get_asset();
};

struct ResourceRequest : AsyncOperation
{
    System::String* m_Path;
    System::Type* m_Type;
    ZanthEngine::Object* get_asset();
};

struct Resources : System::Object
{
    // The first object stored under the path (any case) of the type, or that component of a game object
    // stored there; null when none.
    static ZanthEngine::Object* Load(System::String* path) { return Load(path, Script::TypeOf<ZanthEngine::Object>()); }
    static ZanthEngine::Object* Load(System::String* path, System::Type* systemTypeInstance);
    template<class T>
    static T* Load(System::String* path)
    {
        return Script::Cast<T>(Load(path, Script::TypeOf<T>()));
    }
    static ZanthEngine::Object* GetBuiltinResource(System::Type* type, System::String* path);
    static AsyncOperation* UnloadUnusedAssets();
};

void RegisterResourceClasses(Script::Image* image);
} // namespace ZanthEngine
