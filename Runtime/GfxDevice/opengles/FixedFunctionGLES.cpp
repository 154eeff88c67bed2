/*
 * Packs the fixed-function draw state into a compact key and turns that key into GLSL vertex and
 * fragment text that reproduce it. BuildFixedFunctionState normalizes the inputs, VertexShaderKey
 * and FragmentShaderKey blank what one of the two texts ignores, and the two generators append
 * source line by line to a string. The generators keep no state of their own, so a key and a GLSL
 * version fully determine the text. Both texts of a draw must come from the same state and
 * version, because the varyings they declare have to match by name and type.
 */
#include "Runtime/GfxDevice/opengles/FixedFunctionGLES.h"

#include <algorithm>
#include <cstdio>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/opengles/GLESStateCaches.h"

namespace
{
// Declarations and shader bodies both build their text from these names, so a rename here stays
// consistent within the GLSL. Code that looks the uniforms up by name has to use the same
// spelling.
const char kMVP[] = "glstate_matrix_mvp";
const char kMV[] = "glstate_matrix_modelview0";
const char kIT[] = "glstate_matrix_invtrans_modelview0";

EngineString Number(int value)
{
    // The longest int, -2147483648, takes 11 characters plus the terminator, so 16 bytes cannot
    // truncate.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    return text;
}

EngineString TexMatrix(int stage)
{
    return "glstate_matrix_texture" + Number(stage);
}

// Looks only at the first stageCount entries, and counts cube stages like the others.
bool AnyStageUses(const FixedFunctionState& state, int mode)
{
    for (int i = 0; i < state.stageCount; ++i)
        if (state.texGen[i] == mode)
            return true;
    return false;
}

// Decides whether main computes eyePosition and whether the modelview matrix is declared; both
// follow this one answer, so the body never uses an undeclared name. Spot and point lights need
// the position, and so do texgen modes 1 and 4. Lighting with zero lights, or with directional
// lights only, does not.
bool NeedsEyePosition(const FixedFunctionState& state)
{
    const bool lit = (state.flags & FixedFunctionState::kLighting) && state.lightCount > 0 &&
                     !(state.flags & FixedFunctionState::kAllLightsDirectional);
    return lit || AnyStageUses(state, 1) || AnyStageUses(state, 4);
}
} // namespace

