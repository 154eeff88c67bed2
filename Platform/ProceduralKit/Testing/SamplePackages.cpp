/*
 * Builds the sample graph in code, for packages with or without an image input. Nodes name their
 * sources by position in the node list, so the order of the push_back calls is part of the graph.
 * The image variant only appends, which keeps the positions of the inputs and nodes before it.
 */
#include "Platform/ProceduralKit/Testing/SamplePackages.h"

namespace ProceduralKit
{
namespace
{
InputDef MakeInput(uint32_t uid, const char* name, uint8_t type, float a = 0, float b = 0, float c = 0, float d = 0)
{
    InputDef input;
    input.uid = uid;
    input.name = name;
    input.type = type;
    input.defaults[0] = a;
    input.defaults[1] = b;
    input.defaults[2] = c;
    input.defaults[3] = d;
    return input;
}

// Parameters not listed stay 0. The list may hold at most eight values, the size of params.
Node MakeNode(NodeOp op, uint8_t mode, std::initializer_list<float> params, uint16_t a = 0, uint16_t b = 0)
{
    Node node;
    node.op = op;
    node.mode = mode;
    node.sources[0] = a;
    node.sources[1] = b;
    int i = 0;
    for (float p : params)
        node.params[i++] = p;
    return node;
}
} // namespace

Graph MakeSampleGraph(bool image)
{
    Graph graph;
    graph.name = "Bricks";
    graph.inputs.push_back(MakeInput(kSampleSizeUID, "$outputsize", kInputInt2, 4, 4));
    graph.inputs.push_back(MakeInput(kSampleSeedUID, "$randomseed", kInputInt1, 7));
    graph.inputs.push_back(MakeInput(kSampleTimeUID, "$time", kInputFloat1));
    graph.inputs.push_back(MakeInput(kSampleTintUID, "tint", kInputFloat4, 0.8f, 0.4f, 0.3f, 1.0f));
    graph.inputs.push_back(MakeInput(kSampleContrastUID, "contrast", kInputFloat1, 1.0f));
    if (image)
        graph.inputs.push_back(MakeInput(kSampleImageUID, "overlay", kInputImage));

    Node noise = MakeNode(NodeOp::kNoise, 0, {4, 3, 0.5f, 0, 0, 0});
    // The time replaces parameter 3, the first noise offset.
    noise.bindings.push_back({3, 0, kSampleTimeUID});
    graph.nodes.push_back(noise);                                              // 0
    graph.nodes.push_back(MakeNode(NodeOp::kPattern, 2, {4}));                 // 1 bricks
    graph.nodes.push_back(MakeNode(NodeOp::kBlend, 1, {0.7f}, 0, 1));          // 2 noise × bricks
    Node colorize = MakeNode(NodeOp::kColorize, 0, {0.1f, 0.05f, 0.05f, 1, 0, 0, 0, 1}, 2);
    // Parameters 4..7 are the second colour, so c = 1 binds parameter 5 to the tint's component 1.
    for (uint8_t c = 0; c < 4; ++c)
        colorize.bindings.push_back({uint8_t(4 + c), c, kSampleTintUID});
    graph.nodes.push_back(colorize);                                           // 3
    Node levels = MakeNode(NodeOp::kLevels, 0, {0.1f, 0.9f, 1, 0, 1}, 0);
    // Parameter 2 is the gamma, so its 1 above gives way to the contrast input.
    levels.bindings.push_back({2, 0, kSampleContrastUID});
    graph.nodes.push_back(levels);                                             // 4
    uint16_t diffuse = 3;
    if (image)
    {
        Node overlay = MakeNode(NodeOp::kImage, 0, {});
        overlay.imageInput = kSampleImageUID;
        graph.nodes.push_back(overlay);                                        // 5
        // At opacity 1, the tinted colour times the image; the diffuse output then moves from node
        // 3 to node 6.
        graph.nodes.push_back(MakeNode(NodeOp::kBlend, 1, {1}, 3, 5));         // 6
        diffuse = 6;
    }
    graph.outputs.push_back({kSampleDiffuseUID, diffuse, "diffuse"});
    graph.outputs.push_back({kSampleHeightUID, 4, "height"});
    return graph;
}

Package MakeSamplePackage(bool image)
{
    Package package;
    package.graphs.push_back(MakeSampleGraph(image));
    return package;
}
} // namespace ProceduralKit
