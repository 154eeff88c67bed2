#pragma once

#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Visits only the persistent pointers of an object, handing each to a functor with the meta flags in
// force (a field's flags are ORed onto its father's); with write-back each pointer takes the
// functor's answer.
class PPtrRemapTransfer
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsRemapping = true;
    static constexpr bool kIsTypeTreeTransfer = false;

    PPtrRemapTransfer(uint32_t flags, bool writeBack) : m_Flags(flags), m_WriteBack(writeBack)
    {
        m_MetaFlags.reserve(4);
        m_MetaFlags.push_back(0);
    }
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return true; }
    bool IsWritingPPtr() const { return m_WriteBack; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    void SetVersion(int) {}
    void Align() {}
    void TransferTypeless(uint32_t*, const char*, TransferMetaFlags = 0) {}
    void TransferTypelessData(uint32_t, void*) {}

    // Pushes (flags OR current) as the current meta flags; PopMetaFlag restores the previous.
    void PushMetaFlag(TransferMetaFlags flags) { m_MetaFlags.push_back(flags | m_MetaFlags.back()); }
    void PopMetaFlag() { m_MetaFlags.pop_back(); }
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags.back(); }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0)
    {
        if constexpr (!MightContainPPtr<T>())
        {
            (void)data;
            (void)name;
            (void)metaFlags;
        }
        else
        {
            (void)name;
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            if constexpr (IsPPtrType<T>::value)
                SerializeTraits<T>::Transfer(data, *this);
            else if constexpr (IsSequenceType<T>::value)
            {
                for (auto& element : data)
                    Transfer(element, "data");
            }
            else if constexpr (IsSetType<T>::value || IsMapType<T>::value)
            {
                // Keys may change: remap copies and rebuild the container.
                typedef typename ContainerElement<T>::Type Element;
                std::vector<Element, StlAllocator<Element, kMemTempAlloc>> elements(data.begin(), data.end());
                for (Element& element : elements)
                    Transfer(element, "data");
                if (m_WriteBack)
                {
                    data.clear();
                    for (Element& element : elements)
                        data.insert(std::move(element));
                }
            }
            else if constexpr (IsPairType<T>::value)
            {
                Transfer(data.first, "first");
                Transfer(data.second, "second");
            }
            else
                data.Transfer(*this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }

    // A pointer's id as the functor answers it, under the meta flags in force; kept only with write-back.
    void TransferInstanceID(InstanceID& id)
    {
        InstanceID mapped = m_Functor->GenerateInstanceID(id, GetMetaFlags());
        if (m_WriteBack)
            id = mapped;
    }

private:
    uint32_t m_Flags;
    GenerateIDFunctor* m_Functor = nullptr;
    DynamicArray<TransferMetaFlags> m_MetaFlags{kMemTempAlloc};
    bool m_WriteBack;
};
