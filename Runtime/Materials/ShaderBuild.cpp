/*
 * Turns shader text into a ParsedShader in stages. ParseShader makes the parse tree and stops
 * there on errors; CreateFromParserShader then fills the default property sheet, builds the
 * subshaders, appends the fallback's and lets FinishBuild drop what cannot run. BuildProgram and
 * BuildProgramVariant compile the sub-programs of one program slot and bind their parameters.
 * Other shaders are looked up by name through FindShaderForBuild, which may parse one of them in
 * the middle of this build. One error list and one dependency list are handed through the stages;
 * the dependency list is read when onlyListed is set and refilled otherwise.
 */
#include "Runtime/Materials/ShaderBuild.h"

#include <map>
#include <vector>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPrograms.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParseContext.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderParseErrors.h"
#include "Runtime/Shaders/TexEnv.h"

using Prismol::PropertySheet;

namespace
{
// Serves here to recognise equal keyword masks. The high word is widened before the shift, since
// shifting a 32-bit word by 32 is undefined; words {2, 1} give 0x100000002.
uint64_t MaskKey(const ShaderKeywordMask& mask)
{
    // Ordered by the high word, then the low word.
    return (uint64_t(mask.words[1]) << 32) | mask.words[0];
}

// Passes constantBuffer through unchanged: -1 for parameters outside any constant buffer, else the
// index AddConstantBuffer returned. Each parameter is also reported to deps, so the pass learns
// which properties it depends on.
void AddParameterBindings(GpuProgramParameters& params, const DynamicArray<ParsedProgramParam>& matrices,
                          const DynamicArray<ParsedProgramParam>& vectors, int constantBuffer, PassDependencies& deps)
{
    for (const ParsedProgramParam& vector : vectors)
        params.AddVectorParam(vector.values[1], vector.values[0], vector.values[2], vector.name.c_str(), constantBuffer, &deps);
    for (const ParsedProgramParam& matrix : matrices)
        params.AddMatrixParam(matrix.values[1], matrix.values[0], matrix.name.c_str(), matrix.values[2], 4, constantBuffer, &deps);
}

// Restores the name of the shader being built after a lookup parsed another one.
struct CurrentShaderNameScope
{
    // The copy is taken when the scope object is constructed, so the object must be declared
    // before the lookup that may parse another shader.
    EngineString saved = GetShaderParseContext().shaderName;
    ~CurrentShaderNameScope() { GetShaderParseContext().shaderName = saved; }
};
} // namespace

// Compile messages are copied into errors and do not stop the build, so a variant is returned even
// when compiling failed. The caller owns it and judges it by its GpuProgram, which may be null.
GpuProgramFogVariants* BuildProgramVariant(const ParserSubProgram& sub, ShaderParseErrors& errors, PassDependencies& deps)
{
    DynamicArray<GpuProgramError> programErrors;
    const EngineString source(sub.text.data(), sub.text.size());
    GpuProgramFogVariants* variant = new GpuProgramFogVariants(source, &programErrors, &deps);
    for (const GpuProgramError& error : programErrors)
        errors.AddError(error.message.c_str(), error.line, error.warning);

    ChannelBindings& channels = variant->GetChannels();
    // The parse tree's channels are used only when constructing the variant left no bindings. A
    // negative source means that the target is unbound and is stored as 0xFF.
    if (channels.GetTargetMask() == 0)
    {
        for (int target = 0; target < kVertexCompCount; ++target)
            channels.m_Channels[target] = sub.channels.source[target] < 0 ? 0xFF : uint8_t(sub.channels.source[target]);
        channels.m_TargetMask = uint32_t(sub.channels.targetMask);
        channels.m_SourceMask = uint32_t(sub.channels.sourceMask);
        channels.RecalculateIsDirect();
    }
    // Still nothing bound after both sources: feed at least the vertex position.
    if (channels.GetTargetMask() == 0)
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);

    GpuProgramParameters& params = *variant->GetParameters(0);
    AddParameterBindings(params, sub.matrixParams, sub.vectorParams, -1, deps);
    for (const ParsedProgramConstantBuffer& buffer : sub.constantBuffers)
    {
        // Rounds the size up to a multiple of 16: 20 becomes 35 & ~15 = 32, while 32 stays 32.
        const int size = (buffer.size + 15) & ~15;
        // Stays -1 when no bind entry names this buffer. The loop does not stop at a match, so the
        // last of several entries with the same name wins.
        int bindIndex = -1;
        for (const ParsedProgramNameValue& bind : sub.constantBufferBinds)
            if (bind.name == buffer.name)
                bindIndex = bind.value;
        // The buffer has to be added before its parameters, because they are bound by the index
        // returned here.
        const int index = params.AddConstantBuffer(buffer.name.c_str(), size, bindIndex);
        GetGfxDevice().SetConstantBufferInfo(FastPropertyName().Init(buffer.name.c_str()), size);
        AddParameterBindings(params, buffer.matrixParams, buffer.vectorParams, index, deps);
    }
    params.MakeReady();
    for (const ParsedProgramParam& texture : sub.textureParams)
        params.AddTextureParam(texture.values[0], texture.values[2], texture.name.c_str(), TextureDimension(texture.values[1]), &deps);
    // This has to follow the texture loop, which fills the list counted here. BuildProgram queries
    // the program's support afterwards, so the limit must be applied before the variant is
    // returned.
    if (GpuProgram* program = variant->GetGpuProgram())
        if (int(params.GetTextureParams().size()) > gGraphicsCaps.maxTexUnits)
            program->m_NotSupported = true;
    for (const ParsedProgramNameValue& buffer : sub.bufferParams)
        params.AddBufferParam(buffer.value, buffer.name.c_str(), &deps);
    params.MakeReady();
    return variant;
}

