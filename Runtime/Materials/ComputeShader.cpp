/*
 * Loads compute shader assets and turns their kernels and constant buffer descriptions into device
 * programs, per-kernel binding tables and a block of constant buffer memory. The kernel and
 * constant buffer lists are what is stored; the rest is derived from them. AwakeFromLoad releases
 * the derived state and builds it again, so waking an object twice replaces its resources.
 * Creation first checks that the lists fit the fixed-size tables, and it falls back on the release
 * path when a buffer size is refused.
 */
#include "Runtime/Materials/ComputeShader.h"

#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

// The order of these lines is the order of the fields in the stored data.
template<class TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(cbs);
    TRANSFER(textures);
    TRANSFER(builtinSamplers);
    TRANSFER(inBuffers);
    TRANSFER(outBuffers);
    transfer.Transfer(code, "code", 1); // meta flag 1: shown as one block
    // The code is a run of bytes of any length, so padding is needed for whatever follows it, such
    // as the next kernel in the list, to start aligned.
    transfer.Align();
}

void ComputeShader::RegisterClass() { RegisterObjectClass<ComputeShader>(kConcreteClass); }

ComputeShader::ComputeShader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

ComputeShader::~ComputeShader()
{
    ReleaseDeviceResources();
}

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return; // no persistent pointers below the name
    else
    {
        transfer.Transfer(m_Kernels, "kernels");
        transfer.Transfer(m_ConstantBuffers, "constantBuffers");
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ComputeShader)

void ComputeShader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Must come before creation, which overwrites the pointers and the kernel count without
    // freeing what they held.
    ReleaseDeviceResources();
    CreateDeviceResources();
}

bool ComputeShader::FitsTables() const
{
    // Accepts a count up to and including the limit; otherwise logs it and returns false. A null
    // kernel name means the list belongs to the whole shader.
    auto fits = [this](size_t count, const char* what, const char* kernel) {
        if (count <= size_t(kMaxComputeTableEntries))
            return true;
        ZANTH_LOG_ERROR("Compute shader '%s': %s%s has %u %s, at most %d are supported.", GetName(),
                        kernel ? "kernel " : "", kernel ? kernel : "", unsigned(count),
                        what, int(kMaxComputeTableEntries));
        return false;
    };
    if (!fits(m_ConstantBuffers.size(), "constant buffers", nullptr))
        return false;
    for (const ComputeShaderKernel& kernel : m_Kernels)
    {
        const char* name = FastPropertyName::GetName(kernel.name.index);
        // The checks short-circuit, so only the first list that is too long is reported.
        if (!fits(kernel.cbs.size(), "constant buffer bindings", name) || !fits(kernel.textures.size(), "textures", name) ||
            !fits(kernel.builtinSamplers.size(), "built-in samplers", name) ||
            !fits(kernel.inBuffers.size(), "input buffers", name) || !fits(kernel.outBuffers.size(), "output buffers", name))
            return false;
    }
    return true;
}

