/*
 * Builds and tears down the parse tree: root, subshaders and property declarations. The root comes
 * from the general memory manager because it holds the arena, while subshaders and passes are
 * nodes that may lie in that arena's blocks. Destruction therefore runs from the leaves up:
 * passes, subshaders, the root's members and finally the arena. The declare functions each fill a
 * local property and append a copy of it to the root's list.
 */
#include "Runtime/Shaders/ParserShader.h"

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/Shaders/ParserPass.h"

void InitTextureDefault(ParserTextureDefault& textureDefault)
{
    textureDefault.matrixName.clear();
    textureDefault.defaultName.clear();
    textureDefault.dimension = 5;
    textureDefault.texGenMode = 0;
}

// Null names and descriptions become empty strings. The two known attributes only set flags:
// "hideininspector" and "Toggle" give flag 1 and a kept list holding just "Toggle".
ParserProperty::ParserProperty(const char* propertyName, const char* propertyDescription, int propertyType,
                               const DynamicArray<EngineString>& attributeTexts)
    : name(propertyName ? propertyName : ""), description(propertyDescription ? propertyDescription : ""), type(propertyType)
{
    attributes.reserve(attributeTexts.size());
    for (const EngineString& text : attributeTexts)
    {
        if (StrICmp(text.c_str(), "HideInInspector") == 0)
            flags |= kParserPropertyHideInInspector;
        else if (StrICmp(text.c_str(), "PerRendererData") == 0)
            flags |= kParserPropertyPerRendererData;
        else
            attributes.push_back(text);
    }
}

// The subshader owns its passes. They are destroyed here because the array holds plain pointers,
// and its own destructor would free only the pointer storage.
ParserSubShader::~ParserSubShader()
{
    for (Prismol::ParserBasePass* pass : passes)
        DestroyParserPass(pass);
}

// Recycling must stop before the first subshader goes, so that node memory given back from here on
// is not kept. The arena member is destroyed after this body and the other members, when no node
// in its blocks is in use.
ParserShader::~ParserShader()
{
    // The nodes go with the blocks below; keeping each one for reuse would be wasted work.
    nodes.StopRecycling();
    for (ParserSubShader* subShader : subShaders)
        DestroyParserSubShader(subShader);
}

ParserShader* CreateParserShader()
{
    return ZANTH_NEW(ParserShader, kMemNewDelete)();
}

// The memory comes from the arena set on the calling thread, or from the heap when none is set; a
// failed allocation throws std::bad_alloc.
ParserSubShader* CreateParserSubShader()
{
    return NewParserNode<ParserSubShader>(kMemNewDelete);
}

void DestroyParserShader(ParserShader* shader)
{
    ZANTH_DELETE(shader, kMemNewDelete);
}

void DestroyParserSubShader(ParserSubShader* subShader)
{
    DeleteParserNode(subShader, kMemNewDelete);
}

void DeclareFloatProperty(ParserShader& shader, const char* name, const char* description,
                          const DynamicArray<EngineString>& attributes, float value)
{
    ParserProperty property(name, description, kParserPropertyFloat, attributes);
    property.defaultValue[0] = value;
    shader.properties.push_back(property);
}

void DeclareVectorProperty(ParserShader& shader, const char* name, const char* description,
                           const DynamicArray<EngineString>& attributes, const float value[4])
{
    ParserProperty property(name, description, kParserPropertyVector, attributes);
    for (int i = 0; i < 4; ++i)
        property.defaultValue[i] = value[i];
    shader.properties.push_back(property);
}

void DeclareColorProperty(ParserShader& shader, const char* name, const char* description,
                          const DynamicArray<EngineString>& attributes, const float value[4])
{
    ParserProperty property(name, description, kParserPropertyColor, attributes);
    for (int i = 0; i < 4; ++i)
        property.defaultValue[i] = value[i];
    shader.properties.push_back(property);
}

// The default is stored as written, without clamping to the bounds: value 0.5 with bounds 0 and 1
// gives {0.5, 0, 1, 0}, the last component staying unused at zero.
void DeclareRangeProperty(ParserShader& shader, const char* name, const char* description,
                          const DynamicArray<EngineString>& attributes, float value, float minimum, float maximum)
{
    ParserProperty property(name, description, kParserPropertyRange, attributes);
    property.defaultValue[0] = value;
    property.defaultValue[1] = minimum;
    property.defaultValue[2] = maximum;
    shader.properties.push_back(property);
}

void DeclareTextureProperty(ParserShader& shader, const char* name, const char* description,
                            const DynamicArray<EngineString>& attributes, const ParserTextureDefault& textureDefault)
{
    ParserProperty property(name, description, kParserPropertyTexture, attributes);
    property.textureDefault = textureDefault;
    shader.properties.push_back(property);
}
