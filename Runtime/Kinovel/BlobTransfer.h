/*
 * Lets one description of a record's fields serve three jobs, chosen at compile time by the stream
 * type: describing the type tree, reading and writing. Callers pass callbacks that name the
 * fields, and the walker wraps them in nodes, counts and allocations as the stream needs. The
 * order of the calls is the order in the stream, so it has to be the same for all three. When
 * reading, stored data that has no place in memory is still consumed, which keeps the following
 * fields aligned with the stream.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/Kinovel/OffsetPtr.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

namespace kinovel
{
// Walks a blob record tree's fields through one stream: plain fields go straight to it, nodes, fixed
// arrays, blob arrays and referenced records take the stream's own form.
template<class TransferFunction>
class BlobWalker
{
public:
    static constexpr bool kTree = TransferFunction::kIsTypeTreeTransfer;
    static constexpr bool kRead = TransferFunction::kIsReading;

    BlobWalker(TransferFunction& transfer, memory::Allocator& allocator) : m_Transfer(transfer), m_Allocator(allocator) {}

    // The body runs for every stream, but only a type tree sees the node itself; in read and
    // written data a node takes no space.
    template<class Body>
    void Node(const char* name, const char* type, const void* field, Body&& body)
    {
        if constexpr (kTree)
            m_Transfer.BeginTransfer(name, type, field, 0);
        body();
        if constexpr (kTree)
            m_Transfer.EndTransfer();
    }

    template<class T>
    void Value(T& value, const char* name) { m_Transfer.Transfer(value, name); }

    void Version(int version)
    {
        if constexpr (kTree)
            m_Transfer.SetVersion(version);
    }

    void Float4(float4& v, const char* name)
    {
        Node(name, "float4", &v, [&] {
            Value(v.x, "x");
            Value(v.y, "y");
            Value(v.z, "z");
            Value(v.w, "w");
        });
    }

    void Xform(xform& v, const char* name)
    {
        Node(name, "xform", &v, [&] {
            Float4(v.t, "t");
            Float4(v.q, "q");
            Float4(v.s, "s");
        });
    }

    // A fixed-length array: the length is stored as its count; a read keeps the first slots of a longer
    // one and leaves the rest of a shorter one as they were.
    template<class T, size_t N, class Element>
    void StaticArray(T (&slots)[N], const char* name, size_t elementBytes, Element&& element)
    {
        Node(name, "staticvector", slots, [&] {
            if constexpr (kTree)
            {
                // A type tree needs the element's layout just once, so the first slot stands for
                // all of them.
                int32_t size = int32_t(N);
                m_Transfer.BeginArrayTransfer("Array", "Array", &size, 0);
                element(slots[0], "data");
                m_Transfer.EndArrayTransfer();
            }
            else if constexpr (kRead)
            {
                const size_t count = ReadCount(elementBytes);
                for (size_t i = 0; i < count; ++i)
                {
                    if (i < N)
                        element(slots[i], "data");
                    else
                    {
                        // Elements past the last slot are read into a temporary: with 4 slots and
                        // 6 stored elements, the last two are consumed and dropped.
                        T surplus{};
                        element(surplus, "data");
                    }
                }
            }
            else
            {
                int32_t size = int32_t(N);
                m_Transfer.Transfer(size, "size");
                for (T& slot : slots)
                    element(slot, "data");
            }
        });
    }

    // A count and the elements, the elements read into a block of the allocator.
    template<class T, class Element>
    void Blob(BlobArray<T>& array, const char* name, size_t elementBytes, Element&& element)
    {
        Node(name, "vector", &array, [&] {
            if constexpr (kTree)
            {
                int32_t size = 0;
                T sample{};
                m_Transfer.BeginArrayTransfer("Array", "Array", &size, 0);
                element(sample, "data");
                m_Transfer.EndArrayTransfer();
            }
            else if constexpr (kRead)
            {
                const size_t count = ReadCount(elementBytes);
                T* elements = count == 0 ? nullptr
                                         : static_cast<T*>(m_Allocator.Allocate(count * sizeof(T), alignof(T)));
                // A failed allocation leaves an empty array, while the loop below still runs over
                // the stored count.
                array.count = elements != nullptr ? uint32_t(count) : 0;
                array.data.Set(elements);
                for (size_t i = 0; i < count; ++i)
                {
                    if (elements != nullptr)
                        element(*new (elements + i) T(), "data");
                    else
                    {
                        T skipped{};
                        element(skipped, "data");
                    }
                }
            }
            else
            {
                int32_t size = int32_t(array.count);
                m_Transfer.Transfer(size, "size");
                for (T& value : array)
                    element(value, "data");
            }
        });
    }

    // A referenced record, stored as its fields under "data"; a missing one is made on reading and
    // written as a default one.
    template<class T, class Body>
    void Referenced(OffsetPtr<T>& pointer, const char* name, const char* type, Body&& body)
    {
        Node(name, "OffsetPtr", &pointer, [&] {
            // Takes the fields when there is no record: a type tree or a write then sees default
            // values, and a read whose allocation failed still moves through the stream.
            T fallback;
            T* target = pointer.Get();
            if (target == nullptr && kRead)
            {
                if (void* memory = m_Allocator.Allocate(sizeof(T), alignof(T)))
                {
                    target = new (memory) T();
                    pointer.Set(target);
                }
            }
            if (target == nullptr)
                target = &fallback;
            Node("data", type, target, [&] { body(*target); });
        });
    }

    void Align() { m_Transfer.Align(); }

private:
    // Returns 0 for a count that is zero or negative, or when the reader does not have count *
    // elementBytes left, so a bad count never reaches the allocator. elementBytes must therefore
    // not exceed the smallest stored size of an element, or a valid array would come back empty.
    size_t ReadCount(size_t elementBytes)
    {
        int32_t count = 0;
        m_Transfer.Transfer(count, "size");
        if constexpr (kRead)
        {
            if (count <= 0 || !m_Transfer.GetCachedReader().CheckAvailable(size_t(count) * elementBytes))
                return 0;
        }
        return size_t(count);
    }

    // Both are held by reference, so the stream and the allocator must outlive the walker.
    TransferFunction& m_Transfer;
    memory::Allocator& m_Allocator;
};

} // namespace kinovel
