// The whole parse tree of the full-feature fixture, written out field by field and compared with the
// dump kept beside it, so that any change to what the parser builds shows up as a changed line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserPass.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestHelpers.h"

namespace
{
// Binary mode keeps line endings as they are on disk, so comparisons are byte for byte. A file
// that cannot be opened gives an empty string, which the callers notice: the pass is not found in
// the fixture, or the dump differs.
std::string ReadData(const std::string& name)
{
    std::ifstream file(std::string(ZANTH_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Names in place of the ids of properties and tags, which depend on what registered first.
class TreeDump
{
public:
    // Moves the text out, so a TreeDump serves for one tree.
    std::string Take() { return std::move(m_Out); }

    void Shader(const ParserShader& shader)
    {
        Line("shader " + Quote(shader.name) + " fallback " + Quote(shader.fallback) + " off " +
             std::to_string(shader.fallbackOff) + " editor " + Quote(shader.customEditor));
        for (const auto& dependency : shader.dependencies)
            Line("  dependency " + Quote(dependency.first) + " = " + Quote(dependency.second));
        for (const ParserProperty& p : shader.properties)
        {
            std::string line = "  property " + Quote(p.name) + " " + Quote(p.description) + " type " +
                               std::to_string(p.type) + " flags " + std::to_string(p.flags) + " default";
            for (float value : p.defaultValue)
                line += " " + Number(value);
            // Written for properties of every type, so a texture default set on a number or colour
            // would show up as well.
            line += " texture " + Quote(p.textureDefault.defaultName) + " matrix " +
                    Quote(p.textureDefault.matrixName) + " dim " + std::to_string(p.textureDefault.dimension) +
                    " texgen " + std::to_string(p.textureDefault.texGenMode);
            for (const EngineString& attribute : p.attributes)
                line += " [" + std::string(attribute) + "]";
            Line(line);
        }
        for (const ParserSubShader* sub : shader.subShaders)
        {
            Line("  subshader lod " + std::to_string(sub->LOD) + Tags(sub->tags));
            for (const Prismol::ParserBasePass* pass : sub->passes)
                Pass(*pass);
        }
    }

private:
    void Line(const std::string& text) { m_Out += text + "\n"; }
    // Quotes make an empty string visible in the dump. Nothing is escaped, so line breaks inside a
    // program text stay line breaks.
    static std::string Quote(const std::string_view& text) { return "\"" + std::string(text) + "\""; }
    static std::string Number(float value)
    {
        // Nine significant digits are enough to tell any two different finite floats apart, so the
        // smallest change in a value changes the line; 0.1f is written as 0.100000001. The longest
        // result fits easily in 32 characters.
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%.9g", double(value));
        return buffer;
    }
    // An id of -1 means that no property is bound and is written as a dash.
    static std::string Property(int id) { return id == -1 ? "-" : FastPropertyName::GetName(id); }
    // Both halves are written, the number and the property bound to it: a plain 2 gives 2/-, and
    // the number stays visible even where a property is named.
    static std::string Value(const ParserValue& value) { return Number(value.val) + "/" + Property(value.id); }
    // A property can be bound to a single component or to the colour as a whole, so the colour's
    // own one follows after the components.
    static std::string Color(const ParserColor& color)
    {
        std::string text = "(";
        for (const ParserValue& component : color.components)
            text += Value(component) + " ";
        return text + Property(color.propertyID) + ")";
    }
    // In name order: the map's order is that of the ids.
    static std::string Tags(const ParserTagMap& tags)
    {
        std::vector<std::string> pairs;
        for (const auto& [key, value] : tags)
            pairs.push_back(std::string(GetShaderTagName(key)) + "=" + GetShaderTagName(value));
        std::sort(pairs.begin(), pairs.end());
        std::string text;
        for (const std::string& pair : pairs)
            text += " " + pair;
        return text;
    }
    // Each bound target is written as target<source, so source 2 on target 3 gives 3<2. Targets
    // with source -1 are unbound and left out, while the two masks are written in any case, which
    // shows a mask that no longer agrees with the table.
    static std::string Bindings(const ParserChannelBindings& bindings)
    {
        std::string text = " targets " + std::to_string(bindings.targetMask) + " sources " +
                           std::to_string(bindings.sourceMask) + " :";
        for (int t = 0; t < kShaderInputTargetCount; ++t)
            if (bindings.source[t] != -1)
                text += " " + std::to_string(t) + "<" + std::to_string(bindings.source[t]);
        return text;
    }
    // Each entry starts with its own blank and label, so several lists can be joined on one line
    // and an empty list adds nothing.
    static std::string Params(const char* what, const DynamicArray<ParsedProgramParam>& params)
    {
        std::string text;
        for (const ParsedProgramParam& param : params)
            text += std::string(" ") + what + " " + Quote(param.name) + " " + std::to_string(param.values[0]) + " " +
                    std::to_string(param.values[1]) + " " + std::to_string(param.values[2]);
        return text;
    }

    void State(const ParserState& s)
    {
        Line("    name " + Quote(s.name) + " lod " + std::to_string(s.LOD) + Tags(s.tags));
        // Pointers into the state, paired with the names to print. The order here is the order in
        // the dump, and a value newly added to ParserState is not watched until it is listed here.
        const std::pair<const char*, const ParserValue*> values[] = {
            {"depthTest", &s.depthTest}, {"depthWrite", &s.depthWrite}, {"alphaTestFunction", &s.alphaTestFunction},
            {"alphaTestReference", &s.alphaTestReference}, {"shininess", &s.shininess}, {"cullMode", &s.cullMode},
            {"offsetFactor", &s.offsetFactor}, {"offsetUnits", &s.offsetUnits}, {"alphaToMask", &s.alphaToMask},
            {"blendSource", &s.blendSource}, {"blendDestination", &s.blendDestination},
            {"blendSourceAlpha", &s.blendSourceAlpha}, {"blendDestinationAlpha", &s.blendDestinationAlpha},
            {"blendOperation", &s.blendOperation}, {"blendOperationAlpha", &s.blendOperationAlpha},
            {"colorMask", &s.colorMask}, {"stencilPass", &s.stencilPass}, {"stencilFail", &s.stencilFail},
            {"stencilZFail", &s.stencilZFail}, {"stencilCompare", &s.stencilCompare},
            {"stencilPassFront", &s.stencilPassFront}, {"stencilFailFront", &s.stencilFailFront},
            {"stencilZFailFront", &s.stencilZFailFront}, {"stencilCompareFront", &s.stencilCompareFront},
            {"stencilPassBack", &s.stencilPassBack}, {"stencilFailBack", &s.stencilFailBack},
            {"stencilZFailBack", &s.stencilZFailBack}, {"stencilCompareBack", &s.stencilCompareBack},
            {"stencilReadMask", &s.stencilReadMask}, {"stencilWriteMask", &s.stencilWriteMask},
            {"stencilReference", &s.stencilReference}, {"fogStart", &s.fogStart}, {"fogEnd", &s.fogEnd},
            {"fogDensity", &s.fogDensity}};
        // Three blanks, because each entry brings a leading one; together they give the four of
        // the neighbouring lines.
        std::string line = "   ";
        for (const auto& [name, value] : values)
            line += std::string(" ") + name + " " + Value(*value);
        Line(line);
        Line("    lighting " + std::to_string(s.lighting) + " separateSpecular " + std::to_string(s.separateSpecular) +
             " fogMode " + std::to_string(s.fogMode) + " gpuProgramID " + std::to_string(s.gpuProgramID) +
             " colorMaterialMode " + std::to_string(s.colorMaterialMode));
        Line("    color " + Color(s.color) + " diffuse " + Color(s.diffuse) + " ambient " + Color(s.ambient) +
             " specular " + Color(s.specular) + " emission " + Color(s.emission) + " fog " + Color(s.fogColor));
        Line("    bindings" + Bindings(s.channelBindings));
    }

    // The kind is the sole guide to the derived type, since static_cast checks nothing at run
    // time. Whatever is neither a use nor a grab pass is read as a ParserPass, so a new kind needs
    // its own branch above that cast.
    void Pass(const Prismol::ParserBasePass& base)
    {
        if (base.kind == Prismol::kParserPassUse)
        {
            Line("   usepass " + Quote(static_cast<const Prismol::ParserUsePass&>(base).name));
            return;
        }
        if (base.kind == Prismol::kParserPassGrab)
        {
            const auto& grab = static_cast<const Prismol::ParserGrabPass&>(base);
            Line("   grabpass " + Quote(grab.name) + " " + Quote(grab.textureName) + Tags(grab.tags));
            return;
        }
        const auto& pass = static_cast<const Prismol::ParserPass&>(base);
        Line("   pass");
        State(pass.state);
        for (const ParserTextureStage& stage : pass.stages)
        {
            std::string line = "    stage " + Property(stage.textureProperty) + " matrix " +
                               Property(stage.matrixProperty) + " combiners " + std::to_string(stage.colorCombiner) +
                               " " + std::to_string(stage.alphaCombiner) + " constant " +
                               std::to_string(stage.hasConstantColor) + " " + Property(stage.constantColorID);
            for (const ParserValue& component : stage.constantColor)
                line += " " + Value(component);
            Line(line);
        }
        for (int slot = 0; slot < kParserProgramSlotCount; ++slot)
        {
            // A null list marks a slot without programs. The slot number is written with the
            // others, so programs that move to another slot are noticed.
            const ParserSubProgramList* list = pass.programs.slots[slot];
            if (list == nullptr)
                continue;
            Line("    slot " + std::to_string(slot) + " of " + std::to_string(list->size()));
            for (const ParserSubProgram* program : *list)
                SubProgram(*program);
        }
    }

    void SubProgram(const ParserSubProgram& p)
    {
        Line("     subprogram " + Quote(p.text));
        std::string keywords;
        // Keywords are written by number, not by name, so the dump depends on the order in which
        // they were registered.
        for (int k = 0; k < kMaxShaderKeywords; ++k)
            if (p.keywords.IsEnabled(k))
                keywords += " " + std::to_string(k);
        Line("      keywords" + keywords + " bindings" + Bindings(p.channels));
        Line("     " + Params("vector", p.vectorParams) + Params("matrix", p.matrixParams) +
             Params("texture", p.textureParams));
        for (const ParsedProgramNameValue& buffer : p.bufferParams)
            Line("      buffer " + Quote(buffer.name) + " " + std::to_string(buffer.value));
        for (const ParsedProgramConstantBuffer& buffer : p.constantBuffers)
            Line("      cbuffer " + Quote(buffer.name) + " size " + std::to_string(buffer.size) +
                 Params("vector", buffer.vectorParams) + Params("matrix", buffer.matrixParams));
        for (const ParsedProgramNameValue& bind : p.constantBufferBinds)
            Line("      cbind " + Quote(bind.name) + " " + std::to_string(bind.value));
    }

    std::string m_Out;
};
} // namespace

// Every renderer filter the fixture's sub-programs meet, and the program pass repeated as the benchmark
// repeats it: set ZANTH_WRITE_TREE_DUMP=1 to write the dump afresh after a change to what is built.
TEST(ShaderParser, FullFeatureTreeDumpIsUnchanged)
{
    const std::string text = ReadData("FullFeature.shader");
    // The search text includes indentation and a line feed, so the fixture has to keep both. The
    // pass is taken to run from here to the first GrabPass, which must therefore come after it.
    const size_t passStart = text.find("        Pass {\n            Name \"program\"");
    const size_t passEnd = text.find("        GrabPass");
    ASSERT_NE(passStart, std::string::npos);
    ASSERT_NE(passEnd, std::string::npos);
    const std::string pass = text.substr(passStart, passEnd - passStart);
    // Three copies go in before the original, which is still part of the last piece, making four
    // passes in a row.
    const std::string repeated = text.substr(0, passStart) + pass + pass + pass + text.substr(passStart);

    // Clears keywords that earlier tests may have registered, which could shift the numbers in the
    // dump. It is not repeated between the parses below, so their order is part of the expected
    // result too.
    ShaderKeywords::Cleanup();
    std::string dump;
    // Three renderers by two sources give six trees in one dump. The sources are pointers so that
    // the heading can tell them apart by address.
    for (int renderer : {kShaderRendererGLES20, kShaderRendererGLES30, kShaderRendererMetal})
        for (const std::string* source : {&text, &repeated})
        {
            ShaderParseErrors errors;
            ParserShader* shader = ParseShaderTextToTree(source->data(), source->size(), renderer, errors);
            dump += "renderer " + std::to_string(renderer) + (source == &text ? "" : ", the pass four times") + "\n";
            // Reports belong to the dump, so a changed message or line number fails the test as
            // well.
            for (const std::string& error : ListErrors(errors))
                dump += "error " + error + "\n";
            // The dump below dereferences the tree, so the test has to stop here if there is none.
            ASSERT_NE(shader, nullptr);
            TreeDump tree;
            tree.Shader(*shader);
            dump += tree.Take();
            // The tree belongs to the caller. It can go now because the dump holds copies of all
            // it wrote.
            DestroyParserShader(shader);
        }
    ShaderKeywords::Cleanup();

    const char* const kDump = "FullFeature.tree";
    // Any value of the variable counts, even an empty one, as just its presence is tested. The
    // stream is a temporary that is closed at the end of this statement, so the comparison below
    // already reads the new file and passes if the write succeeded.
    if (std::getenv("ZANTH_WRITE_TREE_DUMP") != nullptr)
        std::ofstream(std::string(ZANTH_TEST_DATA_DIR) + "/" + kDump, std::ios::binary) << dump;
    EXPECT_EQ(ReadData(kDump), dump);
}
