/*
 * Feeds short shader texts to the lexer and checks the tokens it yields, the line it ends on and
 * the errors it reports. Three tables of cases cover these results, one each, and single tests add
 * the rest. Apart from two tests, texts go through ScanText. Those two drive the lexer by hand:
 * they point the shared parse context at an error list and a string arena, begin the text, scan,
 * end it and clear the context.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Foundation/Strings/StringUtility.h"
#include "Runtime/Shaders/Tests/ShaderTestHelpers.h"

namespace
{
struct LexCase
{
    // A std::string because one row holds a NUL byte: that row passes a length of 8, without which
    // the characters after the NUL would be lost.
    std::string text;
    std::vector<std::string> tokens;
};

class ShaderLexerTable : public testing::TestWithParam<LexCase>
{
};

// The error list has to stay empty as well, so a row fails if the lexer yields the right tokens
// but reports something on the way.
TEST_P(ShaderLexerTable, CutsTextIntoTokens)
{
    ShaderParseErrors errors;
    ScanResult result = ScanText(GetParam().text, errors);
    EXPECT_EQ(result.tokens, GetParam().tokens) << GetParam().text;
    EXPECT_TRUE(errors.empty());
}

// Earlier tokens decide how the same letters are read. At the start of a text 2D is texture
// dimension 2, but after Bind, a string and a comma it is the number 2 and the name D. Blanks
// matter too: Previous Alpha with one blank is combiner source 4, with two it is source 0 and a
// name. In ColorMask, RGBA gives 15, all four bits, and rb gives 10, two of them. Byte 0xff must
// arrive as 255, not as a negative char.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ShaderLexerTable,
    testing::Values(
        // keywords in any case; a keyword followed by name characters is a name
        LexCase{"subshader SUBSHADER SubShader SubShaderX Cullx cull", {Kw(kTokenSubShader), Kw(kTokenSubShader), Kw(kTokenSubShader), Str(NameToken, "SubShaderX"), Str(NameToken, "Cullx"), Kw(kTokenCull)}},
        LexCase{"On tRUE off False", {Kw(kTokenOn), Kw(kTokenOn), Kw(kTokenOff), Kw(kTokenOff)}},
        LexCase{"_x #y a1_#", {Str(NameToken, "_x"), Str(NameToken, "#y"), Str(NameToken, "a1_#")}},
        // runs of blanks with tabs anywhere in them, shorter and longer than eight bytes
        LexCase{"a  \t      \t\t        \tb \t\tc\t\n\t          d         \t", {Str(NameToken, "a"), Str(NameToken, "b"), Str(NameToken, "c"), Str(NameToken, "d")}},
        // numbers: no plus sign, no exponent
        LexCase{"-.5 1. 0.25 +1 1e5 - .", {Num(-0.5f), Num(1.0f), Num(0.25f), Ch('+'), Num(1.0f), Num(1.0f), Str(NameToken, "e5"), Ch('-'), Ch('.')}},
        // texture dimensions switch to the texture block, where group B still applies
        LexCase{"2D 2dX Cube", {Val(kTokenTextureDimension, 2), Val(kTokenTextureDimension, 2), Str(NameToken, "X"), Val(kTokenTextureDimension, 4)}},
        LexCase{"Bind \"v\", 2D", {Kw(kTokenBind), Str(StringToken, "v"), Ch(','), Num(2.0f), Str(NameToken, "D")}},
        LexCase{"Bind \"c\", Color0 Color", {Kw(kTokenBind), Str(StringToken, "c"), Ch(','), Val(kTokenChannel, 2), Kw(kTokenColor)}},
        LexCase{"Bind \"a\", ATTR15 Bind \"t\", TexCoord7", {Kw(kTokenBind), Str(StringToken, "a"), Ch(','), Val(kTokenChannel, 28), Kw(kTokenBind), Str(StringToken, "t"), Ch(','), Val(kTokenChannel, 12)}},
        // attributes and brackets
        LexCase{"[Toggle(FOO)] [Enum(One, 1.5)] [ a] [b", {Str(BracketToken, "Toggle(FOO)"), Str(BracketToken, "Enum(One, 1.5)"), Ch('['), Str(NameToken, "a"), Ch(']'), Ch('['), Str(NameToken, "b")}},
        // combiner sources with their alpha forms, one blank only
        LexCase{"SetTexture [_T] { combine Previous Alpha, Previous  Alpha * One - texture alpha }",
                {Kw(kTokenSetTexture), Str(BracketToken, "_T"), Ch('{'), Kw(kTokenCombine), Val(kTokenCombinerSource, 4), Ch(','), Val(kTokenCombinerSource, 0), Str(NameToken, "Alpha"), Ch('*'), Kw(kTokenTexOne), Ch('-'), Val(kTokenCombinerSource, 5), Ch('}')}},
        LexCase{"SetTexture [_T] { TexGen CubeNormal One } One", {Kw(kTokenSetTexture), Str(BracketToken, "_T"), Ch('{'), Kw(kTokenTexGen), Val(kTokenTexGenMode, 5), Kw(kTokenTexOne), Ch('}'), Val(kTokenBlendFactor, 1)}},
        // an unclosed quote is a character
        LexCase{"\"abc def", {Ch('"'), Str(NameToken, "abc"), Str(NameToken, "def")}},
        LexCase{"\"a\nb\" \"\"", {Str(StringToken, "a\nb"), Str(StringToken, "")}},
        // a NUL inside a quote leaves it unclosed; the closing quote is found in any byte of a long run
        LexCase{std::string("\"ab\0c\" d", 8), {Ch('"'), Str(NameToken, "ab"), Str(NameToken, "c"), Ch('"'), Str(NameToken, "d")}},
        LexCase{"\"0123456\" \"01234567\" \"012345678901234\"x", {Str(StringToken, "0123456"), Str(StringToken, "01234567"), Str(StringToken, "012345678901234"), Str(NameToken, "x")}},
        // colour masks
        LexCase{"ColorMask RGBA ColorMask 0 ColorMask rb ColorMask Off ColorMask A1", {Kw(kTokenColorMask), Val(kTokenColorMaskValue, 15), Kw(kTokenColorMask), Val(kTokenColorMaskValue, 0), Kw(kTokenColorMask), Val(kTokenColorMaskValue, 10), Kw(kTokenColorMask), Kw(kTokenOff), Kw(kTokenColorMask), Str(NameToken, "A1")}},
        // compare functions return to the main context; a bracket keeps the argument context
        LexCase{"ZTest Always Less", {Kw(kTokenZTest), Val(kTokenCompareFunction, 8), Str(NameToken, "Less")}},
        LexCase{"ZTest [_ZTest] Less", {Kw(kTokenZTest), Str(BracketToken, "_ZTest"), Val(kTokenCompareFunction, 2)}},
        LexCase{"ColorMaterial  AmbientAndDiffuse Emission", {Kw(kTokenColorMaterial), Val(kTokenColorMaterialMode, 2), Kw(kTokenEmission)}},
        LexCase{"ColorMaterial x?{ emission", {Kw(kTokenColorMaterial), Val(kTokenColorMaterialMode, 1)}},
        LexCase{"Fog { Mode Exp2 Color [_C] Density Off Global } Color Mode", {Kw(kTokenFog), Ch('{'), Kw(kTokenMode), Val(kTokenFogMode, 3), Kw(kTokenColor), Str(BracketToken, "_C"), Kw(kTokenDensity), Val(kTokenFogMode, 0), Val(kTokenFogMode, -1), Ch('}'), Kw(kTokenColor), Str(NameToken, "Mode")}},
        LexCase{"Stencil { Pass Replace Comp Always ZFailBack DecrWrap } Pass", {Kw(kTokenStencil), Ch('{'), Kw(kTokenStencilPass), Val(kTokenStencilOp, 2), Kw(kTokenComp), Val(kTokenCompareFunction, 8), Kw(kTokenZFailBack), Val(kTokenStencilOp, 7), Ch('}'), Kw(kTokenPass)}},
        LexCase{"Blend SrcAlpha OneMinusConstantAlpha BlendOp LogicalOrInverted Front", {Kw(kTokenBlend), Val(kTokenBlendFactor, 5), Val(kTokenBlendFactor, 0), Kw(kTokenBlendOp), Val(kTokenBlendOpValue, 20), Val(kTokenCullMode, 1)}},
        // comments, nested block comments and directives that look like names
        LexCase{"a // x } \nb /* c /* d */ e */ f /**/ g //", {Str(NameToken, "a"), Str(NameToken, "b"), Str(NameToken, "f"), Str(NameToken, "g")}},
        LexCase{"/* /* a */* b */ c */ d", {Str(NameToken, "d")}},
        LexCase{"#LINES #line7", {Str(NameToken, "#LINES"), Str(NameToken, "#line7")}},
        // bytes that start no token reach the parser as characters; NUL bytes are dropped
        LexCase{"a\x01\xff", {Str(NameToken, "a"), Ch(1), Ch(255)}}));