// Fills the key so that states which generate the same shaders tend to collapse to the same bytes.
// Inputs that are switched off or out of range are folded to one neutral value instead of being
// copied through.
void BuildFixedFunctionState(const FixedFunctionInputs& inputs, FixedFunctionState& out)
{
    // Every byte gets a fixed value first, padding and unused stage slots included, so leftovers
    // from an earlier use of out cannot make equal states differ. Fields where all ones would
    // carry a meaning are then reset to zero.
    std::memset(static_cast<void*>(&out), 0xFF, sizeof(out));
    std::memset(out.texGen, 0, sizeof(out.texGen));
    out.texMatrixFlags = 0;
    out.cubeStages = 0;
    out.flags = 0;

    if (inputs.lighting)
    {
        out.lightCount = uint8_t(inputs.lightCount);
        out.flags |= FixedFunctionState::kLighting;
        // Starts true and stays true with no lights, which is harmless because NeedsEyePosition
        // tests lightCount first. All lights take part here, even those past the eighth that have
        // no slot in lightTypes.
        bool allDirectional = true;
        for (int i = 0; i < inputs.lightCount; ++i)
        {
            const uint32_t type = uint32_t(inputs.lightTypes[i]) & 0xF;
            allDirectional = allDirectional && type == 1;
            // Each light owns four bits, light 0 the lowest. Types 1 then 0 turn 0xFFFFFFFF into
            // 0xFFFFFF01; slots of absent lights keep 0xF.
            if (i < 8)
                out.lightTypes = (out.lightTypes & ~(0xFu << (4 * i))) | (type << (4 * i));
        }
        if (allDirectional)
            out.flags |= FixedFunctionState::kAllLightsDirectional;
        if (inputs.separateSpecular)
            out.flags |= FixedFunctionState::kSeparateSpecular;
        // The two modes exclude each other. An unknown nonzero mode is logged and sets no flag, so
        // the shader reads the material uniforms as it does for mode 0.
        if (inputs.colorMaterial == 1)
            out.flags |= FixedFunctionState::kColorMaterialEmission;
        else if (inputs.colorMaterial == 2)
            out.flags |= FixedFunctionState::kColorMaterialAmbientDiffuse;
        else if (inputs.colorMaterial != 0)
            ZANTH_LOG_ERROR("Unsupported color material mode");
    }
    else
        out.lightCount = 0;

    if (inputs.noVertexColor)
        out.flags |= FixedFunctionState::kNoVertexColor;

    // The key has room for eight stages, so further ones are dropped. A negative count is stored
    // as 0 and also keeps the loop from running.
    const int stages = std::min(8, inputs.stageCount);
    out.stageCount = uint8_t(stages < 0 ? 0 : stages);
    for (int i = 0; i < stages; ++i)
    {
        const TextureUnitState& unit = inputs.units[i];
        out.colorCombiners[i] = unit.colorCombiner;
        out.alphaCombiners[i] = unit.alphaCombiner;
        out.texGen[i] = unit.texGen < 0 ? 0 : unit.texGen;
        if (unit.textureTarget == 4)
            out.cubeStages |= uint8_t(1 << i);
        // Bit 2i marks a texture matrix and bit 2i+1 a projective one, so stage 1 with both gives
        // 0xC. Texgen forces the matrix bit even for an identity matrix, because the text for
        // modes 1 and 2 always multiplies by the matrix and needs it declared.
        if (!unit.identityMatrix || out.texGen[i] > 0)
            out.texMatrixFlags |= 1u << (2 * i);
        if (unit.projectedMatrix)
            out.texMatrixFlags |= 1u << (2 * i + 1);
    }

    out.fogMode = uint8_t(inputs.fogMode < 0 ? 0 : inputs.fogMode);
    const int alpha = inputs.alphaFunc;
    // Every case that needs no test in the shader becomes 0: a negative function, 0, 8, or a test
    // done by the extension. Such draws then share one fragment text.
    out.alphaFunc = uint8_t((inputs.alphaTestByExtension || alpha < 0 || alpha == 0 || alpha == 8) ? 0 : alpha);
    if (inputs.points)
        out.flags |= FixedFunctionState::kPoints;
}

// Appends one operand, a parenthesized source followed by a swizzle as wide as the target.
// Modifiers 0 and 2 take the value, 1 and 3 its alpha, and 2 and 3 subtract from one first. Source
// 1 with modifier 3 and target 1 gives "(vec4(1.0) - texture).aaa". The names prev and texture are
// locals that the fragment generator declares in each stage's block.
void EmitCombinerOperand(EngineString& out, int stage, int target, uint32_t modifier, uint32_t source)
{
    out += "(";
    // Written inside the parentheses so that the swizzle applies to the whole difference and not
    // just to the source.
    if (modifier == 2 || modifier == 3)
        out += "vec4(1.0) - ";
    switch (source)
    {
    case 0: out += "prev"; break;
    case 1: out += "texture"; break;
    case 2: out += "_glesTextureEnvColor" + Number(stage); break;
    case 3: out += "v_color"; break;
    // EmitCombiner masks sources to two bits and cannot get here; only a direct caller with a
    // larger value can. White keeps the text valid GLSL.
    default:
        ZANTH_LOG_ERROR("Error: Unsupported combiner source %d\n", int(source));
        out += "vec4(1.0)";
        break;
    }
    out += ")";
    static const char* const kValue[] = {".rgba", ".rgb", ".a"};
    static const char* const kAlpha[] = {".aaaa", ".aaa", ".a"};
    if (modifier == 0 || modifier == 2)
        out += kValue[target];
    else if (modifier == 1 || modifier == 3)
        out += kAlpha[target];
}

