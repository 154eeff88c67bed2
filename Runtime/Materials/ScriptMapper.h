#pragma once

#include <map>

#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"

class Shader;

struct PPtrInstanceIDLess
{
    template<class T>
    bool operator()(const PPtr<T>& a, const PPtr<T>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

// The stored form of the mapper: each shader of the build with the name its text declares.
struct NameToObjectMap
{
    typedef std::map<PPtr<Shader>, EngineString, PPtrInstanceIDLess,
                     StlAllocator<std::pair<const PPtr<Shader>, EngineString>, kMemResource>>
        ObjectToName;
    ObjectToName m_ObjectToName;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    }
};

// Finds the shaders included in a build by their declared names; old names of built-in shaders are
// translated through a fixed table.
class ScriptMapper : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ScriptMapper(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    // The shader of that name, else of its new name when it is an old one; null when none.
    Shader* FindShader(const EngineString& name) const;
    // Adds a shader under a name (the build does this) and rebuilds the index.
    void AddShader(Shader& shader, const EngineString& name);
    void RebuildNameIndex();

private:
    Shader* FindShaderInNameIndex(const EngineString& name) const;

    NameToObjectMap m_Shaders;
    std::multimap<EngineString, PPtr<Shader>> m_NameIndex;
};

ScriptMapper* GetScriptMapperPtr();

// The new name of a renamed built-in shader, or null.
const char* FindRenamedShaderName(const char* name);

// The shader a fall-back, dependency or used pass names: through the shader's own dependency list when
// it is baked, else through the mapper, which then records the shader found in the list.
template<class List>
Shader* FindDependencyShader(const EngineString& name, List& dependencies, bool baked);
Shader* FindDependencyShaderInList(const EngineString& name, const PPtr<Shader>* dependencies, size_t count);
