#pragma once

#include <map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/StlAllocator.h"
#include "Runtime/Foundation/Strings/EngineString.h"
#include "Runtime/Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TextAsset.h"

namespace Prismol
{
class PropertySheet;
}

// One subshader as the shader system reads it: its level of detail, tags (tag id to value id), the light
// mode of each pass and the facts its analysis found.
struct ShaderSubShaderRecord
{
    int LOD = 0;
    std::map<int, int> tags;
    std::vector<int> passLightModes; // 0 "ALWAYS" ... 9 "SHADOWCOLLECTOR"
    int renderPathFlags = 0;         // 1 vertex-lit, 2 lightmapped vertex-lit, 4 forward, 8 deferred
    bool castsShadows = true;
    int queue = -1; // its own "QUEUE", -1 when none

    int GetPassCount() const { return int(passLightModes.size()); }
    // The render paths its passes serve (an ALWAYS-only subshader serves vertex-lit and forward).
    void ComputeRenderPathFlags();
};

// The parsed form of a shader: subshaders, the choice among them, queue and default properties.
struct ParsedShader
{
    ParsedShader();
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;

    std::vector<ShaderSubShaderRecord> subShaders;
    int subShaderIndexPerPath[4] = {-1, -1, -1, -1};
    int activeSubShader = 0;
    int renderQueue = 2000;
    int maximumLOD = -1; // -1: the global limit applies
    bool ignoreProjector = false;
    DynamicArray<int> stateProperties; // property ids that render state reads
    Prismol::PropertySheet* defaultProperties;
    EngineString name;
    EngineString fallbackName;
    std::vector<std::pair<EngineString, EngineString>> dependencies;

    // Picks the active subshader and one per render path within the LOD limit, and the queue and
    // projector flag from the active subshader's tags.
    void ChooseSubShaders();
    // The value id of a tag in the active subshader, or in the first subshader having it; -1 when none.
    int GetTag(int tagID, bool activeOnly) const;
    int GetSubShaderQueue(int subShader) const;
    // The shader name of the first dependency entry with exactly that name; null when none.
    const char* FindDependencyName(const char* dependency) const;
};

// A queue name ("Transparent+1", "geometry-10", "Overlay") as a render queue; false for an unknown name.
bool ParseQueueName(const char* text, int& outQueue);

// A shader asset: its text, and the parsed form that materials build their sheets from and apply passes of.
class Shader : public TextAsset
{
    ZANTH_DECLARE_OBJECT_CLASS(Shader, TextAsset)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Shader(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Shader() override;

    const char* GetName() const override { return m_ShaderName.c_str(); }

    // Takes a parsed form (or none) and chooses its subshaders; the text's parse builds it when shader
    // construction is available.
    void SetParsedForm(ParsedShader* parsed);
    ParsedShader* GetParsedForm() const { return m_Parsed; }
    bool IsSupported() const { return m_Parsed != nullptr; }
    // A new sheet copied from the parsed form's defaults; null without a parsed form.
    Prismol::PropertySheet* MakeProperties() const;
    int GetActiveSubShaderIndex() const { return m_Parsed ? m_Parsed->activeSubShader : 0; }
    int GetSubShaderWithTagValue(int tagID, int valueID) const;

    // The built-in error shader; null when the build has none.
    static Shader* GetErrorShader();

    std::vector<PPtr<Shader>, StlAllocator<PPtr<Shader>, kMemShader>> m_Dependencies;
    bool m_ShaderIsBaked = false;

private:
    ParsedShader* m_Parsed = nullptr;
    EngineString m_ShaderName;
};
