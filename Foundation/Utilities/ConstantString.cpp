#include "Foundation/Utilities/ConstantString.h"

#include <atomic>
#include <bit>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/DynamicArray.h"

namespace
{
// Heap block: 32-bit header {count (low 16 bits), label (high 16 bits)}, characters, terminating zero.
const size_t kHeaderSize = 4;
const uint32_t kMaxHolders = 0xFFFF;

DynamicArray<char*>* g_Table = nullptr;
using CommonStringTable::g_FirstCharacters;

// Copies length characters (1 to 14) into the zeroed 16 bytes of out with a few loads and stores that
// touch none past them; false when a zero lies among them.
bool CopyShortText(char* out, const char* text, size_t length)
{
    static_assert(std::endian::native == std::endian::little, "the zero search counts bytes from the low end");
    if (length >= 8)
    {
        uint64_t head, tail;
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + length - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + length - 8, &tail, 8);
    }
    else if (length >= 4)
    {
        uint32_t head, tail;
        std::memcpy(&head, text, 4);
        std::memcpy(&tail, text + length - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + length - 4, &tail, 4);
    }
    else
    {
        out[0] = text[0];
        out[length / 2] = text[length / 2];
        out[length - 1] = text[length - 1];
    }
    // The first zero byte (there is one: the bytes past the characters are zero) ends the text.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    uint64_t low, high;
    std::memcpy(&low, out, 8);
    std::memcpy(&high, out + 8, 8);
    const uint64_t lowZeros = (low - kOnes) & ~low & kHighs;
    const uint64_t highZeros = (high - kOnes) & ~high & kHighs;
    const size_t firstZero = lowZeros != 0 ? size_t(__builtin_ctzll(lowZeros)) / 8
                                           : 8 + size_t(__builtin_ctzll(highZeros)) / 8;
    return firstZero == length;
}

uint32_t* HeaderOf(uintptr_t word) { return reinterpret_cast<uint32_t*>((word & ~uintptr_t(1)) - kHeaderSize); }

uint32_t AtomicAdd(uint32_t* header, int32_t delta)
{
    std::atomic_ref<uint32_t> value(*header);
    return value.fetch_add(uint32_t(delta), std::memory_order_seq_cst) + uint32_t(delta);
}

// A fresh block with one holder of the length characters of text; returns the tagged word.
uintptr_t MakeBlock(const char* text, size_t length, MemoryLabel label)
{
    char* block = static_cast<char*>(AllocateWithLabel(length + kHeaderSize + 1, 16, label, 0, __FILE__, __LINE__));
    *reinterpret_cast<uint32_t*>(block) = 1u | (uint32_t(label) & 0xFFFF) << 16;
    std::memcpy(block + kHeaderSize, text, length);
    block[kHeaderSize + length] = '\0';
    return reinterpret_cast<uintptr_t>(block + kHeaderSize) | 1;
}
uintptr_t MakeBlock(const char* text, MemoryLabel label) { return MakeBlock(text, std::strlen(text), label); }