TEST(ShaderLexer, NulBytesInsideTheTextAreSkipped)
{
    ShaderParseErrors errors;
    // The length of 3 is needed, as a string built from the bare literal would stop at the NUL.
    // The NUL still separates a from b.
    ScanResult result = ScanText(std::string("a\0b", 3), errors);
    EXPECT_EQ(result.tokens, (std::vector<std::string>{Str(NameToken, "a"), Str(NameToken, "b")}));
}

struct LineCase
{
    const char* text;
    // The line reached when the text is used up, counted from 1 unless a #LINE directive sets
    // another number.
    int endLine;
};

class ShaderLexerLines : public testing::TestWithParam<LineCase>
{
};

TEST_P(ShaderLexerLines, CountsEveryLineBreak)
{
    ShaderParseErrors errors;
    ScanResult result = ScanText(GetParam().text, errors);
    EXPECT_EQ(result.endLine, GetParam().endLine) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShaderLexerLines,
    testing::Values(LineCase{"a\r\nb", 2}, LineCase{"a\r\n\r\nb", 3}, LineCase{"a\n\rb", 2}, LineCase{"a\rb\nc", 3},
                    LineCase{"\"x\ny\nz\n\"", 4}, LineCase{"// c\r\n", 2},
                    // line feeds on both sides of a quote in one eight-byte word; an unclosed quote's count none
                    LineCase{"\"\n\n\"\n\n\"\n\"", 6}, LineCase{"\"abcdefg\nhijklmn\nopq\n\"\n", 5},
                    LineCase{"\"\n\n", 3},
                    // inside block comments, also right after an asterisk or a slash
                    LineCase{"/* a\n b */", 2}, LineCase{"/* *\n */", 2}, LineCase{"/* /\n */", 2},
                    LineCase{"/* **\r\n\r\n */", 3}, LineCase{"/* a\r*/ b", 2},
                    // ColorMaterial's skipped argument text
                    LineCase{"ColorMaterial \n\r\n Emission", 3},
                    // directives
                    LineCase{"#LINE 42\nx", 42}, LineCase{"#line 4 2\n", 42}, LineCase{"#LINE\n", 0},
                    LineCase{"#warning text\nx\ny", 3},
                    // a number at or past the int limit stays there, in strings too
                    LineCase{"#LINE 2147483647\n\nx\r\ny", INT_MAX},
                    LineCase{"#LINE 99999999999999999999\n\"a\nb\"\n/*\n*/", INT_MAX}));

