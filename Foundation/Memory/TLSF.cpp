/*
 * Implements a two-level segregated fit heap inside one caller-supplied memory range, with the
 * Control structure at its start and the pool behind it. Free blocks hang in lists sorted by size
 * class, and two levels of bitmaps find a fitting list without a search through blocks. An
 * allocation takes a block from a list and splits off what it does not need; a free merges the
 * block with free neighbours and lists the result, so two free blocks never stay side by side.
 * Nothing here takes a lock, so callers must serialize calls on the same heap.
 */
#include "Foundation/Memory/TLSF.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
constexpr unsigned kAlignSize = 4;
constexpr unsigned kSlIndexCountLog2 = 5;
constexpr unsigned kSlIndexCount = 1u << kSlIndexCountLog2;
constexpr unsigned kFlIndexShift = 7;
constexpr unsigned kFlIndexMax = 30;
constexpr unsigned kFlIndexCount = kFlIndexMax - kFlIndexShift + 1; // 24
constexpr unsigned kSmallBlockSize = 1u << kFlIndexShift;           // 128

typedef uint32_t Offset; // from the control structure; 0 is the null block

// Links and size are 32-bit so that the control structure and the pool limits are the same on every
// platform. prev_phys is only valid while the previous block is free and overlaps its last word.
struct BlockHeader
{
    Offset prevPhys;
    uint32_t size; // bit 0: this block is free; bit 1: the previous block is free
    // The two list links lie in the block's payload, so they are valid only while the block is
    // free.
    Offset nextFree;
    Offset prevFree;
};

constexpr uint32_t kFreeBit = 1;
constexpr uint32_t kPrevFreeBit = 2;
// A used block costs one word, its size field. The payload starts right behind that field, at
// offset 8, and runs over the prevPhys of the next header.
constexpr size_t kBlockOverhead = sizeof(uint32_t);
constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(uint32_t);
// 12 bytes: a free block must hold its two list links and, in its last word, the prevPhys of the
// next block.
constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(Offset);
constexpr size_t kBlockSizeMax = size_t(1) << kFlIndexMax;
// One size word for the first block and one for the sentinel that ends the pool.
constexpr size_t kPoolOverhead = 2 * kBlockOverhead;

struct Control
{
    // Must stay the first member: offset 0 then leads here, so a zeroed list head means an empty
    // list. Links written through the null block land here and do no harm.
    BlockHeader blockNull;
    // A bit is set here exactly when the matching slBitmap word is not 0, and a bit there exactly
    // when its list is not empty.
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    Offset blocks[kFlIndexCount][kSlIndexCount];
};

static_assert(sizeof(Control) == 3188, "control structure keeps its 32-bit layout");

int Fls(uint32_t x) { return x ? 31 - __builtin_clz(x) : -1; }
int Ffs(uint32_t x) { return x ? __builtin_ctz(x) : -1; }

struct Heap
{
    Control* control;

    char* Base() const { return reinterpret_cast<char*>(control); }
    BlockHeader* At(Offset o) const { return reinterpret_cast<BlockHeader*>(Base() + o); }
    Offset Of(const BlockHeader* b) const { return static_cast<Offset>(reinterpret_cast<const char*>(b) - Base()); }
    BlockHeader* Null() const { return &control->blockNull; }