Prismol::Program* BuildProgram(const ParserSubProgramList& subPrograms, int slot, int gpuProgramID,
                               ShaderParseErrors& errors, PassDependencies& deps)
{
    static const int kShadowsNative = ShaderKeywords::Create("SHADOWS_NATIVE");
    const int renderer = int(GetGfxDevice().GetRenderer());

    // Combinations are numbered in order of first appearance, and variants is sorted by that
    // number, so the results keep the order of the text. That order matters:
    // Program::FindBestSubProgram gives a tie to the earlier variant.
    std::map<uint64_t, int> combinations;
    std::vector<ShaderKeywordMask> masks;
    std::map<int, std::vector<GpuProgramFogVariants*>[2]> variants;
    for (const ParserSubProgram* sub : subPrograms)
    {
        const uint64_t key = MaskKey(sub->keywords);
        std::map<uint64_t, int>::iterator found = combinations.find(key);
        // The number is assigned before the device checks below. A combination whose sub-programs
        // are all skipped keeps its number but yields no result.
        if (found == combinations.end())
        {
            found = combinations.emplace(key, int(masks.size())).first;
            masks.push_back(sub->keywords);
        }
        // Under the null renderer the shadow map check passes whatever the caps say;
        // CanUseGpuProgram still applies.
        const bool shadowsOK = renderer == kGfxRendererNull || gGraphicsCaps.hasNativeShadowMap ||
                               !sub->keywords.IsEnabled(kShadowsNative);
        if (!shadowsOK || !CanUseGpuProgram(sub->text.c_str()))
            continue;
        GpuProgramFogVariants* variant = BuildProgramVariant(*sub, errors, deps);
        const bool valid = variant->GetGpuProgram() != nullptr && variant->GetGpuProgram()->IsSupported();
        variants[found->second][valid ? 1 : 0].push_back(variant);
    }

    struct Result
    {
        GpuProgramFogVariants* variant;
        ShaderKeywordMask mask;
    };
    std::vector<Result> results;
    for (auto& entry : variants)
    {
        std::vector<GpuProgramFogVariants*>& valid = entry.second[1];
        std::vector<GpuProgramFogVariants*>& failed = entry.second[0];
        // Failed variants go on only when their combination has no valid one. With two valid and
        // one failed, the two are kept and the failed one is deleted; with only a failed one, it
        // reaches AddSubProgram, which can then mark the program as failed instead of the
        // combination silently vanishing.
        std::vector<GpuProgramFogVariants*>& used = valid.empty() ? failed : valid;
        for (GpuProgramFogVariants* variant : used)
            results.push_back(Result{variant, masks[size_t(entry.first)]});
        // With no valid variant, the failed ones are already in results and must not be deleted
        // here.
        if (!valid.empty())
            for (GpuProgramFogVariants* variant : failed)
                delete variant;
    }

    Prismol::Program* program = new Prismol::Program(gpuProgramID, slot);
    program->Reserve(int(results.size()));
    // AddSubProgram takes over each variant, keeping or deleting it, so results must not be used
    // for them afterwards.
    for (const Result& result : results)
        program->AddSubProgram(result.variant, result.mask);
    return program;
}

