/*
 * Builds a brick material from a procedural graph assembled in code, then places a wall and a cube
 * that share it. The graph is serialized into an archive, and the same in-memory graph is walked
 * again to derive one texture per output and one material input per graph input, so uids and order
 * agree with the packed bytes. Textures and material refer to each other, so both sides are linked
 * before either is added to the level. A failure in the camera flight or the closing level setup
 * makes the build return false.
 */
#include "Tools/DataBuilder/Tour/TourBuild.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>

#include "Platform/ProceduralKit/ProceduralPackage.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/DataBuilder/DataFile.h"

namespace TourData
{
namespace
{
// The bricks graph of the level's package: value noise over a brick pattern, tinted into a colour
// output, and the noise through levels into a grey one.
ProceduralKit::Package MakeBricksPackage()
{
    using namespace ProceduralKit;
    Graph graph;
    graph.name = "TourBricks";
    // Inputs are referred to by uid, so each uid must be unique. The defaults are copied without a
    // bounds check: pass no more values than InputDef::defaults holds.
    auto input = [&](uint32_t uid, const char* name, uint8_t type, std::initializer_list<float> defaults) {
        InputDef def;
        def.uid = uid;
        def.name = name;
        def.type = type;
        int i = 0;
        for (float v : defaults)
            def.defaults[i++] = v;
        graph.inputs.push_back(def);
    };
    input(1, "$outputsize", kInputInt2, {6, 6});
    input(2, "$randomseed", kInputInt1, {3});
    input(3, "mortar", kInputFloat4, {0.85f, 0.82f, 0.75f, 1});
    input(4, "brick", kInputFloat4, {0.72f, 0.28f, 0.16f, 1});
    // Sources a and b are positions in graph.nodes, so the order of the calls below is part of the
    // graph: inserting a node earlier shifts every later index. The returned reference is good
    // only until the next call, whose push_back may move the nodes.
    auto node = [&](NodeOp op, uint8_t mode, std::initializer_list<float> params, uint16_t a = 0, uint16_t b = 0) -> Node& {
        Node n;
        n.op = op;
        n.mode = mode;
        n.sources[0] = a;
        n.sources[1] = b;
        int i = 0;
        for (float p : params)
            n.params[i++] = p;
        graph.nodes.push_back(n);
        return graph.nodes.back();
    };
    node(NodeOp::kNoise, 0, {8, 4, 0.55f, 0, 0, 0});            // 0
    node(NodeOp::kPattern, 2, {4});                              // 1 bricks
    node(NodeOp::kLevels, 0, {0.0f, 1.0f, 1, 0.7f, 1.0f}, 0);    // 2 noise, lightened
    node(NodeOp::kBlend, 1, {1}, 1, 2);                          // 3 bricks × noise
    Node& colour = node(NodeOp::kColorize, 0, {0, 0, 0, 1, 0, 0, 0, 1}, 3);
    // Each binding ties a parameter to one component of an input, by uid. With c = 1, parameter 1
    // follows component 1 of "mortar" (uid 3) and parameter 5 follows component 1 of "brick" (uid
    // 4).
    for (uint8_t c = 0; c < 4; ++c)
    {
        colour.bindings.push_back({c, c, 3});
        colour.bindings.push_back({uint8_t(4 + c), c, 4});
    }                                                            // 4
    // Reads node 0 directly, bypassing the bricks and the tint, so the colour inputs don't affect
    // this output.
    node(NodeOp::kLevels, 0, {0.2f, 0.8f, 1.6f, 0, 1}, 0);       // 5 height
    // Each output names its uid and the node it shows. "diffuse" must stay first, as the level
    // builder takes the first texture for the material's main picture.
    graph.outputs.push_back({100, 4, "diffuse"});
    graph.outputs.push_back({101, 5, "height"});
    Package package;
    package.graphs.push_back(graph);
    return package;
}
} // namespace

// Level 5: a turning brick cube and a brick wall whose textures the procedural kit generates while the
// level loads (the load waits for them, so the first frame already shows them).
bool BuildProceduralLevel(TourBuild& build, DataFile& level)
{
    const ProceduralKit::Package package = MakeBricksPackage();
    // Refers into package, which must therefore outlive every use of graph below.
    const ProceduralKit::Graph& graph = package.graphs[0];
    const std::vector<uint8_t> bytes = ProceduralKit::WritePackage(package);
    SubstanceArchive* archive = build.scene.Keep(Make<SubstanceArchive>());
    archive->SetName("TourBricks");
    archive->SetPackageData(bytes.data(), bytes.size());
    level.Add(*archive);

    std::vector<ProceduralTexture*> textures;
    std::set<uint32_t> outputs;
    for (const ProceduralKit::OutputDef& output : graph.outputs)
    {
        ProceduralTexture* texture = build.scene.Keep(Make<ProceduralTexture>());
        texture->SetName((std::string("TourBricks_") + output.name).c_str());
        // The output's uid goes in the upper 32 bits, leaving the lower half zero: 100 becomes
        // 429496729600. The cast comes first because shifting a 32-bit value by 32 is undefined.
        texture->m_SubstanceTextureUID = uint64_t(output.uid) << 32;
        // Counted before the push_back below, so the first output gets 1 and the second 2.
        texture->m_Type = int32_t(textures.size()) + 1;
        texture->m_Mipmaps = 1;
        texture->SetFormat(1);
        texture->SetFilterMode(kTexFilterBilinear);
        textures.push_back(texture);
        outputs.insert(output.uid);
    }
    std::vector<SubstanceInput> inputs;
    for (size_t i = 0; i < graph.inputs.size(); ++i)
    {
        const ProceduralKit::InputDef& def = graph.inputs[i];
        SubstanceInput input;
        input.name = def.name.c_str();
        input.internalType = def.type;
        input.internalIdentifier = def.uid;
        // The position in the graph, distinct from the uid above: "mortar" has index 2 but uid 3.
        input.internalIndex = uint32_t(i);
        // The size is the destination's, so def.defaults must be at least as large as
        // value.scalar.
        std::memcpy(input.value.scalar, def.defaults, sizeof(input.value.scalar));
        // Each input lists both outputs, 100 and 101, without tracing which ones it reaches. These
        // are the plain uids, not the shifted form stored in the textures.
        input.alteredTexturesUID = outputs;
        inputs.push_back(input);
    }
    ProceduralMaterial* material = build.scene.Keep(Make<ProceduralMaterial>());
    material->SetName("TourBricks");
    material->SetShader(build.texturedShader);
    FastPropertyName mainTex, colour;
    mainTex.Init("_MainTex");
    colour.Init("_Color");
    material->GetSavedProperties().m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(textures[0]);
    material->GetSavedProperties().m_Colors[colour] = ColorRGBAf(1, 1, 1, 1);
    material->SetPackage(archive);
    // The same string as graph.name in MakeBricksPackage; change the two together.
    material->SetPrototypeName("TourBricks");
    material->SetTextures(textures);
    material->SetInputs(std::move(inputs));
    material->SetLoadingBehavior(ProceduralMaterial::kLoadLinkEarly);
    // A second pass is needed because the textures were made before the material they point back
    // to existed.
    for (ProceduralTexture* texture : textures)
    {
        texture->SetMaterialReference(material);
        level.Add(*texture);
    }
    level.Add(*material);

    AddBox(build, level, "Ground", Vector3f(0, -0.05f, 0), Vector3f(10, 0.1f, 10), build.Lit("Paving", ColorRGBAf(0.45f, 0.45f, 0.42f, 1)));
    GameObject& wall = AddObject(build, level, "Wall", Vector3f(1.4f, 1.0f, 1.2f), Vector3f(0, 20, 0), Vector3f(2.4f, 2.0f, 0.3f));
    AddTexturedRenderer(build, level, wall, material);
    GameObject& cube = AddObject(build, level, "Cube", Vector3f(-1.2f, 0.8f, 0), Vector3f(0, 30, 0), Vector3f(1.2f, 1.2f, 1.2f));
    AddTexturedRenderer(build, level, cube, material);
    GameObject& camera = AddCamera(build, level, Vector3f(0, 2.2f, -5.5f), Vector3f(15, 0, 0), ColorRGBAf(0.55f, 0.7f, 0.85f, 1));
    // The flight's first pose repeats the camera's own position and angles, so moving the camera
    // means changing both.
    if (!AddFlight(build, level, camera, Vector3f(0, 2.2f, -5.5f), Vector3f(15, 0, 0), Vector3f(-1.5f, 2.0f, -4.5f),
                   Vector3f(12, 20, 0), kTourLevelSeconds))
        return false;
    return nullptr != AddLevelBasics(build, level, Vector3f(40, -30, 0), ColorRGBAf(1, 0.97f, 0.9f, 1), ColorRGBAf(0.35f, 0.35f, 0.4f, 1));
}
} // namespace TourData