void ComputeShader::CreateDeviceResources()
{
    m_DirtyMask = 0;
    m_CBMemorySize = 0;
    // The tables have room for 16 entries of each kind; an asset that declares more is not loaded onto the
    // device at all rather than written past them.
    if (!FitsTables())
        return;

    // In batch mode the tables are still built, with the null device's null programs.
    GfxDevice& device = GetGfxDevice();
    m_KernelCount = int(m_Kernels.size());
    if (m_KernelCount > 0)
    {
        m_Bindings = static_cast<ComputeKernelBindings*>(
            ZANTH_MALLOC(kMemShader, sizeof(ComputeKernelBindings) * size_t(m_KernelCount)));
        // Zeroed so that entries beyond a kernel's own lists have a defined value.
        std::memset(m_Bindings, 0, sizeof(ComputeKernelBindings) * size_t(m_KernelCount));
    }
    for (int k = 0; k < m_KernelCount; ++k)
    {
        const ComputeShaderKernel& kernel = m_Kernels[size_t(k)];
        ComputeKernelBindings& table = m_Bindings[k];
        uint32_t* words = table.words;
        table.program = device.CreateComputeProgram(kernel.code.data(), kernel.code.size());
        // The word keeps only 32 bits of the pointer. ReleaseDeviceResources destroys the program
        // through table.program instead.
        words[ComputeKernelBindings::kProgram] = uint32_t(reinterpret_cast<uintptr_t>(table.program));

        // Constant buffer words are indexed by the buffer's place in the shader-wide list, not in
        // the kernel's own. Slots the kernel does not use must therefore be marked: if it binds
        // only the third buffer, at point 0, slot 2 holds 0 and the others keep the value of -1.
        for (int j = 0; j < kMaxComputeTableEntries; ++j)
            words[ComputeKernelBindings::kConstantBufferBindPoints + j] = uint32_t(-1);
        for (const ComputeShaderResource& cb : kernel.cbs)
            for (size_t j = 0; j < m_ConstantBuffers.size(); ++j)
                if (m_ConstantBuffers[j].name.index == cb.name.index)
                {
                    words[ComputeKernelBindings::kConstantBufferBindPoints + j] = uint32_t(cb.bindPoint);
                    break;
                }
        for (size_t i = 0; i < kernel.textures.size(); ++i)
            words[ComputeKernelBindings::kTextureBindPoints + i] = uint32_t(kernel.textures[i].bindPoint);
        // Packs the sampler into the upper 16 bits and the bind point into the lower: sampler 2 at
        // point 3 gives 0x00020003. The bind point has to fit in 16 bits, or it would run into the
        // sampler.
        for (size_t i = 0; i < kernel.builtinSamplers.size(); ++i)
            words[ComputeKernelBindings::kBuiltinSamplers + i] =
                (uint32_t(kernel.builtinSamplers[i].sampler) << 16) | uint32_t(kernel.builtinSamplers[i].bindPoint);
        for (size_t i = 0; i < kernel.inBuffers.size(); ++i)
            words[ComputeKernelBindings::kInBufferBindPoints + i] = uint32_t(kernel.inBuffers[i].bindPoint);
        for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
            words[ComputeKernelBindings::kOutBufferBindPoints + i] = uint32_t(kernel.outBuffers[i].bindPoint);
    }

    // Sizes come from the file: a buffer larger than the device can bind is refused before anything is
    // allocated (64 KiB where the device does not say).
    const int64_t maxBufferSize =
        gGraphicsCaps.gles.maxUniformBlockSize > 0 ? gGraphicsCaps.gles.maxUniformBlockSize : 64 * 1024;
    uint32_t size = 0;
    for (size_t j = 0; j < m_ConstantBuffers.size(); ++j)
    {
        const int32_t byteSize = m_ConstantBuffers[j].byteSize;
        // The sum is taken in 64 bits so that it cannot wrap before it is compared, and the
        // negative check comes first because the size is cast to unsigned.
        if (byteSize < 0 || byteSize > maxBufferSize || uint64_t(size) + uint64_t(byteSize) > uint64_t(INT32_MAX))
        {
            ZANTH_LOG_ERROR("Compute shader '%s': constant buffer %s has an invalid size %d.", GetName(),
                            FastPropertyName::GetName(m_ConstantBuffers[j].name.index), byteSize);
            // The programs and tables already exist at this point, so they are undone and no
            // half-built shader remains.
            ReleaseDeviceResources();
            return;
        }
        // Buffers lie back to back in one block: sizes 64 and 32 get offsets 0 and 64, for a total
        // of 96.
        m_CBOffsets[j] = size;
        m_CBSizes[j] = uint32_t(byteSize);
        size += uint32_t(byteSize);
    }
    m_CBMemorySize = size;
    // At least one byte is requested, so a shader without constant buffers does not ask for an
    // empty allocation.
    m_CBMemory = static_cast<uint8_t*>(ZANTH_MALLOC(kMemShader, size > 0 ? size : 1));
    std::memset(m_CBMemory, 0, size);
    if (HasGfxDevice())
    {
        device.CreateComputeConstantBuffers(unsigned(m_ConstantBuffers.size()), m_CBSizes, m_DeviceCBs);
        // Records that the handles were created, so the release path destroys them only in that
        // case.
        m_HasDeviceCBs = true;
    }
}

void ComputeShader::ReleaseDeviceResources()
{
    if (m_Bindings != nullptr)
    {
        // The programs go before the table, since the table holds the only pointers to them.
        for (int k = 0; k < m_KernelCount; ++k)
            GetGfxDevice().DestroyComputeProgram(m_Bindings[k].program);
        ZANTH_FREE(kMemShader, m_Bindings);
    }
    // Pointers, counts and flags all return to their empty state, so a second call, such as the
    // destructor's after a refused load, finds nothing left to free.
    m_Bindings = nullptr;
    m_KernelCount = 0;
    if (m_HasDeviceCBs)
        GetGfxDevice().DestroyComputeConstantBuffers(unsigned(m_ConstantBuffers.size()), m_DeviceCBs);
    m_HasDeviceCBs = false;
    for (void*& handle : m_DeviceCBs)
        handle = nullptr;
    if (m_CBMemory != nullptr)
        ZANTH_FREE(kMemShader, m_CBMemory);
    m_CBMemory = nullptr;
    m_CBMemorySize = 0;
    m_DirtyMask = 0;
}
