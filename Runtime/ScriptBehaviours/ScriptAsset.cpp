#include "Runtime/ScriptBehaviours/ScriptAsset.h"

#include <cstring>

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"

void ScriptAsset::RegisterClass() { RegisterObjectClass<ScriptAsset>(false); }

ScriptAsset::ScriptAsset(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

ScriptAsset::~ScriptAsset()
{
    ScriptAssetCache::Release(m_Cache);
}

void ScriptAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((int(mode) & 2) == 0)
        Rebuild();
}

void ScriptAsset::AwakeFromLoadThreaded()
{
    Rebuild();
}

ScriptingClassPtr ScriptAsset::GetClass() const
{
    return m_Cache != nullptr ? m_Cache->GetClass() : nullptr;
}

int ScriptAsset::GetScriptKind() const
{
    return m_Cache != nullptr ? m_Cache->GetScriptKind() : -1;
}

EngineString ScriptAsset::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

void ScriptAsset::Rebuild()
{
    RebuildFromClass(FindScriptingClassInAssemblies(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassName()));
}

void ScriptAsset::RebuildFromClass(ScriptingClassPtr klass)
{
    ScriptAssetCache* previous = m_Cache;
    m_Cache = ScriptAssetCache::Acquire(klass, m_IsEditorScript, this);
    ScriptAssetCache::Release(previous);
}

void ScriptAsset::Init(const EngineString& scriptText, const char* className, const char* nameSpace,
                       const char* assemblyName, bool isEditorScript)
{
    SetScriptText(scriptText);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_PropertiesHash = 0;
    m_IsEditorScript = isEditorScript;
    if (ScriptClassManager* manager = GetScriptClassManagerPtr())
        manager->RegisterScript(this);
}

void ScriptAsset::InitFromClass(ScriptingClassPtr klass)
{
    EngineString assembly(ScriptingClassGetAssemblyName(klass));
    // The assembly's file name: "Game" becomes "Game.dll", a name with an extension is kept.
    if (assembly.find('.') == EngineString::npos)
        assembly += ".dll";
    Init(EngineString(), ScriptingClassGetName(klass), ScriptingClassGetNamespace(klass), assembly.c_str(), false);
}

template<class TransferFunction>
void ScriptAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
        transfer.Transfer(m_ClassName, "m_ClassName", 16);
        transfer.Align();
        transfer.Transfer(m_Namespace, "m_Namespace", 16);
        transfer.Align();
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
        transfer.Align();
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ScriptAsset)

ScriptAsset* CreateScriptAssetForClass(ScriptingClassPtr klass)
{
    ScriptAsset* script = ZANTH_NEW(ScriptAsset, kMemBaseObject)(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(script);
    script->Reset();
    script->InitFromClass(klass);
    script->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return script;
}
