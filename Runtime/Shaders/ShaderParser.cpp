/*
 * Turns the token stream of one shader text into the parse tree by recursive descent with one
 * token of look-ahead. Render state commands write to the top of the shared state stack;
 * categories, sub-shaders, passes and some command blocks push a state and pop it at their closing
 * brace, and a pass is built from the state on top when it closes. Program blocks collect in the
 * context's slots until the pass around them takes them over. A syntax error is reported and
 * thrown as ParseAbort, which ParseShaderText turns into a result code. The context, the lexer and
 * the bottom state must be set up before that call.
 */
#include "Runtime/Shaders/ShaderParser.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Foundation/Strings/Format.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserPass.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderLexer.h"
#include "Runtime/Shaders/ShaderParseContext.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderParseErrors.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TokenStringArena.h"

namespace
{
// The table-driven parser this grammar was designed for keeps at most 10000 stack entries; nesting that
// would need more is refused the same way.
const int kMaxParserStack = 10000;
// An estimate of the table parser's stack use: a fixed base, plus a share for each category that
// is open. ParseShaderItems compares the sum with kMaxParserStack.
const int kBaseStackEntries = 8;
const int kStackEntriesPerCategory = 5;

// Thrown to leave the grammar from any depth; ParseShaderText catches it and returns the result it
// carries. States still on the stack are left for the driver to pop.
struct ParseAbort
{
    int result;
};

// These deleters free each half-built object through its own destroy function when a ParseAbort
// passes through. Once an object has a place in the tree or in a slot, release() hands it over.
struct SubProgramListDeleter { void operator()(ParserSubProgramList* list) const { DestroyProgramSlot(list); } };
struct SubProgramDeleter { void operator()(ParserSubProgram* program) const { DestroyParserSubProgram(program); } };
struct PassDeleter { void operator()(Prismol::ParserBasePass* pass) const { DestroyParserPass(pass); } };
struct SubShaderDeleter { void operator()(ParserSubShader* subShader) const { DestroyParserSubShader(subShader); } };

typedef std::unique_ptr<ParserSubProgramList, SubProgramListDeleter> SubProgramListPtr;
typedef std::unique_ptr<ParserSubProgram, SubProgramDeleter> SubProgramPtr;
typedef std::unique_ptr<ParserSubShader, SubShaderDeleter> SubShaderPtr;

// Float to int toward zero, saturating, so huge or non-finite numbers in the text stay defined.
int TruncateToInt(float value)
{
    // NaN compares false with everything, so without this test it would slip past both limits and
    // reach a conversion that is undefined.
    if (std::isnan(value))
        return 0;
    // As a float this limit rounds up to 2147483648, so a value that gets past it fits an int. 3.9
    // gives 3, -3.9 gives -3 and 1e20 gives 2147483647.
    if (value >= 2147483647.0f)
        return 2147483647;
    // The result is written as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return int(value);
}

int PropertyID(const char* name)
{
    FastPropertyName property;
    return property.Init(name);
}

// Changes the letters a to z alone, whatever the locale; bytes of multi-byte characters stay as
// they are, and null gives an empty string. Pass names go through here, so "Base" is stored as
// "BASE".
EngineString ToUpperAscii(const char* text)
{
    EngineString result(text ? text : "");
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return result;
}

// One object serves one parse. It keeps the look-ahead token and the category depth, while the
// results go to the shared context, the state stack and the tree. Parse methods that return false,
// or simply return, at an unknown token leave it unread for their caller to judge.
class Parser
{
public:
    Parser() : m_Context(GetShaderParseContext()) {}

    void ParseShaderDecl();

private:
    // Lookahead is read only when a decision needs it, so actions run before the next token is scanned.
    int Peek()
    {
        // A negative m_Token means that no token is waiting. Peeking again without a Take gives
        // the same token and does not move the lexer.
        if (m_Token < 0)
            m_Token = ScanToken();
        return m_Token;
    }
    // Nothing is scanned between the look-ahead and its taking, so the scanner still holds its value.
    TokenValue Take()
    {
        // Reads a token first if the caller has not looked yet. The value must be used or stored
        // before the next Peek, which may scan over it.
        Peek();
        m_Token = -1;
        return GetShaderTokenValue();
    }
    // Drops the token's value, so it suits keywords and punctuation; a token whose text or number
    // matters goes through Take or one of the Expect methods that return it.
    bool Accept(int kind)
    {
        if (Peek() != kind)
            return false;
        Take();
        return true;
    }
    // Being noreturn, it lets methods that return a value end in this call, and lets a variable
    // count as set after an if chain whose last branch comes here.
    [[noreturn]] void SyntaxError()
    {
        ReportParseError("syntax error");
        throw ParseAbort{kShaderParseSyntaxError};
    }
    void Expect(int kind)
    {
        if (Peek() != kind)
            SyntaxError();
        Take();
    }
    // The text belongs to the parse's string arena. Callers copy it or turn it into an ID before
    // they pass it to FreeString, and it does not outlive the parse.
    char* ExpectString(int kind)
    {
        if (Peek() != kind)
            SyntaxError();
        return Take().stringValue;
    }
    float ExpectNumber()
    {
        if (Peek() != kTokenNumber)
            SyntaxError();
        return Take().floatValue;
    }
    // For token kinds that cover a family of words, such as cull modes or compare functions: the
    // kind names the family and the value tells which word was read.
    int ExpectInt(int kind)
    {
        if (Peek() != kind)
            SyntaxError();
        return Take().intValue;
    }
    void FreeString(const char* text)
    {
        if (m_Context.strings)
            m_Context.strings->Free(text);
    }
    // Unlike SyntaxError this does not throw. The report is recorded at the lexer's current line,
    // parsing goes on and a tree can still be returned.
    void AddError(const char* message)
    {
        if (m_Context.errors)
            m_Context.errors->AddError(message, GetShaderLexerLine(), false);
    }

