/*
 * Maps parameter names to per-draw built-in slots and records in each slot where the program reads
 * it. The name lookup picks the slot, and a repeated name overwrites the earlier record.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"

bool BuiltinShaderParamIndices::CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols,
                                                 int constantBufferID)
{
    int index = 0;
    if (!IsBuiltinPerDrawMatrixParam(name, &index))
        return false;
    // A slot counts as present by gpuIndex alone, so a negative index stored here would leave it
    // absent for IsValid and HasAny.
    mat[index].gpuIndex = gpuIndex;
    mat[index].rows = int16_t(rows);
    mat[index].cols = int16_t(cols);
    mat[index].cbID = constantBufferID;
    return true;
}

bool BuiltinShaderParamIndices::CheckVectorParam(const char* name, int gpuIndex, int dim, int constantBufferID)
{
    int index = 0;
    if (!IsBuiltinPerDrawExtraParam(name, &index))
        return false;
    vec[index].gpuIndex = gpuIndex;
    vec[index].dim = int16_t(dim);
    vec[index].cbID = constantBufferID;
    return true;
}

bool BuiltinShaderParamIndices::HasAny() const
{
    for (const MatrixParamData& data : mat)
        if (data.IsValid())
            return true;
    for (const VectorParamData& data : vec)
        if (data.IsValid())
            return true;
    return false;
}