// Decodes one packed combiner and appends one assignment to color. Bits 24 and up hold the scale,
// 16 to 23 operand A and 0 to 7 operand B, each with the source in its low two bits and the
// modifier above. For example 0x01010100 has scale 1, A = texture, B = prev and operation 1,
// giving "color = (texture).rgba * (prev).rgba;" for target 0.
void EmitCombiner(EngineString& out, int stage, uint32_t combiner, int target)
{
    const uint32_t scale = combiner >> 24;
    const uint32_t sourceA = (combiner >> 16) & 3, modifierA = (combiner >> 18) & 0x3F;
    const uint32_t sourceB = combiner & 3, modifierB = (combiner >> 2) & 0x3F;
    uint32_t sourceC, modifierC;
    int operation;
    enum { kLerp = 5, kDot3 = 6, kDot3Alpha = 7, kMultiplyAdd = 100, kMultiplySubtract, kUnsupported3 };
    // Bit 15 selects the three-operand form, where bits 13 and 14 pick the operation and bits 8 to
    // 12 describe operand C. Without it, bits 8 to 15 are the operation number itself.
    if (combiner & 0x8000)
    {
        sourceC = (combiner >> 8) & 3;
        // The low bit is forced on so that C reads the source's alpha, plain for 1 and inverted
        // for 3.
        modifierC = (((combiner >> 10) & 7) & 6) | 1;
        static const int kThreeOperand[] = {kLerp, kMultiplyAdd, kUnsupported3, kMultiplySubtract};
        operation = kThreeOperand[(combiner >> 13) & 3];
    }
    else
    {
        operation = int((combiner >> 8) & 0xFF);
        sourceC = modifierC = (combiner >> 9) & 0x7F;
    }

    if (operation == kDot3 || operation == kDot3Alpha)
    {
        // A dot product fills all four channels at once, so the rgb call writes the whole colour
        // and the alpha call adds nothing.
        if (target == 2)
            return;
        target = 0;
    }
    static const char* const kTargets[] = {"", ".rgb", ".a"};
    static const char* const kTypes[] = {"vec4", "vec3", "float"};
    const char* type = kTypes[target];

    auto operand = [&](int k, uint32_t modifier, uint32_t source) {
        EngineString text;
        EmitCombinerOperand(text, stage, k, modifier, source);
        return text;
    };
    const EngineString a = operand(target, modifierA, sourceA);
    const EngineString b = operand(target, modifierB, sourceB);

    EngineString expression;
    switch (operation)
    {
    case 0: expression = a; break;
    case 1: expression = a + " * " + b; break;
    // Sums are parenthesized because the scale is appended after the expression and has to
    // multiply the whole of it.
    case 2: expression = "(" + a + " + " + b + ")"; break;
    case 3: expression = "(" + a + " + " + b + " - " + type + "(0.5)" + ")"; break;
    case 4: expression = "(" + a + " - " + b + ")"; break;
    case kUnsupported3:
        ZANTH_LOG_ERROR("Combiner function not supported by OpenGLES, defaulting to LERP!");
        [[fallthrough]];
    // mix returns its first argument at weight 0, so B comes first: a C alpha of 1 gives A and 0
    // gives B. The weight is always a single float, whatever the target.
    case kLerp: expression = "mix(" + b + ", " + a + ", " + operand(2, modifierC, sourceC) + ")"; break;
    case kDot3:
        // Subtracting 0.5 and multiplying by 4 undoes the packing of signed vectors into 0..1. For
        // A = B = (0.5, 0.5, 1.0) the dot product is 0.25 and the result 1.0. Alpha comes from
        // operand A; the other dot form copies the result into alpha too.
        expression = EngineString("vec4") + "(vec3(4.0 * dot(" + operand(1, modifierA, sourceA) + " - vec3(0.5), " +
                     operand(1, modifierB, sourceB) + " - vec3(0.5))), " + operand(2, modifierA, sourceA) + ")";
        break;
    case kDot3Alpha:
        expression = EngineString("vec4") + "(4.0 * dot(" + operand(1, modifierA, sourceA) + " - vec3(0.5), " +
                     operand(1, modifierB, sourceB) + " - vec3(0.5)))";
        break;
    case kMultiplyAdd: expression = "(" + a + " * " + operand(target, modifierC, sourceC) + " + " + b + ")"; break;
    case kMultiplySubtract:
        expression = "(" + a + " * " + operand(target, modifierC, sourceC) + " - " + b + ")";
        break;
    default:
        ZANTH_LOG_ERROR("Error: Unsupported combiner operation %d\n", operation);
        expression = EngineString(type) + "(1.0)";
        break;
    }
    out += "        color";
    out += kTargets[target];
    out += " = ";
    out += expression;
    // A scale of 2 appends " * float(2.0)"; a scale of 1 is left out to keep the text short.
    if (scale != 1)
        out += " * float(" + Number(int(scale)) + ".0)";
    out += ";\n";
}

