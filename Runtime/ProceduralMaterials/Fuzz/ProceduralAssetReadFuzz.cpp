// Reading a procedural archive, texture or material from its file form, waking it and letting the system
// link and generate what it accepted. Input: one byte choosing the class, then the object's bytes.

#include <algorithm>
#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Threads/Thread.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Platform/ProceduralKit/ProceduralPackage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsModule.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// The position in this list is the meaning of the first input byte. The seeds write 0, 1 and 2 in
// this order, so a reordering here must be repeated there.
const int kClasses[] = {ClassID(SubstanceArchive), ClassID(ProceduralTexture), ClassID(ProceduralMaterial)};
constexpr int kClassCount = 3;

// A package with one graph of one noise node: what a seed's material and texture refer to.
std::vector<uint8_t> SmallPackage()
{
    ProceduralKit::Package package;
    ProceduralKit::Graph graph;
    graph.name = "Fuzz";
    ProceduralKit::InputDef size;
    // The seeds refer back to these numbers: the material's input has 1 as its internalIdentifier,
    // and the texture carries the output's leading 2 in its upper 32 bits.
    size.uid = 1;
    size.name = "$outputsize";
    size.type = ProceduralKit::kInputInt2;
    size.defaults[0] = size.defaults[1] = 2;
    graph.inputs.push_back(size);
    ProceduralKit::Node noise;
    noise.op = ProceduralKit::NodeOp::kNoise;
    noise.params[0] = 2;
    graph.nodes.push_back(noise);
    graph.outputs.push_back({2, 0, "grey"});
    package.graphs.push_back(graph);
    return ProceduralKit::WritePackage(package);
}

// Puts the class byte in front of the object's bytes, the layout that ZanthFuzzOneInput takes
// apart again. An object of no bytes still gives a seed of one byte.
std::vector<uint8_t> WithKind(uint8_t kind, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed(bytes.size() + 1);
    seed[0] = kind;
    std::copy(bytes.begin(), bytes.end(), seed.begin() + 1);
    return seed;
}

// Updates the system from this thread until it is idle. The pass limit ends the wait when the
// system does not become idle, and without a system the loop does not run at all.
void Drain()
{
    SubstanceSystem* system = GetSubstanceSystem();
    for (int pass = 0; pass < 20000 && system && !system->IsIdle(); ++pass)
    {
        system->Update(false);
        Thread::Sleep(0.0002);
    }
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule, &kGfxDeviceModule,
                                                   &kTexturesModule,   &kMeshesModule,      &kMaterialsModule,  &kProceduralMaterialsModule};
    StartEngineForTests(kModules);
    // Static because SetGfxDevice receives its address, which has to stay valid after this
    // function has returned.
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    auto* archive = static_cast<SubstanceArchive*>(Object::Produce(ClassID(SubstanceArchive), 0, kMemBaseObject, kCreateObjectDefault));
    const std::vector<uint8_t> package = SmallPackage();
    archive->SetPackageData(package.data(), package.size());
    auto* texture = static_cast<ProceduralTexture*>(Object::Produce(ClassID(ProceduralTexture), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->m_SubstanceTextureUID = uint64_t(2) << 32;
    texture->SetFormat(1);
    // Sixteen bytes fill the 2 x 2 image at four bytes a pixel.
    texture->SetBakedPixels(std::vector<uint8_t>(16, 7), TextureParameters{2, 2, 1, 4});
    auto* material = static_cast<ProceduralMaterial*>(Object::Produce(ClassID(ProceduralMaterial), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetPackage(archive);
    material->SetTextures({texture});
    SubstanceInput input;
    input.name = "$outputsize";
    input.internalType = kInternalInt2;
    // A first input whose identifier is not 0 spares PushMaterial the extra link in
    // FillInputIdentifiers, so this seed goes straight to packing.
    input.internalIdentifier = 1;
    input.flags = kInputClamp;
    input.enumValues = {{1, "one"}};
    input.componentLabels = {"w", "h"};
    material->SetInputs({input});
    // The material refers to the archive and the texture, so all three objects stay alive until
    // the last one is written.
    const std::vector<uint8_t> written[] = {WithKind(0, WriteObjectBytes(*archive)), WithKind(1, WriteObjectBytes(*texture)),
                                            WithKind(2, WriteObjectBytes(*material))};
    const char* const names[] = {"archive", "texture", "material"};
    for (int i = 0; i < kClassCount; ++i)
        seeds.Add(names[i], written[i].data(), written[i].size());
    // The material goes first because it refers to the other two.
    for (Object* object : {static_cast<Object*>(material), static_cast<Object*>(texture), static_cast<Object*>(archive)})
        Object::DestroyObject(object);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The remainder lets any byte choose a class: 5 gives 5 % 3 = 2, a material.
    Object* object = Object::Produce(kClasses[data[0] % kClassCount], 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    ReadObjectBytes(*object, data + 1, size - 1);
    object->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    if (auto* material = dynamic_cast<ProceduralMaterial*>(object))
        material->RebuildTextures();
    // Queued work may still refer to the object, so the system is drained before the object is
    // destroyed. The second drain lets it finish what the destruction leaves behind, before the
    // next input starts.
    Drain();
    Object::DestroyObject(object);
    Drain();
    return 0;
}
