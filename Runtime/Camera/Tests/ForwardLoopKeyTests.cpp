/*
 * Checks when the forward loop may merge draws into one batch and which shader passes it may use.
 * The first two tests call the key comparison and the pass rule directly, on plain values. The
 * fixture then runs the whole loop over six renderers with a recorder in place of the batch
 * renderer: Draw builds the object list, the loop sorts and batches it, and the recorder turns
 * what arrives into strings such as "012". The recorder has to be installed before a draw and
 * taken out again before the fixture dies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Lighting/LightBlocks.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// A light block followed by its light pointers, as the block buffer holds it.
struct Block
{
    ForwardLightBlock block;
    // One additive and one vertex light, matching the two counts MakeBlock sets. The additive
    // light comes first, so index 1 is the vertex light that a case below swaps out.
    const ActiveLight* lights[2];
};

// Everything not set here is zero, so a case that changes one coefficient differs from the base in
// that value alone. The light addresses are made up: they can be compared but must not be read
// through.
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

// The key keeps a pointer into the given block, not a copy. The block must therefore outlive the
// key, and a later change to the block shows through it.
ForwardBatchKey MakeKey(const Block& block)
{
    ForwardBatchKey key;
    // Gives the fields not set below, such as the property hash and the last two lightmap values,
    // a defined start. Two keys made here would otherwise differ by chance.
    key.Reset();
    key.rendererType = 1;
    key.transformType = 0;
    key.inverseScale = 1;
    // The LOD cases move away from this value: 0.55 is 0.05 off and still batches, 0.6 is 0.1 off
    // and does not.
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
        // Takes both the key and the block, since part of the compared state sits in the key and
        // part behind its block pointer. A plain function pointer is enough because these lambdas
        // capture nothing.
        void (*change)(ForwardBatchKey&, Block&);
        bool equal;
    };
    // One change a row, so a failing row names the part that was compared wrongly. For the
    // additive fade the limit lies between the two rows: 0.5 + 5e-7 stays within 1e-6, while 0.5 +
    // 1e-5 is about ten times past it.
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
        // A fresh copy for each case keeps one change from leaking into the next, and leaves the
        // base that key a points to untouched.
        Block other = base;
        // Made before the change on purpose: the key points into this copy, so a case that edits
        // only the block still reaches the comparison.
        ForwardBatchKey b = MakeKey(other);
        c.change(b, other);
        EXPECT_EQ(ForwardBatchKeysEqual(a, b), c.equal);
        // Compared both ways round, so the result may not depend on which key comes first. For the
        // row without a block this puts the null pointer on either side.
        EXPECT_EQ(ForwardBatchKeysEqual(b, a), c.equal);
    }
    // A key without a block still equals itself.
    ForwardBatchKey reset;
    // Here both sides lack a block, where the "no light block" row above has just one null side.
    reset.Reset();
    EXPECT_TRUE(ForwardBatchKeysEqual(reset, reset));
}

TEST(ForwardPasses, UsablePassesFollowTheLightModeLightmapAndAdditiveLights)
{
    struct Case
    {
        int lightMode;
        // The rgbm flag picks between the two lightmapped vertex modes: without it VertexLM is
        // usable and VertexLMRGBM is not, with it the reverse. The additive flag decides the
        // ForwardAdd rows.
        bool lightmapped, rgbm, vertexLit, additive;
        bool usable;
    };
    // The first six rows are not vertex-lit: Always and ForwardBase pass, ForwardAdd passes only
    // when there are additive lights, and the vertex and pre-pass modes are refused.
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
        // The two leading zeros are the options switched on and the options the pass needs. With
        // none needed, the result rests on the light mode and the flags alone.
        EXPECT_EQ(CanUseForwardPass(0, 0, c.lightMode, c.lightmapped, c.rgbm, c.vertexLit, c.additive), c.usable);
    }
    // A pass that needs soft vegetation runs only with the quality option on.
    EXPECT_FALSE(CanUseForwardPass(0, kPassOptionSoftVegetation, kLightModeAlways, false, false, false, false));
    EXPECT_TRUE(CanUseForwardPass(kPassOptionSoftVegetation, kPassOptionSoftVegetation, kLightModeAlways, false,
                                  false, false, false));
}
// What the batcher hands over, one string a draw: the indices of its renderers ("012" for a batch of
// the first three, "3" for one drawn alone).
class RecordingBatchRendering : public IBatchRendering
{
public:
    // The same kind for whatever renderer is asked about, so the kind cannot be what splits a
    // batch in these tests.
    int GetKind(BaseRenderer*) override { return kBatchKindMesh; }
    void Render(BaseRenderer* renderer, int, const ChannelBindings&) override { draws.push_back(Name(renderer)); }
    // Names are joined in instance order, so the string shows the order inside a batch as well as
    // its members.
    void RenderBatch(int, const BatchInstanceData* instances, size_t count, const ChannelBindings&) override
    {
        std::string draw;
        for (size_t i = 0; i < count; ++i)
            draw += Name(instances[i].renderer);
        draws.push_back(draw);
    }
    // The renderer must already be in the map, as operator[] would add an unknown one with index
    // 0. Indices below ten give one character each, which keeps a joined name like "345" readable.
    std::string Name(BaseRenderer* renderer) { return std::to_string(indices[renderer]); }

    std::map<BaseRenderer*, int> indices;
    std::vector<std::string> draws;
};

// Six mesh renderers of one material drawn by the forward loop, in the order of their distances, on a
// recording device.
class ForwardBatching : public CameraTest
{
protected:
    static const int kCount = 6;

    // The built-in textures are created once the recording device is set, and TearDown cleans them
    // up before that device goes.
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        InitBuiltinTextures();
        SetIBatchRendering(&m_Recorder);
        m_Shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Shader);
        m_Shader->SetScriptText(EngineString("Shader \"Test/Batch\" { SubShader { Pass { BindChannels { Bind \"Vertex\", vertex } } } }"));
        m_Made.push_back(m_Shader->GetInstanceID());
        // Two materials of one shader, so a case that switches material changes nothing else about
        // the draw.
        for (Material*& material : m_Materials)
        {
            material = Material::CreateMaterial(*m_Shader, 0);
            m_Created.push_back(material);
        }
        // Added after its materials, because TearDown destroys in this order and the materials
        // should go before the shader they were made from.
        m_Created.push_back(m_Shader);
        GameObject& cameraObject = MakeObject("camera");
        m_Camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        for (int i = 0; i < kCount; ++i)
        {
            m_Renderers[i] = &MakeRenderer(std::to_string(i).c_str());
            m_Recorder.indices[m_Renderers[i]] = i;
        }
    }
    void TearDown() override
    {
        // Puts the usual batch renderer back first, since the recorder is a member of the fixture
        // and dies with it.
        SetIBatchRendering(&GetRendererBatching());
        for (Object* object : m_Created)
            Object::DestroyObject(object);
        CleanupBuiltinTextures();
        // The global device is cleared before the delete, so it does not point at a freed object.
        SetGfxDevice(nullptr);
        delete m_Device;
        CameraTest::TearDown();
    }

    // The draws of the six, each changed first.
    std::vector<std::string> Draw(const std::function<void(int, RenderObjectData&, VisibleNode&)>& change,
                                  bool noDynamicBatching = false)
    {
        RenderLoop loop;
        loop.camera = m_Camera;
        loop.skipCameraRenderables = true;
        loop.queueEnd = kQueueLast;
        CameraCullRecord record;
        loop.cullRecord = &record;
        // Sized once, before the loop: the objects keep pointers to these nodes, and a vector
        // growing later would move them.
        record.visibleNodes.resize(kCount);
        RenderObjectDataList objects(kMemTempAlloc);
        for (int i = 0; i < kCount; ++i)
        {
            VisibleNode& node = record.visibleNodes[size_t(i)];
            node.renderer = m_Renderers[i];
            node.worldMatrix.SetIdentity();
            node.invScale = 1;
            node.transformType = 0;
            node.rendererType = kRendererMesh;
            // Zeroed, so the LOD fade starts at 0. The fade cases of 0.05 and 0.1 are measured
            // from there, on either side of the 0.0625 limit.
            RenderObjectData o = {};
            o.material = m_Materials[0];
            o.shader = m_Shader;
            o.queue = 3000;
            o.subShaderIndex = -1;
            o.lightmapIndex = 255;
            o.sortDistance = float(i); // farthest first: in index order
            o.node = &node;
            o.invScale = 1;
            // Runs after the defaults, so it can override them, and before the object is copied
            // into the list. Node changes go through the reference straight into the record.
            change(i, o, node);
            objects.push_back(o);
        }
        // The recorder keeps its strings between calls, so without this a case would also see the
        // draws of the one before.
        m_Recorder.draws.clear();
        DoForwardShaderRenderLoop(loop, objects, false, noDynamicBatching, nullptr, nullptr, false, false);
        return m_Recorder.draws;
    }

    RecordingGfxDevice* m_Device = nullptr;
    RecordingBatchRendering m_Recorder;
    Shader* m_Shader = nullptr;
    Material* m_Materials[2] = {};
    Camera* m_Camera = nullptr;
    TestRenderer* m_Renderers[kCount] = {};
    std::vector<Object*> m_Created;
};

// A batch runs while each item's key equals that of the item that opened it: a difference in any part
// of the key, a later queue or a scale or fade beyond the key's tolerance starts the next one.
TEST_F(ForwardBatching, EveryPartOfTheKeyBreaksTheBatchAndToleratedDifferencesDoNot)
{
    typedef std::vector<std::string> Draws;
    struct Case
    {
        const char* name;
        // A std::function here, because the material cases capture the fixture.
        std::function<void(int, RenderObjectData&, VisibleNode&)> change;
        Draws draws;
    };
    // The result when item 3 alone differs: it cannot join 0 to 2, and 4 differs from 3 in turn
    // and opens a third batch. Items 4 and 5 do not go back to the first one, as the drawing order
    // is kept.
    const Draws broken = {"012", "3", "45"};
    // In the rising fade row the fades are 0, 0.05, 0.1, 0.15, 0.2 and 0.25. Item 1 is 0.05 from
    // item 0 and joins; item 2 is 0.1 from item 0 and opens a batch, which item 3 joins at 0.05.
    // The NaN row splits like any other difference, although NaN compares neither below nor above
    // a number.
    const Case cases[] = {
        {"one state", [](int, RenderObjectData&, VisibleNode&) {}, {"012345"}},
        {"material", [this](int i, RenderObjectData& o, VisibleNode&) { if (i == 3) o.material = m_Materials[1]; }, broken},
        {"the first material again",
         [this](int i, RenderObjectData& o, VisibleNode&) { if (i == 2) o.material = m_Materials[1]; }, {"01", "2", "345"}},
        {"property hash", [](int i, RenderObjectData&, VisibleNode& n) { if (i == 3) n.customPropertiesHash = 7; }, broken},
        {"lightmap offset", [](int i, RenderObjectData&, VisibleNode& n) { if (i == 3) n.lightmapST.w = 0.5f; }, broken},
        {"transform type", [](int i, RenderObjectData&, VisibleNode& n) { if (i == 3) n.transformType = 2; }, broken},
        {"renderer type", [](int i, RenderObjectData&, VisibleNode& n) { if (i == 3) n.rendererType = kRendererSprite; }, broken},
        {"scale beyond 1e-6", [](int i, RenderObjectData& o, VisibleNode&) { if (i == 3) o.invScale = 1.001f; }, broken},
        {"scale within 1e-6", [](int i, RenderObjectData& o, VisibleNode&) { if (i == 3) o.invScale = 1.0000005f; }, {"012345"}},
        {"LOD fade beyond 0.0625", [](int i, RenderObjectData& o, VisibleNode&) { if (i == 3) o.lodFade = 0.1f; }, broken},
        {"LOD fade within 0.0625", [](int i, RenderObjectData& o, VisibleNode&) { if (i == 3) o.lodFade = 0.05f; }, {"012345"}},
        // Each item is held against the batch's first, not its neighbour.
        {"LOD fade rising within 0.0625 a step", [](int i, RenderObjectData& o, VisibleNode&) { o.lodFade = 0.05f * float(i); },
         {"01", "23", "45"}},
        {"later queue", [](int i, RenderObjectData& o, VisibleNode&) { if (i >= 3) o.queue = 3001; }, {"012", "345"}},
        // Sorted first: the batches follow the drawing order.
        {"reversed distances", [](int i, RenderObjectData& o, VisibleNode&) { o.sortDistance = float(-i); }, {"543210"}},
        {"reversed distances and a material",
         [this](int i, RenderObjectData& o, VisibleNode&) { o.sortDistance = float(-i); if (i == 1) o.material = m_Materials[1]; },
         {"5432", "1", "0"}},
        {"unordered lightmap offset", [](int i, RenderObjectData&, VisibleNode& n) { if (i == 3) n.lightmapST.x = std::nanf(""); },
         broken},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Draw(c.change), c.draws);
    }
    // With dynamic batching off, six items of equal state, which gave "012345" above, are drawn
    // one by one.
    EXPECT_EQ(Draw([](int, RenderObjectData&, VisibleNode&) {}, true), (Draws{"0", "1", "2", "3", "4", "5"}));
}
} // namespace
