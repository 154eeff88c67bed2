/*
 * Pins the serialized form of a particle system and its renderer by their values after a write and
 * a read, by the names, types and order in their type trees, and by a new renderer's defaults. The
 * round trip writes one object to bytes and reads them over a second one built with a different
 * seed. The layout test turns the children of a node into "name:type" strings and compares whole
 * lists, so a renamed, retyped, moved or added field fails it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticlesTestEnvironment.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

namespace
{
// Goes one level deep and keeps the stored order. A child lengthInSec of type float gives
// "lengthInSec:float"; a nested node has to be looked up first and passed in itself.
std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> out;
    for (const TypeTree& child : node.m_Children)
        out.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    return out;
}

// The generator writes into the local tree while the object runs its own transfer, so the result
// follows the order in which that code names its fields.
TypeTree TreeOf(Object& object)
{
    TypeTree tree;
    TypeTreeGenerateTransfer generate(tree, 0, &object, 0);
    object.TransferTypeTree(generate);
    return tree;
}

using ParticleFileForm = ParticlesTest;
} // namespace

TEST_F(ParticleFileForm, SystemAndRendererRoundTripWithTheReadClamps)
{
    ParticleSystem& source = MakeSystem("source", 99);
    ParticleSystemSettings& s = source.GetSettings();
    // Zero length and negative speed are written straight to the fields, out of range on purpose:
    // after the read they must be 0.1 and 0.
    s.lengthInSec = 0.0f;
    s.speed = -1.0f;
    s.startDelay = 0.5f;
    s.looping = false;
    s.moveWithTransform = false;
    source.m_InitialModule.startSize.scalar = 0.25f;
    source.m_InitialModule.maxNumParticles = 77;
    source.m_ShapeModule.type = kShapeBox;
    source.m_ShapeModule.boxX = 3.0f;
    source.m_EmissionModule.m_BurstCount = 9;
    source.m_EmissionModule.cnt[1] = 12;
    // Only the time of this burst is out of range. It comes back as 0 while its count of 12 is
    // kept, so the two are checked apart.
    source.m_EmissionModule.time[1] = -2.0f;
    source.m_UVModule->enabled = true;
    // The fraction is dropped, not rounded: 2.7 comes back as 2, where rounding would give 3.
    source.m_UVModule->cycles = 2.7f;
    source.m_UVModule->tilesX = 2;
    source.m_ColorModule->enabled = true;
    source.m_ColorModule->gradient.minMaxState = kMMGTwoColors;
    source.m_ColorModule->gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    // Both ends are equal, which leaves a range of zero width. The read moves them apart to 1.999
    // and 2.001; the lower end is checked on this module and the upper end on the rotation one.
    source.m_SizeBySpeedModule->range = Vector2f(2, 2);
    source.m_RotationBySpeedModule->range = Vector2f(2, 2);
    source.m_CollisionModule->bounce = 0.5f;
    ParticleSystemRenderer& sourceRenderer = *RendererOf(source);
    sourceRenderer.m_MaxParticleSize = -1.0f;
    sourceRenderer.m_NormalDirection = 1.5f;
    sourceRenderer.m_RenderMode = kParticleRenderStretched;
    sourceRenderer.m_SortMode = kParticleSortOldestFirst;
    sourceRenderer.m_LengthScale = 3.0f;

    ParticleSystem& copy = MakeSystem("copy", 1);
    // These bytes carry the system alone. The renderer is an object of its own and gets a separate
    // write and read below.
    ReadObjectBytes(copy, WriteObjectBytes(source));
    const ParticleSystemSettings& c = copy.GetSettings();
    EXPECT_EQ(c.lengthInSec, 0.1f);
    EXPECT_EQ(c.speed, 0.0f);
    EXPECT_EQ(c.startDelay, 0.5f);
    // The copy was made with seed 1, so 99 can only have come from the stream.
    EXPECT_EQ(c.randomSeed, 99u);
    EXPECT_FALSE(c.looping);
    EXPECT_FALSE(c.moveWithTransform);
    EXPECT_EQ(copy.m_InitialModule.startSize.scalar, 0.25f);
    EXPECT_EQ(copy.m_InitialModule.maxNumParticles, 77);
    EXPECT_EQ(copy.m_ShapeModule.type, kShapeBox);
    EXPECT_EQ(copy.m_ShapeModule.boxX, 3.0f);
    // The burst table has four entries: a larger stored count is cut to it.
    EXPECT_EQ(copy.m_EmissionModule.m_BurstCount, 4);
    EXPECT_EQ(copy.m_EmissionModule.cnt[1], 12);
    EXPECT_EQ(copy.m_EmissionModule.time[1], 0.0f);
    EXPECT_TRUE(copy.m_UVModule->enabled);
    EXPECT_EQ(copy.m_UVModule->cycles, 2.0f);
    EXPECT_EQ(copy.m_UVModule->tilesX, 2);
    EXPECT_EQ(copy.m_ColorModule->gradient.minMaxState, kMMGTwoColors);
    EXPECT_EQ(copy.m_ColorModule->gradient.minColor, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(copy.m_SizeBySpeedModule->range.x, 1.999f);
    EXPECT_EQ(copy.m_RotationBySpeedModule->range.y, 2.001f);
    EXPECT_EQ(copy.m_CollisionModule->bounce, 0.5f);

    ParticleSystemRenderer& copyRenderer = *RendererOf(copy);
    ReadObjectBytes(copyRenderer, WriteObjectBytes(sourceRenderer));
    // The limits below are expected after this call: -1 becomes 0 for the particle size, and 1.5
    // becomes 1 for the normal direction.
    copyRenderer.CheckConsistency();
    EXPECT_EQ(copyRenderer.m_MaxParticleSize, 0.0f);
    EXPECT_EQ(copyRenderer.m_NormalDirection, 1.0f);
    EXPECT_EQ(copyRenderer.m_RenderMode, kParticleRenderStretched);
    EXPECT_EQ(copyRenderer.m_SortMode, kParticleSortOldestFirst);
    EXPECT_EQ(copyRenderer.m_LengthScale, 3.0f);
}

TEST_F(ParticleFileForm, TypeTreesNameTheFieldsInStreamOrder)
{
    ParticleSystem& system = MakeSystem("tree", 1);
    const TypeTree tree = TreeOf(system);
    EXPECT_EQ(std::string(tree.m_Type.c_str()), "ParticleSystem");
    // Vector equality compares length and position, so a new field needs its entry here at the
    // exact place where it is transferred.
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>", "lengthInSec:float", "startDelay:float", "speed:float",
        "randomSeed:unsigned int", "looping:bool", "prewarm:bool", "playOnAwake:bool", "moveWithTransform:bool",
        "InitialModule:InitialModule", "ShapeModule:ShapeModule", "EmissionModule:EmissionModule",
        "SizeModule:SizeModule", "RotationModule:RotationModule", "ColorModule:ColorModule", "UVModule:UVModule",
        "VelocityModule:VelocityModule", "ForceModule:ForceModule", "ExternalForcesModule:ExternalForcesModule",
        "ClampVelocityModule:ClampVelocityModule", "SizeBySpeedModule:SizeBySpeedModule",
        "RotationBySpeedModule:RotationBySpeedModule", "ColorBySpeedModule:ColorBySpeedModule",
        "CollisionModule:CollisionModule", "SubModule:SubModule"};
    EXPECT_EQ(ChildNames(tree), expected);

    const TypeTree* emission = FindTypeTreeByPath(tree, "EmissionModule");
    // Stops the test on a failed lookup, before the pointer is dereferenced.
    ASSERT_NE(emission, nullptr);
    // The burst table appears as single numbered fields, all counts before all times, with the
    // number of bursts in use last.
    EXPECT_EQ(ChildNames(*emission),
              (std::vector<std::string>{"enabled:bool", "m_Type:int", "rate:MinMaxCurve", "cnt0:UInt16", "cnt1:UInt16",
                                        "cnt2:UInt16", "cnt3:UInt16", "time0:float", "time1:float", "time2:float",
                                        "time3:float", "m_BurstCount:UInt8"}));
    const TypeTree* rate = FindTypeTreeByPath(tree, "EmissionModule.rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(ChildNames(*rate), (std::vector<std::string>{"scalar:float", "maxCurve:AnimationCurve",
                                                            "minCurve:AnimationCurve", "minMaxState:SInt16"}));
    // Versions sit on the node and don't show in the name and type lists, so they need checks of
    // their own.
    EXPECT_EQ(FindTypeTreeByPath(tree, "EmissionModule.rate.maxCurve")->m_Version, 2);
    EXPECT_EQ(FindTypeTreeByPath(tree, "ShapeModule")->m_Version, 2);
    EXPECT_EQ(std::string(FindTypeTreeByPath(tree, "InitialModule.startColor.maxGradient")->m_Type.c_str()),
              "GradientNEW");
    // Tests one bit only; other flags on the node may change freely.
    EXPECT_NE(FindTypeTreeByPath(tree, "ColorBySpeedModule.range")->m_MetaFlag & 0x200000u, 0u);

    const TypeTree rendererTree = TreeOf(*RendererOf(system));
    std::vector<std::string> names = ChildNames(rendererTree);
    const auto first = std::find(names.begin(), names.end(), "m_RenderMode:int");
    ASSERT_NE(first, names.end());
    // Compares from m_RenderMode to the end. Children ahead of it are left open, but a field
    // appended after m_Mesh3 fails.
    EXPECT_EQ(std::vector<std::string>(first, names.end()),
              (std::vector<std::string>{"m_RenderMode:int", "m_MaxParticleSize:float", "m_CameraVelocityScale:float",
                                        "m_VelocityScale:float", "m_LengthScale:float", "m_SortingFudge:float",
                                        "m_NormalDirection:float", "m_SortMode:int", "m_Mesh:PPtr<Mesh>",
                                        "m_Mesh1:PPtr<Mesh>", "m_Mesh2:PPtr<Mesh>", "m_Mesh3:PPtr<Mesh>"}));
}

TEST_F(ParticleFileForm, DefaultsOfANewRenderer)
{
    GameObject& gameObject = MakeObject("defaults");
    auto* renderer =
        static_cast<ParticleSystemRenderer*>(AddComponent(gameObject, ClassID(ParticleSystemRenderer), nullptr, nullptr));
    EXPECT_EQ(renderer->m_RenderMode, 0);
    EXPECT_EQ(renderer->m_SortMode, 0);
    EXPECT_EQ(renderer->m_MaxParticleSize, 0.5f);
    EXPECT_EQ(renderer->m_LengthScale, 2.0f);
    EXPECT_EQ(renderer->m_NormalDirection, 1.0f);
    EXPECT_EQ(renderer->GetCachedMesh(0), nullptr);
    EXPECT_EQ(renderer->GetSortingFudge(), 0.0f);
}
