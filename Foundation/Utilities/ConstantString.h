#pragma once

#include <cstdint>
#include <cstring>

#include "Foundation/Memory/MemoryLabel.h"

// Immutable shared string of object names: one word that points either at an entry of the common
// string table (bit 0 clear, never freed through the string) or at the characters of a reference-counted
// heap block (bit 0 set). Copying a name never copies characters.
class ConstantString
{
public:
    ConstantString();
    ConstantString(const char* text, MemoryLabel label) : m_Word(0) { Assign(text, label); }
    ConstantString(const ConstantString& other) : m_Word(0) { AssignShared(other); }
    ConstantString& operator=(const ConstantString& other)
    {
        if (this != &other)
            AssignShared(other);
        return *this;
    }
    ~ConstantString() { Cleanup(); }

    // Points at the common empty string.
    void Create();
    // Shares a common entry equal to the text, or makes a heap copy under the label.
    void Assign(const char* text, MemoryLabel label);
    // The same for the first length characters of text, up to a zero among them (text needs no end).
    void Assign(const char* text, size_t length, MemoryLabel label);
    // Shares the other's word, counting one more holder of a heap block.
    void AssignShared(const ConstantString& other);
    // Drops this holder; the last holder frees the heap block.
    void Cleanup();

    const char* c_str() const { return reinterpret_cast<const char*>(m_Word & ~uintptr_t(1)); }
    bool empty() const { return c_str() == nullptr || c_str()[0] == '\0'; }
    bool IsShared() const { return (m_Word & 1) == 0; }
    uintptr_t GetWord() const { return m_Word; }

    bool operator==(const char* text) const { return std::strcmp(c_str(), text) == 0; }
    bool operator==(const ConstantString& other) const
    {
        return m_Word == other.m_Word || std::strcmp(c_str(), other.c_str()) == 0;
    }

private:
    uintptr_t m_Word = 0;
};

// Table of names common enough to be shared by every ConstantString: "" at 0, "TextMesh" at 1.
namespace CommonStringTable
{
// Makes the table with its two entries (the foundation's start-up); safe to call again.
void Initialize();
// Frees every entry and the table (the foundation's shut-down).
void Cleanup();
// Appends an owned copy of the text.
void Add(const char* text);
// The first entry: the empty string.
const char* GetFirst();
// The table's copy equal to the text, or null.
const char* Find(const char* text);
// The table's copy equal to the length characters of text (none of them zero), or null.
const char* Find(const char* text, size_t length);
}

// The common empty string, without a holder to drop first.
inline ConstantString::ConstantString() : m_Word(reinterpret_cast<uintptr_t>(CommonStringTable::GetFirst())) {}
