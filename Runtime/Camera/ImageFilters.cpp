#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
PPtr<Material> gBlitCopyMaterial;

Material* BlitCopyMaterial()
{
    if (Material* material = gBlitCopyMaterial)
        return material;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader(EngineString("Hidden/BlitCopy"));
    if (shader == nullptr)
        shader = ObjectCast<Shader>(GetBuiltinResourceTable().GetResource(Shader::kClassID, "Internal-BlitCopy.shader"));
    if (shader == nullptr)
        return nullptr;
    // Kept for the run, never saved.
    Material* material = Material::CreateMaterial(*shader, 13);
    gBlitCopyMaterial = material;
    return material;
}

int MainTexID()
{
    static FastPropertyName name;
    return name.GetIndex() >= 0 ? name.GetIndex() : name.Init("_MainTex");
}
} // namespace

void ReleaseBlitCopyMaterial()
{
    if (Material* material = gBlitCopyMaterial)
        Object::DestroyObject(material);
    gBlitCopyMaterial = PPtr<Material>();
}

bool BlitCopy(Texture* source, RenderTexture* destination)
{
    Material* material = source != nullptr ? BlitCopyMaterial() : nullptr;
    if (material == nullptr)
        return false;
    RenderTexture::SetActive(destination);
    if (material->GetProperties() == nullptr)
        material->BuildProperties();
    material->SetTexture(MainTexID(), source);
    GfxDevice& device = GetGfxDevice();
    float world[16], view[16], projection[16];
    for (int i = 0; i < 16; ++i)
    {
        world[i] = device.GetWorldMatrix()[i];
        view[i] = device.GetViewMatrix()[i];
        projection[i] = device.GetProjectionMatrix()[i];
    }
    Matrix4x4f identity, ortho;
    identity.SetIdentity();
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(ortho.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        if (material->SetPass(pass, subShader) == nullptr)
            continue;
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateTexCoordAll(0, 0, 0);
        device.ImmediateVertex(0, 0, 0.1f);
        device.ImmediateTexCoordAll(0, 1, 0);
        device.ImmediateVertex(0, 1, 0.1f);
        device.ImmediateTexCoordAll(1, 1, 0);
        device.ImmediateVertex(1, 1, 0.1f);
        device.ImmediateTexCoordAll(1, 0, 0);
        device.ImmediateVertex(1, 0, 0.1f);
        device.ImmediateEnd();
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    return true;
}
