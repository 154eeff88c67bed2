/*
 * Checks the class registry behind Object, along with object production, object flags and event
 * listeners. Expected answers about derivation come from the static class table, walked here by
 * helpers that never ask the registry, so the two can disagree and be caught. The registry is
 * shared by the whole process, so what one test registers stays for those after it, and the
 * callback tests end by registering null callbacks for the ids they used. Tests that produce
 * objects destroy them again, because other tests compare counts of live objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ClassTable.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"
#include "Runtime/ObjectModel/Tests/TestObjects.h"

namespace
{
// The classes this binary's test module registers at ids the table leaves free.
const ClassTableEntry kTestClasses[] = {
    {CLASS_TestObjectA, "TestObjectA", 18, false},
    {CLASS_TestObjectB, "TestObjectB", CLASS_TestObjectA, false},
    {CLASS_SceneRecorder, "SceneRecorder", 8, false},
    {CLASS_SceneLinker, "SceneLinker", 2, false},
};

// Tries the test module's entries first, then the fixed table. TableDerives ends its walk on the
// null this gives for an id in neither, such as the -1 that is the base of Object.
const ClassTableEntry* FindEntry(int classID)
{
    for (const ClassTableEntry& entry : kTestClasses)
        if (entry.classID == classID)
            return &entry;
    return FindClassTableEntry(classID);
}

// Ancestry as the fixed table states it, walked independently of the registry.
bool TableDerives(int derived, int base)
{
    // A class counts as deriving from itself, since the first entry compared is its own. For
    // TestObjectB the walk goes TestObjectB, TestObjectA, 18 and on up to Object, whose base id
    // has no entry.
    for (const ClassTableEntry* entry = FindEntry(derived); entry != nullptr; entry = FindEntry(entry->baseClassID))
        if (entry->classID == base)
            return true;
    return false;
}

// Every registered class by ascending id: the table's and the test module's.
std::vector<int> TableDerivedClasses(int base, bool onlyNonAbstract)
{
    // Holds pointers into the two static arrays, which outlive the call, so nothing is copied
    // while sorting.
    std::vector<const ClassTableEntry*> entries;
    for (int i = 0; i < GetClassTableSize(); ++i)
        entries.push_back(&GetClassTable()[i]);
    for (const ClassTableEntry& entry : kTestClasses)
        entries.push_back(&entry);
    // The test entries were appended behind the table's whatever their ids are, so without this
    // sort the list would not be in the ascending order that FindAllDerivedClasses is compared
    // against.
    std::sort(entries.begin(), entries.end(),
              [](const ClassTableEntry* a, const ClassTableEntry* b) { return a->classID < b->classID; });
    std::vector<int> out;
    // Abstract classes drop out only when onlyNonAbstract is set, but they still serve as links in
    // the ancestry walk. A concrete class below an abstract base is therefore kept.
    for (const ClassTableEntry* entry : entries)
        if (TableDerives(entry->classID, base) && !(onlyNonAbstract && entry->isAbstract))
            out.push_back(entry->classID);
    return out;
}
} // namespace

TEST(ClassRegistry, EveryClassOfTheTableIsRegisteredWithItsNameBaseAndAbstractFlag)
{
    // Pins the size of the table. Adding or removing a class means changing this number and the
    // matching static_assert on kClassTableSize.
    ASSERT_EQ(GetClassTableSize(), 158);
    for (int i = 0; i < GetClassTableSize(); ++i)
    {
        const ClassTableEntry& entry = GetClassTable()[i];
        SCOPED_TRACE(entry.name);
        const ClassRecord* record = Object::FindClassRecord(entry.classID);
        // A fatal check, because the lines below read through the record. SCOPED_TRACE puts the
        // class name into the failure message.
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, entry.name);
        EXPECT_EQ(record->isAbstract, entry.isAbstract);
        // Object has base -1 in the table, yet GetSuperClassID answers 0 for it, which is also
        // Object's own id. The null base pointer in the record is what tells the root from a
        // direct child of Object.
        EXPECT_EQ(Object::GetSuperClassID(entry.classID), entry.baseClassID < 0 ? 0 : entry.baseClassID);
        EXPECT_EQ(record->base == nullptr, entry.baseClassID < 0);
        EXPECT_EQ(Object::StringToClassID(entry.name), entry.classID);
        EXPECT_STREQ(Object::ClassIDToString(entry.classID), entry.name);
        EXPECT_TRUE(Object::IsClassRegistered(entry.classID));
    }
    // Spot checks of ids the file format depends on.
    EXPECT_STREQ(Object::ClassIDToString(4), "Transform");
    // Literal numbers on purpose: a check written with ClassID() would still pass if an id were
    // changed in the class list.
    EXPECT_STREQ(Object::ClassIDToString(114), "ScriptBehaviour");
    EXPECT_STREQ(Object::ClassIDToString(235), "WheelJoint2D");
    EXPECT_EQ(Object::StringToClassIDCStr("RectTransform"), 224);
}

TEST(ClassRegistry, DerivationMatrixMatchesTheTableForEveryPair)
{
    // Compares 158 * 158 = 24964 pairs. ADD_FAILURE does not stop the test, so one run lists each
    // wrong pair as derived / base.
    int mismatches = 0;
    for (int d = 0; d < GetClassTableSize(); ++d)
        for (int b = 0; b < GetClassTableSize(); ++b)
        {
            int derived = GetClassTable()[d].classID;
            int base = GetClassTable()[b].classID;
            if (Object::IsDerivedFrom(derived, base) != TableDerives(derived, base))
            {
                ++mismatches;
                ADD_FAILURE() << derived << " / " << base;
            }
        }
    EXPECT_EQ(mismatches, 0);
    // Every class derives from itself and from Object.
    EXPECT_TRUE(Object::IsDerivedFrom(224, 224));
    EXPECT_TRUE(Object::IsDerivedFrom(224, 0));
    EXPECT_TRUE(Object::IsDerivedFrom(224, 4));
    // 224 is RectTransform and 4 is Transform, so the relation must hold upwards and fail
    // downwards.
    EXPECT_FALSE(Object::IsDerivedFrom(4, 224));
    // Test classes registered by the fixture join the matrix.
    EXPECT_TRUE(Object::IsDerivedFrom(CLASS_TestObjectB, CLASS_TestObjectA));
    EXPECT_TRUE(Object::IsDerivedFrom(CLASS_TestObjectB, 18));
    EXPECT_FALSE(Object::IsDerivedFrom(CLASS_TestObjectA, CLASS_TestObjectB));
}

TEST(ClassRegistry, UnknownAndOutOfRangeIdsGiveNeutralAnswers)
{
    EXPECT_EQ(Object::FindClassRecord(9999), nullptr);
    EXPECT_STREQ(Object::ClassIDToString(9999), "");
    EXPECT_EQ(Object::StringToClassID("NoSuchClass"), -1);
    // 0 is the answer both for an unknown id and for Object itself, so a caller can't tell the two
    // apart from this result; IsClassRegistered can.
    EXPECT_EQ(Object::GetSuperClassID(9999), 0);
    EXPECT_EQ(Object::GetSuperClassID(0), 0);
    EXPECT_EQ(Object::Produce(9999, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    // 14 lies below kClassIDLimit but has no class, which makes it a gap inside the range rather
    // than an id outside it.
    EXPECT_FALSE(Object::IsClassRegistered(14));
    // Ids outside the matrix never read outside it.
    EXPECT_FALSE(Object::IsDerivedFrom(9999, 0));
    EXPECT_FALSE(Object::IsDerivedFrom(-1, 0));
    // 236 is kClassIDLimit itself, one past the highest table id 235, so this tests the upper
    // bound exactly. Both the derived and the base argument need the range check.
    EXPECT_FALSE(Object::IsDerivedFrom(4, 236));
}

TEST(ClassRegistry, FindAllDerivedClassesListsIdsInOrderWithOrWithoutAbstractOnes)
{
    for (bool onlyNonAbstract : {false, true})
        for (int base : {2, 8, 25, 56, 130, 9})
        {
            SCOPED_TRACE(base);
            DynamicArray<int> found;
            found.push_back(-5); // appends after what is there
            Object::FindAllDerivedClasses(base, found, onlyNonAbstract);
            std::vector<int> expected = TableDerivedClasses(base, onlyNonAbstract);
            // The expected list gets the same leading -5, so the comparison proves three things at
            // once: earlier content is kept, the new ids are complete, and they come in ascending
            // order.
            expected.insert(expected.begin(), -5);
            EXPECT_EQ(std::vector<int>(found.begin(), found.end()), expected);
        }
    DynamicArray<int> components;
    Object::FindAllDerivedClasses(2, components, true);
    std::set<int> ids(components.begin(), components.end());
    // Abstract ids written out by hand. The loop above takes its abstract flags from the same
    // table the registry is filled from, so a wrong flag there would go unnoticed without this
    // list.
    for (int abstractID : {8, 25, 56, 57, 53, 88, 133, 180, 181, 183, 230, 229, 69})
        EXPECT_EQ(ids.count(abstractID), 0u) << abstractID;
    EXPECT_EQ(ids.count(2), 1u); // Component itself is concrete
    EXPECT_EQ(ids.count(4), 1u);
    EXPECT_EQ(ids.count(114), 1u);
}

TEST(ClassRegistry, SecondCallbackRegistrationIsReportedOnceAndWins)
{
    // Static because the callbacks are passed as plain function pointers, and only a lambda
    // without captures converts to one. Statics keep their values between runs in one process,
    // hence the reset below.
    static int calls = 0;
    static int which = 0;
    calls = 0;
    which = 0;
    LogCapture log;
    Object::RegisterClassCallbacks(200, nullptr, [] { ++calls; which = 1; }, nullptr, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    // Same id again: this reports one message and replaces the first set. With both lambdas
    // counting, calls == 1 and which == 2 show that the first one is no longer stored.
    Object::RegisterClassCallbacks(200, nullptr, [] { ++calls; which = 2; }, nullptr, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ClassID: 200 is already registered. ClassID's have to be unique");
    Object::CallInitializeCallbacks();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(which, 2);
    // Null callbacks take the lambda out of the slot, so a later CallInitializeCallbacks in
    // another test does not run it.
    Object::RegisterClassCallbacks(200, nullptr, nullptr, nullptr, nullptr);
}

TEST(ClassRegistry, AClassReplacesItsTableEntryWithoutAReport)
{
    // Ids 201 and 202 cover both orders: table then module for 201, module then table for 202.
    // Either way the module's callback must be the one that stays, which gives moduleCalls 2 and
    // tableCalls 0.
    static int tableCalls = 0;
    static int moduleCalls = 0;
    {
        // Callbacks: the table's placeholder gives way to a module's set, and never displaces one.
        LogCapture log;
        Object::RegisterTableClassCallbacks(201, [] { ++tableCalls; });
        Object::RegisterClassCallbacks(201, nullptr, [] { ++moduleCalls; }, nullptr, nullptr);
        Object::RegisterClassCallbacks(202, nullptr, [] { ++moduleCalls; }, nullptr, nullptr);
        Object::RegisterTableClassCallbacks(202, [] { ++tableCalls; });
        EXPECT_EQ(log.Count(), 0u);
    }
    Object::CallInitializeCallbacks();
    EXPECT_EQ(moduleCalls, 2);
    EXPECT_EQ(tableCalls, 0);
    Object::RegisterClassCallbacks(201, nullptr, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(202, nullptr, nullptr, nullptr, nullptr);

    // Records: the class's own registration replaces the table's entry in place; a record that is not
    // the table's stays.
    LogCapture log;
    // Id 24 is in neither list of classes, so the test can register it freely. It is not taken out
    // afterwards and remains BuiltClass under 18 for the rest of the run.
    Object::RegisterTableClass(24, 18, "TablePlaceholder", true);
    const ClassRecord* placeholder = Object::FindClassRecord(24);
    ASSERT_NE(placeholder, nullptr);
    Object::RegisterClass(24, 18, "BuiltClass", 48, &ProduceObject<TestObjectA>, false);
    // The record must be overwritten where it is. Other records refer to their base by pointer, so
    // a new record at another address would leave them pointing at the old one.
    EXPECT_EQ(Object::FindClassRecord(24), placeholder);
    EXPECT_STREQ(placeholder->name, "BuiltClass");
    EXPECT_EQ(placeholder->size, 48);
    EXPECT_FALSE(placeholder->isAbstract);
    EXPECT_EQ(placeholder->base, Object::FindClassRecord(18));
    // The replaced name has to leave the name lookup too, or two names would lead to id 24.
    EXPECT_EQ(Object::StringToClassID("TablePlaceholder"), -1);
    EXPECT_EQ(Object::StringToClassID("BuiltClass"), 24);
    // From here the record belongs to a real class, so both a late table entry and a second class
    // registration are ignored without a message.
    Object::RegisterTableClass(24, 0, "TablePlaceholder", true);
    Object::RegisterClass(24, 0, "Impostor", 1, nullptr, true);
    EXPECT_STREQ(Object::ClassIDToString(24), "BuiltClass");
    EXPECT_EQ(log.Count(), 0u);
}

namespace
{
// Derives from a declared class without declaring its own: it would register under TestObjectA's id.
class UndeclaredObject : public TestObjectA
{
public:
    using TestObjectA::TestObjectA;
};
// Declared with a base other than the class list's (GameObject derives from EditorExtension there).
class MisplacedGameObject : public TestObjectA
{
public:
    // Declares itself properly, so only the base is wrong: the id is GameObject's while Super is
    // TestObjectA.
    typedef MisplacedGameObject DeclaredClass;
    typedef TestObjectA Super;
    static constexpr int kClassID = ClassID(GameObject);
};
} // namespace

// Everything here is a static_assert, so a broken rule stops the build instead of failing a run.
TEST(ClassRegistry, RegistrationChecksTheDeclarationAtCompileTime)
{
    static_assert(DeclaresItsObjectClass<TestObjectA>);
    static_assert(DeclaresItsObjectClass<TestObjectB>);
    static_assert(!DeclaresItsObjectClass<UndeclaredObject>);
    static_assert(kMatchesClassList<GameObject>);
    static_assert(kMatchesClassList<TestObjectB>); // an id the list does not know
    static_assert(!kMatchesClassList<MisplacedGameObject>);
    // The list's derived tables agree with it.
    static_assert(ClassTableBaseID(ClassID(Object)) == -1);
    static_assert(ClassTableBaseID(ClassID(RectTransform)) == ClassID(Transform));
    // -2 means the list has no class at that id, as opposed to -1, which marks the root.
    static_assert(ClassTableBaseID(7) == -2);
    static_assert(kClassIDLimit == 236 && kClassTableSize == 158);
}

TEST(ClassRegistry, SecondClassRegistrationIsIgnored)
{
    // Unlike callbacks, where the later set wins, a class record that is already a real
    // registration keeps its name, flag and base.
    Object::RegisterClass(18, 0, "Impostor", 1, nullptr, true);
    EXPECT_STREQ(Object::ClassIDToString(18), "EditorExtension");
    EXPECT_FALSE(Object::FindClassRecord(18)->isAbstract);
    EXPECT_EQ(Object::StringToClassID("Impostor"), -1);
}

TEST(ObjectProduce, AbstractAndUnbuiltClassesProduceNothing)
{
    // Class 0 matches every object, and a null list means the call only counts. An equal count
    // afterwards shows that a failed Produce leaves no object behind.
    int before = Object::FindObjectsOfType(0, nullptr, false);
    for (int classID : {0, 8, 130, 25, 20, 43}) // abstract ones, and classes of later modules
        EXPECT_EQ(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault), nullptr) << classID;
    EXPECT_EQ(Object::FindObjectsOfType(0, nullptr, false), before);
}

TEST(ObjectProduce, ConcreteClassGetsFreshNegativeIdsClassBitsAndLabel)
{
    // Instance id 0 asks for a fresh one.
    Object* first = Object::Produce(18, 0, kMemBaseObject, kCreateObjectDefault);
    Object* second = Object::Produce(CLASS_TestObjectB, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(first->GetInstanceID(), 0);
    EXPECT_EQ(first->GetInstanceID() % 2, 0);
    // Fresh ids are even and count down in steps of 2, so if first got -10, second gets -12. This
    // holds only while nothing else is produced between the two calls.
    EXPECT_EQ(second->GetInstanceID(), first->GetInstanceID() - 2);
    EXPECT_EQ(first->GetClassIDBits(), 18);
    EXPECT_EQ(second->GetClassIDBits(), CLASS_TestObjectB);
    EXPECT_EQ(first->GetMemoryLabel(), kMemBaseObject);
    EXPECT_STREQ(second->GetClassName(), "TestObjectB");
    EXPECT_EQ(Object::IDToPointerNoLock(first->GetInstanceID()), first);
    EXPECT_EQ(ObjectCast<TestObjectA>(second), second);
    // A cast succeeds towards a base and gives null otherwise: first is a plain EditorExtension,
    // which is above TestObjectA.
    EXPECT_EQ(ObjectCast<TestObjectA>(first), nullptr);
    EXPECT_EQ(ObjectCast<EditorExtension>(first), first);

    // Taken before the destruction, since first may not be read after it.
    InstanceID id = first->GetInstanceID();
    Object::DestroyObject(first);
    EXPECT_EQ(Object::IDToPointerNoLock(id), nullptr);
    Object::DestroyObject(second);
    Object::DestroyObject(nullptr);
}

TEST(ObjectProduce, GivenInstanceIdIsEnteredByMode)
{
    Object* locked = Object::Produce(18, 4000, kMemBaseObject, kCreateObjectDefault);
    Object* background = Object::Produce(18, 4002, kMemBaseObject, kCreateObjectFromNonMainThread);
    // The NoLock mode leaves locking to the caller, so the creation lock is held around this call,
    // and again around RegisterLoadedObjectNoLock below.
    LockObjectCreation();
    Object* noLock = Object::Produce(18, 4004, kMemBaseObject, kCreateObjectDefaultNoLock);
    UnlockObjectCreation();
    EXPECT_EQ(Object::IDToPointerNoLock(4000), locked);
    // The object already has its id and class bits, but a lookup can't find it until
    // RegisterLoadedObjectNoLock enters it.
    EXPECT_EQ(Object::IDToPointerNoLock(4002), nullptr); // entered later, on integration
    EXPECT_EQ(background->GetInstanceID(), 4002);
    EXPECT_EQ(background->GetClassIDBits(), 18);
    EXPECT_EQ(Object::IDToPointerNoLock(4004), noLock);
    LockObjectCreation();
    Object::RegisterLoadedObjectNoLock(background);
    UnlockObjectCreation();
    EXPECT_EQ(Object::IDToPointerNoLock(4002), background);
    for (Object* object : {locked, background, noLock})
        Object::DestroyObject(object);
}

TEST(ObjectProduce, FindObjectsOfTypeCountsCollectsAndSorts)
{
    // Counted first so that objects alive before the test do not matter. The checks on TestObjectB
    // below use a plain 3 and so need none of that class to be alive.
    int before = Object::FindObjectsOfType(CLASS_TestObjectA, nullptr, false);
    std::vector<Object*> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(Object::Produce(CLASS_TestObjectB, 0, kMemBaseObject, kCreateObjectDefault));
    made.push_back(Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault));
    made.push_back(Object::Produce(18, 0, kMemBaseObject, kCreateObjectDefault));
    // Three TestObjectB and one TestObjectA make 4; the object of class 18 is a base of both and
    // does not count.
    EXPECT_EQ(Object::FindObjectsOfType(CLASS_TestObjectA, nullptr, false), before + 4);
    EXPECT_EQ(Object::FindObjectsOfType(CLASS_TestObjectB, nullptr, false), 3);
    EXPECT_EQ(Object::FindObjectsOfType(9, nullptr, false), 0); // no managers live

    DynamicArray<Object*> objects;
    EXPECT_EQ(Object::FindObjectsOfType(CLASS_TestObjectB, &objects, true), 3);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_LT(objects[0]->GetInstanceID(), objects[1]->GetInstanceID());
    EXPECT_LT(objects[1]->GetInstanceID(), objects[2]->GetInstanceID());

    DynamicArray<InstanceID> ids;
    EXPECT_EQ(Object::FindInstanceIDsOfType(CLASS_TestObjectB, &ids, true), 3);
    // Ids count down, so ascending order is the reverse of creation: ids -10, -12 and -14 sort to
    // -14, -12, -10, which puts made[2] first.
    EXPECT_EQ(ids[0], made[2]->GetInstanceID());
    EXPECT_EQ(ids[2], made[0]->GetInstanceID());
    for (Object* object : made)
        Object::DestroyObject(object);
}

TEST(ObjectFlags, HideFlagsPersistentBitAndLabelShareTheWord)
{
    TestObjectA* object = static_cast<TestObjectA*>(Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault));
    // 0x1F is binary 11111; the fifth bit must be cut off, not spill into the neighbouring fields
    // of the word, which the checks on persistence, label and class bits would show.
    object->SetHideFlags(0x1F); // only the low 4 bits are kept
    EXPECT_EQ(object->GetHideFlags(), 0xF);
    object->SetIsPersistent(true);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(object->GetClassIDBits(), CLASS_TestObjectA);
    object->SetHideFlags(0);
    object->SetIsPersistent(false);
    EXPECT_EQ(object->GetHideFlags(), 0);
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(object->GetClassIDBits(), CLASS_TestObjectA);
    Object::DestroyObject(object);
}

namespace
{
// The listeners are plain functions, so they reach the log through this pointer. It must be set
// before an event can fire.
std::vector<std::pair<int, int>>* gEventLog = nullptr;
// userData is a small number cast to a pointer. It serves as the listener's tag and is never
// dereferenced.
void RecordEvent(void* userData, Object*, int kind) { gEventLog->push_back({int(reinterpret_cast<intptr_t>(userData)), kind}); }
void RemoveSelf(void* userData, Object* object, int kind)
{
    RecordEvent(userData, object, kind);
    // Removes its own entry while InvokeEvent is still walking the list, so the walk must already
    // be able to reach the next listener.
    object->RemoveEvent(&RemoveSelf, userData);
}
} // namespace

TEST(ObjectEvents, ListenersRunInListOrderMayRemoveThemselvesAndHearDestruction)
{
    std::vector<std::pair<int, int>> log;
    gEventLog = &log;
    Object* object = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    object->AddEvent(&RecordEvent, reinterpret_cast<void*>(1));
    object->AddEvent(&RemoveSelf, reinterpret_cast<void*>(2));
    object->AddEvent(&RecordEvent, reinterpret_cast<void*>(3));
    EXPECT_TRUE(object->HasEvent(&RemoveSelf, reinterpret_cast<void*>(2)));
    // A listener is identified by function and userData together; the same function with another
    // tag is a different entry.
    EXPECT_FALSE(object->HasEvent(&RemoveSelf, reinterpret_cast<void*>(1)));

    object->InvokeEvent(kObjectBecameVisible);
    // Prepended, so the last added runs first.
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{3, 0}, {2, 0}, {1, 0}}));
    EXPECT_FALSE(object->HasEvent(&RemoveSelf, reinterpret_cast<void*>(2)));

    object->RemoveEvent(&RecordEvent, reinterpret_cast<void*>(3));
    log.clear();
    Object::DestroyObject(object);
    // Listener 2 removed itself and 3 was removed by hand, so 1 alone is left to hear the
    // destruction.
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{1, kObjectWillDestroy}}));
    // The vector is local to this test, so the pointer must not outlive it.
    gEventLog = nullptr;
}
