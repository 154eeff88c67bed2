/*
 * Turns a FixedFunctionState into Metal shading-language text for a vertex and a fragment
 * function. The writers append to one string in dependency order: records and helpers first, then
 * the function that uses them. Both programs ask MetalUnitSamplesTexture which texture coordinates
 * exist, so the vertex output and the fragment input agree. The uniform tables generate the
 * uniform structs and are also handed to callers, which ties the member order in the text to the
 * table order. The two key orders at the end compare the state that each text depends on.
 */
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"

#include <algorithm>
#include <tuple>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Shaders/CombinerKey.h"

const char kMetalFFVertexEntry[] = "ffpMtlVProgMain";
const char kMetalFFFragmentEntry[] = "ffpMtlFShaderMain";

namespace
{
#define ZANTH_FF_MATRIX(member, index) {"float4x4", member, 64, index, true}
#define ZANTH_FF_VECTOR(member, index) {"float4", member, 16, index, false}
// Row order is the layout of the generated struct. The 12 matrices take 12 * 64 = 768 bytes and
// the 41 vectors 41 * 16 = 656, together the 1424 bytes the header declares. Sizes are multiples
// of 16, so offsets are running sums without padding: mv lies at 64 and fogColor at 768. Moving or
// inserting a row shifts the members after it.
const MetalFFUniform kVertexUniforms[] = {
    ZANTH_FF_MATRIX("mvp", 0), ZANTH_FF_MATRIX("mv", 1), ZANTH_FF_MATRIX("mv_invt", 5),
    ZANTH_FF_MATRIX("normalMatrix", 14), ZANTH_FF_MATRIX("matrix_texture0", 6), ZANTH_FF_MATRIX("matrix_texture1", 7),
    ZANTH_FF_MATRIX("matrix_texture2", 8), ZANTH_FF_MATRIX("matrix_texture3", 9),
    ZANTH_FF_MATRIX("matrix_texture4", 10), ZANTH_FF_MATRIX("matrix_texture5", 11),
    ZANTH_FF_MATRIX("matrix_texture6", 12), ZANTH_FF_MATRIX("matrix_texture7", 13), ZANTH_FF_VECTOR("fogColor", 116),
    ZANTH_FF_VECTOR("fogParams", 117), ZANTH_FF_VECTOR("lightmodel_ambient", 32), ZANTH_FF_VECTOR("ff_color", 101),
    ZANTH_FF_VECTOR("mat_ambient", 111), ZANTH_FF_VECTOR("mat_diffuse", 112), ZANTH_FF_VECTOR("mat_specular", 113),
    ZANTH_FF_VECTOR("mat_shininess", 114), ZANTH_FF_VECTOR("mat_emission", 110),
    ZANTH_FF_VECTOR("light0Diffuse", 0), ZANTH_FF_VECTOR("light1Diffuse", 1), ZANTH_FF_VECTOR("light2Diffuse", 2),
    ZANTH_FF_VECTOR("light3Diffuse", 3), ZANTH_FF_VECTOR("light4Diffuse", 4), ZANTH_FF_VECTOR("light5Diffuse", 5),
    ZANTH_FF_VECTOR("light6Diffuse", 6), ZANTH_FF_VECTOR("light7Diffuse", 7), ZANTH_FF_VECTOR("light0Position", 8),
    ZANTH_FF_VECTOR("light1Position", 9), ZANTH_FF_VECTOR("light2Position", 10),
    ZANTH_FF_VECTOR("light3Position", 11), ZANTH_FF_VECTOR("light4Position", 12),
    ZANTH_FF_VECTOR("light5Position", 13), ZANTH_FF_VECTOR("light6Position", 14),
    ZANTH_FF_VECTOR("light7Position", 15), ZANTH_FF_VECTOR("light0SpotDirection", 16),
    ZANTH_FF_VECTOR("light1SpotDirection", 17), ZANTH_FF_VECTOR("light2SpotDirection", 18),
    ZANTH_FF_VECTOR("light3SpotDirection", 19), ZANTH_FF_VECTOR("light4SpotDirection", 20),
    ZANTH_FF_VECTOR("light5SpotDirection", 21), ZANTH_FF_VECTOR("light6SpotDirection", 22),
    ZANTH_FF_VECTOR("light7SpotDirection", 23), ZANTH_FF_VECTOR("light0Atten", 24),
    ZANTH_FF_VECTOR("light1Atten", 25), ZANTH_FF_VECTOR("light2Atten", 26), ZANTH_FF_VECTOR("light3Atten", 27),
    ZANTH_FF_VECTOR("light4Atten", 28), ZANTH_FF_VECTOR("light5Atten", 29), ZANTH_FF_VECTOR("light6Atten", 30),
    ZANTH_FF_VECTOR("light7Atten", 31),
};
const MetalFFUniform kFragmentUniforms[] = {
    ZANTH_FF_VECTOR("textureEnvColor0", 102), ZANTH_FF_VECTOR("textureEnvColor1", 103),
    ZANTH_FF_VECTOR("textureEnvColor2", 104), ZANTH_FF_VECTOR("textureEnvColor3", 105),
    ZANTH_FF_VECTOR("alphaTestReference", 115),
};
#undef ZANTH_FF_MATRIX
#undef ZANTH_FF_VECTOR
// Catches a row added or dropped, but not a reordered one or a changed size.
static_assert(sizeof(kVertexUniforms) / sizeof(kVertexUniforms[0]) == 53, "vertex uniforms");

const char kHeader[] = "#include <metal_stdlib>\nusing namespace metal;\n";

std::string N(int value)
{
    return std::to_string(value);
}

bool IsLit(const FixedFunctionState& s)
{
    return (s.flags & FixedFunctionState::kLighting) != 0;
}
// True when bit 0x1 is set and both 0x20 and 0x40 are clear. Those two bits make the lighting code
// read vertexColor, so without them a lit program needs neither the colour attribute nor the local
// variable. For example 0x01 gives true, while 0x21 and 0x00 give false.
bool LitWithoutColorMaterial(const FixedFunctionState& s)
{
    return (s.flags & 0x61) == 0x1;
}
int Fog(const FixedFunctionState& s)
{
    return s.fogMode;
}

// "\tfloat4 texcoord", "\tfloat3 texcoord" or "\tfloat2 texcoord" by the stage's generation and cube.
const char* TexcoordType(const FixedFunctionState& s, int stage)
{
    if (s.texGen[stage] == 2)
        return "\tfloat4 texcoord";
    return s.IsCube(stage) ? "\tfloat3 texcoord" : "\tfloat2 texcoord";
}

// Must be written after the two parameter records, whose types the helpers name. Each light's
// contribution is clamped to 0..1 on its own; the sum built by the vertex function is not.
void WriteLightFunctions(std::string& o, const FixedFunctionState& s)
{
    o += "float3 direction(float4 from, float4 to);\n";
    o += "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, "
         "MaterialParameters mat);\n";
    o += "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat);\n";
    o += "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
         "MaterialParameters mat);\n";
    o += "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
         "MaterialParameters mat);\n";

    o += "float3 direction(float4 from, float4 to)\n{\n";
    // A homogeneous difference: with both w equal to 1 it is to - from, and with to.w equal to 0
    // it becomes to.xyz scaled by from.w, so no division is needed.
    o += "\treturn (to.xyz * from.w - from.xyz * to.w);\n";
    o += "}\n";

    o += "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, "
         "MaterialParameters mat)\n{\n";
    o += "\tfloat NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
    o += "\tfloat3 color = NdotL * mat.diffuse.rgb * light.diffuse.rgb;\n";
    // The half vector assumes a viewer along +z in eye space, and the NdotL test keeps highlights
    // off surfaces turned away from the light.
    if (s.flags & FixedFunctionState::kSeparateSpecular)
    {
        o += "\tif (NdotL > 0.0)\n";
        o += "\t{\n";
        o += "\t\tfloat3 h = normalize(dirToLight + float3(0.0, 0.0, 1.0));\n";
        o += "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n";
        o += "\t\tcolor += pow(HdotN, mat.shininess) * mat.specular.rgb * light.diffuse.rgb;\n";
        o += "    }\n";
    }
    o += "\treturn color;\n";
    o += "}\n";

    o += "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat)\n{\n";
    // A directional light keeps its direction in position. It is used without normalising, so the
    // uniform has to hold a unit vector already.
    o += "    float3 dirToLight = light.position.xyz;\n";
    o += "    return clamp(computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n";
    o += "}\n";

    // Shared by the point and spot functions. The squared distance serves both the attenuation and
    // the normalisation. With atten.z = 0.25 and a distance of 2, distSqr is 4 and att is 1 / (1 +
    // 1) = 0.5.
    const char* const pointLines = "    float3 dirToLight = direction(eyePosition, light.position);\n"
                                   "    float distSqr = dot(dirToLight, dirToLight);\n"
                                   "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                                   "    dirToLight *= rsqrt(distSqr);\n";
    o += "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
         "MaterialParameters mat)\n{\n";
    o += pointLines;
    o += "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n";
    o += "}\n";

    o += "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
         "MaterialParameters mat)\n{\n";
    o += pointLines;
    o += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n";
    // A linear ramp over the cone: atten.x is the cosine where light begins and atten.y the slope.
    // With x = 0.5 and y = 4, rho 0.5 gives 0, 0.625 gives 0.5, and 0.75 or more gives 1 after the
    // clamp.
    o += "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n";
    o += "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n";
    o += "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n";
    o += "}\n";
}

// The vertex function's input and output records.
void WriteMetalVertexIO(std::string& o, const FixedFunctionState& s, int stages)
{
    o += "struct ffpMtlVProgInput\n{\n";
    // Indices are handed out without gaps, so an attribute's number depends on those before it.
    // Position, colour and one texture coordinate get 0, 1 and 2; a bound normal moves the
    // coordinate to 3. The vertex layout used with the program must be packed by the same rules.
    int attribute = 0;
    o += "\tfloat4\tpos [[attribute(" + N(attribute++) + ")]];\n";
    if (!LitWithoutColorMaterial(s) && !(s.flags & FixedFunctionState::kNoVertexColor))
        o += "\tfloat4 color [[attribute(" + N(attribute++) + ")]];\n";
    if (s.flags & FixedFunctionState::kNormalBound)
        o += "\tfloat3 normal [[attribute(" + N(attribute++) + ")]];\n";
    for (int i = 0; i < stages; ++i)
        if (MetalUnitSamplesTexture(s, i))
            o += "\tfloat3 texcoord" + N(i) + " [[attribute(" + N(attribute++) + ")]];\n";
    o += "};\n";
    // 2. Output.
    o += "struct ffpMtlVProgOutput\n{\n";
    o += "\tfloat4\tscreen_pos [[position]];\n";
    o += "\tfloat4\tv_color;\n";
    for (int i = 0; i < stages; ++i)
        if (MetalUnitSamplesTexture(s, i))
            o += TexcoordType(s, i) + N(i) + ";\n";
    if (Fog(s) > 0)
        o += "    float4 fogColorPreMul;\n    float4 fogVar;\n";
    o += "\tfloat\tpoint_sz [[point_size]];\n";
    o += "};\n\n";
}

// Each unit's texture coordinate: passed through, transformed, projected or generated.
void WriteMetalTexCoords(std::string& o, const FixedFunctionState& s, int stages)
{
    for (int i = 0; i < stages; ++i)
    {
        if (!MetalUnitSamplesTexture(s, i))
            continue;
        const std::string n = N(i);
        if (s.IsCube(i))
        {
            // With w set to 0 the matrix's translation does not affect the cube direction.
            // Generation 4 then reads back the value just written as its reflection normal, so the
            // two statements must stay in this order.
            o += "\tmtl_o.texcoord" + n + " = (mtl_u.matrix_texture" + n + " * float4(mtl_i.texcoord" + n + ", 0)).xyz;\n";
            if (s.texGen[i] == 4)
                o += "\tmtl_o.texcoord" + n + " = reflect(eyePosition.xyz * eyePosition.w, mtl_o.texcoord" + n + ");\n";
        }
        else if (s.texGen[i] == 1)
        {
            // Sphere mapping, with the normal taken from the texture coordinate attribute. For a
            // reflection of (0, 0, 1), refl is (0, 0, 2), m is 0.25 and the coordinate is the
            // centre, (0.5, 0.5). The braces let several units declare the same local names.
            o += "{\n";
            o += "    float3 n = float3(mtl_u.mv_invt * float4(mtl_i.texcoord" + n + ", 0));\n";
            o += "    float3 refl = reflect(normalize(eyePosition.xyz), normalize(n)) + float3(0,0,1);\n";
            o += "    float m = 1.0 / (2.0 * sqrt(dot(refl, refl)));\n";
            o += "    float2 texCoord = refl.xy * m + float2(0.5, 0.5);\n";
            o += "    mtl_o.texcoord" + n + " = (mtl_u.matrix_texture" + n + " * float4(texCoord, 0, 0)).xy;\n";
            o += "}\n";
        }
        else if (s.texGen[i] == 2)
            o += "    mtl_o.texcoord" + n + " = mtl_u.matrix_texture" + n + " * float4(mtl_i.texcoord" + n + ", 1);\n";
        else if (s.HasTexMatrix(i))
        {
            // A projective matrix is divided by w here, per vertex, whereas generation 2 is
            // divided per fragment. The temporary carries the unit number because no braces
            // enclose it.
            o += "    float4 tmpTexCoord" + n + " = mtl_u.matrix_texture" + n + " * float4(mtl_i.texcoord" + n + ", 1);\n";
            o += "    mtl_o.texcoord" + n + " = tmpTexCoord" + n +
                 (s.HasProjectiveMatrix(i) ? ".xy / tmpTexCoord" + n + ".w;\n" : std::string(".xy;\n"));
        }
        else
            o += "\tmtl_o.texcoord" + n + " = mtl_i.texcoord" + n + ".xy;\n";
    }
}

// The vertex colour: lit by the material, the ambient and each light, or the vertex's own.
void WriteMetalVertexLighting(std::string& o, const FixedFunctionState& s)
{
    if (IsLit(s))
    {
        // Bit 0x40 takes emission from the vertex colour, and bit 0x20 takes ambient and diffuse
        // together. The caller declares vertexColor whenever either bit is set, so these names
        // resolve in the generated text.
        const std::string e = (s.flags & 0x40) ? "vertexColor" : "mtl_u.mat_emission";
        const std::string a = (s.flags & 0x20) ? "vertexColor" : "mtl_u.mat_ambient";
        const std::string d = (s.flags & 0x20) ? "vertexColor" : "mtl_u.mat_diffuse";
        o += "\tfloat3 color = " + e + ".rgb + " + a + ".rgb * mtl_u.lightmodel_ambient.rgb;\n";
        // Without lights or a bound normal only emission and ambient remain. The input record has
        // no normal member unless kNormalBound is set.
        if (s.lightCount > 0 && (s.flags & FixedFunctionState::kNormalBound))
        {
            o += "\tMaterialParameters mat;\n";
            o += "\tmat.diffuse = " + d + ";\n";
            o += "\tmat.specular = mtl_u.mat_specular;\n";
            o += "\tmat.shininess = mtl_u.mat_shininess.x;\n";
            o += "\tfloat3 eyeNormal = normalize(mtl_u.normalMatrix * float4(mtl_i.normal, 0.0f)).xyz;\n";
            for (int k = 0; k < s.lightCount; ++k)
            {
                const std::string l = "light" + N(k);
                o += "\tLightSourceParameters " + l + ";\n";
                o += "\t" + l + ".diffuse = mtl_u." + l + "Diffuse;\n";
                o += "\t" + l + ".position = mtl_u." + l + "Position;\n";
                o += "\t" + l + ".spotDirection = mtl_u." + l + "SpotDirection.xyz;\n";
                o += "\t" + l + ".atten = mtl_u." + l + "Atten;\n";
                // Type 0 is a spot light, 1 a directional light and the rest are point lights. The
                // directional call takes no eyePosition, which lets the caller leave that variable
                // out when kAllLightsDirectional is set.
                const int type = k < 8 ? s.LightType(k) : 2;
                if (type == 0)
                    o += "\tcolor += computeSpotLight(" + l + ", eyePosition, eyeNormal, mat);\n";
                else if (type == 1)
                    o += "\tcolor += computeDirLight(" + l + ", eyeNormal, mat);\n";
                else
                    o += "\tcolor += computePointLight(" + l + ", eyePosition, eyeNormal, mat);\n";
            }
        }
        o += "    float alpha = " + d + ".a;\n";
        o += "    mtl_o.v_color = float4(color, alpha);\n";
    }
    else
        o += "    mtl_o.v_color = vertexColor;\n";
}

// The fog factor for linear, exp and exp2 fog, and the fog colour it leaves.
void WriteMetalVertexFog(std::string& o, const FixedFunctionState& s)
{
    // The factor is computed from screen_pos.z, so this has to follow the position assignment.
    // Mode 3 squares the scaled depth, mode 2 uses it directly and mode 1 is linear. In mode 1,
    // fogParams.z = -0.1 and fogParams.w = 1 give a factor of 0.5 at depth 5.
    const int fog = Fog(s);
    if (fog == 3)
    {
        o += "\tfloat _patchFog = mtl_u.fogParams.x * mtl_o.screen_pos.z;\n";
        o += "\t_patchFog = _patchFog * _patchFog;\n";
        o += "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n";
    }
    else if (fog == 2)
    {
        o += "\tfloat _patchFog = mtl_u.fogParams.y * mtl_o.screen_pos.z;\n";
        o += "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n";
    }
    else if (fog == 1)
        o += "\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, 1.0));\n";
    if (fog >= 1 && fog <= 3)
    {
        // Set before the next statement reads fogVar: a factor of 1 makes the premultiplied fog
        // alpha 0, so fog leaves the fragment's alpha unchanged. With an rgb factor of 0.25, the
        // fragment keeps a quarter of its colour and gains three quarters of the fog colour.
        o += "\tmtl_o.fogVar.a = 1.0;\n";
        o += "\tmtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);\n";
    }
}

// The numbered steps form a dependency chain: records precede the functions that name them, and
// eyePosition and vertexColor are declared before the statements that use them. At most 8 stages
// are written, matching the 8 texture matrices in the uniforms.
void WriteMetalFixedFunctionVertexFunction(std::string& o, const FixedFunctionState& s)
{
    const int stages = std::min<int>(s.stageCount, 8);
    // 1. Input and 2. output.
    WriteMetalVertexIO(o, s, stages);
    // 3. Light and material records.
    o += "struct LightSourceParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tposition;\n\tfloat4\tatten;\n"
         "\tfloat3\tspotDirection;\n};\n";
    o += "struct MaterialParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tspecular;\n\tfloat\tshininess;\n};\n\n";
    // 4. Lighting functions.
    if (IsLit(s))
        WriteLightFunctions(o, s);
    // 5. Uniforms.
    o += "struct ffpMtlVProgUniform\n{\n";
    for (const MetalFFUniform& u : kVertexUniforms)
        o += std::string("\t") + u.type + "\t" + u.member + ";\n";
    o += "};\n";
    // 6. Head.
    o += "vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant "
         "ffpMtlVProgUniform& mtl_u [[buffer(0)]])\n";
    o += "{\n";
    o += "\tffpMtlVProgOutput mtl_o;\n";
    o += "\tmtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;\n";
    o += "\tmtl_o.point_sz = 1.0f;\n";
    // 7. Eye position.
    bool eye = IsLit(s) && s.lightCount > 0 && !(s.flags & FixedFunctionState::kAllLightsDirectional);
    for (int i = 0; i < stages; ++i)
        eye = eye || s.texGen[i] == 1 || s.texGen[i] == 4;
    if (eye)
        o += "    float4 eyePosition  = mtl_u.mv * mtl_i.pos;\n";
    // 8. Texture coordinates.
    WriteMetalTexCoords(o, s, stages);
    // 9. Vertex colour.
    if (!LitWithoutColorMaterial(s))
        o += (s.flags & FixedFunctionState::kNoVertexColor) ? "\tfloat4 vertexColor = mtl_u.ff_color;\n"
                                                             : "\tfloat4 vertexColor = mtl_i.color;\n";
    // 10. Lighting.
    WriteMetalVertexLighting(o, s);
    // 11. Fog.
    WriteMetalVertexFog(o, s);
    // 12.
    o += "\treturn mtl_o;\n";
    o += "};\n";
}

// Chains the stages so that each starts from the colour the one before it left. Fog follows the
// last stage, and the alpha test follows fog.
void WriteMetalFixedFunctionFragmentFunction(std::string& o, const FixedFunctionState& s)
{
    const int stages = std::min<int>(s.stageCount, 8);
    o += "struct ffpMtlFShaderInput\n{\n";
    o += "\tfloat4 v_color;\n";
    for (int i = 0; i < stages; ++i)
        if (MetalUnitSamplesTexture(s, i))
            o += TexcoordType(s, i) + N(i) + ";\n";
    if (Fog(s) > 0)
        o += "    float4 fogColorPreMul;\n    float4 fogVar;\n";
    o += "};\n";
    o += "struct ffpMtlFShaderOutput\n{\n\tfloat4 fragData0 [[color(0)]];\n};\n";
    o += "struct ffpMtlFShaderUniform\n{\n";
    for (const MetalFFUniform& u : kFragmentUniforms)
        o += std::string("\t") + u.type + "\t" + u.member + ";\n";
    o += "};\n";
    o += "fragment ffpMtlFShaderOutput ffpMtlFShaderMain(\n";
    o += "\tffpMtlFShaderInput mtl_i [[stage_in]],\n";
    // Stages below the count get a texture and a sampler argument even when their combiners do not
    // sample. The trailing comma is valid because the uniform argument always follows.
    for (int i = 0; i < stages; ++i)
        o += std::string("\t") + (s.IsCube(i) ? "texturecube<float>" : "texture2d<float>") + " tex" + N(i) +
             " [[texture(" + N(i) + ")]], sampler smp" + N(i) + " [[sampler(" + N(i) + ")]],\n";
    o += "\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]\n";
    o += ")\n";
    o += "{\n";
    o += "\tffpMtlFShaderOutput mtl_o;\n";
    o += "    float4 color = mtl_i.v_color;\n";
    for (int i = 0; i < stages; ++i)
    {
        const std::string n = N(i);
        o += "    {\n        /* Combiner " + n + " */\n";
        if (MetalUnitSamplesTexture(s, i))
        {
            // Generation 2 carries four components and is divided here: a coordinate of (2, 1, 0,
            // 4) samples at (0.5, 0.25).
            const bool projected = !s.IsCube(i) && s.texGen[i] == 2;
            if (projected)
                o += "\tfloat2 texCoord" + n + " = mtl_i.texcoord" + n + ".xy / mtl_i.texcoord" + n + ".w;\n";
            o += "\t\tfloat4 texture = tex" + n + ".sample(smp" + n + ", " +
                 (projected ? "texCoord" + n : "mtl_i.texcoord" + n) + "." + (s.IsCube(i) ? "xyz" : "xy") + ");\n";
        }
        // prev is a copy, so when colour and alpha use different combiners the alpha statement
        // still sees the stage's input and not the rgb just written. The surrounding block lets
        // the next stage declare prev and texture again.
        o += std::string("\t\tfloat4 prev = ") + (i == 0 ? "mtl_i.v_color" : "color") + ";\n";
        o += "\t\t(void)prev;\n";
        if (s.colorCombiners[i] != s.alphaCombiners[i])
        {
            WriteMetalCombiner(o, i, s.colorCombiners[i], 1);
            WriteMetalCombiner(o, i, s.alphaCombiners[i], 2);
        }
        else
            WriteMetalCombiner(o, i, s.alphaCombiners[i], 0);
        o += "    }\n";
    }
    if (Fog(s) > 0)
        o += "\tcolor = color * mtl_i.fogVar + mtl_i.fogColorPreMul;\n";
    const int alpha = s.alphaFunc;
    if (alpha == 1)
        o += "        discard_fragment();\n";
    else if (alpha >= 2 && alpha <= 7)
    {
        // Holds the opposite of each comparison, since the text discards on failure. Function 2
        // passes on less and so writes >=, while function 7 passes on greater or equal and writes
        // <. Function 1 discards unconditionally, and values outside 1 to 7 write no test.
        static const char* const kInverse[] = {" >= ", " != ", " > ", " <= ", " == ", " < "};
        o += std::string("    if(color.a") + kInverse[alpha - 2] + "mtl_u.alphaTestReference.a)\n";
        o += "        discard_fragment();\n";
    }
    o += "\tmtl_o.fragData0 = color;\n";
    o += "\treturn mtl_o;\n";
    o += "};\n";
}

// Source 1 is the one WriteMetalCombinerSource writes as texture. Operations from 10 up reach the
// default case of WriteMetalCombiner, which reads no operand, so they do not count as sampling.
bool ReadsTexture(uint32_t combiner)
{
    int operation, sources[3], operands[3], scale;
    DecodeCombinerKey(combiner, operation, sources, operands, scale, 1);
    return operation < 10 && (sources[0] == 1 || sources[1] == 1 || sources[2] == 1);
}

// The per-stage fields of both caches, compared in stage order.
auto StageFields(const FixedFunctionState& s, int i)
{
    return std::make_tuple(s.texGen[i], s.colorCombiners[i], s.alphaCombiners[i]);
}
template <class Head>
bool StagesLess(const FixedFunctionState& a, const FixedFunctionState& b, const Head& headA, const Head& headB)
{
    if (headA != headB)
        return headA < headB;
    // Both heads contain stageCount and are equal here, so the count of a serves for b too. Stages
    // beyond the count are ignored, which lets states that differ only there share a program.
    for (int i = 0; i < std::min<int>(a.stageCount, 8); ++i)
        if (StageFields(a, i) != StageFields(b, i))
            return StageFields(a, i) < StageFields(b, i);
    return false;
}
} // namespace

