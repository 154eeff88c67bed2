/*
 * Describes the tests' classes to the script runtime and gathers them in one image. Each
 * registration block fills a class builder with names, fields and methods, and RegisterTestClasses
 * runs the blocks in dependency order, so a parent, interface or attribute class is in place
 * before a class that names it. The attribute objects are created while Base is being registered,
 * which is why MarkAttribute has to come before it.
 */
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Reflection.h"

namespace Tests
{
Base* Base::s_Root = nullptr;
int Tracked::s_Finalized = 0;
int Tracked::s_KeptFinalized = 0;
// NextKeptRange lowers this by 100 before returning it, so the first range is (-200, -100] with
// base -100, and the next has base -200.
int Tracked::s_KeptBase = 0;

// Looks the method up once, at the first call, then dispatches on the object: a VirtualShape
// answers 1, a BiggerShape 2, and a Derived with m_Extra 3 answers 6.
float IShape::Area()
{
    static const Script::Method* method = Script::FindMethod(Script::ClassOf<IShape>(), "Area", 0);
    return Script::CallVirtual<float>(this, method);
}

int32_t Base::Fail()
{
    Script::ThrowNew<System::InvalidOperationException>("Base failed on purpose");
}

void ThrowingFinalizer::Finalize()
{
    Script::ThrowNew<System::InvalidOperationException>("finalizer failed");
}

ZANTH_REGISTER(Vector2)
{
    c.Name("Tests", "Vector2").Serializable();
    ZANTH_FIELD(x);
    ZANTH_FIELD(y);
    ZANTH_METHOD(Dot);
}

ZANTH_REGISTER(MarkAttribute)
{
    c.Name("Tests", "MarkAttribute").Parent<System::Attribute>();
    ZANTH_FIELD(m_Level);
}

static MarkAttribute* Mark(int32_t level)
{
    MarkAttribute* mark = Script::New<MarkAttribute>();
    mark->m_Level = level;
    return mark;
}

ZANTH_REGISTER(Base)
{
    c.Name("Tests", "Base").Serializable().Attribute(Mark(1));
    ZANTH_FIELD(m_Count);
    ZANTH_PRIVATE_FIELD(m_Name).Attribute(Mark(2));
    ZANTH_FIELD(m_Position);
    c.StaticField("s_Root", &Base::s_Root);
    ZANTH_METHOD_AS(".ctor", &Base::Ctor);
    ZANTH_VIRTUAL(GetValue);
    ZANTH_METHOD(Update).Attribute(Mark(3));
    ZANTH_METHOD(Twice);
    ZANTH_METHOD(Fail);
    ZANTH_METHOD(Scale);
    ZANTH_METHOD(Describe);
    ZANTH_METHOD(IsPositive);
    ZANTH_METHOD(GetTint);
}

ZANTH_REGISTER(Derived)
{
    c.Name("Tests", "Derived").Parent<Base>().Implements<IShape>();
    ZANTH_FIELD(m_Extra);
    ZANTH_FIELD(m_Child);
    ZANTH_VIRTUAL(GetValue);
    ZANTH_METHOD(Area);
    // Shares its registered name with Base's parameterless Update; only the parameter list tells
    // the two apart.
    ZANTH_METHOD_AS("Update", static_cast<void (Derived::*)(int32_t)>(&Derived::Update));
}

ZANTH_REGISTER(VirtualShape)
{
    c.Name("Tests", "VirtualShape").Implements<IShape>();
    ZANTH_VIRTUAL(Area);
}

ZANTH_REGISTER(BiggerShape)
{
    c.Name("Tests", "BiggerShape").Parent<VirtualShape>();
    ZANTH_VIRTUAL(Area);
}

ZANTH_REGISTER(Tracked)
{
    c.Name("Tests", "Tracked");
    ZANTH_FIELD(m_Id);
    ZANTH_FIELD(m_Next);
    c.Finalizer<&Tracked::Finalize>();
}

ZANTH_REGISTER(ThrowingFinalizer)
{
    c.Name("Tests", "ThrowingFinalizer");
    c.Finalizer<&ThrowingFinalizer::Finalize>();
}

namespace
{
Script::Image* s_Image = nullptr;
struct HolderDefinition : System::Object
{
};

template<class T>
void RegisterHolder(Script::Image* image, Script::Class* definition)
{
    typedef Holder<T> H;
    static Script::Class* s_Definition;
    // The lambda captures nothing and reads the definition through this static, one per T, so it
    // must be set before RegisterClass is called.
    s_Definition = definition;
    Script::Class* klass = Script::RegisterClass<H>(image, [](Script::ClassBuilder<H>& c) {
        c.Name("Tests", "Holder`1").GenericInstanceOf(s_Definition, {Script::TypeClassOf<T>()});
        ZANTH_FIELD(m_Value);
        ZANTH_METHOD(Get);
    });
    Script::RegisterGenericInstance(klass);
}
} // namespace

Script::Image* TestImage()
{
    return s_Image;
}

void RegisterTestClasses()
{
    // The image pointer doubles as the done flag: a second call returns before anything is
    // registered twice.
    if (s_Image != nullptr)
        return;
    s_Image = Script::CreateImage("Tests.dll");
    Script::RegisterClass<IShape>(s_Image, [](Script::ClassBuilder<IShape>& c) {
        c.Name("Tests", "IShape").Interface();
        c.AbstractMethod<float()>("Area");
    });
    Script::RegisterClass<Vector2>(s_Image);
    Script::RegisterClass<Tint>(s_Image, [](Script::ClassBuilder<Tint>& c) { c.Name("Tests", "Tint"); });
    Script::RegisterClass<MarkAttribute>(s_Image);
    Script::RegisterClass<Base>(s_Image);
    Script::RegisterClass<Derived>(s_Image);
    Script::RegisterClass<VirtualShape>(s_Image);
    Script::RegisterClass<BiggerShape>(s_Image);
    Script::RegisterClass<Tracked>(s_Image);
    Script::RegisterClass<ThrowingFinalizer>(s_Image);
    // Both Holder instances refer to this definition, so it has to exist before they are
    // registered.
    Script::Class* definition = Script::RegisterClass<HolderDefinition>(s_Image, [](Script::ClassBuilder<HolderDefinition>& c) {
        c.Name("Tests", "Holder`1").GenericDefinition();
    });
    RegisterHolder<int32_t>(s_Image, definition);
    RegisterHolder<System::Object*>(s_Image, definition);
}
} // namespace Tests
