#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptAssetCache;

// The asset that names one managed script class: its name, namespace and assembly, its execution
// order and the hash of its serialized properties. Holds the shared method cache of its class.
class ScriptAsset : public TextAsset
{
    ZANTH_DECLARE_OBJECT_CLASS(ScriptAsset, TextAsset)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ScriptAsset(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    // Releases the method cache.
    ~ScriptAsset() override;

    // Builds the cache unless the loading thread already did (mode bit 2).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool HasOwnUnloadRule() const override { return true; }
    const char* GetScriptClassName() const override { return m_ClassName.c_str(); }

    // The cache's class (null without one or when not found) and kind (-1 without a cache).
    ScriptingClassPtr GetClass() const;
    int GetScriptKind() const;
    ScriptAssetCache* GetCache() const { return m_Cache; }
    // "Namespace.Class", or "Class" without a namespace.
    EngineString GetScriptFullClassName() const;
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    const EngineString& GetNamespace() const { return m_Namespace; }
    const EngineString& GetAssemblyName() const { return m_AssemblyName; }

    // Finds the named class in the loaded assemblies and takes its cache.
    void Rebuild();
    void RebuildFromClass(ScriptingClassPtr klass);
    // Fills the names (hash 0) and enters the asset in the script manager's set.
    void Init(const EngineString& scriptText, const char* className, const char* nameSpace, const char* assemblyName,
              bool isEditorScript);
    void InitFromClass(ScriptingClassPtr klass);

private:
    int32_t m_ExecutionOrder = 0;
    uint32_t m_PropertiesHash = 0;
    EngineString m_ClassName;
    EngineString m_Namespace;
    EngineString m_AssemblyName;
    bool m_IsEditorScript = false;
    ScriptAssetCache* m_Cache = nullptr;
};

// A new script asset with a run-time id for a managed class that has none, built at once.
ScriptAsset* CreateScriptAssetForClass(ScriptingClassPtr klass);
