#pragma once

// The one place where UI elements ask to be rebuilt before the canvases draw: a layout queue and a
// graphic queue, run once per Canvas.willRenderCanvases through the rebuild stages in a fixed order.

#include <cstdint>

#include "ScriptApi/UICollections/UICollections.h"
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

typedef Collections::IndexedSet IndexedSet;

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
