#pragma once

// Node of an intrusive circular doubly linked list; previous is null while the node is in no list. A
// head is a node without data, and its list is empty when it points at itself. Game objects own one in
// the active lists.
template<class T>
struct ListNodeOf
{
    ListNodeOf* previous = nullptr;
    ListNodeOf* next = nullptr;
    T* data = nullptr;

    explicit ListNodeOf(T* owner = nullptr) : data(owner) {}
    ~ListNodeOf() { RemoveFromList(); }
    ListNodeOf(const ListNodeOf&) = delete;
    ListNodeOf& operator=(const ListNodeOf&) = delete;

    bool IsInList() const { return previous != nullptr; }
    // Takes the node out of its list; nothing when it is in none.
    void RemoveFromList()
    {
        if (previous == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = nullptr;
        next = nullptr;
    }
    // Makes the node an empty list head.
    void MakeHead()
    {
        previous = this;
        next = this;
    }
    bool IsEmptyHead() const { return next == this; }
    // Links the node (unlinked first) before the head, at the end of its list.
    void InsertAtEnd(ListNodeOf& head)
    {
        RemoveFromList();
        previous = head.previous;
        next = &head;
        head.previous->next = this;
        head.previous = this;
    }
    // Moves every node of the other list, in order, to the end of this head's list.
    void SpliceAtEnd(ListNodeOf& otherHead)
    {
        if (otherHead.IsEmptyHead())
            return;
        ListNodeOf* first = otherHead.next;
        ListNodeOf* last = otherHead.previous;
        first->previous = previous;
        previous->next = first;
        last->next = this;
        previous = last;
        otherHead.MakeHead();
    }
};

class Behaviour;
typedef ListNodeOf<Behaviour> ListNode;
