/*
 * Answers whether a name is a built-in shader parameter and at which index. Arrays of literal
 * names fix the indices; BuildBuiltinParamTables copies each array, with its aliases, into a table
 * on the heap, and the IsBuiltin functions search one of these through Lookup. The way back from
 * index to name reads the arrays directly, so it needs no tables and yields no alias. The tables
 * hang off one global pointer, which the first lookup may fill and a release clears again.
 */
#include "Runtime/Shaders/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/DynamicArray.h"

namespace
{
// The position is the index, and the constants in BuiltinShaderParamValues.h rely on it:
// zanth_FogStart must stay at 73 and _glesFFColor at 101. A name inserted in the middle shifts all
// that follow. Too few names for the count would still compile and leave null entries, which
// strcmp cannot take.
const char* const kVectorNames[kBuiltinVectorParamCount] = {
    "zanth_LightColor0", "zanth_LightColor1", "zanth_LightColor2", "zanth_LightColor3",
    "zanth_LightColor4", "zanth_LightColor5", "zanth_LightColor6", "zanth_LightColor7",
    "zanth_LightPosition0", "zanth_LightPosition1", "zanth_LightPosition2", "zanth_LightPosition3",
    "zanth_LightPosition4", "zanth_LightPosition5", "zanth_LightPosition6", "zanth_LightPosition7",
    "zanth_SpotDirection0", "zanth_SpotDirection1", "zanth_SpotDirection2", "zanth_SpotDirection3",
    "zanth_SpotDirection4", "zanth_SpotDirection5", "zanth_SpotDirection6", "zanth_SpotDirection7",
    "zanth_LightAtten0", "zanth_LightAtten1", "zanth_LightAtten2", "zanth_LightAtten3",
    "zanth_LightAtten4", "zanth_LightAtten5", "zanth_LightAtten6", "zanth_LightAtten7",
    "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
    "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "_LightPositionRange",
    "zanth_Ambient", "zanth_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1",
    "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData", "zanth_LightShadowBias",
    "_LightSplitsNear", "_LightSplitsFar", "zanth_ShadowSplitSpheres0", "zanth_ShadowSplitSpheres1",
    "zanth_ShadowSplitSpheres2", "zanth_ShadowSplitSpheres3", "zanth_ShadowSplitSqRadii", "zanth_ShadowFadeCenterAndType",
    "zanth_SHAr", "zanth_SHAg", "zanth_SHAb", "zanth_SHBr",
    "zanth_SHBg", "zanth_SHBb", "zanth_SHC", "_Time",
    "_SinTime", "_CosTime", "_PiTime", "zanth_DeltaTime",
    "zanth_4LightPosX0", "zanth_4LightPosY0", "zanth_4LightPosZ0", "zanth_4LightAtten0",
    "zanth_LightmapST", "zanth_FogStart", "zanth_FogEnd", "zanth_FogDensity",
    "zanth_FogColor", "zanth_ColorSpaceGrey", "zanth_NPOTScale", "zanth_CameraWorldClipPlanes0",
    "zanth_CameraWorldClipPlanes1", "zanth_CameraWorldClipPlanes2", "zanth_CameraWorldClipPlanes3", "zanth_CameraWorldClipPlanes4",
    "zanth_CameraWorldClipPlanes5", "white_TexelSize", "black_TexelSize", "red_TexelSize",
    "gray_TexelSize", "grey_TexelSize", "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize",
    "bump_TexelSize", "lightmap_TexelSize", "zanth_Lightmap_TexelSize", "zanth_LightmapInd_TexelSize",
    "zanth_LightmapThird_TexelSize", "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize", "_DitherMaskLOD_TexelSize",
    "zanth_RandomRotation16_TexelSize", "_glesFFColor", "_glesTextureEnvColor0", "_glesTextureEnvColor1",
    "_glesTextureEnvColor2", "_glesTextureEnvColor3", "_glesTextureEnvColor4", "_glesTextureEnvColor5",
    "_glesTextureEnvColor6", "_glesTextureEnvColor7", "_glesFrontMaterial.emission", "_glesFrontMaterial.ambient",
    "_glesFrontMaterial.diffuse", "_glesFrontMaterial.specular", "_glesFrontMaterial.shininess", "_glesAlphaTestReference",
    "_glesFogColor", "_glesFogParams",
};

// The first three positions match kShaderMatView, kShaderMatProj and kShaderMatViewProj, and
// positions 5 to 8 are the targets of the matrix aliases.
const char* const kMatrixNames[kBuiltinMatrixParamCount] = {
    "zanth_MatrixV", "glstate_matrix_projection", "zanth_MatrixVP", "_WorldToCamera", "_CameraToWorld",
    "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "zanth_LightmapMatrix",
    "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0",
};

// The two spellings of gray are separate entries, 3 and 4, not aliases, so each has its own slot
// in the value store and setting one leaves the other alone.
const char* const kTexEnvNames[kBuiltinTexEnvParamCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp",
    "bump", "lightmap", "zanth_Lightmap", "zanth_LightmapInd", "zanth_LightmapThird", "_DitherMaskLOD",
    "zanth_RandomRotation16",
};

// These positions count separately from kMatrixNames: 0 is glstate_matrix_mvp here but
// zanth_MatrixV there, so an index means nothing without its table.
const char* const kPerDrawMatrixNames[kBuiltinPerDrawMatrixParamCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0", "glstate_matrix_texture0",
    "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3", "glstate_matrix_texture4",
    "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7", "_glesNormalMatrix",
};

const char* const kPerDrawExtraNames[kBuiltinPerDrawExtraParamCount] = {"zanth_Scale"};

// One row of a lookup table, used for canonical names as well as aliases. The name is not owned;
// it points at a string literal.
struct Alias
{
    const char* name;
    int index;
};

// The numbers repeat positions in kVectorNames and must follow any change of order there. For
// example, glstate_light1_position gives 9, the place of zanth_LightPosition1. Only lights 0 to 3
// have aliases.
const Alias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1}, {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3}, {"glstate_light0_position", 8}, {"glstate_light1_position", 9},
    {"glstate_light2_position", 10}, {"glstate_light3_position", 11}, {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25}, {"glstate_light2_attenuation", 26}, {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};

