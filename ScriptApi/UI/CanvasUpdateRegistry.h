#pragma once

// The one place where UI elements ask to be rebuilt before the canvases draw: a layout queue and a
// graphic queue, run once per Canvas.willRenderCanvases through the rebuild stages in a fixed order.

#include <cstdint>

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptApi/EngineObjects.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine::UI
{
enum CanvasUpdate : int32_t
{
    Prelayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4,
    MaxUpdateValue = 5,
};

// Rebuild(CanvasUpdate), get_transform(), IsDestroyed(): called through the interface.
struct ICanvasElement : System::Object
{
};

// The element's operations through its class's implementation of ICanvasElement.
void CanvasElementRebuild(System::Object* element, CanvasUpdate executing);
Transform* CanvasElementTransform(System::Object* element);
bool CanvasElementIsDestroyed(System::Object* element);

// A list with constant-time membership and swap-removal. Layout rebuild entries count as the same item
// when they name the same root.
struct IndexedSet : System::Object
{
    static System::Object* KeyOf(System::Object* item);
    typedef System::Collections::Generic::List<System::Object*> ItemList;
    typedef System::Collections::Generic::Dictionary<System::Object*, int32_t> IndexMap;
    ItemList* m_List;
    IndexMap* m_Dictionary;

    static IndexedSet* New();
    // False (and nothing added) when already present.
    bool AddUnique(System::Object* item);
    // The last item takes the removed one's place.
    bool Remove(System::Object* item);
    void RemoveAt(int32_t index);
    bool Contains(System::Object* item) const { return m_Dictionary->ContainsKey(KeyOf(item)); }
    int32_t get_Count() const { return m_List->get_Count(); }
    System::Object* get_Item(int32_t index) const { return m_List->get_Item(index); }
    void Clear();
    // Removes every item the predicate holds for (walking from the back).
    template<class P>
    void RemoveAll(P predicate)
    {
        for (int32_t i = get_Count() - 1; i >= 0; --i)
            if (predicate(get_Item(i)))
                RemoveAt(i);
    }
    // Stable insertion sort by the comparison (the index map is refreshed).
    void Sort(int32_t (*compare)(System::Object*, System::Object*));
};

struct CanvasUpdateRegistry : System::Object
{
    bool m_PerformingLayoutUpdate;
    bool m_PerformingGraphicUpdate;
    IndexedSet* m_LayoutRebuildQueue;
    IndexedSet* m_GraphicRebuildQueue;

    static CanvasUpdateRegistry* s_Instance;

    void Ctor();
    static CanvasUpdateRegistry* get_instance();
    static void RegisterCanvasElementForLayoutRebuild(System::Object* element);
    static void RegisterCanvasElementForGraphicRebuild(System::Object* element);
    static void UnRegisterCanvasElementForRebuild(System::Object* element);
    static bool IsRebuildingLayout() { return get_instance()->m_PerformingLayoutUpdate; }
    static bool IsRebuildingGraphics() { return get_instance()->m_PerformingGraphicUpdate; }
    void PerformUpdate();

    static bool ObjectValidForUpdate(System::Object* element);
    static int32_t ParentCount(Transform* child);
    static int32_t SortLayoutList(System::Object* x, System::Object* y);

private:
    void InternalRegisterCanvasElementForLayoutRebuild(System::Object* element);
    void InternalRegisterCanvasElementForGraphicRebuild(System::Object* element);
    void InternalUnRegisterCanvasElementForLayoutRebuild(System::Object* element);
    void InternalUnRegisterCanvasElementForGraphicRebuild(System::Object* element);
    void RunStages(IndexedSet* queue, CanvasUpdate first, CanvasUpdate last);
};

void RegisterCanvasUpdateRegistry(Script::Image* image);
} // namespace ZanthEngine::UI
