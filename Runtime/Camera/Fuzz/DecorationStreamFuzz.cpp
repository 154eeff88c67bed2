// Serialized projectors, flares, lens flares, halos and light probes read from untrusted bytes, woken as
// after loading and then used: the first byte picks the class, the rest is the object's binary form.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Textures/TexturesModule.h"

void ZanthFuzzInitialize()
{
    // The array is static, so the module pointers outlive this call.
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule,   &kMeshesModule,      &kPlayerModule,
                                                   &kMaterialsModule,  &kLightingModule,    &kCameraModule};
    StartEngineForTests(kModules);
}

namespace
{
// The position in this table is the class number stored in an input's first byte, and the kind
// that each AddSeed call passes. Reordering entries changes what saved inputs decode to, so the
// seeds must change with it.
const int kClasses[] = {Projector::kClassID, Flare::kClassID, LensFlare::kClassID, Halo::kClassID, LightProbes::kClassID};
// Derived from the table, so an added class is reached by the modulo in ZanthFuzzOneInput without
// another edit.
constexpr int kClassCount = int(sizeof(kClasses) / sizeof(kClasses[0]));

// Turns the object into an input of the shape ZanthFuzzOneInput expects: the kind byte, then the
// serialized body. It consumes the object, so callers must not touch it afterwards, and kind must
// be the index of the object's class in kClasses.
void AddSeed(FuzzSeeds& seeds, const char* name, int kind, Object& object)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(object);
    bytes.insert(bytes.begin(), uint8_t(kind));
    seeds.Add(name, bytes.data(), bytes.size());
    Object::DestroyObject(&object);
}

template<class T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Reset comes before the caller sets its own fields, so it cannot overwrite the seed's values.
    object->Reset();
    return object;
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    Projector* projector = Make<Projector>();
    projector->m_Orthographic = true;
    projector->m_IgnoreLayers = 6;
    AddSeed(seeds, "projector", 0, *projector);
    Flare* flare = Make<Flare>();
    flare->m_TextureLayout = 4;
    FlareElement element;
    element.m_ImageIndex = 7;
    element.m_Position = 1.5f;
    flare->m_Elements.push_back(element);
    AddSeed(seeds, "flare", 1, *flare);
    AddSeed(seeds, "lens-flare", 2, *Make<LensFlare>());
    AddSeed(seeds, "halo", 3, *Make<Halo>());
    LightProbes* probes = Make<LightProbes>();
    for (int i = 0; i < 4; ++i)
    {
        // The comparisons convert to 0 or 1, giving (1,0,0), (0,1,0), (0,0,1) and, for i = 3, the
        // origin.
        probes->m_BakedPositions.push_back(Vector3f(i == 0, i == 1, i == 2));
        probes->m_BakedCoefficients.push_back(LightProbeCoefficients{});
        probes->m_HullRays.push_back(Vector3f(0, 1, 0));
    }
    // With three corners on the unit axes and the fourth at the origin, a point's coordinates are
    // already its weights for the first three corners, hence the identity rows. The point (0.25,
    // 0.25, 0.25) leaves 0.25 for the fourth.
    LightProbeTetrahedron inner = {{0, 1, 2, 3}, {1, -1, -1, -1}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}};
    LightProbeTetrahedron outer = {{0, 2, 1, -2}, {0, 0, 0, 0}, {{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}}};
    probes->m_Tetrahedra.push_back(inner);
    probes->m_Tetrahedra.push_back(outer);
    AddSeed(seeds, "light-probes", 4, *probes);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no class byte, so data[0] must not be read.
    if (size == 0)
        return 0;
    LogCapture quiet;
    // The modulo maps every byte value to a table entry; with five classes, byte 7 gives 2, a
    // LensFlare.
    Object* object = Object::Produce(kClasses[data[0] % kClassCount], 0, kMemBaseObject, kCreateObjectDefault);
    // A lone class byte has no body, so the object goes on as Produce left it.
    if (size > 1)
        ReadObjectBytes(*object, data + 1, size - 1);
    // Values are checked after the read and before waking, so AwakeFromLoad works on the checked
    // state.
    object->CheckConsistency();
    object->AwakeFromLoad(kAwakeFromLoadQueue);
    // LensFlare and Halo have no branch here; their run consists of the load, check, wake and
    // write steps.
    if (Projector* projector = ObjectCast<Projector>(object))
    {
        projector->ComputeMatrices();
        projector->GetRenderQueue();
    }
    else if (Flare* flare = ObjectCast<Flare>(object))
    {
        float cell[4];
        for (const FlareElement& element : flare->m_Elements)
            Flare::GetCell(flare->m_TextureLayout, element.m_ImageIndex, 0.01f, 0.01f, cell);
    }
    else if (LightProbes* probes = ObjectCast<LightProbes>(object))
    {
        float sh[27], weights[4];
        int tetrahedron = -1, steps = 0;
        // The first point lies inside the seed's tetrahedron, its coordinates summing to 0.75; the
        // second has a negative y and lies outside.
        probes->GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, 0.25f), nullptr, sh, tetrahedron, weights, steps);
        probes->GetInterpolatedLightProbe(Vector3f(5, -3, 2), nullptr, sh, tetrahedron, weights, steps);
    }
    // The bytes are discarded; the call exercises writing an object whose fields came from the
    // input.
    WriteObjectBytes(*object);
    // Each run frees its object, so objects do not pile up over many inputs.
    Object::DestroyObject(object);
    return 0;
}