// Blanks the combiners and the alpha function, which the vertex generator does not read, so states
// differing only there share a vertex shader. If the vertex text starts to depend on one of these
// fields, its line must go from here, or a cached shader would be reused for the wrong state.
FixedFunctionState VertexShaderKey(const FixedFunctionState& state)
{
    FixedFunctionState key = state;
    std::memset(key.colorCombiners, 0xFF, sizeof(key.colorCombiners));
    std::memset(key.alphaCombiners, 0xFF, sizeof(key.alphaCombiners));
    key.alphaFunc = 0xFF;
    return key;
}

// Blanks the lights, flags and texture matrix bits, which affect only the vertex text. The same
// rule holds: a field the fragment generator reads must not be overwritten here.
FixedFunctionState FragmentShaderKey(const FixedFunctionState& state)
{
    FixedFunctionState key = state;
    key.lightTypes = key.texMatrixFlags = 0xFFFFFFFFu;
    key.flags = 0xFFFF;
    key.lightCount = 0xFF;
    return key;
}

namespace
{
// The transform block, attributes, varyings and texture matrices.
void WriteVertexDeclarations(EngineString& out, const FixedFunctionState& state, int glslVersion)
{
    const bool modern = glslVersion >= 300;
    const bool blocks = modern;
    const char* A = modern ? "in " : "attribute ";
    const char* O = modern ? "out " : "varying ";
    // Members of a uniform block are written without their own qualifier, while loose uniforms
    // need the keyword; the lines below are shared by both forms through this prefix.
    const char* U = blocks ? " " : "uniform ";
    const bool eye = NeedsEyePosition(state);
    const int stages = state.stageCount;

    out.clear();
    // GLSL ES 3 requires the version directive on the very first line, so nothing may be appended
    // before it.
    if (modern)
        out += "#version " + Number(glslVersion) + " es\n";
    if (blocks)
        out += "uniform _ffTransform {\n";
    out += EngineString("    ") + U + "highp mat4 " + kMVP + ";\n";
    if (eye)
        out += EngineString("    ") + U + "highp mat4 " + kMV + ";\n";
    if (AnyStageUses(state, 1))
        out += EngineString("    ") + U + "highp mat4 " + kIT + ";\n";
    if (blocks)
        out += "};\n";
    out += EngineString(A) + "highp vec4 _glesVertex;\n";
    out += EngineString(A) + "mediump vec3 _glesNormal;\n";
    if (state.flags & FixedFunctionState::kNoVertexColor)
        out += "uniform lowp vec4 _glesFFColor;\n";
    else
        out += EngineString(A) + "lowp vec4 _glesColor;\n";
    out += EngineString(O) + "lowp vec4 v_color;\n";
    if (state.fogMode)
    {
        out += "uniform highp vec4 _glesFogParams;\n";
        out += "uniform lowp vec4 _glesFogColor;\n";
        out += EngineString(O) + "lowp vec4 _glesFogColorPreMul;\n";
        out += EngineString(O) + "lowp vec4 _glesFogVar;\n";
    }
    bool anyMatrix = false;
    for (int i = 0; i < stages; ++i)
    {
        const EngineString n = Number(i);
        out += EngineString(A) + (state.HasTexMatrix(i) ? "highp" : "mediump") + " vec4 _glesMultiTexCoord" + n + ";\n";
        // The fragment generator repeats this choice of name, type and order of tests for its
        // inputs. The two must change together, or the program fails to link.
        if (state.IsCube(i))
            out += EngineString(O) + "highp vec3 v_texCoord" + n + ";\n";
        else if (state.texGen[i] == 2)
            out += EngineString(O) + "highp vec4 v_texGenObjCoord" + n + ";\n";
        else
            out += EngineString(O) + "mediump vec2 v_texCoord" + n + ";\n";
        anyMatrix = anyMatrix || state.HasTexMatrix(i);
    }
    // GLSL does not allow an empty uniform block, so the block is opened only when at least one
    // stage will put a matrix in it.
    if (anyMatrix)
    {
        if (blocks)
            out += "uniform _ffUVTransform {\n";
        for (int i = 0; i < stages; ++i)
            if (state.HasTexMatrix(i))
                out += EngineString("    ") + U + "highp mat4 " + TexMatrix(i) + ";\n";
        if (blocks)
            out += "};\n";
    }
}

// The material and light uniforms and the per-light functions main calls.
void WriteLightingFunctions(EngineString& out, const FixedFunctionState& state, const char* diffuse)
{
    out += "struct LightModelParameters {\n    vec4 ambient;\n};\n";
    out += "struct MaterialParameters {\n    vec4 emission;\n    vec4 ambient;\n    vec4 diffuse;\n"
           "    vec4 specular;\n    float shininess;\n};\n";
    out += "uniform LightModelParameters _glesLightModel;\n";
    out += "uniform MaterialParameters _glesFrontMaterial;\n";
    if (state.lightCount > 0)
    {
        out += "struct LightSourceParameters {\n    vec4 diffuse;\n    vec4 position;\n    vec3 spotDirection;\n"
               "    vec4 atten;\n};\n";
        out += "uniform vec4 glstate_lightmodel_ambient;\n";
        // Four lights are declared whatever the count, matching the cap of four in
        // WriteVertexColor.
        for (int i = 0; i < 4; ++i)
        {
            const EngineString n = Number(i);
            out += "uniform vec4 zanth_LightColor" + n + ";\n";
            out += "uniform vec4 zanth_LightPosition" + n + ";\n";
            out += "uniform vec4 zanth_SpotDirection" + n + ";\n";
            out += "uniform vec4 zanth_LightAtten" + n + ";\n";
        }
        out += "uniform mat3 _glesNormalMatrix;\n";
        // Subtracts homogeneous points without dividing: with both w at 1 it is simply to minus
        // from.
        out += "\nvec3 direction(vec4 from, vec4 to)\n{\n    return (to.xyz * from.w - from.xyz * to.w);\n}\n";
        out += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 "
               "vertexColor)\n{\n    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
        // The diffuse name is pasted into the function, so it must be visible there: either the
        // vertexColor parameter or a global material uniform.
        out += EngineString("    vec3 color = NdotL * ") + diffuse + ".rgb * light.diffuse.rgb;\n";
        // The half vector assumes a viewer along +z in eye space for every vertex, so no eye
        // position is needed. The test on NdotL keeps highlights off faces turned away from the
        // light.
        if (state.flags & FixedFunctionState::kSeparateSpecular)
            out += "    if (NdotL > 0.0)\n    {\n        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
                   "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n        color += pow(HdotN, "
                   "_glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n    }\n";
        out += "    return color;\n}\n";
        // The light position is used as the direction without normalizing, so its length scales
        // the result; the uniform has to hold a unit vector.
        out += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n{\n"
               "    vec3 dirToLight = light.position.xyz;\n    return clamp(computeLighting(light, dirToLight, "
               "eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
        // Shared opening of the point and spot functions, which must therefore name their
        // parameters light and eyePosition. The squared distance is taken before dirToLight is
        // normalized. With atten.z at 0.25 and a distance of 2, the attenuation is 1 / (1 + 0.25 *
        // 4) = 0.5.
        static const char kPointStart[] =
            "    vec3 dirToLight = direction(eyePosition, light.position);\n"
            "    float distSqr = dot(dirToLight, dirToLight);\n"
            "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
            "    dirToLight *= inversesqrt(distSqr);\n";
        out += "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
               "vertexColor)\n{\n";
        out += kPointStart;
        out += "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
        out += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
               "vertexColor)\n{\n";
        out += kPointStart;
        // atten.x is the cosine at which the cone fades to nothing and atten.y the slope inside
        // it. With 0.5 and 4, a rho of 0.625 gives 0.5 and anything from 0.75 up gives full light.
        out += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
               "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
               "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
               "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, "
               "1.0);\n}\n";
    }
}

// Each stage's texture coordinate: passed through, transformed, projected or generated.
void WriteTexCoordOutputs(EngineString& out, const FixedFunctionState& state)
{
    const int stages = state.stageCount;
    for (int i = 0; i < stages; ++i)
    {
        const EngineString n = Number(i);
        const EngineString T = TexMatrix(i);
        const int mode = state.texGen[i];
        if (state.IsCube(i))
        {
            // A cube stage without a texture matrix has none declared: its coordinates pass through.
            if (state.HasTexMatrix(i))
                out += "    v_texCoord" + n + " = " + "vec3(" + T + " * _glesMultiTexCoord" + n + ");\n";
            else
                out += "    v_texCoord" + n + " = " + "vec3(_glesMultiTexCoord" + n + ");\n";
            // The coordinate just written serves as the normal and is replaced by the reflected
            // eye vector. The emitted braces keep n local, so several stages can use the same
            // name.
            if (mode == 4)
                out += "{\n    vec3 n = v_texCoord" + n + ".xyz;\n    v_texCoord" + n +
                       " = reflect(eyePosition.xyz * eyePosition.w, n);\n}\n";
        }
        else if (mode == 1)
        {
            // Sphere mapping: the texture coordinate carries the normal, and the reflected vector
            // is folded into 0..1. A reflection of (0,0,1) becomes (0,0,2), m is 0.25 and the
            // coordinate lands in the centre at (0.5, 0.5).
            out += EngineString("{\n    vec3 n = vec3(") + kIT + " * _glesMultiTexCoord" + n + ");\n";
            out += "    vec3 refl = reflect(normalize(eyePosition.xyz), normalize(n)) + vec3(0,0,1);\n";
            out += "    float m = 1.0 / (2.0 * sqrt(dot(refl, refl)));\n";
            out += "    vec2 texCoord = refl.xy * m + vec2(0.5, 0.5);\n";
            out += "    v_texCoord" + n + " = vec2(" + T + " * vec4(texCoord, 0,0));\n}\n";
        }
        else if (mode == 2)
            out += "    v_texGenObjCoord" + n + " = " + "(" + T + " * _glesMultiTexCoord" + n + ").xyzw;\n";
        else if (state.HasTexMatrix(i))
        {
            // The temporary carries the stage number because it is declared directly in main,
            // where two stages would otherwise clash.
            out += "    vec4 tmpTexCoord" + n + " = (" + T + " * _glesMultiTexCoord" + n + ").xyzw;\n";
            if (state.HasProjectiveMatrix(i))
                out += "    v_texCoord" + n + " = tmpTexCoord" + n + ".xy / tmpTexCoord" + n + ".w;\n";
            else
                out += "    v_texCoord" + n + " = tmpTexCoord" + n + ".xy;\n";
        }
        else
            out += "    v_texCoord" + n + " = _glesMultiTexCoord" + n + ".xy;\n";
    }
}

// The fog factor for linear, exp and exp2 fog, and the fog colour it leaves.
void WriteFogOutput(EngineString& out, const FixedFunctionState& state)
{
    // Alpha of the factor is set to 1 so that fog leaves the fragment's alpha alone: the final
    // blend becomes alpha * 1 plus fog alpha * 0.
    static const char kExp2[] = "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
    if (state.fogMode == 3)
    {
        // Reads gl_Position, so main must have written it already. A product of 2 is squared to 4
        // here and leaves a factor of 2^-4 = 0.0625; mode 2 skips the squaring and would leave
        // 0.25.
        out += "    float _patchFog = _glesFogParams.x * gl_Position.z;\n";
        out += "    _patchFog = _patchFog * _patchFog;\n";
        out += kExp2;
    }
    else if (state.fogMode == 2)
    {
        out += "    float _patchFog = _glesFogParams.y * gl_Position.z;\n";
        out += kExp2;
    }
    else if (state.fogMode == 1)
        out += "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); "
               "_glesFogVar.a = 1.0;\n";
    if (state.fogMode)
        out += "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";
}

// The vertex colour: lit by the material, the ambient and each light, or the vertex's own.
void WriteVertexColor(EngineString& out, const FixedFunctionState& state, const char* diffuse)
{
    const bool lighting = state.flags & FixedFunctionState::kLighting;
    // Only four lights have uniforms, so a larger count in the key is cut here rather than naming
    // undeclared ones.
    const int lights = lighting ? std::min<int>(state.lightCount, 4) : 0;
    if (lighting)
    {
        out += EngineString("    vec3 color        = ") +
               ((state.flags & FixedFunctionState::kColorMaterialEmission) ? "vertexColor" : "_glesFrontMaterial.emission") +
               ".rgb + " +
               ((state.flags & FixedFunctionState::kColorMaterialAmbientDiffuse) ? "vertexColor"
                                                                                 : "_glesFrontMaterial.ambient") +
               ".rgb * _glesLightModel.ambient.rgb;\n";
        if (state.lightCount > 0)
        {
            out += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            for (int i = 0; i < lights; ++i)
            {
                const EngineString n = Number(i);
                const EngineString light = "light" + n;
                out += "    LightSourceParameters " + light + ";\n";
                out += "    " + light + ".diffuse = zanth_LightColor" + n + ";\n";
                out += "    " + light + ".position = zanth_LightPosition" + n + ";\n";
                out += "    " + light + ".spotDirection = zanth_SpotDirection" + n + ".xyz;\n";
                out += "    " + light + ".atten = zanth_LightAtten" + n + ";\n";
                // Types other than 0 and 1 are treated as point lights. Spot and point calls pass
                // eyePosition, which exists because one such light is enough to clear the
                // all-directional flag.
                const int type = state.LightType(i);
                if (type == 0)
                    out += "    color += computeSpotLight(" + light + ", eyePosition, eyeNormal, vertexColor);\n";
                else if (type == 1)
                    out += "    color += computeDirLight(" + light + ", eyeNormal, vertexColor);\n";
                else
                    out += "    color += computePointLight(" + light + ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        // Lights add to rgb only; alpha comes straight from the diffuse source.
        out += EngineString("    float alpha = ") + diffuse + ".a;\n";
        out += "    v_color = vec4(color, alpha);\n";
    }
    else
        out += "    v_color = vertexColor;\n";
}
} // namespace

void GenerateFixedFunctionVertexGLSL(EngineString& out, const FixedFunctionState& state, int glslVersion)
{
    const bool lighting = state.flags & FixedFunctionState::kLighting;
    const bool eye = NeedsEyePosition(state);

    WriteVertexDeclarations(out, state, glslVersion);
    const char* diffuse = (state.flags & FixedFunctionState::kColorMaterialAmbientDiffuse)
                              ? "vertexColor"
                              : "_glesFrontMaterial.diffuse";
    if (lighting)
        WriteLightingFunctions(out, state, diffuse);

    // The writers below rely on names set up first: gl_Position for fog, vertexColor for lighting,
    // and eyePosition for lights and texgen.
    out += "\nvoid main()\n{\n";
    out += EngineString("    gl_Position = ") + kMVP + " * _glesVertex;\n";
    if (state.flags & FixedFunctionState::kPoints)
        out += "    gl_PointSize = 1.0;\n";
    out += (state.flags & FixedFunctionState::kNoVertexColor) ? "    vec4 vertexColor = _glesFFColor;\n"
                                                             : "    vec4 vertexColor = _glesColor;\n";
    if (eye)
        out += EngineString("    highp vec4 eyePosition  = ") + kMV + " * _glesVertex;\n";

    WriteTexCoordOutputs(out, state);
    WriteFogOutput(out, state);
    WriteVertexColor(out, state, diffuse);
    out += "}\n";
}

// Writes the combiner chain, fog and alpha test. No default float precision is declared, and GLSL
// ES has none for fragment shaders, so every float variable added to this text needs its own
// precision qualifier.
void GenerateFixedFunctionFragmentGLSL(EngineString& out, const FixedFunctionState& state, int glslVersion)
{
    const bool modern = glslVersion >= 300;
    const char* I = modern ? "in " : "varying ";
    const int alpha = state.alphaFunc;
    const bool alphaTest = alpha != 0 && alpha != 8;

    out.clear();
    if (modern)
        out += "#version " + Number(glslVersion) + " es\n";
    out += EngineString(I) + "lowp vec4 v_color;\n";
    if (alphaTest)
        out += "uniform lowp float _glesAlphaTestReference;\n";
    if (state.fogMode)
    {
        out += EngineString(I) + "lowp vec4 _glesFogColorPreMul;\n";
        out += EngineString(I) + "lowp vec4 _glesFogVar;\n";
    }
    for (int i = 0; i < state.stageCount; ++i)
    {
        const EngineString n = Number(i);
        if (state.IsCube(i))
        {
            out += EngineString(I) + "highp vec3 v_texCoord" + n + ";\n";
            out += "uniform samplerCube u_sampler" + n + ";\n";
        }
        else
        {
            out += EngineString(I) + (state.texGen[i] == 2 ? "highp vec4 v_texGenObjCoord" : "mediump vec2 v_texCoord") +
                   n + ";\n";
            out += "uniform sampler2D u_sampler" + n + ";\n";
        }
        out += "uniform lowp vec4 _glesTextureEnvColor" + n + ";\n";
    }
    if (modern)
        out += "out lowp vec4 _glesFragColor;\n";
    out += "\nvoid main()\n{\n    lowp vec4 color = v_color;\n";
    for (int i = 0; i < state.stageCount; ++i)
        if (!state.IsCube(i) && state.texGen[i] == 2)
        {
            const EngineString n = Number(i);
            // The divided coordinate takes the name v_texCoord plus the stage number, which this
            // stage has not declared as an input, so the sampling line below works the same for
            // every stage.
            out += "\thighp vec2 v_texCoord" + n + " = v_texGenObjCoord" + n + ".xy / v_texGenObjCoord" + n + ".w;\n";
        }
    for (int i = 0; i < state.stageCount; ++i)
    {
        const EngineString n = Number(i);
        out += "    {\n        /* Combiner " + n + " */\n";
        // The local named texture hides the built-in function only after its initializer, so the
        // call on the same line still works. Each stage has its own block so that the names can be
        // declared again.
        out += EngineString("        lowp vec4 texture = ") +
               (modern ? "texture" : (state.IsCube(i) ? "textureCube" : "texture2D")) + "(u_sampler" + n +
               ", v_texCoord" + n + ");\n";
        // Keeps the colour from before this stage. The rgb line changes color first, and the alpha
        // line after it must still see the old value.
        out += EngineString("        lowp vec4 prev = ") + (i > 0 ? "color" : "v_color") + ";\n";
        // Identical combiners need just one vec4 line. Otherwise rgb goes first, since a dot
        // product there writes alpha as well and the separate alpha line then has to replace it.
        if (state.colorCombiners[i] == state.alphaCombiners[i])
            EmitCombiner(out, i, state.colorCombiners[i], 0);
        else
        {
            EmitCombiner(out, i, state.colorCombiners[i], 1);
            EmitCombiner(out, i, state.alphaCombiners[i], 2);
        }
        out += "    }\n";
    }
    out += EngineString("    ") + (modern ? "_glesFragColor" : "gl_FragColor") +
           (state.fogMode ? " = color * _glesFogVar + _glesFogColorPreMul;\n" : " = color;\n");
    if (alphaTest)
    {
        // Function 1 never passes, so the discard stands without a condition.
        if (alpha == 1)
            out += "        discard;\n";
        else
        {
            // Lists the comparison that fails, the opposite of the one that passes: function 5
            // emits "<=" and so keeps only alpha above the reference. Entries 0 and 1 are never
            // read, and values above 8 act like 7. The test uses color.a from before fog, which
            // fog does not change.
            static const char* const kFailing[] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
            const char* comparison = alpha >= 2 && alpha <= 7 ? kFailing[alpha] : "<";
            out += EngineString("    if (color.a ") + comparison + "_glesAlphaTestReference)\n";
            out += "        discard;\n";
        }
    }
    out += "}\n";
}
