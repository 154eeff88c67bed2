/*
 * Hashes transform paths with CRC-32 and uses the hashes to find where in a transform hierarchy a
 * skeleton belongs. Path states stay uncomplemented while the search descends, so a child's hash
 * continues from its parent's instead of rehashing the whole path. The root search lists the
 * hierarchy, scores each candidate by path or by name, and keeps the best.
 */
#include "Runtime/Kinovel/PathHash.h"

#include <array>
#include <vector>

#include "Runtime/Kinovel/AvatarConstant.h"

namespace kinovel
{
namespace
{
const std::array<uint32_t, 256>& CrcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            // One step per bit, lowest first, as the reflected form needs; the constant is the
            // generator with its bits reversed.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Leaves out the complement at both ends, so folding "a" and then "b" gives the same state as
// folding "ab".
uint32_t Fold(uint32_t state, std::string_view bytes)
{
    const auto& table = CrcTable();
    for (unsigned char c : bytes)
        state = table[(state ^ c) & 0xFF] ^ (state >> 8);
    return state;
}
} // namespace

uint32_t Crc32(std::string_view bytes) { return ~Fold(0xFFFFFFFFu, bytes); }

uint32_t Crc32State(uint32_t state, std::string_view bytes) { return Fold(state, bytes); }

uint32_t AppendPathState(uint32_t parentState, std::string_view name)
{
    // Without this case a top-level "a" would hash as "/a".
    if (parentState == kEmptyPathState)
        return Fold(0xFFFFFFFFu, name);
    return Fold(Fold(parentState, "/"), name);
}

const void* FindChildByPathHash(const HierarchyView& view, const void* node, uint32_t parentState, uint32_t wantedHash,
                                uint32_t& outState, int firstChild)
{
    const int count = view.GetChildCount(node);
    // With no children the loop does not run, so the modulo never divides by zero; outState is
    // written only on a match.
    for (int k = 0; k < count; ++k)
    {
        const void* child = view.GetChild(node, (firstChild + k) % count);
        const uint32_t state = AppendPathState(parentState, view.GetName(child));
        if (PathHashFromState(state) == wantedHash)
        {
            outState = state;
            return child;
        }
    }
    return nullptr;
}

int CountSkeletonMatches(const HierarchyView& view, const void* node, const Skeleton& skeleton, uint32_t nodeIndex,
                         uint32_t parentState)
{
    int sum = 0;
    int found = 0;
    // Starts after nodeIndex because parents come before their children in the skeleton. The node
    // itself is not compared: the caller has already paired it with the transform.
    for (uint32_t k = nodeIndex + 1; k < skeleton.NodeCount(); ++k)
    {
        if (skeleton.m_Node[k].m_ParentId != int32_t(nodeIndex))
            continue;
        uint32_t state = 0;
        // Starting at the number already found makes the first try hit when both sides list their
        // children in the same order; other orders still match through the wrap-around.
        if (const void* child = FindChildByPathHash(view, node, parentState, skeleton.m_ID[k], state, found))
        {
            ++found;
            sum += 1 + CountSkeletonMatches(view, child, skeleton, k, state);
        }
    }
    return sum;
}

int CountNameMatches(const HierarchyView& view, const void* node, const Skeleton& skeleton, const uint32_t* hashes)
{
    int sum = 0;
    for (int c = 0, count = view.GetChildCount(node); c < count; ++c)
    {
        const uint32_t hash = Crc32(view.GetName(view.GetChild(node, c)));
        // Counts direct children only, and does not stop at a hit, so a hash that occurs twice
        // counts twice.
        for (uint32_t h = 0; h < skeleton.NodeCount(); ++h)
            sum += hashes[h] == hash ? 1 : 0;
    }
    return sum;
}

const void* FindAvatarRoot(const Skeleton& skeleton, const uint32_t* hashes, const HierarchyView& view, const void* root,
                           int mode)
{
    if (root == nullptr)
        return nullptr;
    std::vector<const void*> candidates;
    candidates.reserve(2 * size_t(skeleton.NodeCount()));
    // depth first, parent before children
    std::vector<const void*> stack{root};
    while (!stack.empty())
    {
        const void* node = stack.back();
        stack.pop_back();
        candidates.push_back(node);
        // Pushed last to first so that the first child is popped next, which keeps the list in
        // depth-first order.
        for (int c = view.GetChildCount(node); c-- > 0;)
            stack.push_back(view.GetChild(node, c));
    }
    const void* best = nullptr;
    int bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // A candidate's descendants all come after it in the list, so when each counts at most
        // once, no later candidate can beat a score this high. With 10 candidates and a best score
        // of 4 the search ends at i = 6, where 4 are left.
        if (best != nullptr && size_t(bestScore) >= candidates.size() - i)
            break;
        const int score = mode == 1 ? CountSkeletonMatches(view, candidates[i], skeleton, 0, kEmptyPathState)
                                    : CountNameMatches(view, candidates[i], skeleton, hashes);
        // Strictly greater, so the earliest candidate wins a tie and a score of 0 is never taken.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
    }
    return best;
}
} // namespace kinovel
