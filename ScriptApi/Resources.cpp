/*
 * Gives scripts asset loading by path or from a bundle, mostly by forwarding to natives that are
 * found by their full managed signature text. The two asset requests hold no loaded asset: they
 * keep a path and a type, and asking for the asset performs an ordinary load with them. The
 * registration function then describes the five classes to the script image. It has to run after
 * the base classes it names as parents are registered, which the module start-up order takes care
 * of.
 */
#include "ScriptApi/Resources.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace ZanthEngine
{
Object* AssetBundle::Load(System::String* name, System::Type* type)
{
    // The macro also supplies the return, which is why these bodies have no return statement. The
    // pointer type, the signature text and the arguments have to agree with each other; the text
    // is not checked by the compiler.
    ZANTH_INTERNAL_CALL(ZanthEngine::Object* (*)(AssetBundle*, System::String*, System::Type*),
                        "ZanthEngine.AssetBundle::Load(System.String,System.Type)", this, name, type);
}

AssetBundle* AssetBundleCreateRequest::get_assetBundle()
{
    ZANTH_INTERNAL_CALL(AssetBundle* (*)(AssetBundleCreateRequest*),
                        "ZanthEngine.AssetBundleCreateRequest::get_assetBundle()", this);
}

void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    ZANTH_INTERNAL_CALL(void (*)(AssetBundleCreateRequest*),
                        "ZanthEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()", this);
}

Object* AssetBundleRequest::get_asset()
{
    // A request without a bundle raises instead of calling Load through a null pointer.
    Script::ThrowIfNull(m_AssetBundle);
    return m_AssetBundle->Load(m_Path, m_Type);
}

Object* ResourceRequest::get_asset()
{
    // The load happens on the call itself, and again on each further call, since the result is not
    // stored in the request.
    return Resources::Load(m_Path, m_Type);
}

Object* Resources::Load(System::String* path, System::Type* systemTypeInstance)
{
    ZANTH_INTERNAL_CALL(ZanthEngine::Object* (*)(System::String*, System::Type*), "ZanthEngine.Resources::Load(System.String,System.Type)",
                        path, systemTypeInstance);
}

Object* Resources::GetBuiltinResource(System::Type* type, System::String* path)
{
    ZANTH_INTERNAL_CALL(ZanthEngine::Object* (*)(System::Type*, System::String*),
                        "ZanthEngine.Resources::GetBuiltinResource(System.Type,System.String)", type, path);
}

AsyncOperation* Resources::UnloadUnusedAssets()
{
    ZANTH_INTERNAL_CALL(AsyncOperation* (*)(), "ZanthEngine.Resources::UnloadUnusedAssets()");
}

using Script::ClassBuilder;

void RegisterResourceClasses(Script::Image* image)
{
    Script::RegisterClass<AssetBundle>(image, [](ClassBuilder<AssetBundle>& c) {
        c.Name("ZanthEngine", "AssetBundle").Parent<Object>().Sealed();
        ZANTH_METHOD(Load);
    });
    Script::RegisterClass<AssetBundleCreateRequest>(image, [](ClassBuilder<AssetBundleCreateRequest>& c) {
        c.Name("ZanthEngine", "AssetBundleCreateRequest").Parent<AsyncOperation>().Sealed();
        ZANTH_METHOD(get_assetBundle);
        ZANTH_METHOD(DisableCompatibilityChecks);
    });
    Script::RegisterClass<AssetBundleRequest>(image, [](ClassBuilder<AssetBundleRequest>& c) {
        c.Name("ZanthEngine", "AssetBundleRequest").Parent<AsyncOperation>().Sealed();
        c.Field("m_AssetBundle", &AssetBundleRequest::m_AssetBundle, Script::kFieldPrivate);
        c.Field("m_Path", &AssetBundleRequest::m_Path, Script::kFieldPrivate);
        c.Field("m_Type", &AssetBundleRequest::m_Type, Script::kFieldPrivate);
        ZANTH_METHOD(get_asset);
    });
    Script::RegisterClass<ResourceRequest>(image, [](ClassBuilder<ResourceRequest>& c) {
        c.Name("ZanthEngine", "ResourceRequest").Parent<AsyncOperation>();
        c.Field("m_Path", &ResourceRequest::m_Path, Script::kFieldPrivate);
        c.Field("m_Type", &ResourceRequest::m_Type, Script::kFieldPrivate);
        ZANTH_METHOD(get_asset);
    });
    Script::RegisterClass<Resources>(image, [](ClassBuilder<Resources>& c) {
        c.Name("ZanthEngine", "Resources").Sealed();
        // Load is overloaded and also a template, so the casts pick which function each entry
        // means. The one-argument form asks for type Object, and the template form is not
        // registered.
        ZANTH_METHOD_AS("Load", static_cast<ZanthEngine::Object* (*)(System::String*)>(&Resources::Load));
        ZANTH_METHOD_AS("Load", static_cast<ZanthEngine::Object* (*)(System::String*, System::Type*)>(&Resources::Load));
        ZANTH_METHOD(GetBuiltinResource);
        ZANTH_METHOD(UnloadUnusedAssets);
    });
}
} // namespace ZanthEngine
