/*
 * Runs one complete shader parse around the grammar: it fills the process-wide parse context, puts
 * a default state at the bottom of the parser state stack, feeds the text to the lexer and then
 * takes everything down again. The context and the stack are shared, so one parse must end before
 * the next begins. The renderer number given here later decides, through a text search, which
 * sub-programs the grammar keeps.
 */
#include "Runtime/Shaders/ShaderParseDriver.h"

#include <cstring>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderLexer.h"
#include "Runtime/Shaders/ShaderParseContext.h"
#include "Runtime/Shaders/ShaderParseErrors.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Runtime/Shaders/TokenStringArena.h"

namespace
{
// Null stands for a renderer without a name here, such as 11 or 16; IsSubProgramExcluded then
// excludes nothing.
const char* RendererName(int renderer)
{
    switch (renderer)
    {
    case 0: return "opengl";
    case 1: return "d3d9";
    case 2: return "d3d11";
    case 3: return "ps3";
    case 6: return "xbox360";
    // The trailing space takes part in the search: a plain "gles" would also be found in
    // "glesdesktop ", the name for 10.
    case 8: return "gles ";
    case 9: return "flash";
    case 10: return "glesdesktop ";
    case 12: return "psp2";
    case 13: return "ps4";
    case 14: return "xboxone";
    default: return nullptr;
    }
}

ParserValue Constant(float value)
{
    return ParserValue::Constant(value);
}

int PropertyID(const char* name)
{
    FastPropertyName property;
    return property.Init(name);
}
}

bool IsSubProgramExcluded(int renderer, const char* api)
{
    const char* name = RendererName(renderer);
    if (api == nullptr || name == nullptr)
        return false;
    // For renderer 2 the text "d3d9" does not contain "d3d11", so the sub-program is excluded.
    return std::strstr(api, name) == nullptr;
}

void InitDefaultParserState(ParserState& state)
{
    // Starting from a fresh state drops whatever the state held before; fields not set below, such
    // as the stencil operations, keep what the constructor gave them.
    state = ParserState();
    state.depthTest = Constant(4);
    state.depthWrite = Constant(1);
    state.alphaTestFunction = Constant(0);
    state.alphaTestReference = Constant(0);
    state.shininess = Constant(0);
    state.cullMode = Constant(2);
    state.offsetFactor = Constant(0);
    state.offsetUnits = Constant(0);
    state.lighting = false;
    state.alphaToMask = Constant(0);
    state.blendSource = Constant(1);
    state.blendDestination = Constant(0);
    state.blendSourceAlpha = Constant(1);
    state.blendDestinationAlpha = Constant(0);
    state.blendOperation = Constant(0);
    state.blendOperationAlpha = Constant(0);
    state.colorMask = Constant(15);
    for (ParserColor* color : {&state.color, &state.diffuse, &state.ambient, &state.specular, &state.emission})
    {
        *color = ParserColor();
        color->components[3] = Constant(1);
    }
    state.separateSpecular = false;
    for (ParserValue* compare : {&state.stencilCompare, &state.stencilCompareFront, &state.stencilCompareBack})
        *compare = Constant(8);
    state.stencilReadMask = Constant(255);
    state.stencilWriteMask = Constant(255);
    state.stencilReference = Constant(0);
    state.fogStart = ParserValue::Property(PropertyID("zanth_FogStart"));
    state.fogEnd = ParserValue::Property(PropertyID("zanth_FogEnd"));
    state.fogDensity = ParserValue::Property(PropertyID("zanth_FogDensity"));
    state.fogColor = ParserColor();
    state.fogColor.propertyID = PropertyID("zanth_FogColor");
    state.fogMode = -1;
    state.gpuProgramID = -1;
    state.colorMaterialMode = 0;
    state.LOD = 0;
}

ParserShader* ParseShaderTextToTree(const char* text, size_t length, int renderer, ShaderParseErrors& errors)
{
    // The length test comes first, so a text shorter than three bytes is not read past its end.
    if (length >= 3 && text && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB && (unsigned char)text[2] == 0xBF)
    {
        text += 3;
        length -= 3;
    }

    ShaderParseContext& context = GetShaderParseContext();
    context.renderer = renderer;

    ParserShader* shader = CreateParserShader();
    int result;
    {
        // The states and their tags may hold nodes of the tree's memory: they go before the tree can.
        ParserState base;
        InitDefaultParserState(base);
        ParserStateStack& stack = GetParserStateStack();
        stack.push_back(&base);

        context.errors = &errors;
        context.shaderName.clear();
        context.shaderName.reserve(99);
        context.shader = shader;
        context.skipSubProgram = false;

        {
            TokenStringArena strings(0x8000, "ALLOC_TEMP_STRINGS");
            context.strings = &strings;
            // The tree's nodes come from memory the tree owns, released with it at once.
            struct NodesFromTree
            {
                // The destructor takes the tree's memory out of use for new nodes even if an
                // exception leaves the block.
                explicit NodesFromTree(ParserShader& tree) { SetParserNodeArena(&tree.nodes); }
                ~NodesFromTree() { SetParserNodeArena(nullptr); }
            } nodesFromTree(*shader);
            ShaderLexerBeginText(text, length);
            result = ParseShaderText();
            ShaderLexerEndText();
            context.strings = nullptr;
        }

        context.shader = nullptr;
        context.errors = nullptr;
        // Program blocks outside any pass, or of a pass cut short, leave lists behind.
        context.programSlots.Destroy();
        context.skipSubProgram = false;

        // A parse that was cut short leaves pushed states behind. The bottom one is the local
        // base, so it is taken off the stack by hand and not through PopParserState.
        while (stack.size() > 1)
            PopParserState();
        stack.pop_back();
        stack.clear_dealloc();
        ReleaseSpareParserStates();
    }

    // A tree can come back while errors holds errors: some are reported without ending the parse,
    // such as an unknown program kind. Callers need to look at both.
    if (result != kShaderParseOK)
    {
        DestroyParserShader(shader);
        shader = nullptr;
    }
    return shader;
}
