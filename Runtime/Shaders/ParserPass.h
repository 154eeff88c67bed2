#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Shaders/ParsedProgramRecord.h"
#include "Runtime/Shaders/ParserState.h"

// Combiner word: bits 24-31 scale, 16-23 first source, 8-15 operation, 0-7 second source.
enum
{
    kParserDefaultColorCombiner = 0x01010000, // texture, replace
    kParserDefaultAlphaCombiner = 0x01050004, // texture alpha, replace
};

// One SetTexture of a fixed-function pass.
struct ParserTextureStage
{
    int textureProperty = -1;
    int matrixProperty = -1;
    uint32_t colorCombiner = kParserDefaultColorCombiner;
    uint32_t alphaCombiner = kParserDefaultAlphaCombiner;
    ParserValue constantColor[4];
    int constantColorID = -1;
    bool hasConstantColor = false;
};

namespace Prismol
{
enum ParserPassKind
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2,
};

// A pass of a subshader, destroyed through its virtual destructor.
class ParserBasePass
{
public:
    explicit ParserBasePass(int passKind) : kind(passKind) {}
    virtual ~ParserBasePass() = default;
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;

    int kind;
};

// A normal pass: the state when its block closed, its texture stages and its program slots.
class ParserPass : public ParserBasePass
{
public:
    // A pass with a copy of the state (name, values, bindings, tags, LOD), no stages and empty slots.
    explicit ParserPass(const ParserState& passState) : ParserBasePass(kParserPassNormal), state(passState) {}
    // Destroys the program slots, the stages, the tags and the name.
    ~ParserPass() override;

    ParserState state;
    DynamicArray<ParserTextureStage> stages;
    ParserProgramSlots programs;
};

// A pass taken from another shader by "SHADER/PASS" name.
class ParserUsePass : public ParserBasePass
{
public:
    explicit ParserUsePass(const char* passName) : ParserBasePass(kParserPassUse), name(passName ? passName : "") {}

    EngineString name;
};

// A pass that grabs the screen into a texture.
class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}

    EngineString name;        // upper case; empty when none
    EngineString textureName; // empty when none
    ParserTagMap tags;
};
}

// Makes a pass of any kind under the parse tree's label.
template<class T, class... Args>
T* CreateParserPass(Args&&... args);
// Destroys a pass of any kind.
void DestroyParserPass(Prismol::ParserBasePass* pass);

#include "Runtime/Shaders/ParserNodeMemory.h"

template<class T, class... Args>
T* CreateParserPass(Args&&... args)
{
    return NewParserNode<T>(kMemNewDelete, static_cast<Args&&>(args)...);
}
