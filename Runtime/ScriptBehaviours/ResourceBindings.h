#pragma once

// The native side of the internal calls of ZanthEngine.TextAsset, AsyncOperation, Coroutine,
// AssetBundleCreateRequest, AssetBundle, ScriptableObject and Resources, and the asset bundles' and
// built-in resources' doors to the script side (IAssetBundleScripting, IBuiltinResourceScripting).
// Registered and installed by this module's descriptor.

#include "Runtime/Scripting/ScriptingTypes.h"

class WebStreamLoader;

void RegisterResourceBindings();
void InstallResourceScriptHooks();
void ResetResourceScriptHooks();

// A managed AssetBundleCreateRequest for the bundle the loader receives; the request holds the
// operation's creation reference. Null when the managed class is missing.
ScriptingObjectPtr CreateAssetBundleCreateRequest(WebStreamLoader& loader);