// Both directives yield no token and the scan goes on after them. Blanks before the message and
// the CR after it are not kept.
TEST(ShaderLexer, WarningAndErrorDirectivesGoToTheErrorList)
{
    ShaderParseErrors errors;
    ScanResult result = ScanText("a\n#warning   look here\n#ERROR broken\r\nb", errors);
    EXPECT_EQ(result.tokens, (std::vector<std::string>{Str(NameToken, "a"), Str(NameToken, "b")}));
    // The error comes first although the warning stands a line earlier, because errors are listed
    // before warnings.
    EXPECT_EQ(ListErrors(errors), (std::vector<std::string>{"E 3: broken", "W 2: look here"}));
    EXPECT_EQ(result.endLine, 4);
}

struct LexErrorCase
{
    const char* text;
    const char* error;
    std::vector<std::string> tokens;
};

class ShaderLexerErrors : public testing::TestWithParam<LexErrorCase>
{
};

// Comparing the whole list shows that the failure is reported once and alone. The tokens show that
// scanning ends there: the b after #error must not appear.
TEST_P(ShaderLexerErrors, ReportAParseErrorAndEndTheText)
{
    ShaderParseErrors errors;
    ScanResult result = ScanText(GetParam().text, errors);
    EXPECT_EQ(ListErrors(errors), std::vector<std::string>{GetParam().error});
    EXPECT_EQ(result.tokens, GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ShaderLexerErrors,
    testing::Values(LexErrorCase{"a /* b /* c */\n", "E 2: Parse error: Block comment not closed (EOF in comment)", {Str(NameToken, "a")}},
                    LexErrorCase{"a #LINE 12", "E 1: Parse error: EOF in #LINE directive", {Str(NameToken, "a")}},
                    LexErrorCase{"#error\nb", "E 1: Parse error: #error not terminated", {}},
                    LexErrorCase{"#warning   \r\nb", "E 1: Parse error: #warning not terminated", {}},
                    LexErrorCase{"#warning at the end", "E 1: Parse error: #warning not terminated", {}}));

// AlphaTest switches to the comparison context, Off leaves it in force and Greater switches back.
// If Off ended it, Greater would be scanned in the main context, where names of compare functions
// are plain names.
TEST(ShaderLexer, ContextPersistsAcrossTokensUntilItsValue)
{
    ShaderParseErrors errors;
    ShaderParseContext& context = GetShaderParseContext();
    TokenStringArena strings;
    // The shared context points at two locals here, so it has to be cleared before they go. The
    // checks are EXPECT, not ASSERT, so that a failed one does not skip the clearing.
    context.errors = &errors;
    context.strings = &strings;
    const char text[] = "AlphaTest Off Greater";
    ShaderLexerBeginText(text, sizeof(text) - 1);
    ScanToken();
    EXPECT_EQ(GetShaderLexerContext(), kLexCompareArg);
    ScanToken();
    EXPECT_EQ(GetShaderLexerContext(), kLexCompareArg);
    EXPECT_EQ(ScanToken(), kTokenCompareFunction);
    EXPECT_EQ(GetShaderLexerContext(), kLexMain);
    // Scanning past the end is allowed and returns 0 again.
    EXPECT_EQ(ScanToken(), 0);
    EXPECT_EQ(ScanToken(), 0);
    ShaderLexerEndText();
    context.errors = nullptr;
    context.strings = nullptr;
}

// The samples sit where conversions can differ: 16777217 is 2^24 + 1, the first whole number a
// float cannot hold, 2147483648 is one past the int limit, and the long run of nines exceeds 64
// bits.
TEST(ShaderLexer, NumbersConvertBitForBitAsTheStringConversionDoes)
{
    const char* const numbers[] = {"0", "-0", "7", "007", "-42", "16777217", "-16777219", "123456789012345",
                                   "1234567890123456", "99999999999999999999", "2147483648", "1.", "-.5", "0.1",
                                   "3.14159", "-0.0", "16777217.5"};
    for (const char* number : numbers)
    {
        ShaderParseErrors errors;
        ShaderParseContext& context = GetShaderParseContext();
        TokenStringArena strings;
        context.errors = &errors;
        context.strings = &strings;
        // The brace right after the digits shows that the scan stops at the number's end and does
        // not swallow the next character.
        const std::string text = std::string(number) + "}";
        ShaderLexerBeginText(text.data(), text.size());
        EXPECT_EQ(ScanToken(), kTokenNumber) << number;
        const float scanned = GetShaderTokenValue().floatValue;
        const float expected = SimpleStringToFloat(number);
        // Comparing bytes tells -0 from 0, which == on floats treats as equal.
        EXPECT_EQ(std::memcmp(&scanned, &expected, sizeof(float)), 0) << number << ": " << scanned << " " << expected;
        EXPECT_EQ(ScanToken(), '}') << number;
        ShaderLexerEndText();
        context.errors = nullptr;
        context.strings = nullptr;
    }
}

TEST(ShaderLexer, HugeNumbersAndLongWordsScanWithoutHarm)
{
    ShaderParseErrors errors;
    std::string digits(5000, '9');
    std::string word(300, 'q');
    ScanResult result = ScanText(digits + " " + word + " 1", errors);
    // Stops on a wrong count, since the lines below index the vector. The third token shows that
    // scanning goes on after both long ones.
    ASSERT_EQ(result.tokens.size(), 3u);
    EXPECT_EQ(result.tokens[0], "number(inf)");
    EXPECT_EQ(result.tokens[1], Str(NameToken, word.c_str()));
}
}
