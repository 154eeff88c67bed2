/*
 * Exercises the runtime's object model through its C++ interface: object layout, boxing, strings,
 * arrays, collections and delegates. Failures of managed operations surface as thrown
 * System::Exception pointers, which is why the checks catch a pointer type. The delegate tests
 * register small listener classes on first use, bind their methods with CreateDelegate and read
 * the outcome from static fields, so those fields must be reset before each invocation that is
 * measured.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/DelegateList.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/StringBuilder.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

using namespace Script;

TEST(Objects, NewObjectsAreZeroedWithTheirClassInTheOneWordHeader)
{
    Tests::Derived* d = New<Tests::Derived>();
    ASSERT_NE(d, nullptr);
    // The class pointer is the first word of the object, and the first field follows directly
    // after it; a larger header would break the offset check below.
    EXPECT_EQ(*reinterpret_cast<Class**>(d), ClassOf<Tests::Derived>());
    EXPECT_EQ(d->m_Count, 0); // no constructor ran
    EXPECT_EQ(d->m_Name, nullptr);
    EXPECT_EQ(reinterpret_cast<char*>(&d->m_Count) - reinterpret_cast<char*>(d), ptrdiff_t(sizeof(void*)));
    EXPECT_TRUE(IsInstance(d, ClassOf<Tests::Base>()));
    // An interface reference is the object's own address, with no adjustment as in C++ multiple
    // inheritance.
    EXPECT_EQ(As<Tests::IShape>(d), reinterpret_cast<Tests::IShape*>(d));
    EXPECT_EQ(As<Tests::Tracked>(d), nullptr);
    // A null class gives null, whereas an abstract class or an interface throws, as the next test
    // shows.
    EXPECT_EQ(NewObject(nullptr), nullptr);
}

TEST(Objects, AbstractClassesAndInterfacesCannotBeInstantiated)
{
    EXPECT_THROW(NewObject(ClassOf<Tests::IShape>()), System::Exception*);
    EXPECT_THROW(NewObject(ClassOf<System::Array>()), System::Exception*);
}

TEST(Objects, BoxingCopiesTheValue)
{
    Tests::Vector2 v{1.5f, -2.0f};
    System::Object* boxed = Box(v);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->klass, ClassOf<Tests::Vector2>());
    // Changing the source after boxing shows that the box holds its own copy: x stays 1.5 in it.
    v.x = 9;
    EXPECT_EQ(Unbox<Tests::Vector2>(boxed).x, 1.5f);
    EXPECT_EQ(Unbox<Tests::Vector2>(boxed).y, -2.0f);
    EXPECT_EQ(Unbox<int32_t>(Box(int32_t(42))), 42);
    EXPECT_EQ(Unbox<Tests::Tint>(Box(Tests::Tint::Green)), Tests::Tint::Green);
    EXPECT_EQ(Box(nullptr, &v), nullptr);
}

TEST(Strings, Utf8RoundTrips)
{
    // Covers the empty string and UTF-8 sequences of one, two, three and four bytes; the last kind
    // needs a surrogate pair in UTF-16.
    const char* texts[] = {"", "plain", "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80 astral"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        System::String* s = NewString(text);
        EXPECT_EQ(ToUTF8(s), text);
        EXPECT_TRUE(StringEquals(s, text));
    }
    EXPECT_EQ(NewString("\xf0\x9f\x98\x80")->length, 2); // one astral character, two units
    // The explicit size carries the text past its embedded zero, where a C string would have ended
    // at length 2.
    EXPECT_EQ(NewString("ab\0cd", 5)->length, 5);        // exactly the given bytes
    // Null converts to the same empty text as an empty string, so a caller that must tell them
    // apart has to test the pointer first.
    EXPECT_EQ(ToUTF8(nullptr), "");
    EXPECT_EQ(NewString(static_cast<const char*>(nullptr))->length, 0);
}

TEST(Strings, OddUtf16AndMalformedUtf8BecomeReplacementCharacters)
{
    // A high surrogate followed by an ordinary character, then a low surrogate with nothing before
    // it to pair with. Each becomes one U+FFFD, and the 'b' in between must survive.
    const char16_t lone[] = {u'a', 0xd800, u'b', 0xdc00};
    // The literal is split because a hex escape takes every hex digit that follows, so "\xbdb"
    // would be read as one escape.
    EXPECT_EQ(ToUTF8(NewString(lone, 4)), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
    // The high surrogate is the last unit, so the converter must not look for its partner beyond
    // the given length.
    const char16_t highAtEnd[] = {u'x', 0xdbff};
    EXPECT_EQ(ToUTF8(NewString(highAtEnd, 2)), "x\xef\xbf\xbd");
    const char16_t pair[] = {0xd83d, 0xde00};
    EXPECT_EQ(ToUTF8(NewString(pair, 2)), "\xf0\x9f\x98\x80");

    System::String* bad = NewString("a\xff" "b");
    // The invalid byte turns into exactly one unit and decoding resumes at the next byte: 'a',
    // U+FFFD, 'b'.
    ASSERT_EQ(bad->length, 3);
    EXPECT_EQ(bad->chars[1], 0xfffd);
    EXPECT_EQ(bad->chars[2], u'b');
}

TEST(Strings, Operations)
{
    // Two spaces on either side of eleven characters give a length of 15, which the range checks
    // below rely on.
    System::String* s = NewString("  hello world  ");
    EXPECT_EQ(ToUTF8(s->Trim()), "hello world");
    EXPECT_EQ(ToUTF8(s->Trim()->Replace(NewString("o"), NewString("0"))), "hell0 w0rld");
    // A null replacement deletes the matches. A null or empty search string throws instead.
    EXPECT_EQ(ToUTF8(s->Replace(NewString("l"), nullptr)), "  heo word  ");
    EXPECT_THROW(s->Replace(NewString(""), nullptr), System::Exception*);
    EXPECT_THROW(s->Replace(nullptr, nullptr), System::Exception*);
    EXPECT_EQ(s->Trim()->IndexOf(NewString("world")), 6);
    EXPECT_TRUE(s->Trim()->StartsWith(NewString("hell")));
    EXPECT_TRUE(s->Trim()->EndsWith(NewString("ld")));
    EXPECT_EQ(ToUTF8(s->Substring(2, 5)), "hello");
    // Start 10 lies inside the string, but 10 + 10 = 20 runs past its end at 15.
    EXPECT_THROW(s->Substring(10, 10), System::Exception*);
    EXPECT_TRUE(System::String::op_Equality(NewString("a"), NewString("a")));
    EXPECT_TRUE(System::String::op_Equality(nullptr, nullptr));
    // Equality keeps null and empty apart, although Concat treats null as empty text.
    EXPECT_FALSE(System::String::op_Equality(NewString(""), nullptr));
    EXPECT_EQ(ToUTF8(System::String::Concat(NewString("ab"), nullptr)), "ab");
    EXPECT_THROW(s->get_Chars(100), System::Exception*);
}

TEST(Arrays, ElementsAndClasses)
{
    System::Array* ints = NewArray<int32_t>(3);
    EXPECT_EQ(ints->get_Length(), 3);
    // Array classes are unique per element class, so they can be compared by pointer.
    EXPECT_EQ(ints->klass, GetArrayClass(ClassOf<int32_t>()));
    EXPECT_EQ(ints->klass->type.code, kTypeSZArray);
    EXPECT_EQ(ints->klass->elementClass, ClassOf<int32_t>());
    EXPECT_EQ(ints->klass->parent, ClassOf<System::Array>());
    EXPECT_STREQ(ints->klass->name, "Int32[]");
    EXPECT_EQ(ArrayElementSize(ints), 4u);
    ints->Elements<int32_t>()[2] = 5;
    // Takes the index and the element size: element 2 of size 4 lies 8 bytes into the data, the
    // slot written above.
    EXPECT_EQ(*static_cast<int32_t*>(ArrayElementAddress(ints, 2, 4)), 5);
    EXPECT_THROW(ints->At<int32_t>(3), System::Exception*);
    EXPECT_THROW(ints->At<int32_t>(-1), System::Exception*);

    // References and native pointers are pointer-sized elements.
    System::Array* objects = NewArray<System::Object*>(2);
    EXPECT_EQ(ArrayElementSize(objects), sizeof(void*));
    EXPECT_EQ(ArrayElementSize(NewArray<void*>(1)), sizeof(void*));
    System::Array* vectors = NewArray<Tests::Vector2>(4);
    EXPECT_EQ(ArrayElementSize(vectors), sizeof(Tests::Vector2));
    // Element data starts on a pointer boundary, so arrays of references can use it directly.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vectors->Data()) % sizeof(void*), 0u);
    // Zero is a valid length and gives a real, empty array; a negative length throws.
    EXPECT_EQ(NewArray<int32_t>(0)->get_Length(), 0);
    EXPECT_THROW(NewArray<int32_t>(-1), System::Exception*);
}

TEST(Collections, ListAndStringBuilder)
{
    auto* list = New<System::Collections::Generic::List<System::Object*>>();
    System::String* a = NewString("a");
    System::String* b = NewString("b");
    list->Add(a);
    list->Add(b);
    // The list is now b, a, b.
    list->Insert(0, b);
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->get_Item(0), b);
    // Remove takes the first match, leaving a, b. Delegate removal works from the other end.
    EXPECT_TRUE(list->Remove(b));
    EXPECT_EQ(list->get_Item(0), a);
    EXPECT_EQ(list->IndexOf(b), 1);
    // Two items remain, so index 2 is the first one out of range.
    EXPECT_THROW(list->get_Item(2), System::Exception*);
    EXPECT_EQ(list->ToArray()->get_Length(), 2);

    auto* sb = New<System::Text::StringBuilder>();
    // Append returns the builder, which allows the chain. The casts pick the overload: a number is
    // written as digits, a char16_t as the character itself.
    sb->Append(NewString("x = "))->Append(int32_t(-12))->Append(char16_t(';'));
    EXPECT_EQ(ToUTF8(sb->ToString()), "x = -12;");
    sb->set_Length(1);
    EXPECT_EQ(ToUTF8(sb->ToString()), "x");
}

namespace
{
struct Listener : System::Object
{
    int32_t m_Calls;
    int32_t m_Last;
    void Hear(int32_t value)
    {
        ++m_Calls;
        m_Last = value;
    }
    static inline int s_Order[4];
    static inline int s_OrderCount;
    // Packs the receiver and the argument into one number: m_Last 1 called with 4 records 14.
    // s_Order has four slots, so s_OrderCount must go back to 0 before each invocation.
    void Mark(int32_t value) { s_Order[s_OrderCount++] = m_Last * 10 + value; }
};

// The static local registers the class once, however often the function is called.
Class* ListenerClass()
{
    static Class* klass = RegisterClass<Listener>(Tests::TestImage(), [](ClassBuilder<Listener>& c) {
        c.Name("Tests", "Listener");
        ZANTH_METHOD(Hear);
        ZANTH_METHOD(Mark);
    });
    return klass;
}
} // namespace

TEST(Delegates, CombineRemoveAndInvokeInOrder)
{
    Class* klass = ListenerClass();
    Listener* first = static_cast<Listener*>(NewObject(klass));
    Listener* second = static_cast<Listener*>(NewObject(klass));
    first->m_Last = 1;
    second->m_Last = 2;
    const Method* mark = FindMethod(klass, "Mark", 1);
    System::Delegate* d1 = CreateDelegate(nullptr, first, mark);
    System::Delegate* d2 = CreateDelegate(nullptr, second, mark);
    EXPECT_EQ(d1->get_Target(), first);
    EXPECT_EQ(d1->get_Method(), mark);

    // Combining flattens: (d1, d2) with d1 gives the three entries d1, d2, d1, and the same
    // delegate may occur twice.
    System::Delegate* both = System::Delegate::Combine(System::Delegate::Combine(d1, d2), d1);
    ASSERT_EQ(both->GetInvocationCount(), 3);
    Listener::s_OrderCount = 0;
    int32_t value = 4;
    void* args[] = {&value};
    InvokeDelegate(both, args);
    ASSERT_EQ(Listener::s_OrderCount, 3);
    EXPECT_EQ(Listener::s_Order[0], 14);
    EXPECT_EQ(Listener::s_Order[1], 24);
    EXPECT_EQ(Listener::s_Order[2], 14);

    // Removal takes the last occurrence.
    System::Delegate* removed = System::Delegate::Remove(both, CreateDelegate(nullptr, first, mark));
    // The delegate passed in is a new object, so entries match by target and method. Dropping the
    // last match leaves first, second; dropping the first match would leave second, first.
    ASSERT_EQ(removed->GetInvocationCount(), 2);
    EXPECT_EQ(removed->GetInvocationAt(0)->get_Target(), first);
    EXPECT_EQ(removed->GetInvocationAt(1)->get_Target(), second);
    // Removing the only entry gives null, not an empty delegate, so callers must check before
    // invoking the result.
    EXPECT_EQ(System::Delegate::Remove(d1, d1), nullptr);
    EXPECT_EQ(System::Delegate::Combine(nullptr, d2), d2);
    EXPECT_TRUE(d1->Equals(CreateDelegate(nullptr, first, mark)));
    EXPECT_FALSE(d1->Equals(d2));

    // Binding checks: an instance method needs a target of its class.
    EXPECT_THROW(CreateDelegate(nullptr, nullptr, mark), System::Exception*);
    EXPECT_THROW(CreateDelegate(nullptr, NewString("x"), mark), System::Exception*);
    EXPECT_THROW(InvokeDelegate(nullptr, args), System::Exception*);
}

namespace
{
// Records its calls; one listener takes another out of the list, or adds one, while it is called.
struct ListListener : System::Object
{
    int32_t m_Id;
    static inline std::vector<int32_t> s_Calls;
    static inline DelegateList* s_List;
    static inline System::Delegate* s_Change;
    static inline bool s_Adds;
    void Fire()
    {
        // Recorded before the list is touched, so a listener that takes itself out would still
        // show up as called.
        s_Calls.push_back(m_Id);
        // Only the listener with id 1 changes the list, and only while s_Change is set; s_List is
        // not read otherwise.
        if (s_Change != nullptr && m_Id == 1)
            s_Adds ? s_List->Add(s_Change) : s_List->Remove(s_Change);
    }
};

Class* ListListenerClass()
{
    static Class* klass = RegisterClass<ListListener>(Tests::TestImage(), [](ClassBuilder<ListListener>& c) {
        c.Name("Tests", "ListListener");
        ZANTH_METHOD(Fire);
    });
    return klass;
}

// Makes a new listener object on each call, so two delegates made with the same id are not equal.
// Keep the returned delegate, or its target and method, to remove it later.
System::Delegate* Listening(int32_t id)
{
    auto* listener = static_cast<ListListener*>(NewObject(ListListenerClass()));
    listener->m_Id = id;
    return CreateDelegate(nullptr, listener, FindMethod(ListListenerClass(), "Fire", 0));
}
} // namespace

TEST(Delegates, AListOfListenersKeepsTheirOrderRemovesTheLastEqualOneAndCallsASnapshot)
{
    DelegateList list;
    // Points at a local, so Fire may use it only while this test runs.
    ListListener::s_List = &list;
    ListListener::s_Change = nullptr;
    System::Delegate* one = Listening(1);
    System::Delegate* two = Listening(2);
    list.Add(one);
    list.Add(System::Delegate::Combine(two, one)); // a combined delegate adds each member
    list.Add(nullptr);
    // One from the first Add and two from the combined delegate; the null adds nothing.
    ASSERT_EQ(list.Count(), 3u);
    // only the list holds them now
    Collect();
    ListListener::s_Calls.clear();
    list.Invoke(nullptr);
    EXPECT_EQ(ListListener::s_Calls, (std::vector<int32_t>{1, 2, 1}));

    // the same target and method, another delegate object: the last one goes
    list.Remove(CreateDelegate(nullptr, one->get_Target(), one->get_Method()));
    // Removing a delegate that is not in the list leaves the list as it was.
    list.Remove(Listening(3)); // never added
    ListListener::s_Calls.clear();
    list.Invoke(nullptr);
    // 1, 2, 1 loses its last 1. Removing the first would have left 2, 1.
    EXPECT_EQ(ListListener::s_Calls, (std::vector<int32_t>{1, 2}));

    // taken out by the first listener during a call: still called in this one, not in the next
    ListListener::s_Change = two;
    ListListener::s_Adds = false;
    ListListener::s_Calls.clear();
    list.Invoke(nullptr);
    // Listener 1 removes listener 2 before its turn, yet 2 still runs because the call walks the
    // entries as they stood at its start.
    EXPECT_EQ(ListListener::s_Calls, (std::vector<int32_t>{1, 2}));
    // Cleared so that the next call measures the changed list without changing it again.
    ListListener::s_Change = nullptr;
    ListListener::s_Calls.clear();
    list.Invoke(nullptr);
    EXPECT_EQ(ListListener::s_Calls, (std::vector<int32_t>{1}));

    // added during a call: first called in the next one
    ListListener::s_Change = Listening(4);
    ListListener::s_Adds = true;
    ListListener::s_Calls.clear();
    list.Invoke(nullptr);
    // Must be cleared between the two calls, or listener 1 would add the delegate a second time.
    ListListener::s_Change = nullptr;
    list.Invoke(nullptr);
    // The first call gives 1 and the second 1, 4; the calls are not cleared in between.
    EXPECT_EQ(ListListener::s_Calls, (std::vector<int32_t>{1, 1, 4}));
    list.Remove(one);
    EXPECT_EQ(list.Count(), 1u);
}