const MetalFFUniform* GetMetalFFVertexUniforms(int& count)
{
    count = int(sizeof(kVertexUniforms) / sizeof(kVertexUniforms[0]));
    return kVertexUniforms;
}

const MetalFFUniform* GetMetalFFFragmentUniforms(int& count)
{
    count = int(sizeof(kFragmentUniforms) / sizeof(kFragmentUniforms[0]));
    return kFragmentUniforms;
}

// This test decides the vertex attribute, the interpolated coordinate and the sample statement
// together, so changing it for one of them would leave the others referring to undeclared names.
// Stages past the end are rejected before the arrays are indexed; stage must not be negative.
bool MetalUnitSamplesTexture(const FixedFunctionState& state, int stage)
{
    if (stage >= state.stageCount || stage >= 8)
        return false;
    return ReadsTexture(state.colorCombiners[stage]) || ReadsTexture(state.alphaCombiners[stage]);
}

// Modifier 0 reads the colour, 1 the alpha, and 2 and 3 their complements; part sets the width of
// the swizzle. The subtraction stays inside the brackets so the swizzle applies to all of it: part
// 1, modifier 3, source 1 gives (float4(1.0) - texture).aaa.
void WriteMetalCombinerSource(std::string& out, int stage, int part, int modifier, int source)
{
    out += "(";
    if (modifier == 2 || modifier == 3)
        out += "float4(1.0) - ";
    switch (source)
    {
    case 0: out += "prev"; break;
    case 1: out += "texture"; break;
    case 2: out += "mtl_u.textureEnvColor" + N(stage); break;
    case 3: out += "mtl_i.v_color"; break;
    default:
        PrintConsole("Error: Unsupported combiner source %d\n", source);
        out += "float4(1.0)";
        break;
    }
    out += ")";
    static const char* const kAlpha[] = {".aaaa", ".aaa", ".a"};
    static const char* const kColor[] = {".rgba", ".rgb", ".a"};
    if (modifier == 1 || modifier == 3)
        out += kAlpha[part];
    else if (modifier == 0 || modifier == 2)
        out += kColor[part];
}