    static size_t Size(const BlockHeader* b) { return b->size & ~(kFreeBit | kPrevFreeBit); }
    // Sizes are multiples of 4, which leaves the two low bits for the flags; those already in the
    // field are kept, so a fresh header needs its flags set explicitly.
    static void SetSize(BlockHeader* b, size_t size)
    {
        b->size = static_cast<uint32_t>(size) | (b->size & (kFreeBit | kPrevFreeBit));
    }
    static bool IsLast(const BlockHeader* b) { return Size(b) == 0; }
    static bool IsFree(const BlockHeader* b) { return (b->size & kFreeBit) != 0; }
    static void SetFree(BlockHeader* b) { b->size |= kFreeBit; }
    static void SetUsed(BlockHeader* b) { b->size &= ~kFreeBit; }
    static bool IsPrevFree(const BlockHeader* b) { return (b->size & kPrevFreeBit) != 0; }
    static void SetPrevFree(BlockHeader* b) { b->size |= kPrevFreeBit; }
    static void SetPrevUsed(BlockHeader* b) { b->size &= ~kPrevFreeBit; }
    static BlockHeader* FromPtr(const void* p)
    {
        return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - kBlockStartOffset);
    }
    static void* ToPtr(BlockHeader* b) { return reinterpret_cast<char*>(b) + kBlockStartOffset; }
    // The next header begins one word before this payload ends: with a size of 12 the payload
    // covers offsets 8 to 19 and the next header starts at 16.
    static BlockHeader* Next(BlockHeader* b)
    {
        return reinterpret_cast<BlockHeader*>(static_cast<char*>(ToPtr(b)) + Size(b) - kBlockOverhead);
    }
    BlockHeader* Prev(BlockHeader* b) const { return At(b->prevPhys); }
    BlockHeader* LinkNext(BlockHeader* b) const
    {
        BlockHeader* next = Next(b);
        next->prevPhys = Of(b);
        return next;
    }
    // Overwrites the last payload word with the back offset, so the block's contents must no
    // longer be needed.
    void MarkAsFree(BlockHeader* b) const
    {
        BlockHeader* next = LinkNext(b);
        SetPrevFree(next);
        SetFree(b);
    }
    static void MarkAsUsed(BlockHeader* b)
    {
        SetPrevUsed(Next(b));
        SetUsed(b);
    }

    // Finds the list a block belongs to. Below 128 the lists are 4 bytes apart, so size 12 gives
    // fl 0, sl 3. Above, each power of two is cut into 32 ranges: for 460, Fls gives 8, 460 >> 3
    // is 57, and the xor with 32 leaves sl 25; fl becomes 2. That list holds sizes 456 to 463.
    static void MappingInsert(size_t size, int& fl, int& sl)
    {
        if (size < kSmallBlockSize)
        {
            fl = 0;
            sl = static_cast<int>(size) / (kSmallBlockSize / kSlIndexCount);
            return;
        }
        fl = Fls(static_cast<uint32_t>(size));
        sl = static_cast<int>(size >> (fl - kSlIndexCountLog2)) ^ static_cast<int>(kSlIndexCount);
        fl -= kFlIndexShift - 1;
        // A pool of the largest size holds one free block of exactly 1 GB: it goes to the last list,
        // whose other blocks are all smaller, so every list still holds only blocks above its bound.
        if (fl >= static_cast<int>(kFlIndexCount))
        {
            fl = kFlIndexCount - 1;
            sl = kSlIndexCount - 1;
        }
    }
    // Rounds up to the next list so that any block found is large enough; false when none can be.
    static bool MappingSearch(size_t size, int& fl, int& sl)
    {
        if (size >= kSmallBlockSize)
        {
            // For 460 the list of its own size may hold a block of only 456. Adding 7 gives 467,
            // which maps to sl 26, where blocks start at 464. A size on a lower bound, such as
            // 464, stays in its own list.
            size_t round = (size_t(1) << (Fls(static_cast<uint32_t>(size)) - kSlIndexCountLog2)) - 1;
            size += round;
            if (size >= kBlockSizeMax)
                return false;
        }
        MappingInsert(size, fl, sl);
        return true;
    }

    BlockHeader* SearchSuitable(int& fl, int& sl) const
    {
        // Looks first at lists of this size or larger in the same first level, then at the
        // smallest list of the next first level that has blocks. Both indices are updated, since
        // the caller needs the list the block came from.
        uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
        if (slMap == 0)
        {
            uint32_t flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
            if (flMap == 0)
                return nullptr;
            fl = Ffs(flMap);
            slMap = control->slBitmap[fl];
        }
        sl = Ffs(slMap);
        return At(control->blocks[fl][sl]);
    }

    void RemoveFree(BlockHeader* b, int fl, int sl) const
    {
        BlockHeader* prev = At(b->prevFree);
        BlockHeader* next = At(b->nextFree);
        next->prevFree = b->prevFree;
        prev->nextFree = b->nextFree;
        // Only the head of a list is referenced from the table. When the last block leaves, the
        // bits must be cleared, or a search would pick an empty list.
        if (control->blocks[fl][sl] == Of(b))
        {
            control->blocks[fl][sl] = b->nextFree;
            if (next == Null())
            {
                control->slBitmap[fl] &= ~(1u << sl);
                if (control->slBitmap[fl] == 0)
                    control->flBitmap &= ~(1u << fl);
            }
        }
    }
    void InsertFree(BlockHeader* b, int fl, int sl) const
    {
        // Pushes at the front, so the block listed last is the first to be reused.
        BlockHeader* current = At(control->blocks[fl][sl]);
        b->nextFree = Of(current);
        b->prevFree = 0;
        current->prevFree = Of(b);
        control->blocks[fl][sl] = Of(b);
        control->flBitmap |= 1u << fl;
        control->slBitmap[fl] |= 1u << sl;
    }
    // The list is derived from the size, so a block must be removed before its size changes.
    void Remove(BlockHeader* b) const
    {
        int fl, sl;
        MappingInsert(Size(b), fl, sl);
        RemoveFree(b, fl, sl);
    }
    void Insert(BlockHeader* b) const
    {
        int fl, sl;
        MappingInsert(Size(b), fl, sl);
        InsertFree(b, fl, sl);
    }

    // The remainder must pay for its size word and still hold 12 bytes: a block of 100 can be
    // split for a request of 84, but for 88 it is handed out whole.
    static bool CanSplit(const BlockHeader* b, size_t size) { return Size(b) >= sizeof(BlockHeader) + size; }
    BlockHeader* Split(BlockHeader* b, size_t size) const
    {
        // Splitting 100 bytes at 40 leaves 100 - 44 = 56 for the remainder. Its header lies in old
        // payload, so its previous-free bit is arbitrary until the caller sets or clears it.
        BlockHeader* remaining = reinterpret_cast<BlockHeader*>(static_cast<char*>(ToPtr(b)) + size - kBlockOverhead);
        size_t remainSize = Size(b) - (size + kBlockOverhead);
        SetSize(remaining, remainSize);
        SetSize(b, size);
        MarkAsFree(remaining);
        return remaining;
    }
    BlockHeader* Absorb(BlockHeader* prev, BlockHeader* b) const
    {
        // The absorbed block's size word becomes payload too: 40 and 56 merge to 100. The sum is a
        // multiple of 4, so the flags of prev are untouched.
        prev->size += static_cast<uint32_t>(Size(b) + kBlockOverhead);
        LinkNext(prev);
        return prev;
    }
    BlockHeader* MergePrev(BlockHeader* b) const
    {
        // The flag must be tested first, because without it prevPhys is payload of a block in use.
        if (IsPrevFree(b))
        {
            BlockHeader* prev = Prev(b);
            Remove(prev);
            b = Absorb(prev, b);
        }
        return b;
    }
    BlockHeader* MergeNext(BlockHeader* b) const
    {
        BlockHeader* next = Next(b);
        if (IsFree(next))
        {
            Remove(next);
            b = Absorb(b, next);
        }
        return b;
    }
    void TrimFree(BlockHeader* b, size_t size) const
    {
        if (CanSplit(b, size))
        {
            BlockHeader* remaining = Split(b, size);
            // The front block is still free at this point, so its last word can hold the back
            // offset for the remainder.
            LinkNext(b);
            SetPrevFree(remaining);
            Insert(remaining);
        }
    }
    void TrimUsed(BlockHeader* b, size_t size) const
    {
        if (CanSplit(b, size))
        {
            BlockHeader* remaining = Split(b, size);
            // The front block stays in use here, so no back offset may be written into its
            // payload. The remainder can border on a free block and is merged with it before it is
            // listed.
            SetPrevUsed(remaining);
            remaining = MergeNext(remaining);
            Insert(remaining);
        }
    }
    BlockHeader* LocateFree(size_t size) const
    {
        int fl = 0, sl = 0;
        if (size == 0 || !MappingSearch(size, fl, sl))
            return nullptr;
        BlockHeader* b = SearchSuitable(fl, sl);
        if (b == nullptr || b == Null())
            return nullptr;
        RemoveFree(b, fl, sl);
        return b;
    }
    void* PrepareUsed(BlockHeader* b, size_t size) const
    {
        if (b == nullptr)
            return nullptr;
        // Trimming comes first: it flags the remainder as following a free block, and MarkAsUsed
        // then clears that flag. The other order would leave it set.
        TrimFree(b, size);
        MarkAsUsed(b);
        return ToPtr(b);
    }
};

