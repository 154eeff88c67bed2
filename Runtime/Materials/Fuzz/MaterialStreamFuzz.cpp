// Serialized materials, shaders and compute shaders read from untrusted bytes and woken as after loading:
// the first byte picks the class, the rest is the object's binary form.

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kMaterialsModule};
    StartEngineForTests(kModules);
}

namespace
{
// Indexed by the first input byte modulo 3 and by the seed kinds below, so the order is part of
// the input format: moving an entry makes existing inputs load as another class.
const int kClasses[] = {Material::kClassID, Shader::kClassID, ComputeShader::kClassID};

// Puts the kind byte in front of the object's binary form, the layout ZanthFuzzOneInput takes
// apart. It consumes the object: the caller must not use it afterwards.
void AddSeed(FuzzSeeds& seeds, const char* name, int kind, Object& object)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(object);
    bytes.insert(bytes.begin(), uint8_t(kind));
    seeds.Add(name, bytes.data(), bytes.size());
    Object::DestroyObject(&object);
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    Material* material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material->SetName("Seed");
    material->EnableKeyword("SEED_ON");
    material->SetCustomRenderQueue(3000);
    // Values go straight into the saved record, because Material::SetFloat and its siblings update
    // only saved entries that already exist.
    material->GetSavedProperties().GetFloat(FastPropertyName().Init("_Gloss")) = 0.5f;
    material->GetSavedProperties().GetColor(FastPropertyName().Init("_Color")) = ColorRGBAf(1, 0.5f, 0.25f, 1);
    material->GetSavedProperties().GetTexEnv(FastPropertyName().Init("_MainTex")).m_Scale = Vector2f(2, 2);
    AddSeed(seeds, "material", 0, *material);

    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetScriptText("Shader \"Seed\" { SubShader { Pass { } } }");
    AddSeed(seeds, "shader", 1, *shader);

    ComputeShader* compute =
        static_cast<ComputeShader*>(Object::Produce(ComputeShader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ComputeShaderCB cb;
    cb.name.Init("Globals");
    cb.byteSize = 64;
    compute->GetConstantBuffers().push_back(cb);
    ComputeShaderKernel kernel;
    kernel.name.Init("Main");
    // The resource carries the name of the constant buffer declared above, so the kernel's entry
    // matches a layout in the same shader.
    ComputeShaderResource resource;
    resource.name.Init("Globals");
    resource.bindPoint = 1;
    kernel.cbs.push_back(resource);
    kernel.textures.push_back(resource);
    kernel.builtinSamplers.push_back({3, 2});
    kernel.code.push_back(7);
    compute->GetKernels().push_back(kernel);
    AddSeed(seeds, "compute-shader", 2, *compute);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no class byte to read. A single byte is accepted: the object then wakes
    // with its default fields.
    if (size == 0)
        return 0;
    LogCapture quiet;
    // The modulo maps every byte to a class, so no input is rejected here: 5 % 3 = 2 selects
    // ComputeShader, as does the seed byte 2.
    Object* object = Object::Produce(kClasses[data[0] % 3], 0, kMemBaseObject, kCreateObjectDefault);
    if (size > 1)
        ReadObjectBytes(*object, data + 1, size - 1);
    object->AwakeFromLoad(kAwakeFromLoadQueue);
    // The bytes are discarded; the call runs the writing side of the transfer on whatever state
    // the input produced.
    WriteObjectBytes(*object);
    Object::DestroyObject(object);
    return 0;
}
