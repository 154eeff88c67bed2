#pragma once

#include <cstdint>
#include <cstring>

#include "Foundation/Memory/MemoryLabel.h"

// Immutable shared string of object names, in one of three forms: the characters of a short name kept
// in the string itself; or a word that points either at an entry of the common string table (bit 0
// clear, never freed through the string) or at the characters of a reference-counted heap block (bit 0
// set). Copying a longer name never copies characters.
class ConstantString
{
public:
    // Names of up to this many characters are kept in the string itself.
    static constexpr size_t kInlineCapacity = 14;

    ConstantString();
    ConstantString(const char* text, MemoryLabel label) { SetWord(0); Assign(text, label); }
    ConstantString(const ConstantString& other) { SetWord(0); AssignShared(other); }
    ConstantString& operator=(const ConstantString& other)
    {
        if (this != &other)
            AssignShared(other);
        return *this;
    }
    ~ConstantString() { Cleanup(); }

    // Points at the common empty string.
    void Create();
    // Shares a common entry equal to the text, keeps a short text in place, or makes a heap copy under
    // the label.
    void Assign(const char* text, MemoryLabel label);
    // The same for the first length characters of text, up to a zero among them (text needs no end).
    void Assign(const char* text, size_t length, MemoryLabel label);
    // Assign's answer for a text of 1 to kInlineCapacity characters that it keeps in place, given
    // without a call: false (nothing changed) when the text may be a common entry, holds a zero, or
    // the old form holds a heap block. Reads 16 bytes from text, which must be readable.
    bool KeepInPlace(const char* text, size_t length);
    // Shares the other's word, counting one more holder of a heap block; a short name is copied.
    void AssignShared(const ConstantString& other);
    // Drops this holder; the last holder frees the heap block.
    void Cleanup();

    const char* c_str() const { return IsInline() ? m_Bytes : reinterpret_cast<const char*>(GetWord() & ~uintptr_t(1)); }
    bool empty() const { return c_str() == nullptr || c_str()[0] == '\0'; }
    // True for an entry of the common table.
    bool IsShared() const { return !IsInline() && (GetWord() & 1) == 0; }
    // True for a short name kept in the string itself.
    bool IsInline() const { return m_Bytes[kTagByte] != 0; }
    // The word of the two pointing forms.
    uintptr_t GetWord() const
    {
        uintptr_t word;
        std::memcpy(&word, m_Bytes, sizeof(word));
        return word;
    }

    bool operator==(const char* text) const { return std::strcmp(c_str(), text) == 0; }
    bool operator==(const ConstantString& other) const
    {
        return (!IsInline() && !other.IsInline() && GetWord() == other.GetWord()) ||
               std::strcmp(c_str(), other.c_str()) == 0;
    }

private:
    // The last byte tells the forms apart: 0 for a word, kInlineTag for characters in place.
    static constexpr size_t kSize = 16;
    static constexpr size_t kTagByte = kSize - 1;
    static constexpr char kInlineTag = 1;

    void SetWord(uintptr_t word)
    {
        std::memcpy(m_Bytes, &word, sizeof(word));
        m_Bytes[kTagByte] = 0;
    }
    // Keeps length characters (at most kInlineCapacity, none of them zero) in place.
    void SetInline(const char* text, size_t length);

    alignas(uintptr_t) char m_Bytes[kSize];
};

// Table of names common enough to be shared by every ConstantString: "" at 0, "TextMesh" at 1.
namespace CommonStringTable
{
// The first characters of the entries (most names start with none of them); the zero's is set while
// the table exists, as its first entry is "".
extern bool g_FirstCharacters[256];
// Makes the table with its two entries (the foundation's start-up); safe to call again.
void Initialize();
// Frees every entry and the table (the foundation's shut-down).
void Cleanup();
// Appends an owned copy of the text.
void Add(const char* text);
// The first entry (the empty string) while the table exists, else null.
extern const char* g_First;
const char* GetFirstSlow();
// The first entry: the empty string.
inline const char* GetFirst() { return g_First != nullptr ? g_First : GetFirstSlow(); }
// The table's copy equal to the text, or null.
const char* Find(const char* text);
// The table's copy equal to the length characters of text (none of them zero), or null.
const char* Find(const char* text, size_t length);
}

// The common empty string, without a holder to drop first.
inline ConstantString::ConstantString() { SetWord(reinterpret_cast<uintptr_t>(CommonStringTable::GetFirst())); }

inline bool ConstantString::KeepInPlace(const char* text, size_t length)
{
    using CommonStringTable::g_FirstCharacters;
    if (length - 1 >= kInlineCapacity || !g_FirstCharacters[0] || g_FirstCharacters[static_cast<unsigned char>(text[0])] ||
        (!IsInline() && (GetWord() & 1) != 0))
        return false;
    // All 16 bytes at once: those past the characters become zeros, and a zero among the characters
    // leaves the slow path to end the text there.
    typedef char Bytes __attribute__((vector_size(kSize)));
    static constexpr char kKeep[2 * kSize] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    Bytes bytes, keep;
    std::memcpy(&bytes, text, kSize);
    std::memcpy(&keep, kKeep + kSize - length, kSize);
    bytes &= keep;
    const Bytes zeros = (bytes == 0) & keep;
    uint64_t halves[2];
    std::memcpy(halves, &zeros, kSize);
    if ((halves[0] | halves[1]) != 0)
        return false;
    // The tag byte is past the characters, so a zero: or-ed in with the rest.
    constexpr Bytes kTag = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kInlineTag};
    bytes |= kTag;
    std::memcpy(m_Bytes, &bytes, kSize);
    return true;
}
