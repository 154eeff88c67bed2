#pragma once

#include <map>
#include <utility>
#include <vector>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"

// The assets a build placed under a resources path, by lower-case path key, and the assets to load with
// each of them. Reading hands out instance ids only; objects load on dereference.
class ResourceManager : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ResourceManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    bool HasOwnUnloadRule() const override { return true; }

    // One dependency record: the asset and the assets to load with it, in order.
    struct Dependency
    {
        PPtr<Object> m_Object;
        std::vector<PPtr<Object>, StlAllocator<PPtr<Object>, kMemResource>> m_Dependencies;

        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Object, "m_Object");
            transfer.Transfer(m_Dependencies, "m_Dependencies");
        }
    };

    // Keys compare byte-wise as unsigned bytes (std::string's order); equal keys keep their stored order.
    typedef std::multimap<EngineString, PPtr<Object>, std::less<EngineString>,
                          StlAllocator<std::pair<const EngineString, PPtr<Object>>, kMemResource>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    // The entries whose key equals the path lowered (ASCII A to Z), in stored order.
    Range GetPathRange(const EngineString& path) const;
    // Loads, depth first, every listed dependency of the object and of each dependency, each once.
    void PreloadDependencies(InstanceID id);

    Container m_Container;
    // Sorted by the instance id of m_Object after every read.
    std::vector<Dependency, StlAllocator<Dependency, kMemResource>> m_DependentAssets;
};

// The manager of the context (slot ManagerContext::kResourceManager), null when none is loaded.
ResourceManager* GetResourceManager();