// Writes one assignment. Part 1, operation 1, sources 0 and 1, zero modifiers and a scale of 2
// give color.rgb = (prev).rgb * (texture).rgb * float(2.0). Sums and differences are bracketed so
// that the scale multiplies the whole result.
void WriteMetalCombiner(std::string& out, int stage, uint32_t combiner, int part)
{
    int operation, sources[3], operands[3], scale;
    DecodeCombinerKey(combiner, operation, sources, operands, scale, 1);
    static const char* const kTypes[] = {"float4", "float3", "float"};
    static const char* const kSuffixes[] = {"", ".rgb", ".a"};
    const std::string type = kTypes[part];
    auto operand = [&](int k, int asPart) {
        std::string text;
        WriteMetalCombinerSource(text, stage, asPart, operands[k], sources[k]);
        return text;
    };
    out += std::string("        color") + kSuffixes[part] + " = ";
    switch (operation)
    {
    case 0: out += operand(0, part); break;
    case 1: out += operand(0, part) + " * " + operand(1, part); break;
    case 2: out += "(" + operand(0, part) + " + " + operand(1, part) + ")"; break;
    case 3: out += "(" + operand(0, part) + " + " + operand(1, part) + " - " + type + "(0.5)" + ")"; break;
    case 4: out += "(" + operand(0, part) + " - " + operand(1, part) + ")"; break;
    // The weight is operand 2's alpha whichever part is written. A weight of 0.25 gives a quarter
    // of operand 0 and three quarters of operand 1, which is why operand 1 comes first in mix.
    case 5: out += "mix(" + operand(1, part) + ", " + operand(0, part) + ", " + operand(2, 2) + ")"; break;
    case 6:
        // The dot product needs three components, so its operands are requested as part 1 whatever
        // the target. In rgba form operation 6 takes alpha from operand 0, while 7 spreads the dot
        // over all components. Two operands of (1, 0.5, 0.5) give 4 * 0.25 = 1.
        if (part == 0)
            out += "float4(float3(4.0 * dot(" + operand(0, 1) + " - float3(0.5), " + operand(1, 1) +
                   " - float3(0.5))), " + operand(0, 2) + ")";
        else
            out += type + "(4.0* dot(" + operand(0, 1) + " - float3(0.5), " + operand(1, 1) + " - float3(0.5)))";
        break;
    case 7:
        out += type + "(4.0 * dot(" + operand(0, 1) + " - float3(0.5), " + operand(1, 1) + " - float3(0.5)))";
        break;
    case 8: out += "(" + operand(0, part) + " * " + operand(2, part) + " + " + operand(1, part) + ")"; break;
    case 9: out += "(" + operand(0, part) + " * " + operand(2, part) + " - " + operand(1, part) + ")"; break;
    default:
        ZANTH_LOG_ERROR("Error: Unknown combiner operation %d\n", operation);
        out += type + "(1.0)";
        break;
    }
    if (scale != 1)
        out += " * float(" + N(scale) + ".0)";
    out += ";\n";
}