// Rounds up to 4 bytes and to the 12-byte minimum: 13 becomes 16 and 5 becomes 12. A result of 0
// stands for a request that cannot be served, either empty or of 1 GB and more.
size_t AdjustRequestSize(size_t size)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    size_t aligned = (size + (kAlignSize - 1)) & ~size_t(kAlignSize - 1);
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

void DefaultWalker(void* ptr, size_t size, int used, void*)
{
    printf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", static_cast<unsigned>(size),
           static_cast<void*>(Heap::FromPtr(ptr)));
}
}

size_t tlsf_size() { return sizeof(Control); }
size_t tlsf_pool_size_min() { return sizeof(Control) + kPoolOverhead + kBlockSizeMin; }
size_t tlsf_pool_size_max() { return sizeof(Control) + kPoolOverhead + kBlockSizeMax; }

tlsf_t tlsf_create(void* mem, size_t bytes)
{
    if (mem == nullptr || bytes < tlsf_pool_size_min() || bytes > tlsf_pool_size_max())
    {
        printf("tlsf_create: Pool size must be between %u and %u bytes.\n", static_cast<unsigned>(tlsf_pool_size_min()),
               static_cast<unsigned>(tlsf_pool_size_max()));
        return nullptr;
    }
    Control* control = static_cast<Control*>(mem);
    memset(control, 0, sizeof(Control));
    Heap heap{control};

    // For 4096 bytes this gives 4096 - 3188 - 8 = 900, and the sentinel's size word then ends
    // exactly at byte 4096.
    size_t poolBytes = (bytes - sizeof(Control) - kPoolOverhead) & ~size_t(kAlignSize - 1);
    // The first block's header starts one word before the pool so that its unused prevPhys overlaps
    // the control structure.
    BlockHeader* block = reinterpret_cast<BlockHeader*>(static_cast<char*>(mem) + sizeof(Control) - kBlockOverhead);
    // Cleared first because SetSize keeps the two low bits it finds.
    block->size = 0;
    Heap::SetSize(block, poolBytes);
    Heap::SetFree(block);
    // This flag must stay clear for the first block: its prevPhys is really the last word of the
    // control structure.
    Heap::SetPrevUsed(block);
    heap.Insert(block);

    // A used block of size 0 closes the pool. Merging stops at it because it is never free, and
    // walks stop at it because of its size.
    BlockHeader* sentinel = heap.LinkNext(block);
    sentinel->size = 0;
    Heap::SetUsed(sentinel);
    Heap::SetPrevFree(sentinel);
    return control;
}