// The names with and without the trailing 0 both lead to 5, the place of _World2Shadow.
const Alias kMatrixAliases[] = {
    {"zanth_World2Shadow", 5}, {"zanth_World2Shadow0", 5}, {"zanth_World2Shadow1", 6},
    {"zanth_World2Shadow2", 7}, {"zanth_World2Shadow3", 8},
};

typedef DynamicArray<Alias> NameTable;

// Per-draw matrix, per-draw extra, vector, matrix, texture.
struct BuiltinTables
{
    NameTable tables[5];
};

// Null while the tables are not built; both Lookup and BuildBuiltinParamTables test it.
BuiltinTables* gTables = nullptr;

// Subscripts into BuiltinTables::tables, whose size of 5 has to grow with this list.
enum { kPerDrawMatrixTable, kPerDrawExtraTable, kVectorTable, kMatrixTable, kTexEnvTable };

// Adds each canonical name with its own position as index, then the aliases with the index they
// carry. The vector table thus gets 118 + 16 = 134 rows.
void FillTable(NameTable& table, const char* const* names, int count, const Alias* aliases, size_t aliasCount)
{
    table.reserve(size_t(count) + aliasCount);
    for (int i = 0; i < count; ++i)
        table.push_back({names[i], i});
    for (size_t i = 0; i < aliasCount; ++i)
        table.push_back(aliases[i]);
    // A name should occur once per table: std::sort gives equal names no fixed order, and Lookup
    // returns the first one it meets.
    std::sort(table.begin(), table.end(), [](const Alias& a, const Alias& b) { return std::strcmp(a.name, b.name) < 0; });
}

// Walks one table from the front comparing whole, case-sensitive names, so a miss costs a
// comparison with every row. FastPropertyName::Init remembers its results, so a name it already
// knows does not come here again.
bool Lookup(int table, const char* name, int* outIndex)
{
    // A null name is a plain miss and does not cause the tables to be built.
    if (name == nullptr)
        return false;
    // Lets a lookup work before any explicit build, and again after a release.
    if (gTables == nullptr)
        BuildBuiltinParamTables();
    for (const Alias& entry : gTables->tables[table])
    {
        if (std::strcmp(entry.name, name) == 0)
        {
            if (outIndex)
                *outIndex = entry.index;
            return true;
        }
    }
    return false;
}
}

void BuildBuiltinParamTables()
{
    // Makes repeated calls harmless, as both Lookup and FastPropertyName::Init may ask for the
    // tables; filling them twice would duplicate every row.
    if (gTables)
        return;
    gTables = ZANTH_NEW(BuiltinTables, kMemShader)();
    FillTable(gTables->tables[kPerDrawMatrixTable], kPerDrawMatrixNames, kBuiltinPerDrawMatrixParamCount, nullptr, 0);
    FillTable(gTables->tables[kPerDrawExtraTable], kPerDrawExtraNames, kBuiltinPerDrawExtraParamCount, nullptr, 0);
    // The sizeof division counts the aliases and holds only while kVectorAliases is a true array,
    // not a pointer.
    FillTable(gTables->tables[kVectorTable], kVectorNames, kBuiltinVectorParamCount, kVectorAliases,
              sizeof(kVectorAliases) / sizeof(kVectorAliases[0]));
    FillTable(gTables->tables[kMatrixTable], kMatrixNames, kBuiltinMatrixParamCount, kMatrixAliases,
              sizeof(kMatrixAliases) / sizeof(kMatrixAliases[0]));
    FillTable(gTables->tables[kTexEnvTable], kTexEnvNames, kBuiltinTexEnvParamCount, nullptr, 0);
}

void ReleaseBuiltinParamTables()
{
    ZANTH_DELETE(gTables, kMemShader);
    // Back to null, so that the next lookup builds new tables instead of reading freed ones. Names
    // handed out earlier stay valid, being literals.
    gTables = nullptr;
}

bool IsBuiltinVectorParam(const char* name, int* outIndex) { return Lookup(kVectorTable, name, outIndex); }
bool IsBuiltinMatrixParam(const char* name, int* outIndex) { return Lookup(kMatrixTable, name, outIndex); }
bool IsBuiltinTexEnvParam(const char* name, int* outIndex) { return Lookup(kTexEnvTable, name, outIndex); }
bool IsBuiltinPerDrawMatrixParam(const char* name, int* outIndex) { return Lookup(kPerDrawMatrixTable, name, outIndex); }
bool IsBuiltinPerDrawExtraParam(const char* name, int* outIndex) { return Lookup(kPerDrawExtraTable, name, outIndex); }

// An index obtained through an alias comes back as the canonical name: glstate_light1_position
// gives 9, and 9 gives zanth_LightPosition1.
const char* GetBuiltinVectorParamName(int index) { return kVectorNames[index]; }
const char* GetBuiltinMatrixParamName(int index) { return kMatrixNames[index]; }
const char* GetBuiltinTexEnvParamName(int index) { return kTexEnvNames[index]; }
const char* GetBuiltinPerDrawMatrixParamName(int index) { return kPerDrawMatrixNames[index]; }
