#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kinovel
{
struct Skeleton;

// The standard reflected CRC-32 (generator 0x04C11DB7) of the bytes.
uint32_t Crc32(std::string_view bytes);
// A running CRC state (before its final complement; 0xFFFFFFFF at the start) continued with the bytes.
uint32_t Crc32State(uint32_t state, std::string_view bytes);

// Path states: the CRC state before its final complement; kEmptyPathState stands for no path.
constexpr uint32_t kEmptyPathState = 0xFFFFFFFFu;
// The state of parent/name ("/" folded in between unless the parent is the empty path).
uint32_t AppendPathState(uint32_t parentState, std::string_view name);
inline uint32_t PathHashFromState(uint32_t state) { return ~state; }
// The hash of a whole path such as "a/b": the same as its CRC-32.
inline uint32_t PathHash(std::string_view path) { return Crc32(path); }

// A transform hierarchy as the searches see it: nodes are opaque, children are ordered.
class HierarchyView
{
public:
    virtual ~HierarchyView() = default;
    virtual int GetChildCount(const void* node) const = 0;
    virtual const void* GetChild(const void* node, int index) const = 0;
    virtual std::string_view GetName(const void* node) const = 0;
};

// The first child, trying from firstChild on and wrapping around, whose path hash under parentState is
// wanted; its state goes to outState. Null when none.
const void* FindChildByPathHash(const HierarchyView& view, const void* node, uint32_t parentState, uint32_t wantedHash,
                                uint32_t& outState, int firstChild);
// How many skeleton nodes below skeleton node nodeIndex are found below the transform.
int CountSkeletonMatches(const HierarchyView& view, const void* node, const Skeleton& skeleton, uint32_t nodeIndex,
                         uint32_t parentState);
// The (child, hash) pairs whose child name's CRC-32 is the hash (hashes: one per skeleton node).
int CountNameMatches(const HierarchyView& view, const void* node, const Skeleton& skeleton, const uint32_t* hashes);
// Among root and its descendants (depth first), the first with the best score: mode 1 scores skeleton
// matches, any other mode name matches. Null when every score is 0.
const void* FindAvatarRoot(const Skeleton& skeleton, const uint32_t* hashes, const HierarchyView& view, const void* root,
                           int mode);
} // namespace kinovel
