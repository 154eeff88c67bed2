// The load-time repair of game objects and components, and the single-transform rule.

#include "Runtime/ObjectModel/GameObjectRepair.h"

#include "Foundation/Strings/Format.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/SceneHooks.h"
#include "Runtime/ObjectModel/SceneLogging.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// Exact id comparison, without a derivation test: only these two classes take part in the
// single-transform rule.
bool IsTransformKind(int classID) { return classID == ClassID(Transform) || classID == ClassID(RectTransform); }

// Edits the bare list only: the component, if there is one, is neither detached nor told. The
// index must be a valid one. Later entries move down one place, so the order is kept: erasing
// index 1 of [T, A, B] gives [T, B].
void EraseEntry(GameObject::Container& list, size_t index)
{
    for (size_t i = index; i + 1 < list.size(); ++i)
        list[i] = list[i + 1];
    list.pop_back();
}
} // namespace

// Works in two passes. The first looks only at instance ids and drops entries whose object is not
// available; the second resolves what is left and compares each component's owner with this
// object. The transform rule comes last, so it sees a list whose entries all resolve and belong
// here.
void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!Object::IsObjectAvailable(m_Component[i].component.GetInstanceID()))
        {
            // The class name comes from the id stored in the entry, as there is no component to
            // ask.
            EngineString text = Format("Component %s could not be loaded when loading game object. Cleaning up!",
                                       Object::ClassIDToString(m_Component[i].classID));
            ZANTH_SCENE_ERROR(text.c_str(), this);
            EraseEntry(m_Component, i);
            // The index stays, because erasing has moved the next entry into this place.
            continue;
        }
        ++i;
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component.Get();
        if (component == nullptr)
        {
            EngineString text = Format("Failed to load component (%s)! Removing it!",
                                       Object::ClassIDToString(m_Component[i].classID));
            ZANTH_SCENE_ERROR(text.c_str(), this);
            EraseEntry(m_Component, i);
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        if (owner == this)
        {
            ++i;
            continue;
        }
        if (owner != nullptr)
        {
            // The component belongs elsewhere: it is hidden and left alone.
            EngineString text = Format("Failed to load component (%s)! Removing it!", component->GetClassName());
            ZANTH_SCENE_ERROR(text.c_str(), this);
            component->SetHideFlags(13);
            EraseEntry(m_Component, i);
            continue;
        }
        // The component has no owner at all, so the entry is right and only the back reference is
        // filled in. The entry stays where it is.
        component->SetGameObjectInternal(this);
        EngineString text = Format("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName());
        ZANTH_SCENE_ERROR(text.c_str(), this);
        ++i;
    }
    // With both arguments false a RectTransform wins over a plain Transform, and a persistent
    // object that has two transforms is left as it is.
    EnsureSingleTransform(false, false);
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject.Get();
    // The counterpart of the owner test above, seen from the component: it names a game object
    // whose list lacks it. Without an owner there is nothing to compare.
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) >= 0)
        return;
    EngineString text = Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName());
    ZANTH_SCENE_ERROR(text.c_str(), gameObject);
    gameObject->AddComponentInternal(this);
}

