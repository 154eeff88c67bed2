/*
 * Fills a store of built-in parameter values with its defaults and keeps the one global pointer
 * that decides which store lookups read.
 */
#include "Runtime/Shaders/BuiltinShaderParamValues.h"

#include <cstring>

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    std::memset(m_Vectors, 0, sizeof(m_Vectors));
    std::memset(m_Matrices, 0, sizeof(m_Matrices));
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecLightPosition0 + i].x = 1.0f;
    m_Scale = Vector4f(0, 0, 0, 0);
}

void BuiltinShaderParamValues::SetMatrix(int index, const float m[16])
{
    std::memcpy(m_Matrices[index].m_Data, m, sizeof(float) * 16);
}

namespace
{
BuiltinShaderParamValues* gCurrent = nullptr;

BuiltinShaderParamValues& NeutralValues()
{
    static BuiltinShaderParamValues values;
    return values;
}
}

BuiltinShaderParamValues& GetBuiltinParamValues()
{
    return gCurrent ? *gCurrent : NeutralValues();
}

void SetBuiltinParamValues(BuiltinShaderParamValues* values)
{
    // Only the pointer is kept: the store must outlive its installation, or be replaced before it
    // is destroyed.
    gCurrent = values;
}
