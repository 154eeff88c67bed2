#include "Runtime/ScriptBehaviours/Tests/ScriptFieldTestScripts.h"

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace FieldTests
{
int32_t FilterTable::s_Static = 0;

void AllKinds::Ctor()
{
    m_Curve = Script::New<ZanthEngine::AnimationCurve>();
    m_Curve->Ctor();
    m_Gradient = Script::New<ZanthEngine::Gradient>();
    m_Gradient->Ctor();
    m_Offset = Script::New<ZanthEngine::RectOffset>();
    m_Offset->Ctor();
    m_Style = Script::New<ZanthEngine::GUIStyle>();
    m_Style->Ctor();
    m_Shorts = Script::New<System::Collections::Generic::List<int16_t>>();
}

void References::Ctor()
{
    m_Style = Script::New<ZanthEngine::GUIStyle>();
    m_Style->Ctor();
}

void WithCallbacks::OnBeforeSerialize()
{
    ScriptLog().push_back("before value=" + std::to_string(m_Value));
}

void WithCallbacks::OnAfterDeserialize()
{
    ScriptLog().push_back("after value=" + std::to_string(m_Value));
}

void RegisterFieldTestScripts()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using Script::ClassBuilder;
    using namespace ZanthEngine;
    Script::Image* image = Script::FindImage("Tests.dll");
    Script::Image* core = Script::GetCorlibImage();
    Script::RegisterList<int16_t>(core);
    Script::RegisterClass<IntEnum>(image, [](ClassBuilder<IntEnum>& c) { c.Name("FieldTests", "IntEnum"); });
    Script::RegisterClass<ByteEnum>(image, [](ClassBuilder<ByteEnum>& c) { c.Name("FieldTests", "ByteEnum"); });
    Script::RegisterClass<ShortEnum>(image, [](ClassBuilder<ShortEnum>& c) { c.Name("FieldTests", "ShortEnum"); });
    Script::RegisterClass<Inner>(image, [](ClassBuilder<Inner>& c) {
        c.Name("FieldTests", "Inner").Serializable();
        ZANTH_FIELD(m_Value);
        ZANTH_FIELD(m_Label);
    });
    Script::RegisterClass<Point>(image, [](ClassBuilder<Point>& c) {
        c.Name("FieldTests", "Point").Serializable();
        ZANTH_FIELD(x);
        ZANTH_FIELD(flag);
    });
    Script::RegisterClass<AllKinds>(image, [](ClassBuilder<AllKinds>& c) {
        c.Name("FieldTests", "AllKinds").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_Bool);
        ZANTH_FIELD(m_Byte);
        ZANTH_FIELD(m_SByte);
        ZANTH_FIELD(m_Int);
        ZANTH_FIELD(m_Float);
        ZANTH_FIELD(m_Double);
        ZANTH_FIELD(m_String);
        ZANTH_FIELD(m_V2);
        ZANTH_FIELD(m_V3);
        ZANTH_FIELD(m_V4);
        ZANTH_FIELD(m_Rect);
        ZANTH_FIELD(m_Quaternion);
        ZANTH_FIELD(m_Matrix);
        ZANTH_FIELD(m_Bounds);
        ZANTH_FIELD(m_Color);
        ZANTH_FIELD(m_Color32);
        ZANTH_FIELD(m_Mask);
        ZANTH_FIELD(m_IntEnum);
        ZANTH_FIELD(m_ByteEnum);
        ZANTH_FIELD(m_Reference);
        ZANTH_FIELD(m_Curve);
        ZANTH_FIELD(m_Gradient);
        ZANTH_FIELD(m_Offset);
        ZANTH_FIELD(m_Style);
        ZANTH_FIELD(m_Inner);
        ZANTH_FIELD(m_Point);
        c.ArrayField<int32_t>("m_Ints", &AllKinds::m_Ints);
        c.ArrayField<uint8_t>("m_ByteArray", &AllKinds::m_ByteArray);
        c.ArrayField<System::String*>("m_Strings", &AllKinds::m_Strings);
        ZANTH_FIELD(m_Shorts);
        c.ArrayField<Inner*>("m_Inners", &AllKinds::m_Inners);
        c.ArrayField<ZanthEngine::GameObject*>("m_References", &AllKinds::m_References);
        ZANTH_METHOD_AS(".ctor", &AllKinds::Ctor);
    });
    Script::RegisterClass<FilterBase>(image, [](ClassBuilder<FilterBase>& c) {
        c.Name("FieldTests", "FilterBase").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_BaseValue);
    });
    Script::RegisterClass<Chain>(image, [](ClassBuilder<Chain>& c) {
        c.Name("FieldTests", "Chain").Serializable();
        ZANTH_FIELD(m_Value);
        ZANTH_FIELD(m_Next);
    });
    Script::RegisterClass<FilterTable>(image, [](ClassBuilder<FilterTable>& c) {
        c.Name("FieldTests", "FilterTable").Parent<FilterBase>();
        ZANTH_FIELD(m_Public);
        ZANTH_PRIVATE_FIELD(m_Private).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_PrivatePlain);
        c.Field("m_ReadOnly", &FilterTable::m_ReadOnly, Script::kFieldPublic | 0x20);
        c.StaticField("s_Static", &FilterTable::s_Static);
        c.Field("m_NotSerialized", &FilterTable::m_NotSerialized, Script::kFieldPublic | Script::kFieldNotSerialized);
        c.Field("<Dotted>k__Backing.Field", &FilterTable::m_Dotted);
        ZANTH_FIELD(m_Long);
        ZANTH_FIELD(m_UInt);
        c.ArrayField<int16_t>("m_ShortArray", &FilterTable::m_ShortArray);
        ZANTH_FIELD(m_Shorts);
        ZANTH_FIELD(m_Delegate);
        c.GetClass()->fields.back()->type = Script::ClassOf<System::MulticastDelegate>(); // a delegate-typed field
        ZANTH_FIELD(m_Self);
        ZANTH_FIELD(m_Chain);
        ZANTH_FIELD(m_ShortEnum);
    });
    Script::RegisterClass<PrivateVariables>(image, [](ClassBuilder<PrivateVariables>& c) {
        c.Name("FieldTests", "PrivateVariables").Parent<ZanthEngine::ScriptBehaviour>().Attribute(Script::New<SerializePrivateVariables>());
        ZANTH_PRIVATE_FIELD(m_Hidden);
    });
    Script::RegisterClass<Nulls>(image, [](ClassBuilder<Nulls>& c) {
        c.Name("FieldTests", "Nulls").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_Text);
        c.ArrayField<int32_t>("m_Ints", &Nulls::m_Ints);
        ZANTH_FIELD(m_List);
        ZANTH_FIELD(m_Inner);
        ZANTH_FIELD(m_Curve);
    });
    Script::RegisterClass<RefHolder>(image, [](ClassBuilder<RefHolder>& c) {
        c.Name("FieldTests", "RefHolder").Serializable();
        ZANTH_FIELD(m_Target);
    });
    Script::RegisterClass<References>(image, [](ClassBuilder<References>& c) {
        c.Name("FieldTests", "References").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_One);
        c.ArrayField<ZanthEngine::GameObject*>("m_Many", &References::m_Many);
        ZANTH_FIELD(m_Style);
        ZANTH_FIELD(m_Holder);
        ZANTH_FIELD(m_Plain);
        ZANTH_METHOD_AS(".ctor", &References::Ctor);
    });
    Script::RegisterClass<WithCallbacks>(image, [](ClassBuilder<WithCallbacks>& c) {
        c.Name("FieldTests", "WithCallbacks").Parent<ZanthEngine::ScriptBehaviour>().Implements<ISerializationCallbackReceiver>();
        ZANTH_FIELD(m_Value);
        ZANTH_METHOD(OnBeforeSerialize);
        ZANTH_METHOD(OnAfterDeserialize);
    });
    Script::RegisterClass<CycleB>(image, [](ClassBuilder<CycleB>& c) { c.Name("FieldTests", "CycleB").Serializable(); });
    Script::RegisterClass<CycleC>(image, [](ClassBuilder<CycleC>& c) {
        c.Name("FieldTests", "CycleC").Serializable();
        ZANTH_FIELD(m_Value);
        ZANTH_FIELD(m_B);
    });
    {
        ClassBuilder<CycleB> c(Script::ClassOf<CycleB>());
        ZANTH_FIELD(m_Value);
        ZANTH_FIELD(m_C);
    }
    Script::RegisterClass<Cycle>(image, [](ClassBuilder<Cycle>& c) {
        c.Name("FieldTests", "Cycle").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_B);
    });
    Script::RegisterClass<Fragile>(image, [](ClassBuilder<Fragile>& c) {
        c.Name("FieldTests", "Fragile").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_Broken);
        ZANTH_FIELD(m_After);
    });
    Script::RegisterClass<Dozen>(image, [](ClassBuilder<Dozen>& c) {
        c.Name("FieldTests", "Dozen").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(a);
        ZANTH_FIELD(b);
        ZANTH_FIELD(c);
        ZANTH_FIELD(d);
        ZANTH_FIELD(e);
        ZANTH_FIELD(f);
        ZANTH_FIELD(g);
        ZANTH_FIELD(h);
        ZANTH_FIELD(i);
        ZANTH_FIELD(j);
        ZANTH_FIELD(k);
        ZANTH_FIELD(l);
    });
    Script::RegisterClass<RunPart>(image, [](ClassBuilder<RunPart>& c) {
        c.Name("FieldTests", "RunPart").Serializable();
        ZANTH_FIELD(m_X);
        ZANTH_FIELD(m_Y);
    });
    Script::RegisterClass<Runs>(image, [](ClassBuilder<Runs>& c) {
        c.Name("FieldTests", "Runs").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_A);
        ZANTH_FIELD(m_B);
        ZANTH_FIELD(m_C);
        ZANTH_FIELD(m_Part);
        ZANTH_FIELD(m_D);
        ZANTH_FIELD(m_E);
        ZANTH_FIELD(m_F);
        c.ArrayField<RunPart>("m_Parts", &Runs::m_Parts);
        ZANTH_FIELD(m_Flag);
        ZANTH_FIELD(m_G);
        ZANTH_FIELD(m_H);
    });
    Script::RegisterClass<Twins>(image, [](ClassBuilder<Twins>& c) {
        c.Name("FieldTests", "Twins").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_Value);
        ZANTH_FIELD(m_Second);
        ZANTH_FIELD(m_Name);
    });
}
} // namespace FieldTests