// One walk over the list: the first transform that resolves is kept, and each later one is merged
// with it and one of the two destroyed. For [Transform a, RectTransform b, Transform c] without
// preferTransform, b takes over from a with its values, then c is merged into b without its
// values, leaving [b].
void GameObject::EnsureSingleTransform(bool preferTransform, bool force)
{
    Transform* kept = nullptr;
    bool differingPairHandled = false;
    for (int i = 0; i < GetComponentCount();)
    {
        int classID = GetComponentClassIDAtIndex(i);
        if (!IsTransformKind(classID))
        {
            ++i;
            continue;
        }
        Transform* current = static_cast<Transform*>(GetComponentPtrAtIndex(i));
        if (current == nullptr)
        {
            ++i;
            continue;
        }
        if (kept == nullptr)
        {
            kept = current;
            ++i;
            continue;
        }
        // Reached only when a second transform turns up. Returning here also skips the move to
        // index 0.
        if (!force && IsPersistent())
            return;
        Transform* dropped;
        // Local values are copied at most once, for the first pair of differing kinds; later
        // duplicates hand over only their links.
        if (current->GetClassIDBits() == kept->GetClassIDBits() || differingPairHandled)
        {
            MergeTransformInto(current, kept, false);
            dropped = current;
        }
        else
        {
            differingPairHandled = true;
            // A RectTransform found first stays unless preferTransform is set. In the other
            // differing pairs the later component takes over.
            if (kept->GetClassIDBits() == ClassID(RectTransform) && !preferTransform)
            {
                MergeTransformInto(current, kept, true);
                dropped = current;
            }
            else
            {
                MergeTransformInto(kept, current, true);
                dropped = kept;
                kept = current;
            }
        }
        // The walk goes on at the same index: the entry there is the next one either way.
        RemoveComponentAtIndex(GetComponentIndex(dropped));
        Object::DestroyObject(dropped);
    }

    if (kept == nullptr)
    {
        ZANTH_SCENE_ERROR("Transform component could not be found on game object. Adding one!", this);
        // Adding a Transform runs this method again from ProduceAndAttachComponent; that inner
        // call finds the new one, so it does not come back here.
        kept = static_cast<Transform*>(AddComponent(*this, ClassID(Transform), nullptr, nullptr));
        if (kept == nullptr)
            return;
    }
    int index = GetComponentIndex(kept);
    // A swap, not a shift: [A, B, T] becomes [T, B, A].
    if (index > 0)
        SwapComponents(0, index);
}

// Writes the link fields directly, on both ends of each link: father and child list first, then
// children, then values. The dropped transform ends with an empty child list.
void MergeTransformInto(Transform* dropped, Transform* kept, bool copy)
{
    kept->m_WantsChangedMessage = dropped->m_WantsChangedMessage;
    if (Transform* father = dropped->GetParent())
    {
        dropped->m_Father.Set(nullptr);
        Transform::TransformList& siblings = father->m_Children;
        for (size_t i = 0; i < siblings.size(); ++i)
        {
            if (siblings[i].Get() != dropped)
                continue;
            // When the kept one already has a father, the dropped one's entry is just erased;
            // otherwise [x, dropped, y] becomes [x, kept, y].
            if (kept->GetParent() == nullptr)
            {
                // The kept one takes the dropped one's place in the child order.
                siblings[i].Set(kept);
                kept->m_Father.Set(father);
            }
            else
                father->EraseChild(dropped, false);
            break;
        }
    }

    for (size_t i = 0; i < dropped->m_Children.size(); ++i)
    {
        Transform* child = dropped->m_Children[i].Get();
        if (child == nullptr)
            continue;
        bool already = false;
        for (size_t k = 0; k < kept->m_Children.size() && !already; ++k)
            already = kept->m_Children[k].Get() == child;
        // A child listed under both transforms must not appear twice in the kept one's list.
        if (already)
            continue;
        kept->m_Children.push_back(LazyPtr<Transform>(child));
        child->m_Father.Set(kept);
    }
    dropped->m_Children.clear_dealloc();

    if (copy)
    {
        kept->m_LocalPosition = dropped->m_LocalPosition;
        if (kept->GetClassIDBits() == ClassID(RectTransform))
            GetISceneCanvas().SetAnchoredPosition(kept, dropped->m_LocalPosition.x, dropped->m_LocalPosition.y);
        kept->m_LocalRotation = dropped->m_LocalRotation;
        kept->m_LocalScale = dropped->m_LocalScale;
        // The values were written to the fields directly, so the change bits and the transform
        // type are brought up to date here.
        kept->AddPendingChanges(Transform::kPositionRotationScale);
        kept->RecalculateTransformType();
    }
}
