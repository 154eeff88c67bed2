#pragma once

#include <cstddef>

// Token kinds of the shader language. Kinds 1 to 255 are single characters; 0 is the end of input.
enum ShaderTokenKind
{
    kTokenEnd = 0,
    kTokenFirstKeyword = 258,
    // keyword group A
    kTokenProperties = kTokenFirstKeyword, kTokenRange, kTokenBindChannels, kTokenTags, kTokenLOD, kTokenShader,
    kTokenSubShader, kTokenCategory, kTokenFallback, kTokenDependency, kTokenCustomEditor, kTokenSeparateSpecular,
    kTokenOffset, kTokenName, kTokenZWrite, kTokenAlphaToMask, kTokenCull, kTokenMaterial, kTokenAmbient,
    kTokenDiffuse, kTokenSpecular, kTokenEmission, kTokenShininess, kTokenColor, kTokenLighting, kTokenGpuProgramID,
    kTokenOn, kTokenOff, kTokenBind, kTokenZTest, kTokenAlphaTest, kTokenFog, kTokenStencil, kTokenColorMask,
    kTokenColorMaterial, kTokenBlend, kTokenBlendOp, kTokenPass, kTokenGrabPass, kTokenUsePass, kTokenProgram,
    kTokenSubProgram,
    // keyword group B
    kTokenSetTexture, kTokenFloat, kTokenVector, kTokenMatrix, kTokenMatrixHalf, kTokenKeywords, kTokenConstBuffer,
    kTokenBindCB, kTokenSetBuffer, kTokenVectorInt, kTokenScalarInt, kTokenVectorBool, kTokenScalarBool,
    kTokenVectorHalf, kTokenScalarHalf, kTokenVectorShort, kTokenScalarShort,
    // texture block
    kTokenConstantColor, kTokenCombine, kTokenTexOne, kTokenQuad, kTokenDouble, kTokenLerp, kTokenDot3,
    kTokenDot3rgba, kTokenLightmapMode, kTokenTexGen,
    // fog block
    kTokenMode, kTokenDensity,
    // stencil block
    kTokenRef, kTokenReadMask, kTokenWriteMask, kTokenComp, kTokenCompFront, kTokenCompBack, kTokenStencilPass,
    kTokenFail, kTokenZFail, kTokenPassFront, kTokenFailFront, kTokenZFailFront, kTokenPassBack, kTokenFailBack,
    kTokenZFailBack,
    // tokens with a value
    kTokenName_ /* NameToken */, kTokenString, kTokenBracket, kTokenNumber, kTokenCullMode, kTokenBlendFactor,
    kTokenBlendOpValue, kTokenCompareFunction, kTokenTexGenMode, kTokenColorMaskValue, kTokenChannel, kTokenFogMode,
    kTokenCombinerSource, kTokenTextureDimension, kTokenColorMaterialMode, kTokenStencilOp,
    kTokenLastKind = kTokenStencilOp,
};

// Readable aliases of the value token kinds.
enum
{
    NameToken = kTokenName_,
    StringToken = kTokenString,
    BracketToken = kTokenBracket,
    NumberToken = kTokenNumber,
};

// The value of the last token: an int, a float (numbers) or a string from the parse's string arena
// (names, strings, brackets).
union TokenValue
{
    int intValue;
    float floatValue;
    char* stringValue;
};

// Lexical contexts: which rules apply.
enum ShaderLexerContext
{
    kLexMain,
    kLexTextureBlock,
    kLexFogBlock,
    kLexColorMaterialArg,
    kLexStencilBlock,
    kLexTexGenArg,
    kLexBindArg,
    kLexCompareArg,
    kLexColorMaskArg,
};

// Begins scanning a copy of length bytes of text with line 1 in the main context. When no memory can be
// had for the copy, reports a parse error and the text scans as ended.
void ShaderLexerBeginText(const char* text, size_t length);
// The next token kind; its value goes to the shared token value.
int ScanToken();
// Ends the text and frees its copy.
void ShaderLexerEndText();

// The value of the last token scanned; read once a token, so inline.
extern TokenValue gShaderTokenValue;
inline TokenValue& GetShaderTokenValue()
{
    return gShaderTokenValue;
}
// The current line of the text (1 at the start).
int GetShaderLexerLine();
// The current lexical context.
ShaderLexerContext GetShaderLexerContext();
