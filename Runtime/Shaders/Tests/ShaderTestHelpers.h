/*
 * Turns lexer output and error lists into short strings that tests can compare with expected ones.
 * ScanText puts an error list and a temporary string arena into the parse context, calls ScanToken
 * until it returns 0 and passes each token through DescribeToken. Val, Str and Num build
 * expectations through DescribeToken too, so both sides share one format, while Kw and Ch spell
 * theirs out. ScanText clears the context's pointers when it ends, so one scan must not run inside
 * another.
 */
#pragma once

// Helpers shared by the shader front-end tests: scanning a text into readable token descriptions and
// listing an error list.

#include <string>
#include <vector>

#include "Runtime/Shaders/ShaderLexer.h"
#include "Runtime/Shaders/ShaderParseContext.h"
#include "Runtime/Shaders/ShaderParseErrors.h"
#include "Runtime/Shaders/TokenStringArena.h"

// The kind alone decides which member of value is read. String kinds need a non-null stringValue,
// because it is converted to std::string.
inline std::string DescribeToken(int kind, const TokenValue& value)
{
    auto with = [](const char* name, const std::string& text) { return std::string(name) + "(" + text + ")"; };
    switch (kind)
    {
    case kTokenName_: return with("name", value.stringValue);
    case kTokenString: return with("string", value.stringValue);
    case kTokenBracket: return with("bracket", value.stringValue);
    case kTokenNumber:
    {
        char buffer[64];
        // %g keeps six significant digits and drops trailing zeros, so 0.5 reads number(0.5) and
        // 2.0 reads number(2).
        snprintf(buffer, sizeof(buffer), "%g", double(value.floatValue));
        return with("number", buffer);
    }
    case kTokenCullMode: return with("cull", std::to_string(value.intValue));
    case kTokenBlendFactor: return with("blend", std::to_string(value.intValue));
    case kTokenBlendOpValue: return with("blendop", std::to_string(value.intValue));
    case kTokenCompareFunction: return with("compare", std::to_string(value.intValue));
    case kTokenTexGenMode: return with("texgen", std::to_string(value.intValue));
    case kTokenColorMaskValue: return with("mask", std::to_string(value.intValue));
    case kTokenChannel: return with("channel", std::to_string(value.intValue));
    case kTokenFogMode: return with("fogmode", std::to_string(value.intValue));
    case kTokenCombinerSource: return with("source", std::to_string(value.intValue));
    case kTokenTextureDimension: return with("dim", std::to_string(value.intValue));
    case kTokenColorMaterialMode: return with("cmm", std::to_string(value.intValue));
    case kTokenStencilOp: return with("stencilop", std::to_string(value.intValue));
    default: break;
    }
    // Kinds 1 to 255 are character codes, so '{' reads char(123). Whatever is left counts as a
    // keyword.
    if (kind > 0 && kind < 256)
        return with("char", std::to_string(kind));
    return with("kw", std::to_string(kind));
}

// Token descriptions for the expectations.
inline std::string Kw(int kind) { return "kw(" + std::to_string(kind) + ")"; }
inline std::string Ch(int c) { return "char(" + std::to_string(c) + ")"; }
inline std::string Val(int kind, int value)
{
    TokenValue v;
    v.intValue = value;
    return DescribeToken(kind, v);
}
inline std::string Str(int kind, const char* text)
{
    TokenValue v;
    // The cast is harmless here because DescribeToken only copies the text.
    v.stringValue = const_cast<char*>(text);
    return DescribeToken(kind, v);
}
inline std::string Num(float number)
{
    TokenValue v;
    v.floatValue = number;
    return DescribeToken(kTokenNumber, v);
}

struct ScanResult
{
    std::vector<std::string> tokens;
    std::vector<int> lines; // the lexer's line after each token
    int endLine = 0;
};

// Scans a whole text with a context of its own (errors go to the given list).
inline ScanResult ScanText(const std::string& text, ShaderParseErrors& errors)
{
    ShaderParseContext& context = GetShaderParseContext();
    // The arena dies with this call. Token texts outlive it because DescribeToken copies them into
    // strings.
    TokenStringArena strings;
    context.errors = &errors;
    context.strings = &strings;
    ShaderLexerBeginText(text.data(), text.size());
    ScanResult result;
    // The bound keeps a lexer that never returns 0 from hanging the test; the result then holds
    // the first 100000 tokens.
    for (int guard = 0; guard < 100000; ++guard)
    {
        int kind = ScanToken();
        if (kind == 0)
            break;
        result.tokens.push_back(DescribeToken(kind, GetShaderTokenValue()));
        result.lines.push_back(GetShaderLexerLine());
    }
    result.endLine = GetShaderLexerLine();
    ShaderLexerEndText();
    // The arena is about to be destroyed and the error list belongs to the caller, so neither
    // pointer may stay behind in the context.
    context.errors = nullptr;
    context.strings = nullptr;
    return result;
}

// "E|W line: message" per report, in list order.
inline std::vector<std::string> ListErrors(const ShaderParseErrors& errors)
{
    std::vector<std::string> out;
    for (const ShaderParseError& error : errors)
        out.push_back(std::string(error.warning ? "W " : "E ") + std::to_string(error.line) + ": " + error.message.c_str());
    return out;
}
