#pragma once

#include <map>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Shaders/ParserChannelBindings.h"
#include "Runtime/Shaders/ParserNodeMemory.h"

// A render-state value: a constant {value, -1} or a material property reference {0, property id}.
struct ParserValue
{
    float val = 0.0f;
    int id = -1;

    // A constant.
    static ParserValue Constant(float value) { return ParserValue{value, -1}; }
    // A reference to the property of that id.
    static ParserValue Property(int propertyID) { return ParserValue{0.0f, propertyID}; }
};

// A colour as a state keeps it: four components and the whole-vector property id (-1 when written in parts).
struct ParserColor
{
    ParserValue components[4];
    int propertyID = -1;
};

// A colour as the parser reads it: the bracketed property name (or empty) and the colour.
struct ParserVectorValue
{
    EngineString name;
    ParserValue components[4];
    int propertyID = -1;

    // The colour without its name.
    ParserColor ToColor() const;
};

// Tag-name id to tag-value id, in id order; its nodes are the parse tree's.
typedef std::map<int, int, std::less<int>, ParserNodeAllocator<std::pair<const int, int>, kMemShader>> ParserTagMap;

// The render state that Category, SubShader, Pass, Fog, Material and Stencil blocks inherit.
struct ParserState
{
    EngineString name;
    ParserValue depthTest;
    ParserValue depthWrite;
    ParserValue alphaTestFunction;
    ParserValue alphaTestReference;
    ParserValue shininess;
    ParserValue cullMode;
    ParserValue offsetFactor;
    ParserValue offsetUnits;
    bool lighting = false;
    ParserValue alphaToMask;
    ParserValue blendSource;
    ParserValue blendDestination;
    ParserValue blendSourceAlpha;
    ParserValue blendDestinationAlpha;
    ParserValue blendOperation;
    ParserValue blendOperationAlpha;
    ParserValue colorMask;
    ParserColor color;
    ParserColor diffuse;
    ParserColor ambient;
    ParserColor specular;
    ParserColor emission;
    bool separateSpecular = false;
    ParserValue stencilPass, stencilFail, stencilZFail, stencilCompare;
    ParserValue stencilPassFront, stencilFailFront, stencilZFailFront, stencilCompareFront;
    ParserValue stencilPassBack, stencilFailBack, stencilZFailBack, stencilCompareBack;
    ParserValue stencilReadMask, stencilWriteMask, stencilReference;
    ParserValue fogStart, fogEnd;
    ParserValue fogDensity;
    ParserColor fogColor;
    int fogMode = 0;
    int gpuProgramID = 0;
    int colorMaterialMode = 0;
    ParserChannelBindings channelBindings;
    ParserTagMap tags;
    int LOD = 0;
};

// The stack of states of the open blocks; the top is what state commands change.
typedef DynamicArray<ParserState*> ParserStateStack;

// The process-wide stack of the parse in progress.
ParserStateStack& GetParserStateStack();
// The top state of the stack (the stack is never empty during a parse).
ParserState& TopParserState();
// Pushes a copy of the top state (name, values, tags, LOD).
void PushParserState();
// Removes the top state; its storage is kept for the next push until ReleaseSpareParserStates.
void PopParserState();
// Frees the storage of the states popped so far (at the end of a parse).
void ReleaseSpareParserStates();
// Adds the tags of source whose keys destination lacks (existing keys keep their value).
void AddMissingTags(ParserTagMap& destination, const ParserTagMap& source);
