#pragma once

#include <utility>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Shaders/ParserNodeMemory.h"
#include "Runtime/Shaders/ParserState.h"

namespace Prismol { class ParserBasePass; }

// Property types of the Properties block.
enum ParserPropertyType
{
    kParserPropertyColor = 0,
    kParserPropertyVector = 1,
    kParserPropertyFloat = 2,
    kParserPropertyRange = 3,
    kParserPropertyTexture = 4,
};

// Property flags set by the attributes "HideInInspector" and "PerRendererData".
enum
{
    kParserPropertyHideInInspector = 1,
    kParserPropertyPerRendererData = 2,
};

// The default of a texture property and its option block.
struct ParserTextureDefault
{
    EngineString matrixName;
    EngineString defaultName;
    int dimension = 5; // 2 for 2D and Rect, 3 for 3D, 4 Cube, 5 Any
    int texGenMode = 0;
};

// Resets a texture default: both names empty, dimension 5 (any), texgen 0.
void InitTextureDefault(ParserTextureDefault& textureDefault);

// One declaration of the Properties block.
struct ParserProperty
{
    // Copies name, description and type; HideInInspector and PerRendererData (any case) become flags,
    // every other attribute text is kept in order.
    ParserProperty(const char* name, const char* description, int type, const DynamicArray<EngineString>& attributeTexts);

    EngineString name;
    EngineString description;
    DynamicArray<EngineString> attributes;
    int type;
    int flags = 0;
    float defaultValue[4] = {0, 0, 0, 0};
    ParserTextureDefault textureDefault;
};

// A subshader: its passes in text order with the tags and LOD of its state when its block closed.
struct ParserSubShader
{
    ParserSubShader() = default;
    // Destroys every pass.
    ~ParserSubShader();
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;

    DynamicArray<Prismol::ParserBasePass*> passes;
    ParserTagMap tags;
    int LOD = 0;
};

// The root of a parse tree.
struct ParserShader
{
    ParserShader() = default;
    // Destroys every subshader, then the options and the properties.
    ~ParserShader();
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;

    // The memory of the tree's nodes made while it was parsed; declared first, so it goes last.
    ParserNodeArena nodes;
    DynamicArray<ParserProperty> properties;
    DynamicArray<ParserSubShader*> subShaders;
    EngineString name;
    EngineString customEditor;
    EngineString fallback;
    DynamicArray<std::pair<EngineString, EngineString>> dependencies;
    bool fallbackOff = false;
};

// Makes an empty parse-tree root, subshader or property list under the parse tree's label.
ParserShader* CreateParserShader();
ParserSubShader* CreateParserSubShader();
// Destroys a root or a subshader with everything it owns; null does nothing.
void DestroyParserShader(ParserShader* shader);
void DestroyParserSubShader(ParserSubShader* subShader);

// Append a property of type float (value), vector or colour (four components), range (default, then the
// two bounds as written) or texture (a copy of the texture default) to the shader's list.
void DeclareFloatProperty(ParserShader& shader, const char* name, const char* description, const DynamicArray<EngineString>& attributes, float value);
void DeclareVectorProperty(ParserShader& shader, const char* name, const char* description, const DynamicArray<EngineString>& attributes, const float value[4]);
void DeclareColorProperty(ParserShader& shader, const char* name, const char* description, const DynamicArray<EngineString>& attributes, const float value[4]);
void DeclareRangeProperty(ParserShader& shader, const char* name, const char* description, const DynamicArray<EngineString>& attributes, float value, float minimum, float maximum);
void DeclareTextureProperty(ParserShader& shader, const char* name, const char* description, const DynamicArray<EngineString>& attributes, const ParserTextureDefault& textureDefault);