Shader* FindShaderForBuild(const EngineString& name, ShaderDependencies& dependencies, bool onlyListed)
{
    Shader* found = nullptr;
    {
        // Covers both lookup paths, as either can parse another shader; the name is restored at
        // the end of this block.
        CurrentShaderNameScope scope;
        if (onlyListed)
        {
            const char* renamed = FindRenamedShaderName(name.c_str());
            for (const PPtr<Shader>& entry : dependencies)
            {
                Shader* candidate = entry;
                if (candidate == nullptr)
                    continue;
                // Parsed before the comparison, so that GetName is not read while the text is
                // still pending.
                candidate->ParseIfPending();
                if (name == candidate->GetName() || (renamed && name.size() && EngineString(renamed) == candidate->GetName()))
                {
                    found = candidate;
                    break;
                }
            }
        }
        else if (ScriptMapper* mapper = GetScriptMapperPtr())
            found = mapper->FindShader(name);
        if (found)
            found->ParseIfPending();
    }
    // Adds the shader once even if several passes or the fallback name it. With onlyListed the
    // list is the input and stays untouched.
    if (found && !onlyListed)
    {
        PPtr<Shader> pointer(found);
        bool listed = false;
        for (const PPtr<Shader>& entry : dependencies)
            listed |= entry == pointer;
        if (!listed)
            dependencies.push_back(pointer);
    }
    return found;
}

ParsedShader* ParsedShader::CreateFromParserShader(const ParserShader& tree, ShaderDependencies& dependencies,
                                                   bool onlyListed, ShaderParseErrors& errors, Shader* shader)
{
    // Emptied before the subshaders and the fallback are built, because their lookups add to it
    // again.
    if (!onlyListed)
        dependencies.clear();
    ParsedShader* parsed = new ParsedShader();
    parsed->name = tree.name;
    // A shader naming itself as fallback gets a warning and an empty fallbackName, and the build
    // goes on. The empty check keeps a nameless shader without a fallback from being warned.
    if (tree.fallback.empty() || tree.fallback != tree.name)
        parsed->fallbackName = tree.fallback;
    else
    {
        char message[320];
        std::snprintf(message, sizeof(message), "can't fallback to the same shader name '%s'", tree.name.c_str());
        errors.AddError(message, 0, true);
    }
    parsed->customEditorName = tree.customEditor;
    for (const auto& dependency : tree.dependencies)
        parsed->dependencies.push_back(dependency);

    PropertySheet& defaults = *parsed->defaultProperties;
    for (const ParserProperty& property : tree.properties)
    {
        const int id = FastPropertyName().Init(property.name.c_str());
        const float* v = property.defaultValue;
        switch (property.type)
        {
        // A colour is stored as a vector like the next case, but its id is first registered as a
        // colour.
        case kParserPropertyColor:
            defaults.AddColorProperty(id);
            defaults.SetVector(id, Vector4f(v[0], v[1], v[2], v[3]));
            break;
        case kParserPropertyVector: defaults.SetVector(id, Vector4f(v[0], v[1], v[2], v[3])); break;
        // A range is stored as a plain float; only its default, v[0], goes into the sheet.
        case kParserPropertyFloat:
        case kParserPropertyRange: defaults.SetFloat(id, v[0]); break;
        case kParserPropertyTexture: defaults.SetTexEnvEntry(id, new TexEnv(property.textureDefault)); break;
        default: break;
        }
    }

    parsed->subShaders.reserve(tree.subShaders.size());
    // A null result, as from a UsePass that finds no pass, skips that subshader and leaves the
    // others.
    for (const ParserSubShader* node : tree.subShaders)
        if (SubShader* sub = SubShader::CreateFromParserSubShader(*node, dependencies, onlyListed, errors, shader))
            parsed->AddSubShader(sub);

    // Must run before FinishBuild, so that the fallback copies are also checked for support and
    // have their state properties collected.
    parsed->AppendFallbackSubShaders(dependencies, onlyListed);
    parsed->FinishBuild(dependencies, onlyListed);
    return parsed;
}

ParsedShader* ParseShader(const char* text, size_t length, ShaderDependencies& dependencies, bool onlyListed,
                          ParserShader** outTree, ShaderParseErrors& errors, int renderer, Shader* shader)
{
    errors.RemoveNonPersistent();
    ParserShader* tree = ParseShaderTextToTree(text, length, renderer, errors);
    // Handed out before the first return, so the caller receives the tree, or null, on failure
    // too.
    if (outTree)
        *outTree = tree;
    // Errors are tested only here. One added later, such as a malformed UsePass, costs its
    // subshader but not the shader, as long as another subshader remains.
    if (tree == nullptr || errors.HasErrors())
        return nullptr;
    ParsedShader* parsed = ParsedShader::CreateFromParserShader(*tree, dependencies, onlyListed, errors, shader);
    if (parsed == nullptr)
        return nullptr;
    if (!parsed->subShaders.empty())
        return parsed;
    if (!tree->fallbackOff)
        errors.AddError("No subshaders can run on this graphics card", -1, true);
    delete parsed;
    return nullptr;
}
