#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/TexEnv.h"

// The device's values of the built-in shader parameters, indexed like the built-in name tables. Every
// device owns one; property lookups read the current device's store.
class BuiltinShaderParamValues
{
public:
    // Every vector and matrix zero except x of the eight light positions (1.0); texture entries empty.
    BuiltinShaderParamValues();

    Vector4f& GetVector(int index) { return m_Vectors[index]; }
    const Vector4f& GetVector(int index) const { return m_Vectors[index]; }
    Matrix4x4f& GetMatrix(int index) { return m_Matrices[index]; }
    const Matrix4x4f& GetMatrix(int index) const { return m_Matrices[index]; }
    TexEnv& GetTexEnv(int index) { return m_TexEnvs[index]; }
    const TexEnv& GetTexEnv(int index) const { return m_TexEnvs[index]; }
    // The per-draw extra value "zanth_Scale".
    Vector4f& GetScale() { return m_Scale; }
    const Vector4f& GetScale() const { return m_Scale; }

    void SetVector(int index, float x, float y, float z, float w) { m_Vectors[index] = Vector4f(x, y, z, w); }
    void SetMatrix(int index, const float m[16]);
    // A built-in texture counts as set when its id is not 0.
    bool IsTextureSet(int index) const { return m_TexEnvs[index].m_TextureID != 0; }

private:
    Vector4f m_Vectors[kBuiltinVectorParamCount];
    Matrix4x4f m_Matrices[kBuiltinMatrixParamCount];
    TexEnv m_TexEnvs[kBuiltinTexEnvParamCount];
    Vector4f m_Scale;
};

// Vector indices the engine itself writes.
enum
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecLightSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecProjectionParams = 36,
    kShaderVecFogStart = 73,
    kShaderVecFogEnd = 74,
    kShaderVecFogDensity = 75,
    kShaderVecFogColor = 76,
    kShaderVecFFColor = 101,
    kShaderVecFFTextureEnvColor0 = 102,
    kShaderVecFFMatEmission = 110,
    kShaderVecFFMatAmbient = 111,
    kShaderVecFFMatDiffuse = 112,
    kShaderVecFFMatSpecular = 113,
    kShaderVecFFMatShininess = 114,
    kShaderVecFFAlphaTestRef = 115,
    kShaderVecFFFogColor = 116,
    kShaderVecFFFogParams = 117,
};

// Matrix indices the engine itself writes.
enum
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
};

// The store property lookups read: the current device's, or a neutral one while no device exists.
BuiltinShaderParamValues& GetBuiltinParamValues();
// Installs the store of the current device (null goes back to the neutral one).
void SetBuiltinParamValues(BuiltinShaderParamValues* values);
