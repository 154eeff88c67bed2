#pragma once

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/PPtr.h"

// A material of a hidden shader the data provides, made on first use into `slot` and kept for the run
// (never saved); null while the data has no such shader. A material whose shader went away (another
// data set loaded) is made again from the shader found now.
inline Material* GetHiddenMaterial(PPtr<Material>& slot, const char* shaderName)
{
    if (Material* material = slot)
    {
        Shader* own = material->GetShader();
        if (own != nullptr && own != Shader::GetErrorShader())
            return material;
        Object::DestroyObject(material);
        slot = PPtr<Material>();
    }
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(EngineString(shaderName)) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(*shader, 13);
    slot = material;
    return material;
}

inline void ReleaseHiddenMaterial(PPtr<Material>& slot)
{
    if (Material* material = slot)
        Object::DestroyObject(material);
    slot = PPtr<Material>();
}