    void ParseProperties();
    void ParseDefaultVector(float out[4]);
    void ParseTextureOptions(ParserTextureDefault& textureDefault);
    void ParseShaderItems();
    bool ParseShaderItem();
    ParserSubShader* ParseSubShader();
    void ParsePass(ParserSubShader& subShader);
    void ParseGrabPassBody(Prismol::ParserGrabPass& pass);
    void ParseTagList(ParserTagMap& tags);
    void ParseStage(DynamicArray<ParserTextureStage>& stages);
    uint32_t ParseCombiner();
    int ParseCombinerArg();
    int ParseCombinerScale();
    bool ParseStateCommand();
    void ParseBindList(ParserChannelBindings& bindings);
    void ParseMaterialBlock();
    void ParseFogBlock();
    void ParseStencilBlock();
    void ParseProgramBlock();
    void ParseSubProgramBody(ParserSubProgram* program);

    ParserValue ParseValue();
    ParserValue ParseEnumValue(int kind);
    ParserValue ParseSwitchValue();
    ParserVectorValue ParseColorValue();

    ShaderParseContext& m_Context;
    // A member rather than a local, so its storage can serve one Keywords block after another. Its
    // pointers have meaning only while such a block is handled.
    DynamicArray<const char*> m_KeywordNames{kMemShader};
    int m_Token = -1;
    // Tells whether a closing brace belongs to a category or to the shader itself, and feeds the
    // nesting limit.
    int m_CategoryDepth = 0;
};

// The whole grammar starts here: a name, an optional Properties block that must come first, the
// shader items and the closing brace.
void Parser::ParseShaderDecl()
{
    Expect(kTokenShader);
    char* name = ExpectString(kTokenString);
    // The name is stored in the tree and in the context before its text is given back.
    m_Context.shader->name = name;
    m_Context.shaderName = name;
    FreeString(name);
    Expect('{');
    if (Peek() == kTokenProperties)
        ParseProperties();
    ParseShaderItems();
    Expect('}');
    // Anything but white space or whatever else the lexer skips after the closing brace is a
    // syntax error.
    Expect(kTokenEnd);
}

void Parser::ParseProperties()
{
    Take();
    Expect('{');
    // Declarations collect in a list of their own and join the root when the block is complete.
    ParserShader list;
    // A declaration is any number of bracketed attributes, a name, a description and a type, then
    // a default. Once an attribute has been read a name must follow, so an attribute at the end of
    // the block is a syntax error.
    while (Peek() == kTokenBracket || Peek() == NameToken)
    {
        DynamicArray<EngineString> attributes;
        while (Peek() == kTokenBracket)
        {
            char* text = Take().stringValue;
            attributes.push_back(EngineString(text));
            FreeString(text);
        }
        EngineString name(ExpectString(NameToken));
        Expect('(');
        EngineString description(ExpectString(kTokenString));
        Expect(',');
        int kind = Peek();
        // Both types share one form of default value; the kind saved before the Take decides which
        // declaration is made.
        if (kind == kTokenColor || kind == kTokenVector)
        {
            Take();
            Expect(')');
            Expect('=');
            float value[4];
            ParseDefaultVector(value);
            if (kind == kTokenColor)
                DeclareColorProperty(list, name.c_str(), description.c_str(), attributes, value);
            else
                DeclareVectorProperty(list, name.c_str(), description.c_str(), attributes, value);
        }
        else if (kind == kTokenFloat)
        {
            Take();
            Expect(')');
            Expect('=');
            // A Float declared with a default in parentheses becomes a vector property: Float) =
            // (1, 2, 3) is stored as the vector 1, 2, 3, 1.
            if (Peek() == '(')
            {
                float value[4];
                ParseDefaultVector(value);
                DeclareVectorProperty(list, name.c_str(), description.c_str(), attributes, value);
            }
            else
                DeclareFloatProperty(list, name.c_str(), description.c_str(), attributes, ExpectNumber());
        }
        else if (kind == kTokenRange)
        {
            Take();
            Expect('(');
            float minimum = ExpectNumber();
            Expect(',');
            float maximum = ExpectNumber();
            // Two braces close here, first that of the range and then that of the declaration, as
            // in Range(0, 1)) = 0.5.
            Expect(')');
            Expect(')');
            Expect('=');
            // The default is passed on as written and is not compared with the limits here.
            float value = ExpectNumber();
            DeclareRangeProperty(list, name.c_str(), description.c_str(), attributes, value, minimum, maximum);
        }
        else if (kind == kTokenTextureDimension)
        {
            int dimension = Take().intValue;
            Expect(')');
            Expect('=');
            char* defaultName = ExpectString(kTokenString);
            ParserTextureDefault textureDefault;
            // The defaults go in before the option block is read, so options that are not written
            // keep them.
            InitTextureDefault(textureDefault);
            if (Accept('{'))
                ParseTextureOptions(textureDefault);
            // The declaration's dimension is stored last, over any written in the option block.
            textureDefault.defaultName = defaultName;
            textureDefault.dimension = dimension;
            DeclareTextureProperty(list, name.c_str(), description.c_str(), attributes, textureDefault);
        }
        else
            SyntaxError();
    }
    Expect('}');
    for (const ParserProperty& property : list.properties)
        m_Context.shader->properties.push_back(property);
}

// The option block after a texture property's default: dimension, texgen, matrix and lightmap mode.
void Parser::ParseTextureOptions(ParserTextureDefault& textureDefault)
{
    // Options may come in any order and may repeat, in which case the last one stays. A lightmap
    // mode is accepted and has no effect. The first token that is no option ends the loop and must
    // be the closing brace.
    for (;;)
    {
        int option = Peek();
        if (option == kTokenTextureDimension)
            textureDefault.dimension = Take().intValue;
        else if (option == kTokenTexGen)
        {
            Take();
            textureDefault.texGenMode = ExpectInt(kTokenTexGenMode);
        }
        else if (option == kTokenMatrix)
        {
            Take();
            char* matrix = ExpectString(kTokenBracket);
            textureDefault.matrixName = matrix;
            FreeString(matrix);
        }
        else if (option == kTokenLightmapMode)
            Take();
        else
            break;
    }
    Expect('}');
}

// Takes three or four numbers. The fourth is 1 when left out, so (1, 0.5, 0) gives 1, 0.5, 0, 1.
void Parser::ParseDefaultVector(float out[4])
{
    Expect('(');
    out[0] = ExpectNumber();
    Expect(',');
    out[1] = ExpectNumber();
    Expect(',');
    out[2] = ExpectNumber();
    out[3] = 1.0f;
    if (Accept(','))
        out[3] = ExpectNumber();
    Expect(')');
}

// Shader items with categories nested to any depth: each open category first takes state commands,
// then items, up to its closing brace.
void Parser::ParseShaderItems()
{
    // True from the opening of a category until the first token that is no state command. It
    // starts false because the shader's top level takes no state commands, and it stays false
    // after an item or a closed category, so a state command written there ends as a syntax error.
    bool statePhase = false;
    for (;;)
    {
        if (statePhase && ParseStateCommand())
            continue;
        statePhase = false;
        int kind = Peek();
        if (kind == kTokenCategory)
        {
            // With 1997 categories open the sum for one more is 8 + 5 * 1998 = 9998 and it may
            // open; the next gives 10003 and is refused. Nesting is counted in a loop and not by
            // recursion, so deep texts do not use up the call stack.
            if (kBaseStackEntries + kStackEntriesPerCategory * (m_CategoryDepth + 1) >= kMaxParserStack)
            {
                ReportParseError("memory exhausted");
                throw ParseAbort{kShaderParseMemoryExhausted};
            }
            Take();
            Expect('{');
            // State commands of the category write to this state, and the pop at its closing brace
            // ends their effect.
            PushParserState();
            ++m_CategoryDepth;
            statePhase = true;
        }
        else if (kind == '}' && m_CategoryDepth > 0)
        {
            Take();
            PopParserState();
            --m_CategoryDepth;
        }
        else if (!ParseShaderItem())
        {
            // Inside a category an unknown token can be nothing valid. At the top level it is left
            // for ParseShaderDecl, which expects the shader's closing brace.
            if (m_CategoryDepth > 0)
                SyntaxError();
            return;
        }
    }
}

// Takes tokens only when the first one begins an item; otherwise it returns false with that token
// still waiting, as ParseShaderItems needs. Sub-shaders and dependencies add up, while a repeated
// fallback name or custom editor replaces the earlier one.
bool Parser::ParseShaderItem()
{
    ParserShader& root = *m_Context.shader;
    switch (Peek())
    {
    case kTokenSubShader:
        if (ParserSubShader* subShader = ParseSubShader())
            root.subShaders.push_back(subShader);
        return true;
    case kTokenFallback:
    {
        Take();
        if (Accept(kTokenOff))
        {
            root.fallbackOff = true;
            return true;
        }
        char* name = ExpectString(kTokenString);
        root.fallback = name;
        FreeString(name);
        // A number after the fallback name is allowed by the grammar, and its value is dropped.
        if (Accept(','))
            ExpectNumber();
        return true;
    }
    case kTokenDependency:
    {
        Take();
        EngineString name(ExpectString(kTokenString));
        Expect('=');
        char* value = ExpectString(kTokenString);
        root.dependencies.push_back(std::make_pair(name, EngineString(value)));
        FreeString(value);
        return true;
    }
    case kTokenCustomEditor:
    {
        Take();
        char* name = ExpectString(kTokenString);
        root.customEditor = name;
        FreeString(name);
        return true;
    }
    default:
        return false;
    }
}

// The caller has seen the keyword but not taken it, which is why this begins with Take; the pass,
// stage and block methods work the same way.
ParserSubShader* Parser::ParseSubShader()
{
    Take();
    Expect('{');
    PushParserState();
    // Held by a smart pointer until the closing brace has been read, so a syntax error inside
    // frees the sub-shader together with the passes it was given.
    SubShaderPtr subShader(CreateParserSubShader());
    // At least one pass is required. State commands may stand before each pass, but after the last
    // one they lead to ParsePass, which finds no pass and stops with a syntax error.
    do
    {
        while (ParseStateCommand())
        {
        }
        ParsePass(*subShader);
    } while (Peek() != '}');
    Take();
    // Tags and LOD are read at the end, so commands written between passes count as well. The
    // reference is into the state that is popped next, so the copies must come first.
    ParserState& state = TopParserState();
    subShader->tags = state.tags;
    subShader->LOD = state.LOD;
    PopParserState();
    return subShader.release();
}

void Parser::ParsePass(ParserSubShader& subShader)
{
    int kind = Peek();
    if (kind == kTokenPass)
    {
        Take();
        Expect('{');
        PushParserState();
        // Program blocks written before this pass, in the sub-shader or a category, may still sit
        // in the shared slots. They are destroyed so that the pass gets none but its own.
        m_Context.programSlots.Destroy();
        while (ParseStateCommand())
        {
        }
        DynamicArray<ParserTextureStage> stages;
        // Texture stages come after all state commands; a state command that follows a SetTexture
        // meets the expected closing brace and is a syntax error.
        while (Peek() == kTokenSetTexture)
            ParseStage(stages);
        Expect('}');
        // The pass is made only once its closing brace has been read, so a syntax error in the
        // body leaves no half-built pass, and the state it is made from is complete.
        Prismol::ParserPass* pass = CreateParserPass<Prismol::ParserPass>(TopParserState());
        subShader.passes.push_back(pass);
        pass->programs = m_Context.programSlots;
        // The lists now belong to the pass. The slots are overwritten with empty ones and not
        // destroyed, otherwise the pass would be left with freed lists.
        m_Context.programSlots = ParserProgramSlots();
        pass->stages = stages;
        PopParserState();
    }
    else if (kind == kTokenGrabPass)
    {
        Take();
        Expect('{');
        // This pass exists before its body is read, so the smart pointer frees it if the body
        // holds a syntax error.
        std::unique_ptr<Prismol::ParserGrabPass, PassDeleter> pass(CreateParserPass<Prismol::ParserGrabPass>());
        ParseGrabPassBody(*pass);
        Expect('}');
        subShader.passes.push_back(pass.release());
    }
    else if (kind == kTokenUsePass)
    {
        Take();
        char* name = ExpectString(kTokenString);
        subShader.passes.push_back(CreateParserPass<Prismol::ParserUsePass>(static_cast<const char*>(name)));
        FreeString(name);
    }
    else
        SyntaxError();
}

// Takes tags, a name and a bare texture name in any order, each of them optional. An empty body is
// valid, and a repeated name or texture replaces the earlier one.
void Parser::ParseGrabPassBody(Prismol::ParserGrabPass& pass)
{
    for (;;)
    {
        int kind = Peek();
        if (kind == kTokenTags)
        {
            Take();
            Expect('{');
            ParserTagMap tags;
            ParseTagList(tags);
            Expect('}');
            AddMissingTags(pass.tags, tags);
        }
        else if (kind == kTokenName)
        {
            Take();
            char* name = ExpectString(kTokenString);
            pass.name = ToUpperAscii(name);
            FreeString(name);
        }
        else if (kind == kTokenString)
        {
            char* texture = Take().stringValue;
            pass.textureName = texture;
            FreeString(texture);
        }
        else
            return;
    }
}

void Parser::ParseTagList(ParserTagMap& tags)
{
    for (;;)
    {
        int kind = Peek();
        // The list ends at the first token that can be no key; an empty list is accepted.
        if (kind != NameToken && kind != kTokenString)
            return;
        char* key = Take().stringValue;
        int keyID = GetShaderTagID(key);
        Expect('=');
        // The value must be the same kind of token as its key: both quoted or both bare. A quoted
        // key with a bare value is a syntax error.
        char* value = ExpectString(kind);
        // Tags are stored as a pair of IDs, and a key that repeats within the list takes the later
        // value.
        tags[keyID] = GetShaderTagID(value);
        FreeString(value);
        FreeString(key);
    }
}

// The option block may be missing altogether, which leaves a stage with its texture and the
// default settings. The texture's text is kept until the block has been read and the stage is
// added last, so a syntax error adds nothing.
void Parser::ParseStage(DynamicArray<ParserTextureStage>& stages)
{
    Take();
    char* texture = ExpectString(kTokenBracket);
    ParserTextureStage stage;
    if (Accept('{'))
    {
        for (;;)
        {
            int kind = Peek();
            if (kind == kTokenConstantColor)
            {
                Take();
                ParserVectorValue color = ParseColorValue();
                for (int i = 0; i < 4; ++i)
                    stage.constantColor[i] = color.components[i];
                stage.constantColorID = color.propertyID;
                stage.hasConstantColor = true;
            }
            else if (kind == kTokenCombine)
            {
                Take();
                uint32_t color = ParseCombiner();
                // One combiner serves both colour and alpha unless a second follows a comma.
                stage.colorCombiner = color;
                stage.alphaCombiner = color;
                if (Accept(','))
                    stage.alphaCombiner = ParseCombiner() | 0x40004u;
            }
            else if (kind == kTokenMatrix)
            {
                Take();
                char* matrix = ExpectString(kTokenBracket);
                stage.matrixProperty = PropertyID(matrix);
                FreeString(matrix);
            }
            else
                break;
        }
        Expect('}');
    }
    stage.textureProperty = PropertyID(texture);
    FreeString(texture);
    stages.push_back(stage);
}

// Packs a combiner into one word, one byte each for scale, first operand, operation and second
// operand, from high to low. With operands numbered 1, 2 and 3, "1 * 2 + 3" puts the middle
// operand into the operation byte as 0xA0 | 2 and gives 0x0101A203. A lone operand 1 followed by
// double leaves operation and second operand at 0 and gives 0x02010000.
uint32_t Parser::ParseCombiner()
{
    uint32_t first = uint32_t(ParseCombinerArg());
    uint32_t operation = 0;
    uint32_t second = 0;
    switch (Peek())
    {
    case '*':
        Take();
        second = uint32_t(ParseCombinerArg());
        if (Accept('+'))
        {
            // A multiplication may go on with a third operand. The one already read moves into the
            // low bits of the operation byte and frees the last byte for the third; the high bits
            // tell "+", "+ -" and "-" apart.
            uint32_t op = Accept('-') ? 0xC0u : 0xA0u;
            operation = op | second;
            second = uint32_t(ParseCombinerArg());
        }
        else if (Accept('-'))
        {
            operation = 0xE0u | second;
            second = uint32_t(ParseCombinerArg());
        }
        else
            operation = 1;
        break;
    case '+':
        Take();
        // A plus sign may be followed by a minus sign, which selects another operation: "a + b" is
        // 2 and "a + - b" is 3.
        operation = Accept('-') ? 3 : 2;
        second = uint32_t(ParseCombinerArg());
        break;
    case '-':
        Take();
        operation = 4;
        second = uint32_t(ParseCombinerArg());
        break;
    case kTokenDot3:
        Take();
        operation = 6;
        second = uint32_t(ParseCombinerArg());
        break;
    case kTokenDot3rgba:
        Take();
        operation = 7;
        second = uint32_t(ParseCombinerArg());
        break;
    case kTokenLerp:
        Take();
        Expect('(');
        // The operand in parentheses shares the operation byte, as the middle operand of a
        // multiply-add does, but it is a plain source and cannot be written as "one - source".
        operation = 0x80u | uint32_t(ExpectInt(kTokenCombinerSource));
        Expect(')');
        second = uint32_t(ParseCombinerArg());
        break;
    default:
        break;
    }
    // The scale word comes after the last operand, so it is looked for only now; without one the
    // scale is 1.
    uint32_t scale = uint32_t(ParseCombinerScale());
    return (scale << 24) | (first << 16) | (operation << 8) | second;
}

int Parser::ParseCombinerArg()
{
    if (Accept(kTokenTexOne))
    {
        Expect('-');
        // Bit 3 marks the "one - source" form: source 2 becomes 10. The bit stays clear of the
        // source number as long as that is below 8.
        return ExpectInt(kTokenCombinerSource) | 8;
    }
    return ExpectInt(kTokenCombinerSource);
}

int Parser::ParseCombinerScale()
{
    if (Accept(kTokenDouble))
        return 2;
    if (Accept(kTokenQuad))
        return 4;
    return 1;
}

// A value is a number or a property name in brackets. The property is kept by its ID, which is
// worked out before the text is given back.
ParserValue Parser::ParseValue()
{
    int kind = Peek();
    if (kind == kTokenNumber)
        return ParserValue::Constant(Take().floatValue);
    if (kind == kTokenBracket)
    {
        char* name = Take().stringValue;
        ParserValue value = ParserValue::Property(PropertyID(name));
        FreeString(name);
        return value;
    }
    SyntaxError();
}

// Accepts a word of the given family or a bracketed property, but no plain number. The bracket has
// only been peeked at, so ParseValue finds it still waiting.
ParserValue Parser::ParseEnumValue(int kind)
{
    int next = Peek();
    if (next == kTokenBracket)
        return ParseValue();
    if (next == kind)
        return ParserValue::Constant(float(Take().intValue));
    SyntaxError();
}

// On and Off become the constants 1 and 0, which lets a property in brackets stand in the same
// place.
ParserValue Parser::ParseSwitchValue()
{
    int kind = Peek();
    if (kind == kTokenBracket)
        return ParseValue();
    if (Accept(kTokenOn))
        return ParserValue::Constant(1.0f);
    if (Accept(kTokenOff))
        return ParserValue::Constant(0.0f);
    SyntaxError();
}

// Either one property names the whole colour, in which case the components keep their defaults, or
// three or four components are listed. Each listed component can itself be a number or a property,
// as in ([_Red], 0, 0), and a missing fourth is 1.
ParserVectorValue Parser::ParseColorValue()
{
    ParserVectorValue color;
    if (Peek() == kTokenBracket)
    {
        char* name = Take().stringValue;
        color.name = name;
        color.propertyID = PropertyID(name);
        FreeString(name);
        return color;
    }
    Expect('(');
    for (int i = 0; i < 3; ++i)
    {
        color.components[i] = ParseValue();
        if (i < 2)
            Expect(',');
    }
    color.components[3] = ParserValue::Constant(1.0f);
    if (Accept(','))
        color.components[3] = ParseValue();
    Expect(')');
    return color;
}

// One table: a case for each render state command.
bool Parser::ParseStateCommand()
{
    // Returns false without taking the token when it begins no state command, so callers can loop
    // on this method and go on with the same token. Commands write to the state on top of the
    // stack, and a repeated setting replaces the earlier one.
    int kind = Peek();
    switch (kind)
    {
    case kTokenLOD:
        Take();
        TopParserState().LOD = TruncateToInt(ExpectNumber());
        return true;
    case kTokenName:
    {
        Take();
        char* name = ExpectString(kTokenString);
        TopParserState().name = ToUpperAscii(name);
        FreeString(name);
        return true;
    }
    case kTokenTags:
    {
        Take();
        Expect('{');
        // The tags are gathered in a map of their own, and the state is touched only after the
        // closing brace has been read.
        ParserTagMap tags;
        ParseTagList(tags);
        Expect('}');
        AddMissingTags(TopParserState().tags, tags);
        return true;
    }
    case kTokenBindChannels:
    {
        Take();
        Expect('{');
        ParserChannelBindings bindings;
        ParseBindList(bindings);
        Expect('}');
        MergeChannelBindings(TopParserState().channelBindings, bindings);
        return true;
    }
    case kTokenMaterial:
        ParseMaterialBlock();
        return true;
    case kTokenFog:
        ParseFogBlock();
        return true;
    case kTokenStencil:
        ParseStencilBlock();
        return true;
    case kTokenColor:
        Take();
        TopParserState().color = ParseColorValue().ToColor();
        return true;
    case kTokenLighting:
    case kTokenSeparateSpecular:
    {
        Take();
        bool on;
        // These two settings are plain flags in the state, so a property in brackets is not
        // accepted here as it is for ZWrite.
        if (Accept(kTokenOn))
            on = true;
        else if (Accept(kTokenOff))
            on = false;
        else
            SyntaxError();
        if (kind == kTokenLighting)
            TopParserState().lighting = on;
        else
            TopParserState().separateSpecular = on;
        return true;
    }
    case kTokenAlphaToMask:
        Take();
        TopParserState().alphaToMask = ParseSwitchValue();
        return true;
    case kTokenZWrite:
        Take();
        TopParserState().depthWrite = ParseSwitchValue();
        return true;
    case kTokenZTest:
        Take();
        // On is short for compare function 4, the value a default state starts with, and Off
        // stores 0. Other words must belong to the compare function family.
        if (Accept(kTokenOn))
            TopParserState().depthTest = ParserValue::Constant(4.0f);
        else if (Accept(kTokenOff))
            TopParserState().depthTest = ParserValue::Constant(0.0f);
        else
            TopParserState().depthTest = ParseEnumValue(kTokenCompareFunction);
        return true;
    case kTokenColorMaterial:
        Take();
        TopParserState().colorMaterialMode = ExpectInt(kTokenColorMaterialMode);
        return true;
    case kTokenColorMask:
        Take();
        if (Accept(kTokenOff))
            TopParserState().colorMask = ParserValue::Constant(0.0f);
        else
            TopParserState().colorMask = ParseEnumValue(kTokenColorMaskValue);
        return true;
    case kTokenAlphaTest:
    {
        Take();
        ParserState& state = TopParserState();
        // Off stands alone and leaves the reference value as it was. On and every compare function
        // must be followed by a reference, as in AlphaTest Greater 0.5.
        if (Accept(kTokenOff))
        {
            state.alphaTestFunction = ParserValue::Constant(0.0f);
            return true;
        }
        if (Accept(kTokenOn))
            state.alphaTestFunction = ParserValue::Constant(4.0f);
        else
            state.alphaTestFunction = ParseEnumValue(kTokenCompareFunction);
        state.alphaTestReference = ParseValue();
        return true;
    }
    case kTokenCull:
        Take();
        if (Accept(kTokenOff))
            TopParserState().cullMode = ParserValue::Constant(0.0f);
        else
            TopParserState().cullMode = ParseEnumValue(kTokenCullMode);
        return true;
    case kTokenBlend:
    {
        Take();
        ParserState& state = TopParserState();
        // Off writes factors 1 and 0, the same as a default state has, so no separate flag for
        // blending is kept.
        if (Accept(kTokenOff))
        {
            state.blendSource = state.blendSourceAlpha = ParserValue::Constant(1.0f);
            state.blendDestination = state.blendDestinationAlpha = ParserValue::Constant(0.0f);
            return true;
        }
        // The two calls are separate statements because their order is the order in the text:
        // source first, then destination.
        ParserValue source = ParseEnumValue(kTokenBlendFactor);
        ParserValue destination = ParseEnumValue(kTokenBlendFactor);
        // Colour and alpha get the same factors first; a second pair after a comma then replaces
        // those for alpha. Blend A B, C D keeps A and B for colour and C and D for alpha.
        state.blendSource = state.blendSourceAlpha = source;
        state.blendDestination = state.blendDestinationAlpha = destination;
        if (Accept(','))
        {
            state.blendSourceAlpha = ParseEnumValue(kTokenBlendFactor);
            state.blendDestinationAlpha = ParseEnumValue(kTokenBlendFactor);
        }
        return true;
    }
    case kTokenBlendOp:
    {
        Take();
        ParserState& state = TopParserState();
        // Works like Blend: one operation covers colour and alpha, and a second after a comma
        // replaces the one for alpha.
        state.blendOperation = state.blendOperationAlpha = ParseEnumValue(kTokenBlendOpValue);
        if (Accept(','))
            state.blendOperationAlpha = ParseEnumValue(kTokenBlendOpValue);
        return true;
    }
    case kTokenOffset:
    {
        Take();
        // Both values are read before either is stored, so a missing comma or second value leaves
        // the state unchanged.
        ParserValue factor = ParseValue();
        Expect(',');
        ParserValue units = ParseValue();
        TopParserState().offsetFactor = factor;
        TopParserState().offsetUnits = units;
        return true;
    }
    case kTokenGpuProgramID:
        Take();
        TopParserState().gpuProgramID = TruncateToInt(ExpectNumber());
        return true;
    case kTokenProgram:
        ParseProgramBlock();
        return true;
    default:
        return false;
    }
}

void Parser::ParseBindList(ParserChannelBindings& bindings)
{
    // The loop body runs first, so a BindChannels block without a Bind is a syntax error.
    do
    {
        Expect(kTokenBind);
        char* source = ExpectString(kTokenString);
        Expect(',');
        int target = ExpectInt(kTokenChannel);
        SetChannelBinding(bindings, GetShaderChannelFromName(source), target, true, m_Context.errors);
        FreeString(source);
    } while (Peek() == kTokenBind);
}

// The block is read into a pushed state, and its five settings are copied to the state below when
// it closes. A syntax error inside therefore leaves the outer state alone, and the driver pops the
// extra one.
void Parser::ParseMaterialBlock()
{
    Take();
    Expect('{');
    PushParserState();
    ParserState& block = TopParserState();
    for (;;)
    {
        int kind = Peek();
        if (kind == kTokenAmbient || kind == kTokenDiffuse || kind == kTokenSpecular || kind == kTokenEmission)
        {
            Take();
            ParserColor color = ParseColorValue().ToColor();
            if (kind == kTokenAmbient)
                block.ambient = color;
            else if (kind == kTokenDiffuse)
                block.diffuse = color;
            else if (kind == kTokenSpecular)
                block.specular = color;
            else
                block.emission = color;
        }
        else if (kind == kTokenShininess)
        {
            Take();
            block.shininess = ParseValue();
        }
        else
            break;
    }
    Expect('}');
    ParserStateStack& stack = GetParserStateStack();
    // The stack holds pointers and the block's state is on top, so the second from the end is the
    // state the Material command was written in.
    ParserState& outer = *stack[stack.size() - 2];
    // The five fields are copied whether or not the block set them. A new material setting has to
    // be added here too, or it is lost with the pop.
    outer.ambient = block.ambient;
    outer.diffuse = block.diffuse;
    outer.specular = block.specular;
    outer.emission = block.emission;
    outer.shininess = block.shininess;
    PopParserState();
}

// Works as ParseMaterialBlock does, with a pushed state and a copy down at the closing brace.
// Settings may come in any order and the last of each kind stays.
void Parser::ParseFogBlock()
{
    Take();
    Expect('{');
    PushParserState();
    ParserState& block = TopParserState();
    for (;;)
    {
        int kind = Peek();
        if (kind == kTokenColor)
        {
            Take();
            block.fogColor = ParseColorValue().ToColor();
        }
        else if (kind == kTokenMode)
        {
            Take();
            block.fogMode = ExpectInt(kTokenFogMode);
        }
        else if (kind == kTokenDensity)
        {
            Take();
            block.fogDensity = ParseValue();
        }
        else if (kind == kTokenRange)
        {
            // One Range command gives both ends, start before end, separated by a comma; each can
            // be a number or a property.
            Take();
            block.fogStart = ParseValue();
            Expect(',');
            block.fogEnd = ParseValue();
        }
        else
            break;
    }
    Expect('}');
    ParserStateStack& stack = GetParserStateStack();
    ParserState& outer = *stack[stack.size() - 2];
    // These copies must come before the pop, because block refers to the state that is popped.
    outer.fogMode = block.fogMode;
    outer.fogColor = block.fogColor;
    outer.fogDensity = block.fogDensity;
    outer.fogStart = block.fogStart;
    outer.fogEnd = block.fogEnd;
    PopParserState();
}

void Parser::ParseStencilBlock()
{
    Take();
    Expect('{');
    PushParserState();
    // Comparisons and operations each have a plain, a front and a back form. Each is kept in a
    // field of its own, and none is worked out from another here.
    ParserState& s = TopParserState();
    for (;;)
    {
        int kind = Peek();
        // A known command uses continue to go round the outer loop. The break under default leaves
        // just the switch, and the break after the switch then leaves the loop.
        switch (kind)
        {
        case kTokenRef: Take(); s.stencilReference = ParseValue(); continue;
        case kTokenReadMask: Take(); s.stencilReadMask = ParseValue(); continue;
        case kTokenWriteMask: Take(); s.stencilWriteMask = ParseValue(); continue;
        case kTokenComp:
            Take();
            s.stencilCompare = ParseEnumValue(kTokenCompareFunction);
            continue;
        case kTokenCompFront: Take(); s.stencilCompareFront = ParseEnumValue(kTokenCompareFunction); continue;
        case kTokenCompBack: Take(); s.stencilCompareBack = ParseEnumValue(kTokenCompareFunction); continue;
        case kTokenStencilPass:
            Take();
            s.stencilPass = ParseEnumValue(kTokenStencilOp);
            continue;
        case kTokenFail:
            Take();
            s.stencilFail = ParseEnumValue(kTokenStencilOp);
            continue;
        case kTokenZFail:
            Take();
            s.stencilZFail = ParseEnumValue(kTokenStencilOp);
            continue;
        case kTokenPassFront: Take(); s.stencilPassFront = ParseEnumValue(kTokenStencilOp); continue;
        case kTokenFailFront: Take(); s.stencilFailFront = ParseEnumValue(kTokenStencilOp); continue;
        case kTokenZFailFront: Take(); s.stencilZFailFront = ParseEnumValue(kTokenStencilOp); continue;
        case kTokenPassBack: Take(); s.stencilPassBack = ParseEnumValue(kTokenStencilOp); continue;
        case kTokenFailBack: Take(); s.stencilFailBack = ParseEnumValue(kTokenStencilOp); continue;
        case kTokenZFailBack: Take(); s.stencilZFailBack = ParseEnumValue(kTokenStencilOp); continue;
        default: break;
        }
        break;
    }
    Expect('}');
    ParserStateStack& stack = GetParserStateStack();
    ParserState& outer = *stack[stack.size() - 2];
    // All fifteen stencil fields go down to the outer state, set in the block or not; a field
    // missing from this list would be lost with the pop.
    outer.stencilPass = s.stencilPass;
    outer.stencilFail = s.stencilFail;
    outer.stencilZFail = s.stencilZFail;
    outer.stencilCompare = s.stencilCompare;
    outer.stencilPassFront = s.stencilPassFront;
    outer.stencilFailFront = s.stencilFailFront;
    outer.stencilZFailFront = s.stencilZFailFront;
    outer.stencilCompareFront = s.stencilCompareFront;
    outer.stencilPassBack = s.stencilPassBack;
    outer.stencilFailBack = s.stencilFailBack;
    outer.stencilZFailBack = s.stencilZFailBack;
    outer.stencilCompareBack = s.stencilCompareBack;
    outer.stencilReadMask = s.stencilReadMask;
    outer.stencilWriteMask = s.stencilWriteMask;
    outer.stencilReference = s.stencilReference;
    PopParserState();
}

// Reads every sub-program of the block, builds those meant for the current renderer and puts the
// list into the slot for its kind. The list stays in a smart pointer until then, so each early
// return and each syntax error frees it.
void Parser::ParseProgramBlock()
{
    Take();
    // The kind is copied now but looked up only after the closing brace, so an unknown kind is
    // reported with its body already read and parsing can go on behind it.
    EngineString kindText(ExpectString(kTokenString));
    Expect('{');
    SubProgramListPtr list(CreateProgramSlot());
    // A stage whose every sub-program is a Metal one is no stage of another device: an OpenGL ES program
    // carries both stages in its vertex text, so a Metal fragment stage beside it means nothing there.
    bool metalOnly = true;
    int seen = 0;
    while (Accept(kTokenSubProgram))
    {
        ++seen;
        m_Context.skipSubProgram = false;
        if (Peek() == kTokenString)
        {
            char* api = Take().stringValue;
            Expect('{');
            // One sub-program for anything else clears the flag for good, whether or not that
            // sub-program is excluded.
            metalOnly = metalOnly && std::strstr(api, "metal") != nullptr;
            m_Context.skipSubProgram = IsSubProgramExcluded(m_Context.renderer, api);
        }
        else
        {
            // A sub-program without API text is meant for every renderer, so it is never skipped
            // and the block does not count as Metal only.
            metalOnly = false;
            Expect('{');
        }
        // An excluded sub-program gets a null pointer. Its body is still parsed, so a syntax error
        // in it ends the parse, but nothing of it is stored.
        SubProgramPtr program(m_Context.skipSubProgram ? nullptr : CreateParserSubProgram());
        ParseSubProgramBody(program.get());
        Expect('}');
        if (program)
            list->push_back(program.release());
        m_Context.skipSubProgram = false;
    }
    Expect('}');
    // The flag starts true, so the count is needed to let an empty block through; that one fills
    // its slot with an empty list. A block holding nothing but Metal sub-programs leaves the slot
    // untouched on other renderers, even one with no name that excludes nothing.
    if (seen > 0 && metalOnly && m_Context.renderer != kShaderRendererMetal)
        return;

    // The position in this table is the slot number: "fp" goes to slot 2. Position 0 is null and
    // means not found, so the search starts at 1.
    static const char* const kKinds[kParserProgramSlotCount] = {nullptr, "vp", "fp", "gp", "hp", "dp"};
    int kind = 0;
    for (int i = 1; i < kParserProgramSlotCount; ++i)
        if (kindText == kKinds[i])
            kind = i;
    if (kind == 0)
    {
        AddError("Shader program had errors");
        return; // the list is destroyed on leaving
    }
    ParserSubProgramList*& slot = m_Context.programSlots.slots[kind];
    // A second block of the same kind is reported and then takes the place of the first, whose
    // list is destroyed before the pointer is overwritten.
    if (slot)
    {
        AddError(Format("Shader program of type '%s' already exists", kindText.c_str()).c_str());
        DestroyProgramSlot(slot);
    }
    slot = list.release();
}

// One table: a case for each binding command a subprogram body holds.
void Parser::ParseSubProgramBody(ParserSubProgram* program)
{
    // With a null program each command is still read in full, so the tokens stay in step, and only
    // the storing is left out. A token that begins no command returns to ParseProgramBlock, which
    // expects the closing brace.
    for (;;)
    {
        int kind = Peek();
        switch (kind)
        {
        case kTokenString:
        {
            char* text = Take().stringValue;
            // A repeated text replaces the earlier one.
            if (program)
                program->text = text;
            FreeString(text);
            continue;
        }
        case kTokenBind:
        {
            Take();
            char* source = ExpectString(kTokenString);
            // No comma stands between source and target here, unlike the Bind lines of a
            // BindChannels block.
            int target = ExpectInt(kTokenChannel);
            if (program)
                SetChannelBinding(program->channels, GetShaderChannelFromName(source), target, false, nullptr);
            FreeString(source);
            continue;
        }
        case kTokenFloat:
        case kTokenVector:
        case kTokenScalarInt:
        case kTokenScalarBool:
        case kTokenScalarHalf:
        case kTokenScalarShort:
        case kTokenVectorInt:
        case kTokenVectorBool:
        case kTokenVectorHalf:
        case kTokenVectorShort:
        {
            Take();
            int index = TruncateToInt(ExpectNumber());
            char* name = ExpectString(kTokenBracket);
            // Float and Vector both use the float type and differ in their count, 1 or 4. The
            // other words set their type here and have their count settled below.
            int type = kShaderParamFloat;
            int count = 1;
            switch (kind)
            {
            case kTokenVector: count = 4; break;
            case kTokenScalarInt: case kTokenVectorInt: type = kShaderParamInt; break;
            case kTokenScalarBool: case kTokenVectorBool: type = kShaderParamBool; break;
            case kTokenScalarHalf: case kTokenVectorHalf: type = kShaderParamHalf; break;
            case kTokenScalarShort: case kTokenVectorShort: type = kShaderParamShort; break;
            default: break;
            }
            bool vectorForm = kind == kTokenVectorInt || kind == kTokenVectorBool || kind == kTokenVectorHalf || kind == kTokenVectorShort;
            // The typed vector words must state a count, a plain Vector may, and scalars keep 1.
            // Vector 5 [_Tint] gives index 5 with count 4, and the integer vector word with 5
            // [_Grid] 2 gives index 5 with count 2.
            if (vectorForm)
                count = TruncateToInt(ExpectNumber());
            else if (kind == kTokenVector && Peek() == kTokenNumber)
                count = TruncateToInt(Take().floatValue);
            if (program)
                AddVectorBinding(*program, type, index, count, name);
            FreeString(name);
            continue;
        }
        case kTokenMatrix:
        case kTokenMatrixHalf:
        {
            Take();
            int index = TruncateToInt(ExpectNumber());
            char* name = ExpectString(kTokenBracket);
            // The number of rows may follow the name and is 4 when left out.
            int rows = 4;
            if (Peek() == kTokenNumber)
                rows = TruncateToInt(Take().floatValue);
            if (program)
                AddMatrixBinding(*program, kind == kTokenMatrix ? kShaderParamFloat : kShaderParamHalf, index, name, rows);
            FreeString(name);
            continue;
        }
        case kTokenSetTexture:
        {
            Take();
            if (Peek() == kTokenBracket)
            {
                char* name = Take().stringValue;
                int dimension = ExpectInt(kTokenTextureDimension);
                if (program)
                {
                    // Without a written unit the texture takes the next one by count: after two
                    // textures it gets unit 2, and the same number as its sampler. The count is
                    // read before the binding is added.
                    int unit = int(program->textureParams.size());
                    AddTextureBinding(*program, unit, name, dimension, unit);
                }
                FreeString(name);
                continue;
            }
            int unit = TruncateToInt(ExpectNumber());
            char* name = ExpectString(kTokenBracket);
            int dimension = ExpectInt(kTokenTextureDimension);
            // The sampler follows the unit unless a separate number is written after the
            // dimension.
            int sampler = unit;
            if (Peek() == kTokenNumber)
                sampler = TruncateToInt(Take().floatValue);
            if (program)
                AddTextureBinding(*program, unit, name, dimension, sampler);
            FreeString(name);
            continue;
        }
        case kTokenKeywords:
        {
            Take();
            Expect('{');
            // The names stay in the parse's string store until the block closes: no copy each.
            m_KeywordNames.clear();
            while (Peek() == kTokenString)
                m_KeywordNames.push_back(Take().stringValue);
            Expect('}');
            // The list holds pointers to the texts and not copies, so this call must come before a
            // text is given back.
            if (program)
                SetSubProgramKeywords(*program, m_KeywordNames.data(), m_KeywordNames.size());
            if (!m_KeywordNames.empty())
                FreeString(m_KeywordNames.back());
            continue;
        }
        case kTokenConstBuffer:
        case kTokenBindCB:
        {
            Take();
            EngineString name(ExpectString(kTokenString));
            int number = TruncateToInt(ExpectNumber());
            if (program)
            {
                // Both commands are a quoted name and a number, so they share the reading and part
                // only here.
                if (kind == kTokenConstBuffer)
                    AddConstantBuffer(*program, name.c_str(), number);
                else
                    AddConstantBufferBind(*program, name.c_str(), number);
            }
            continue;
        }
        case kTokenSetBuffer:
        {
            Take();
            int index = TruncateToInt(ExpectNumber());
            char* name = ExpectString(kTokenBracket);
            if (program)
                program->AddNameValue(index, name);
            FreeString(name);
            continue;
        }
        default:
            return;
        }
    }
}
}

// Records the message under the lexer's current line and returns 0; ending the parse is up to the
// caller. It works through the shared context, so it can be called from outside the parser class,
// and it does nothing when no error list is set.
int ReportParseError(const char* message)
{
    ShaderParseContext& context = GetShaderParseContext();
    if (context.errors)
        context.errors->AddError(Format("Parse error: %s", message).c_str(), GetShaderLexerLine(), false);
    return 0;
}

int ParseShaderText()
{
    try
    {
        // A new parser for each text begins with no look-ahead token and no open category,
        // whatever state the last parse ended in.
        Parser parser;
        parser.ParseShaderDecl();
        return kShaderParseOK;
    }
    catch (const ParseAbort& abort)
    {
        return abort.result;
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory gives the same message and result as categories nested too deep,
        // so callers handle the two alike.
        ReportParseError("memory exhausted");
        return kShaderParseMemoryExhausted;
    }
}
