#pragma once

#include <map>
#include <utility>
#include <vector>

#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TextAsset.h"

#include "Runtime/Materials/ShaderDependencies.h"
#include "Runtime/Shaders/ShaderParseErrors.h"

class ChannelBindings;
class Pass;
class SubShader;
struct ParserShader;
namespace Prismol
{
class PropertySheet;
}

// The runtime form of a shader text: its subshaders (fallback copies after its own), the choice among
// them, queue, projector flag, the properties the passes' device states read, the default properties and
// the names of the fallback, custom editor and dependencies.
struct ParsedShader
{
    ParsedShader();
    // Destroys the subshaders and releases the default sheet.
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;

    std::vector<SubShader*> subShaders;
    int subShaderIndexPerPath[4] = {-1, -1, -1, -1};
    int activeSubShader = 0;
    int renderQueue = 2000;
    int maximumLOD = -1; // -1: the global limit applies
    bool ignoreProjector = false;
    DynamicArray<int> stateProperties; // property ids that render state reads
    Prismol::PropertySheet* defaultProperties;
    EngineString name;
    EngineString fallbackName;
    EngineString customEditorName;
    std::vector<std::pair<EngineString, EngineString>> dependencies;

    // The runtime form of a parse tree (see ParseShader).
    static ParsedShader* CreateFromParserShader(const ParserShader& tree, ShaderDependencies& dependencies,
                                                bool onlyListed, ShaderParseErrors& errors, Shader* shader);
    void AddSubShader(SubShader* subShader) { subShaders.push_back(subShader); }
    // Appends copies of the fallback shader's subshaders (reported when the fallback is missing).
    void AppendFallbackSubShaders(ShaderDependencies& dependencies, bool onlyListed);
    // Reports missing dependencies, drops subshaders that cannot run (last to first) and collects the
    // properties the remaining passes' states read.
    void FinishBuild(ShaderDependencies& dependencies, bool onlyListed);

    // Picks the active subshader and one per render path within the LOD limit, and the queue and
    // projector flag from the active subshader's tags.
    void ChooseSubShaders();
    // The value id of a tag in the active subshader, or in the first subshader having it; -1 when none.
    int GetTag(int tagID, bool activeOnly) const;
    int GetSubShaderQueue(int subShader) const;
    // The shader name of the first dependency entry with exactly that name; null when none.
    const char* FindDependencyName(const char* dependency) const;
    // The first pass of any subshader with that light mode, null when none.
    Pass* FindPassWithLightMode(int lightMode) const;
    // Makes the device states of a material's state key in every pass.
    void PreparePassStates(uint32_t key, const Prismol::PropertySheet* sheet);
    void ReleaseDeviceResources();
};

// A queue name ("Transparent+1", "geometry-10", "Overlay") as a render queue; false for an unknown name.
bool ParseQueueName(const char* text, int& outQueue);

// A shader asset: its text, parsed whenever it loads or its text is set, and the runtime form materials
// build their sheets from and apply passes of. A text that fails to parse or build, or whose programs
// fail, draws with the built-in error shader.
class Shader : public TextAsset
{
    ZANTH_DECLARE_OBJECT_CLASS(Shader, TextAsset)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Shader(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Shader() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void MainThreadCleanup() override;
    const char* GetName() const override { return m_ShaderName.c_str(); }
    // Stores and parses the text; true when it built (false: the error shader stands in).
    bool SetScriptText(const EngineString& text, int extra) override;
    using TextAsset::SetScriptText;
    // Parses the text when a load left it pending.
    void ParseIfPending();

    // Takes a runtime form (or none: the error form) and chooses its subshaders.
    void SetParsedForm(ParsedShader* parsed);
    ParsedShader* GetParsedForm() const { return m_Parsed; }
    // False while the error shader's form stands in.
    bool IsSupported() const;
    // The reports of the last parse.
    const ShaderParseErrors& GetParseErrors() const { return m_Errors; }
    // A new sheet copied from the parsed form's defaults; null without a parsed form.
    Prismol::PropertySheet* MakeProperties() const;
    int GetActiveSubShaderIndex() const { return m_Parsed ? m_Parsed->activeSubShader : 0; }
    int GetSubShaderWithTagValue(int tagID, int valueID) const;
    SubShader* GetActiveSubShader() const;
    int GetPassCount(int subShader) const;
    // The first pass of the first subshader (the error shader's fallback programs), null when none.
    Pass* GetFirstPass() const;

    // Applies a pass with a material's state key and sheet; the channel bindings to draw with, null for
    // an index out of range or a grab pass.
    const ChannelBindings* SetPass(int subShader, int pass, uint32_t stateKey, const Prismol::PropertySheet* sheet);
    // The subshader's shadow pass, else the shader-wide one; the caster is null for a subshader that does
    // not cast shadows.
    Pass* GetShadowCasterPass(int subShader) const;
    Pass* GetShadowCollectorPass(int subShader) const;
    // The first shadow caster and collector passes of all subshaders (null when none).
    Pass* GetShaderWideShadowCasterPass() const { return m_ShadowCasterPass; }
    Pass* GetShaderWideShadowCollectorPass() const { return m_ShadowCollectorPass; }
    // The shader a dependency entry of the text names, null when none.
    Shader* GetDependency(const EngineString& name);

    // The built-in shaders; null when the build has none.
    static Shader* GetErrorShader();
    static Shader* GetClearShader();
    // Installs the built-in shaders for a build that loads them another way (tools, tests); parse the
    // error shader after installing it so that failed shaders share its form.
    static void SetBuiltinShaders(Shader* errorShader, Shader* clearShader);
    // Loads the error shader (graphics start-up).
    static void LoadDefaultShaders();
    // A shader whose pass had to draw with the error shader's programs; switched to the error shader at
    // the next DeleteAllParsedShaders.
    static void RecordErrorFallback(Shader* shader);
    static void AddFailedShader(Shader* shader) { RecordErrorFallback(shader); }
    // Switches every recorded shader to the error shader, and materials rebuild their sheets.
    static void DeleteAllParsedShaders();
    // Parses every loaded shader again (after a lost context); materials rebuild.
    static void ReloadAllShaders();
    static size_t GetFailedShaderCount();
    // Forgets the built-in shaders and the failed list (shut-down, tests).
    static void UnloadDefaultParsedShader();

    ShaderDependencies m_Dependencies;
    bool m_ShaderIsBaked = false;

private:
    void Parse(const char* text, size_t length);
    void PostLoad();
    void DropParsedForm();
    bool OwnsParsedForm() const;

    ParsedShader* m_Parsed = nullptr;
    Pass* m_ShadowCasterPass = nullptr;
    Pass* m_ShadowCollectorPass = nullptr;
    EngineString m_ShaderName;
    ShaderParseErrors m_Errors;
    bool m_ParsePending = false;
};
