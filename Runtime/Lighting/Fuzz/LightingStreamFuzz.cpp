// Serialized lights, render settings, lightmap settings and light probes read from untrusted bytes, woken
// as after loading and then used: the first byte picks the class, the rest is the object's binary form.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Textures/TexturesModule.h"

// Objects are produced by class id, so the modules that register these classes have to be started
// before a seed or an input is handled.
void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule,   &kMaterialsModule,   &kLightingModule};
    StartEngineForTests(kModules);
}

namespace
{
// The position here is the selector byte of an input. The kind numbers passed to AddSeed follow
// the same order, and reordering would make stored inputs decode as another class.
const int kClasses[] = {Light::kClassID, RenderSettings::kClassID, LightmapSettings::kClassID, LightProbes::kClassID};

// Puts the selector byte in front of the object's binary form, the layout ZanthFuzzOneInput takes
// apart. It also destroys the object, so the caller must not touch it afterwards.
void AddSeed(FuzzSeeds& seeds, const char* name, int kind, Object& object)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(object);
    bytes.insert(bytes.begin(), uint8_t(kind));
    seeds.Add(name, bytes.data(), bytes.size());
    Object::DestroyObject(&object);
}

// The cast relies on Produce returning the class asked for. Reset then sets the defaults before a
// seed changes single fields.
template<class T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    Light* light = Make<Light>();
    light->m_Type = kSpotLight;
    light->m_Shadows.m_Type = 1;
    AddSeed(seeds, "light", 0, *light);
    AddSeed(seeds, "render-settings", 1, *Make<RenderSettings>());
    LightmapSettings* lightmaps = Make<LightmapSettings>();
    LightmapData data;
    lightmaps->AppendLightmaps(&data, 1);
    AddSeed(seeds, "lightmap-settings", 2, *lightmaps);

    LightProbes* probes = Make<LightProbes>();
    // The comparisons yield 0 or 1, placing the probes at (1,0,0), (0,1,0), (0,0,1) and, for i =
    // 3, the origin.
    for (int i = 0; i < 4; ++i)
    {
        probes->m_BakedPositions.push_back(Vector3f(i == 0, i == 1, i == 2));
        probes->m_BakedCoefficients.push_back(LightProbeCoefficients{});
        probes->m_HullRays.push_back(Vector3f(0, 1, 0));
    }
    // One cell names four probes, the other has -1 as its fourth, so the seed holds both forms.
    LightProbeTetrahedron inner = {{0, 1, 2, 3}, {1, -1, -1, -1}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}};
    LightProbeTetrahedron outer = {{0, 1, 2, -1}, {0, 0, 0, 0}, {{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}}};
    probes->m_Tetrahedra.push_back(inner);
    probes->m_Tetrahedra.push_back(outer);
    AddSeed(seeds, "light-probes", 3, *probes);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LogCapture quiet;
    // The modulo maps every byte to a class: 6 % 4 = 2 picks LightmapSettings. The 4 must match
    // the length of kClasses.
    Object* object = Object::Produce(kClasses[data[0] % 4], 0, kMemBaseObject, kCreateObjectDefault);
    if (size > 1)
        ReadObjectBytes(*object, data + 1, size - 1);
    // Has to precede the awake: it clamps the spot angle, whose sine and cosine Light::Precalc
    // divides by.
    object->CheckConsistency();
    object->AwakeFromLoad(kAwakeFromLoadQueue);
    if (Light* light = ObjectCast<Light>(object))
    {
        light->IsValidToRender();
        light->GetVertexLightData();
        Matrix4x4f m;
        m.SetIdentity();
        light->GetLightMatrix(light->GetWorldToLocalMatrix(), m);
    }
    else if (LightProbes* probes = ObjectCast<LightProbes>(object))
    {
        float sh[27], weights[4];
        int tetrahedron = -1, steps = 0;
        // The first point lies inside the seed's tetrahedron, the second outside it.
        probes->GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, 0.25f), nullptr, sh, tetrahedron, weights, steps);
        probes->GetInterpolatedLightProbe(Vector3f(5, -3, 2), nullptr, sh, tetrahedron, weights, steps);
    }
    WriteObjectBytes(*object);
    Object::DestroyObject(object);
    return 0;
}
