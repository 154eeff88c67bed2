#pragma once

#include <cstddef>

// The per-parse store of token strings ("ALLOC_TEMP_STRINGS"): blocks of 0x8000 bytes under "TempAlloc",
// strings packed with alignment 1. Freeing the newest string reclaims its bytes; everything else goes at
// once when the arena is destroyed.
class TokenStringArena
{
public:
    explicit TokenStringArena(size_t blockSize = 0x8000, const char* name = "ALLOC_TEMP_STRINGS");
    ~TokenStringArena();
    TokenStringArena(const TokenStringArena&) = delete;
    TokenStringArena& operator=(const TokenStringArena&) = delete;

    // A NUL-terminated copy of length bytes of text, or null when memory runs out.
    char* CopyString(const char* text, size_t length);
    // Gives a string back; only the newest string's bytes are reused.
    void Free(const char* string);
    // The arena's name.
    const char* GetName() const { return m_Name; }

private:
    struct Block;
    Block* m_Blocks = nullptr;
    size_t m_BlockSize;
    const char* m_Name;
    char* m_Last = nullptr;
};
