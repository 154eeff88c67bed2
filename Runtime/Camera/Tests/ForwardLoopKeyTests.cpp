#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Lighting/LightBlocks.h"

namespace
{
// A light block followed by its light pointers, as the block buffer holds it.
struct Block
{
    ForwardLightBlock block;
    const ActiveLight* lights[2];
};

Block MakeBlock()
{
    Block b;
    std::memset(&b, 0, sizeof(b));
    b.block.additiveLightCount = 1;
    b.block.vertexLightCount = 1;
    b.block.lastAdditiveFade = 0.5f;
    b.block.lastVertexFade = 1.0f;
    b.lights[0] = reinterpret_cast<const ActiveLight*>(0x10);
    b.lights[1] = reinterpret_cast<const ActiveLight*>(0x20);
    return b;
}

ForwardBatchKey MakeKey(const Block& block)
{
    ForwardBatchKey key;
    key.Reset();
    key.rendererType = 1;
    key.transformType = 0;
    key.inverseScale = 1;
    key.lodFade = 0.5f;
    key.subShaderIndex = 0;
    key.lightMode = kLightModeForwardBase;
    key.passIndex = 0;
    key.lightBlock = &block.block;
    key.receivesMainShadow = 0;
    key.lightmapIndex = 255;
    key.lightmapST[0] = key.lightmapST[1] = 1;
    return key;
}

TEST(ForwardBatchKeys, NearlyEqualFadesBatchAndEveryOtherDifferenceBreaksTheBatch)
{
    struct Case
    {
        const char* name;
        void (*change)(ForwardBatchKey&, Block&);
        bool equal;
    };
    const Case cases[] = {
        {"same state", [](ForwardBatchKey&, Block&) {}, true},
        {"additive fade within 1e-6", [](ForwardBatchKey&, Block& b) { b.block.lastAdditiveFade += 5e-7f; }, true},
        {"additive fade beyond 1e-6", [](ForwardBatchKey&, Block& b) { b.block.lastAdditiveFade += 1e-5f; }, false},
        {"LOD fade 0.55 against 0.5", [](ForwardBatchKey& k, Block&) { k.lodFade = 0.55f; }, true},
        {"LOD fade 0.6 against 0.5", [](ForwardBatchKey& k, Block&) { k.lodFade = 0.6f; }, false},
        {"another vertex light", [](ForwardBatchKey&, Block& b) { b.lights[1] = nullptr; }, false},
        {"one SH coefficient", [](ForwardBatchKey&, Block& b) { b.block.sh[26] = 0.1f; }, false},
        {"pass index", [](ForwardBatchKey& k, Block&) { k.passIndex = 1; }, false},
        {"property hash", [](ForwardBatchKey& k, Block&) { k.customPropertiesHash = 7; }, false},
        {"lightmap offset", [](ForwardBatchKey& k, Block&) { k.lightmapST[3] = 0.5f; }, false},
        {"transform type", [](ForwardBatchKey& k, Block&) { k.transformType = 2; }, false},
        {"no light block", [](ForwardBatchKey& k, Block&) { k.lightBlock = nullptr; }, false},
    };
    const Block base = MakeBlock();
    const ForwardBatchKey a = MakeKey(base);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Block other = base;
        ForwardBatchKey b = MakeKey(other);
        c.change(b, other);
        EXPECT_EQ(ForwardBatchKeysEqual(a, b), c.equal);
        EXPECT_EQ(ForwardBatchKeysEqual(b, a), c.equal);
    }
    // A key without a block still equals itself.
    ForwardBatchKey reset;
    reset.Reset();
    EXPECT_TRUE(ForwardBatchKeysEqual(reset, reset));
}

TEST(ForwardPasses, UsablePassesFollowTheLightModeLightmapAndAdditiveLights)
{
    struct Case
    {
        int lightMode;
        bool lightmapped, rgbm, vertexLit, additive;
        bool usable;
    };
    const Case cases[] = {
        {kLightModeAlways, false, false, false, false, true},
        {kLightModeForwardBase, false, false, false, false, true},
        {kLightModeForwardAdd, false, false, false, false, false},
        {kLightModeForwardAdd, false, false, false, true, true},
        {kLightModeVertex, false, false, false, false, false},
        {kLightModePrePassBase, false, false, false, false, false},
        // The vertex-lit fallback: "VERTEX" unlightmapped only, one of the two lightmapped modes.
        {kLightModeAlways, true, false, true, false, true},
        {kLightModeVertex, false, false, true, false, true},
        {kLightModeVertex, true, false, true, false, false},
        {kLightModeVertexLM, true, false, true, false, true},
        {kLightModeVertexLMRGBM, true, false, true, false, false},
        {kLightModeVertexLM, true, true, true, false, false},
        {kLightModeVertexLMRGBM, true, true, true, false, true},
        {kLightModeVertexLM, false, false, true, false, false},
        {kLightModeForwardBase, false, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.lightMode << " lightmapped " << c.lightmapped << " rgbm "
                                        << c.rgbm << " vertex-lit " << c.vertexLit);
        EXPECT_EQ(CanUseForwardPass(0, 0, c.lightMode, c.lightmapped, c.rgbm, c.vertexLit, c.additive), c.usable);
    }
    // A pass that needs soft vegetation runs only with the quality option on.
    EXPECT_FALSE(CanUseForwardPass(0, kPassOptionSoftVegetation, kLightModeAlways, false, false, false, false));
    EXPECT_TRUE(CanUseForwardPass(kPassOptionSoftVegetation, kPassOptionSoftVegetation, kLightModeAlways, false,
                                  false, false, false));
}
} // namespace
