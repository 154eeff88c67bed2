#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"

// The fixed tables of a compute shader: at most this many constant buffers per shader and entries of each
// resource kind per kernel.
enum
{
    kMaxComputeTableEntries = 16
};

struct ComputeShaderResource
{
    FastPropertyName name;
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(bindPoint);
    }
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0;
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(sampler);
        TRANSFER(bindPoint);
    }
};

template<class T>
using ComputeVector = std::vector<T, StlAllocator<T, kMemShader>>;

struct ComputeShaderKernel
{
    FastPropertyName name;
    ComputeVector<ComputeShaderResource> cbs;
    ComputeVector<ComputeShaderResource> textures;
    ComputeVector<ComputeShaderBuiltinSampler> builtinSamplers;
    ComputeVector<ComputeShaderResource> inBuffers;
    ComputeVector<ComputeShaderResource> outBuffers;
    DynamicArray<uint8_t> code;

    ComputeShaderKernel() : code(kMemShader) {}

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderParam
{
    FastPropertyName name;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(type);
        TRANSFER(offset);
        TRANSFER(arraySize);
        TRANSFER(rowCount);
        TRANSFER(colCount);
    }
};

struct ComputeShaderCB
{
    FastPropertyName name;
    int32_t byteSize = 0;
    ComputeVector<ComputeShaderParam> params;

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(byteSize);
        TRANSFER(params);
    }
};

// One kernel's binding table: words the device's dispatch operations read.
struct ComputeKernelBindings
{
    enum
    {
        kProgram = 0,
        kConstantBufferBindPoints = 1,
        kTextureBindPoints = 17,
        kTextureIDs = 33,
        kBuiltinSamplers = 49,
        kInBufferBindPoints = 65,
        kInBufferIDs = 81,
        kOutBufferBindPoints = 97,
        kOutBufferIDs = 113,
        kOutBufferCounters = 129,
        kWordCount = 145,
    };
    // Word 0 holds the device program handle; a handle is stored whole beside the table so that 64-bit
    // handles survive.
    uint32_t words[kWordCount];
    void* program;
};

// Precompiled compute kernels with their resource bind points and the layout of the shader's constant
// buffers. Loading asks the device for a program per kernel and the constant buffers; nothing here
// dispatches.
class ComputeShader : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ComputeShader(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ComputeShader() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CreateDeviceResources();
    void ReleaseDeviceResources();

    ComputeVector<ComputeShaderKernel>& GetKernels() { return m_Kernels; }
    ComputeVector<ComputeShaderCB>& GetConstantBuffers() { return m_ConstantBuffers; }
    const ComputeKernelBindings* GetKernelBindings() const { return m_Bindings; }
    int GetKernelCount() const { return m_KernelCount; }
    const uint8_t* GetConstantBufferMemory() const { return m_CBMemory; }
    uint32_t GetConstantBufferMemorySize() const { return m_CBMemorySize; }
    uint32_t GetConstantBufferOffset(int index) const { return m_CBOffsets[index]; }
    uint32_t GetConstantBufferSize(int index) const { return m_CBSizes[index]; }

private:
    // False (with an error) when a count read from the asset exceeds the fixed tables.
    bool FitsTables() const;

    ComputeVector<ComputeShaderKernel> m_Kernels;
    ComputeVector<ComputeShaderCB> m_ConstantBuffers;
    ComputeKernelBindings* m_Bindings = nullptr;
    int m_KernelCount = 0;
    uint8_t* m_CBMemory = nullptr;
    uint32_t m_CBMemorySize = 0;
    uint32_t m_DirtyMask = 0;
    uint32_t m_CBOffsets[kMaxComputeTableEntries] = {};
    uint32_t m_CBSizes[kMaxComputeTableEntries] = {};
    void* m_DeviceCBs[kMaxComputeTableEntries] = {};
    bool m_HasDeviceCBs = false;
};
