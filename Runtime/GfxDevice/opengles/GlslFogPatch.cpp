/*
 * Rewrites the GLSL texts of a program's two stages so that they compute and blend fog, and
 * answers small questions about GLSL text. PatchGLSLFog drives the edit: SkipGLSLPreamble finds
 * where declarations go, GetGLSLVersion selects the keyword set, and the tables supply the code by
 * form, version and fog mode. Nothing is kept between calls, but the patch edits its arguments in
 * place, so a caller that still needs the originals passes copies.
 */
#include "Runtime/GfxDevice/opengles/GlslFogPatch.h"

#include <cstdlib>
#include <cstring>

namespace
{
bool IsGlslSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Indexed by [colorForm][version >= 150]. The varyings must agree in name and type with the same
// entry of kFragmentDeclarations, or the two stages do not link.
const char* const kVertexDeclarations[2][2] = {
    // factor form: up to 149, 150 and above
    {"uniform highp vec4 _zanth_FogParams;\nvarying lowp float _zanth_FogVar;\n",
     "uniform highp vec4 _zanth_FogParams;\nout lowp float _zanth_FogVar;\n"},
    // colour form
    {"uniform highp vec4 _zanth_FogParams;\nuniform lowp vec4 _zanth_FogColor;\nvarying lowp vec4 "
     "_zanth_FogColorPreMul;\nvarying lowp vec4 _zanth_FogVar;\n",
     "uniform highp vec4 _zanth_FogParams;\nuniform lowp vec4 _zanth_FogColor;\nout lowp vec4 "
     "_zanth_FogColorPreMul;\nout lowp vec4 _zanth_FogVar;\n"},
};

const char* const kFragmentDeclarations[2][2] = {
    {"uniform lowp vec4 _zanth_FogColor;\nvarying lowp float _zanth_FogVar;\n",
     "uniform lowp vec4 _zanth_FogColor;\nin lowp float _zanth_FogVar;\n"},
    {"varying lowp vec4 _zanth_FogColorPreMul;\nvarying lowp vec4 _zanth_FogVar;\n",
     "in lowp vec4 _zanth_FogColorPreMul;\nin lowp vec4 _zanth_FogVar;\n"},
};

// Indexed by [colorForm][fogMode - 1]. Linear reads z and w of the parameters, exp reads y and
// exp2 reads x. A factor of 1 means no fog and 0 means full fog. The colour form sets the factor's
// alpha to 1, which makes the premultiplied colour's alpha 0, so the blend leaves the fragment's
// alpha alone.
const char* const kVertexCode[2][3] = {
    {"  _zanth_FogVar = clamp (_zanth_FogParams.z * gl_Position.z + _zanth_FogParams.w, 0.0, 1.0);\n",
     "  float _patchFog = _zanth_FogParams.y * gl_Position.z;\n  _zanth_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n",
     "  float _patchFog = _zanth_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  _zanth_FogVar "
     "= clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
    {"  _zanth_FogVar = vec4(clamp (_zanth_FogParams.z * gl_Position.z + _zanth_FogParams.w, 0.0, 1.0)); "
     "_zanth_FogVar.a = 1.0;\n  _zanth_FogColorPreMul = _zanth_FogColor * (vec4(1.0)-_zanth_FogVar);\n",
     "  float _patchFog = _zanth_FogParams.y * gl_Position.z;\n  _zanth_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, "
     "1.0)); _zanth_FogVar.a = 1.0;\n  _zanth_FogColorPreMul = _zanth_FogColor * (vec4(1.0)-_zanth_FogVar);\n",
     "  float _patchFog = _zanth_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  _zanth_FogVar "
     "= vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _zanth_FogVar.a = 1.0;\n  _zanth_FogColorPreMul = _zanth_FogColor "
     "* (vec4(1.0)-_zanth_FogVar);\n"},
};

// Tried in this order; the first one found in the text is the output that gets redirected.
const char* const kFragmentOutputs[] = {"gl_FragData[0]", "gl_FragColor", "_glesFragData[0]", "_glesFragColor"};

// Past the next ';' and the line breaks after it; npos at the end of the text.
size_t SkipPastStatement(const EngineString& text, size_t position)
{
    position = text.find(';', position);
    if (position == EngineString::npos)
        return EngineString::npos;
    ++position;
    while (position < text.size() && (text[position] == '\n' || text[position] == '\r'))
        ++position;
    return position < text.size() ? position : EngineString::npos;
}
} // namespace

// Alternates between white space and whole directive lines until something else starts. For
// "#version 300 es\nin vec4 a;" from 0 it returns 16, the index of "in". Declarations must not go
// before "#version", which GLSL wants ahead of them.
size_t SkipGLSLPreamble(const EngineString& text, size_t start)
{
    size_t position = start;
    for (;;)
    {
        while (position < text.size() && IsGlslSpace(text[position]))
            ++position;
        if (position >= text.size() || text[position] != '#')
            return position < text.size() ? position : text.size();
        while (position < text.size() && text[position] != '\n')
            ++position;
    }
}

int GetGLSLVersion(const EngineString& text)
{
    size_t position = 0;
    while (position < text.size() && IsGlslSpace(text[position]))
        ++position;
    if (position >= text.size() || text[position] != '#')
        return 0;
    ++position;
    while (position < text.size() && IsGlslSpace(text[position]))
        ++position;
    if (text.compare(position, 7, "version") != 0)
        return 0;
    position += 7;
    while (position < text.size() && IsGlslSpace(text[position]))
        ++position;
    // atoi stops at the first character that is no digit, so "300 es" gives 300, and a directive
    // without a number gives 0.
    return std::atoi(text.c_str() + position);
}

// The count is purely textual. With maxVaryings 8, six declarations leave room (8 >= 6 + 2) and
// seven do not.
bool HasRoomForFogVaryings(const EngineString& vertexText, int maxVaryings)
{
    int count = 0;
    for (size_t at = vertexText.find("varying "); at != EngineString::npos; at = vertexText.find("varying ", at + 8))
        ++count;
    return maxVaryings >= count + 2;
}

bool IsGLSLArrayUniform(const char* name, int nameLength, int size, bool* endsWithIndex)
{
    // The minimum of 4 leaves at least one character in front of "[0]". The suffix is what reveals
    // an array of size 1.
    const bool indexed = nameLength >= 4 && std::strncmp(name + nameLength - 3, "[0]", 3) == 0;
    if (endsWithIndex)
        *endsWithIndex = indexed;
    return size > 1 || indexed;
}

bool PatchGLSLFog(EngineString& vertexText, EngineString& fragmentText, int fogMode, bool colorForm)
{
    const size_t vertexInsert = SkipGLSLPreamble(vertexText, 0);
    const size_t fragmentInsert = SkipGLSLPreamble(fragmentText, 0);
    // One text's version selects the keywords for both stages, so the two texts must be of the
    // same version.
    const int version = GetGLSLVersion(colorForm ? vertexText : fragmentText);
    const int modern = version >= 150 ? 1 : 0;
    const int form = colorForm ? 1 : 0;
    vertexText.insert(vertexInsert, kVertexDeclarations[form][modern]);
    fragmentText.insert(fragmentInsert, kFragmentDeclarations[form][modern]);

    const size_t position = vertexText.find("gl_Position");
    if (position == EngineString::npos)
        return false;
    const size_t afterStatement = SkipPastStatement(vertexText, position);
    if (afterStatement == EngineString::npos)
        return false;
    // The check keeps the table index within 0 to 2.
    if (fogMode >= 1 && fogMode <= 3)
        vertexText.insert(afterStatement, kVertexCode[form][fogMode - 1]);

    const char* output = nullptr;
    for (const char* candidate : kFragmentOutputs)
        if (fragmentText.find(candidate) != EngineString::npos)
        {
            output = candidate;
            break;
        }
    if (!output)
        return false;

    const size_t main = fragmentText.find("main");
    const size_t brace = main == EngineString::npos ? EngineString::npos : fragmentText.find('{', main);
    if (brace == EngineString::npos)
        return false;
    // The body of main works on this local instead of the real output, which is then written once,
    // by the blend at the end.
    static const char kLocal[] = "\nlowp vec4 _patchFragColor;\n";
    fragmentText.insert(brace + 1, kLocal);

    const size_t outputLength = std::strlen(output);
    static const char kReplacement[] = "_patchFragColor";
    // The search resumes behind the 15 characters just written, so replaced text is not scanned
    // again.
    for (size_t at = fragmentText.find(output, brace + 1); at != EngineString::npos;
         at = fragmentText.find(output, at + sizeof(kReplacement) - 1))
        fragmentText.replace(at, outputLength, kReplacement);

    // Right before the closing brace of main: one character earlier would split the last statement of
    // text written without a line break before the brace.
    const size_t last = fragmentText.rfind('}');
    if (last == EngineString::npos)
        return false;
    // Both forms compute the same colour. With factor 0.25, fragment 0.8 and fog 0.4, the result
    // is 0.8 * 0.25 + 0.4 * 0.75 = 0.5; the colour form merely has the second product ready from
    // the vertex stage.
    EngineString blend;
    if (colorForm)
        blend = EngineString("\n  ") + output + " = _patchFragColor * _zanth_FogVar + _zanth_FogColorPreMul;\n";
    else
        blend = EngineString("\n  _patchFragColor.rgb = mix (_zanth_FogColor.rgb, _patchFragColor.rgb, _zanth_FogVar); ") +
                output + " = _patchFragColor;\n";
    fragmentText.insert(last, blend);
    return true;
}