char* CopyText(const char* text, MemoryLabel label)
{
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(ZANTH_MALLOC(label, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}
}

void ConstantString::Create()
{
    Cleanup();
    SetWord(reinterpret_cast<uintptr_t>(CommonStringTable::GetFirst()));
}

void ConstantString::SetInline(const char* text, size_t length)
{
    std::memcpy(m_Bytes, text, length);
    std::memset(m_Bytes + length, 0, kTagByte - length);
    m_Bytes[kTagByte] = kInlineTag;
}

void ConstantString::Assign(const char* text, MemoryLabel label)
{
    Assign(text, text == nullptr ? 0 : std::strlen(text), label);
}

void ConstantString::Assign(const char* text, size_t length, MemoryLabel label)
{
    // Most names are short and start with no common entry's first character (the empty one's is the
    // zero): kept in place at once, copied up to a zero. The new form is made before the old one is
    // dropped: the text may be this string's own characters.
    if (text != nullptr && length - 1 < kInlineCapacity && g_Table != nullptr &&
        !g_FirstCharacters[static_cast<unsigned char>(text[0])])
    {
        char bytes[kSize] = {};
        if (CopyShortText(bytes, text, length))
        {
            bytes[kTagByte] = kInlineTag;
            Cleanup();
            std::memcpy(m_Bytes, bytes, kSize);
            return;
        }
    }
    length = text == nullptr ? 0 : strnlen(text, length);
    if (const char* common = CommonStringTable::Find(text, length))
    {
        Cleanup();
        SetWord(reinterpret_cast<uintptr_t>(common));
        return;
    }
    if (length <= kInlineCapacity)
    {
        char copy[kInlineCapacity];
        std::memcpy(copy, text, length);
        Cleanup();
        SetInline(copy, length);
        return;
    }
    uintptr_t word = MakeBlock(text, length, label);
    Cleanup();
    SetWord(word);
}

void ConstantString::AssignShared(const ConstantString& other)
{
    if (other.IsInline())
    {
        char copy[kSize];
        std::memcpy(copy, other.m_Bytes, kSize);
        Cleanup();
        std::memcpy(m_Bytes, copy, kSize);
        return;
    }
    uintptr_t word = other.GetWord();
    if ((word & 1) == 0)
    {
        Cleanup();
        SetWord(word);
        return;
    }
    uint32_t* header = HeaderOf(word);
    // The count has 16 bits; a block that already has every holder it can count gets a private copy.
    std::atomic_ref<uint32_t> value(*header);
    uint32_t current = value.load();
    while ((current & 0xFFFF) < kMaxHolders)
    {
        if (value.compare_exchange_weak(current, current + 1))
        {
            Cleanup();
            SetWord(word);
            return;
        }
    }
    uintptr_t copy = MakeBlock(other.c_str(), MemoryLabel(current >> 16));
    Cleanup();
    SetWord(copy);
}

void ConstantString::Cleanup()
{
    if (!IsInline())
    {
        uintptr_t word = GetWord();
        if (word & 1)
        {
            uint32_t* header = HeaderOf(word);
            uint32_t after = AtomicAdd(header, -1);
            if ((after & 0xFFFF) == 0)
                FreeWithLabel(header, MemoryLabel(after >> 16));
        }
    }
    SetWord(0);
}

namespace CommonStringTable
{
bool g_FirstCharacters[256] = {};

void Initialize()
{
    if (g_Table != nullptr)
        return;
    g_Table = ZANTH_NEW(DynamicArray<char*>, kMemStaticString)(kMemStaticString);
    Add("");
    Add("TextMesh");
}

void Cleanup()
{
    if (g_Table == nullptr)
        return;
    for (char* entry : *g_Table)
        ZANTH_FREE(kMemStaticString, entry);
    ZANTH_DELETE(g_Table, kMemStaticString);
    g_Table = nullptr;
    g_First = nullptr;
    std::memset(g_FirstCharacters, 0, sizeof(g_FirstCharacters));
}

void Add(const char* text)
{
    if (g_Table == nullptr)
        Initialize();
    g_Table->push_back(CopyText(text, kMemStaticString));
    g_FirstCharacters[static_cast<unsigned char>(text[0])] = true;
    g_First = (*g_Table)[0];
}

const char* g_First = nullptr;

const char* GetFirstSlow()
{
    if (g_Table == nullptr)
        Initialize();
    return (*g_Table)[0];
}

const char* Find(const char* text)
{
    if (g_Table == nullptr)
        Initialize();
    for (char* entry : *g_Table)
        if (std::strcmp(entry, text) == 0)
            return entry;
    return nullptr;
}

const char* Find(const char* text, size_t length)
{
    if (g_Table == nullptr)
        Initialize();
    if (length == 0)
        return (*g_Table)[0];
    if (!g_FirstCharacters[static_cast<unsigned char>(text[0])])
        return nullptr;
    // An entry that matches all length characters is at least that long, so its end can be read.
    for (char* entry : *g_Table)
        if (entry[0] == text[0] && std::strncmp(entry, text, length) == 0 && entry[length] == '\0')
            return entry;
    return nullptr;
}
}
