#pragma once

// The shader values lights and render settings write: indices of the device's built-in vectors and
// matrices, and the ids of the global sheet's properties. Resolved by name on first use.
struct LightingShaderParams
{
    // built-in vectors
    int worldSpaceLightPos0, lightColor0;
    int shAr, shAg, shAb, shBr, shBg, shBb, shC;
    int lightPosX0, lightPosY0, lightPosZ0, lightAtten0;
    int vertexLightColor[4]; // "zanth_LightColor0" to 3
    int fogStart, fogEnd, fogDensity, fogColor;
    // built-in matrices
    int lightMatrix0;
    // global properties
    int lightTexture0, lightTextureB0, haloFalloff;
    // keywords
    int vertexLightOn;
};

const LightingShaderParams& LightingParams();