pool_t tlsf_get_pool(tlsf_t tlsf) { return static_cast<char*>(tlsf) + sizeof(Control); }

void* tlsf_malloc(tlsf_t tlsf, size_t size)
{
    Heap heap{static_cast<Control*>(tlsf)};
    size_t adjusted = AdjustRequestSize(size);
    return heap.PrepareUsed(heap.LocateFree(adjusted), adjusted);
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (ptr == nullptr)
        return;
    Heap heap{static_cast<Control*>(tlsf)};
    BlockHeader* b = Heap::FromPtr(ptr);
    // Marking comes before merging, so the following block already knows that its predecessor is
    // free; each merge then corrects the back offset. One merge per side is enough, as free blocks
    // are never neighbours.
    heap.MarkAsFree(b);
    b = heap.MergePrev(b);
    b = heap.MergeNext(b);
    heap.Insert(b);
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size)
{
    if (ptr != nullptr && size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    if (ptr == nullptr)
        return tlsf_malloc(tlsf, size);

    Heap heap{static_cast<Control*>(tlsf)};
    BlockHeader* b = Heap::FromPtr(ptr);
    BlockHeader* next = Heap::Next(b);
    size_t current = Heap::Size(b);
    // Only meaningful if the next block is free. With 40 bytes here and 56 free behind, 40 + 56 +
    // 4 = 100 are available in place, so a request for 90, rounded to 92, does not move.
    size_t combined = current + Heap::Size(next) + kBlockOverhead;
    size_t adjusted = AdjustRequestSize(size);
    // A request that is too large returns null and leaves the old block as it was.
    if (adjusted == 0)
        return nullptr;

    if (adjusted > current && (!Heap::IsFree(next) || adjusted > combined))
    {
        void* moved = tlsf_malloc(tlsf, size);
        // If no new block is found, the old one stays allocated with its contents.
        if (moved != nullptr)
        {
            memcpy(moved, ptr, current < size ? current : size);
            tlsf_free(tlsf, ptr);
        }
        return moved;
    }
    if (adjusted > current)
    {
        heap.MergeNext(b);
        // The block behind the absorbed one is still flagged as following a free block, and this
        // clears it.
        Heap::MarkAsUsed(b);
    }
    heap.TrimUsed(b, adjusted);
    return ptr;
}

size_t tlsf_block_size(void* ptr) { return ptr ? Heap::Size(Heap::FromPtr(ptr)) : 0; }

// Returns 0 for consistent lists and otherwise a negative count of the mismatches found.
int tlsf_check(tlsf_t tlsf)
{
    Heap heap{static_cast<Control*>(tlsf)};
    Control* control = heap.control;
    int status = 0;
    for (unsigned fl = 0; fl < kFlIndexCount; ++fl)
    {
        bool flSet = (control->flBitmap & (1u << fl)) != 0;
        if (flSet != (control->slBitmap[fl] != 0))
            status--;
        for (unsigned sl = 0; sl < kSlIndexCount; ++sl)
        {
            bool slSet = (control->slBitmap[fl] & (1u << sl)) != 0;
            BlockHeader* b = heap.At(control->blocks[fl][sl]);
            if (slSet != (b != heap.Null()))
                status--;
            while (b != heap.Null())
            {
                int bfl, bsl;
                Heap::MappingInsert(Heap::Size(b), bfl, bsl);
                // A listed block must be free, have no free neighbour, be known as free to the
                // block behind it, reach the minimum size and sit in the list its size maps to.
                // The first block to break a rule ends the walk of its list.
                if (!Heap::IsFree(b) || Heap::IsPrevFree(b) || Heap::IsFree(Heap::Next(b)) ||
                    !Heap::IsPrevFree(Heap::Next(b)) || Heap::Size(b) < kBlockSizeMin || bfl != int(fl) ||
                    bsl != int(sl))
                {
                    status--;
                    break;
                }
                b = heap.At(b->nextFree);
            }
        }
    }
    return status;
}

namespace
{
struct IntegrityState
{
    bool prevFree;
    int status;
};

// Compares each block's previous-free flag with the state of the block visited just before, so the
// blocks must arrive in address order.
void IntegrityWalker(void* ptr, size_t size, int used, void* user)
{
    IntegrityState* state = static_cast<IntegrityState*>(user);
    BlockHeader* b = Heap::FromPtr(ptr);
    if (Heap::IsPrevFree(b) != state->prevFree || Heap::Size(b) != size)
        state->status--;
    state->prevFree = !used;
}
}

int tlsf_check_pool(pool_t pool)
{
    // The walk starts with false because nothing precedes the first block.
    IntegrityState state{false, 0};
    tlsf_walk_pool(pool, IntegrityWalker, &state);
    return state.status;
}

void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user)
{
    if (walker == nullptr)
        walker = DefaultWalker;
    // The pool pointer must be the one from tlsf_get_pool; the first header starts one word before
    // it.
    BlockHeader* b = reinterpret_cast<BlockHeader*>(static_cast<char*>(pool) - kBlockOverhead);
    while (b != nullptr && !Heap::IsLast(b))
    {
        walker(Heap::ToPtr(b), Heap::Size(b), !Heap::IsFree(b), user);
        // The size is read again after the callback, so a walker must not free, resize or merge
        // the block it is given.
        b = Heap::Next(b);
    }
}
