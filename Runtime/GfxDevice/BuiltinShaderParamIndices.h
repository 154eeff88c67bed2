#pragma once

#include <cstdint>

#include "Runtime/Shaders/BuiltinShaderParams.h"

// Where a program reads the per-draw built-ins: fifteen per-draw matrices then "zanth_Scale".
struct BuiltinShaderParamIndices
{
    struct MatrixParamData
    {
        int32_t gpuIndex = -1;
        int16_t rows = 0;
        int16_t cols = 0;
        int32_t cbID = -1;

        bool IsValid() const { return gpuIndex >= 0; }
    };
    struct VectorParamData
    {
        int32_t gpuIndex = -1;
        int16_t dim = 0;
        int32_t cbID = -1;

        bool IsValid() const { return gpuIndex >= 0; }
    };

    MatrixParamData mat[kBuiltinPerDrawMatrixParamCount];
    VectorParamData vec[kBuiltinPerDrawExtraParamCount];

    // Records a per-draw matrix uniform; false (nothing recorded) for any other name.
    bool CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols, int constantBufferID);
    // Records "zanth_Scale"; false for any other name.
    bool CheckVectorParam(const char* name, int gpuIndex, int dim, int constantBufferID);
    // True once any per-draw built-in has a place.
    bool HasAny() const;
};

// Per-draw matrix indices.
enum
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV,
    kShaderInstanceMatM,
    kShaderInstanceMatInvM,
    kShaderInstanceMatTransMV,
    kShaderInstanceMatInvTransMV,
    kShaderInstanceMatTexture0,
    kShaderInstanceMatNormalMatrix = 14,
    kShaderInstanceMatCount = 15,
};