std::string GenerateMetalFixedFunctionSource(const FixedFunctionState& state)
{
    std::string out = kHeader;
    out += "\n\n/* Vertex Program */\n\n";
    WriteMetalFixedFunctionVertexFunction(out, state);
    out += "\n\n/* Fragment Shader */\n\n";
    WriteMetalFixedFunctionFragmentFunction(out, state);
    return out;
}

std::string GenerateMetalFixedFunctionVertexSource(const FixedFunctionState& state)
{
    std::string out = kHeader;
    WriteMetalFixedFunctionVertexFunction(out, state);
    return out;
}

std::string GenerateMetalFixedFunctionFragmentSource(const FixedFunctionState& state)
{
    std::string out = kHeader;
    WriteMetalFixedFunctionFragmentFunction(out, state);
    return out;
}

// alphaFunc is absent because the vertex text does not depend on it. State that the vertex writers
// start to read must join this head or StageFields, or two different programs would compare as
// equal.
bool MetalFFVertexKeyLess::operator()(const FixedFunctionState& a, const FixedFunctionState& b) const
{
    auto head = [](const FixedFunctionState& s) {
        return std::make_tuple(s.lightTypes, s.texMatrixFlags, s.cubeStages, s.stageCount, s.lightCount, s.fogMode,
                               s.flags);
    };
    return StagesLess(a, b, head(a), head(b));
}

// Leaves out lights, flags and texture matrix flags, so states that differ only there share a
// fragment program. texGen still counts through StageFields, since it sets the coordinate type and
// the division by w.
bool MetalFFFragmentKeyLess::operator()(const FixedFunctionState& a, const FixedFunctionState& b) const
{
    auto head = [](const FixedFunctionState& s) { return std::make_tuple(s.cubeStages, s.stageCount, s.fogMode, s.alphaFunc); };
    return StagesLess(a, b, head(a), head(b));
}
