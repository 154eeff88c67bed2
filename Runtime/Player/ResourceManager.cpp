/*
 * Maps lower-case resource paths to assets and loads the recorded dependencies of an asset ahead
 * of use. Transfer rebuilds the path map in stored order and sorts the dependency records by
 * instance id. PreloadDependencies relies on that sorting for its binary search, so code that
 * fills the records by hand must sort them as well.
 */
#include "Runtime/Player/ResourceManager.h"

#include <algorithm>
#include <set>

#include "Foundation/Strings/StringUtility.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/StoredOrderMap.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void ResourceManager::RegisterClass() { RegisterObjectClass<ResourceManager>(kConcreteClass); }

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // The container travels as its pair list so that equal keys keep the stored order.
    typedef std::pair<EngineString, PPtr<Object>> Entry;
    // The keys inside a multimap are const and cannot be read into, so the data passes through
    // pairs with writable keys.
    std::vector<Entry, StlAllocator<Entry, kMemTempAlloc>> entries;
    if constexpr (!TransferFunction::kIsReading)
        entries.assign(m_Container.begin(), m_Container.end());
    TransferAsMap(transfer, entries, "m_Container");
    // The map is rebuilt only when the pairs may have changed: on a read, or when a remapping pass
    // writes ids back.
    bool replace = TransferFunction::kIsReading;
    if constexpr (TransferFunction::kIsRemapping)
        replace = transfer.IsWritingPPtr(); // new ids written back; the keys are unchanged
    if (replace)
    {
        m_Container.clear();
        // With the end as the hint, an equal key goes after those already present, so two entries
        // "a" keep their stored order.
        for (Entry& entry : entries)
            m_Container.insert(m_Container.end(), std::make_pair(std::move(entry.first), entry.second));
    }
    TRANSFER(m_DependentAssets);
    // Instance ids are known only once the records are read, so the sorting happens here.
    if constexpr (TransferFunction::kIsReading)
        std::sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const Dependency& a, const Dependency& b) {
            return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
        });
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ResourceManager)

ResourceManager::Range ResourceManager::GetPathRange(const EngineString& path) const
{
    // Only the query is lowered: "Maze/Tiles" finds the key "maze/tiles", but a key stored with
    // capitals would not be found.
    return m_Container.equal_range(ToLower(path));
}

namespace
{
typedef std::set<InstanceID, std::less<InstanceID>, StlAllocator<InstanceID, kMemTempAlloc>> VisitedSet;
} // namespace

void ResourceManager::PreloadDependencies(InstanceID id)
{
    VisitedSet visited;
    // An explicit stack keeps a long dependency chain from exhausting the thread's stack.
    struct Frame
    {
        // Points into m_DependentAssets, which must therefore not change during the walk.
        const Dependency* record;
        size_t next;
    };
    std::vector<Frame, StlAllocator<Frame, kMemTempAlloc>> stack;
    // Pushes an asset only if it has a record and was not entered before. It is marked before its
    // dependencies are walked, so a cycle such as A to B to A ends.
    auto enter = [&](InstanceID x) {
        if (visited.count(x))
            return;
        auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), x,
                                      [](const Dependency& d, InstanceID v) { return d.m_Object.GetInstanceID() < v; });
        if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != x)
            return;
        visited.insert(x);
        stack.push_back({&*found, 0});
    };
    enter(id);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.record->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // The index advances before the descent, so this frame resumes at its next dependency. The
        // pointer is copied out because enter may grow the stack and invalidate frame.
        PPtr<Object> dependency = frame.record->m_Dependencies[frame.next++];
        // Loads on demand; a dependency that fails to load still has its own dependencies visited.
        (void)static_cast<Object*>(dependency);
        enter(dependency.GetInstanceID());
    }
}

ResourceManager* GetResourceManager()
{
    return static_cast<ResourceManager*>(GetManagerPtrFromContext(ManagerContext::kResourceManager));
}
