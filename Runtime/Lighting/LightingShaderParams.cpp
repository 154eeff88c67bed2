/*
 * Looks up by name the shader values that lighting code writes and keeps the answers in one
 * struct. The first LightingParams call runs Resolve, which sends each name to the built-in
 * vectors, the built-in matrices, the property names or the keywords; later calls return the same
 * struct. The results are plain ints from separate lookups, so each must go to the setter of its
 * own kind.
 */
#include "Runtime/Lighting/LightingShaderParams.h"

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
int Vector(const char* name)
{
    int index = -1;
    const bool found = IsBuiltinVectorParam(name, &index);
    // The names are literals in Resolve, so a miss means that list and the built-in parameters
    // disagree; it shows here and not at a later write.
    ZANTH_ASSERT(found);
    (void)found;
    return index;
}

int Matrix(const char* name)
{
    int index = -1;
    const bool found = IsBuiltinMatrixParam(name, &index);
    ZANTH_ASSERT(found);
    (void)found;
    return index;
}

int Property(const char* name)
{
    FastPropertyName property;
    return property.Init(name);
}

LightingShaderParams Resolve()
{
    LightingShaderParams p;
    p.worldSpaceLightPos0 = Vector("_WorldSpaceLightPos0");
    p.lightColor0 = Vector("_LightColor0");
    p.shAr = Vector("zanth_SHAr");
    p.shAg = Vector("zanth_SHAg");
    p.shAb = Vector("zanth_SHAb");
    p.shBr = Vector("zanth_SHBr");
    p.shBg = Vector("zanth_SHBg");
    p.shBb = Vector("zanth_SHBb");
    p.shC = Vector("zanth_SHC");
    p.lightPosX0 = Vector("zanth_4LightPosX0");
    p.lightPosY0 = Vector("zanth_4LightPosY0");
    p.lightPosZ0 = Vector("zanth_4LightPosZ0");
    p.lightAtten0 = Vector("zanth_4LightAtten0");
    p.vertexLightColor[0] = Vector("zanth_LightColor0");
    p.vertexLightColor[1] = Vector("zanth_LightColor1");
    p.vertexLightColor[2] = Vector("zanth_LightColor2");
    p.vertexLightColor[3] = Vector("zanth_LightColor3");
    p.fogStart = Vector("zanth_FogStart");
    p.fogEnd = Vector("zanth_FogEnd");
    p.fogDensity = Vector("zanth_FogDensity");
    p.fogColor = Vector("zanth_FogColor");
    p.lightMatrix0 = Matrix("_LightMatrix0");
    p.lightTexture0 = Property("_LightTexture0");
    p.lightTextureB0 = Property("_LightTextureB0");
    p.haloFalloff = Property("_HaloFalloff");
    p.vertexLightOn = ShaderKeywords::Create("VERTEXLIGHT_ON");
    return p;
}
} // namespace

const LightingShaderParams& LightingParams()
{
    // A function-local static is initialised once, even when threads race for the first call, and
    // the names are not looked up again afterwards.
    static const LightingShaderParams params = Resolve();
    return params;
}
