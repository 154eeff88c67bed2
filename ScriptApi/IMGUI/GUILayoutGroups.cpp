/*
 * Works out the sizes and rectangles of a layout tree. Styles and options set an entry's first
 * range, the Calc calls gather the children's ranges into their group's, and the Set calls hand
 * the final extent back down. Both axes share one code path: a GroupAxis table selects the width
 * or height fields, and comparing its direction with isVertical tells stacking along the axis from
 * lining up across it. Placing reads the child sums, stretch total and margins that measuring left
 * in the group, so an axis must be measured before it is placed.
 */
#include "ScriptApi/IMGUI/GUILayoutApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/GUIStateObjects.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUIPassApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/IMGUI/GUILayoutSupport.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/InternalCallValues.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine
{
Rect GUILayoutEntry::kDummyRect(0, 0, 1, 1);
int32_t GUILayoutEntry::indent = 0;

namespace
{
using LayoutSupport::ClampTo;
using LayoutSupport::CurrentRawTypeName;

typedef System::Collections::Generic::List<GUILayoutEntry*> EntryList;

// Does not limit t itself; GroupPlaceAlong clamps it to 0 to 1 first.
float Lerp01(float a, float b, float t) { return a + (b - a) * t; }

[[noreturn]] void WrongOptionType(System::Object* value, const char* wanted)
{
    Script::ThrowNew(Script::ClassOf<System::InvalidCastException>(), "Cannot cast from source type %s to destination type %s.",
                     value != nullptr ? Script::ToUTF8(Script::TypeOf(value->klass)->get_Name()).c_str() : "null",
                     wanted);
}

float OptionFloat(System::Object* value)
{
    // The class has to match exactly, with no number conversion: a width boxed as the int 100
    // throws, and so does null.
    if (value == nullptr || value->klass != Script::ClassOf<float>())
        WrongOptionType(value, "System.Single");
    return Script::Unbox<float>(value);
}

int32_t OptionInt(System::Object* value)
{
    // Just as strict the other way round: a stretch or spacing boxed as a float throws instead of
    // being rounded.
    if (value == nullptr || value->klass != Script::ClassOf<int32_t>())
        WrongOptionType(value, "System.Int32");
    return Script::Unbox<int32_t>(value);
}

// The layout reads the style records directly: it measures every entry twice per event.
const ::GUIStyle& Rec(GUIStyle* style)
{
    // Both the script object and its native record are checked before the reference is formed. The
    // result points into the style's own record, so it shows later changes to the style.
    Script::ThrowIfNull(style);
    Script::ThrowIfNull(style->m_Ptr);
    return *style->m_Ptr;
}

::RectOffset& GroupMarginRecord(GUILayoutGroup* g)
{
    // The four ints are viewed as a native RectOffset, so their order must stay that of its
    // fields. Once a wrapper exists it takes over completely, for reading and for writing, and the
    // array is no longer used.
    return g->m_Margin != nullptr ? *g->m_Margin->m_Ptr : *reinterpret_cast<::RectOffset*>(g->m_MarginValues);
}

const ::RectOffset& MarginRecord(GUILayoutEntry* e)
{
    // A group answers with its own margins, not its style's, because measuring may have replaced
    // them with those of its children.
    if (GUILayoutGroup* group = Script::As<GUILayoutGroup>(e))
        return GroupMarginRecord(group);
    return Rec(e->m_Style).margin;
}

// The null test matters while no space style has been made: without it, an entry with a null style
// would equal the null static and pass for a space.
bool IsSpace(GUILayoutEntry* e) { return e->m_Style == GUILayoutUtility::s_SpaceStyle && e->m_Style != nullptr; }

GUILayoutOption* const* OptionsOf(System::Array* options) { return options->Elements<GUILayoutOption*>(); }
} // namespace

// ----- entries -----------------------------------------------------------------------------------------------

void GUILayoutEntry::Ctor(float _minWidth, float _maxWidth, float _minHeight, float _maxHeight, GUIStyle* _style)
{
    minWidth = _minWidth;
    maxWidth = _maxWidth;
    minHeight = _minHeight;
    maxHeight = _maxHeight;
    // A null style becomes the none style here. Applying a style reads its record and would throw
    // on null.
    set_style(_style != nullptr ? _style : GUIStyle::get_none());
}

void GUILayoutEntry::Ctor(float _minWidth, float _maxWidth, float _minHeight, float _maxHeight, GUIStyle* _style,
                          System::Array* options)
{
    minWidth = _minWidth;
    maxWidth = _maxWidth;
    minHeight = _minHeight;
    maxHeight = _maxHeight;
    // The style goes first because it sets the stretch weights, which the options may then
    // override. This constructor does not replace a null style, so one ends in an exception.
    set_style(_style);
    ApplyOptions(options);
}

void GUILayoutEntry::set_style(GUIStyle* value)
{
    m_Style = value;
    ApplyStyleSettings(value);
}

// A fixed size in the style rules out stretching: with fixedWidth 80 the weight is 0 even if the
// style asks to stretch, and with fixedWidth 0 and stretching on it is 1.
void GUILayoutEntry::EntryApplyStyleSettings(GUIStyle* style)
{
    const ::GUIStyle& record = Rec(style);
    stretchWidth = record.fixedWidth == 0 && record.stretchWidth != 0 ? 1 : 0;
    stretchHeight = record.fixedHeight == 0 && record.stretchHeight != 0 ? 1 : 0;
    m_Style = style;
}

// Options apply in array order and later ones win. A fixedWidth followed by a stretchWidth of 1
// stretches, while the reverse order ends with a weight of 0. A null array changes nothing, but a
// null element throws.
void GUILayoutEntry::EntryApplyOptions(System::Array* options)
{
    if (options == nullptr)
        return;
    GUILayoutOption* const* items = OptionsOf(options);
    for (int32_t i = 0; i < options->get_Length(); ++i)
    {
        GUILayoutOption* option = items[i];
        Script::ThrowIfNull(option);
        switch (option->type)
        {
        case GUILayoutOption::fixedWidth:
            minWidth = maxWidth = OptionFloat(option->value);
            stretchWidth = 0;
            break;
        case GUILayoutOption::fixedHeight:
            minHeight = maxHeight = OptionFloat(option->value);
            stretchHeight = 0;
            break;
        // A minimum pushes the maximum up when needed, and a maximum pulls the minimum down, so
        // the range never turns inside out. Starting from 20 to 30, a minWidth of 50 gives 50 to
        // 50, and a maxWidth of 40 after it gives 40 to 40.
        case GUILayoutOption::minWidth:
            minWidth = OptionFloat(option->value);
            if (maxWidth < minWidth)
                maxWidth = minWidth;
            break;
        // Giving a maximum also stops the stretching, since a stretching entry may grow past its
        // maximum.
        case GUILayoutOption::maxWidth:
            maxWidth = OptionFloat(option->value);
            if (minWidth > maxWidth)
                minWidth = maxWidth;
            stretchWidth = 0;
            break;
        case GUILayoutOption::minHeight:
            minHeight = OptionFloat(option->value);
            if (maxHeight < minHeight)
                maxHeight = minHeight;
            break;
        case GUILayoutOption::maxHeight:
            maxHeight = OptionFloat(option->value);
            if (minHeight > maxHeight)
                minHeight = maxHeight;
            stretchHeight = 0;
            break;
        case GUILayoutOption::stretchWidth:
            stretchWidth = OptionInt(option->value);
            break;
        case GUILayoutOption::stretchHeight:
            stretchHeight = OptionInt(option->value);
            break;
        default:
            break;
        }
    }
    // A maximum of 0 is left alone, since GroupCalcAlong and the word-wrapping entry take 0 for no
    // maximum given.
    if (maxWidth != 0 && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0 && maxHeight < minHeight)
        maxHeight = minHeight;
}

// Prints the edges as x, xMax, y, yMax and marks a stretching axis with a plus: 10 to 110 across
// and 0 to 20 down, with a stretching width of 50 to 100, gives "(10,110,0,20) - W: 50-100+, H:
// 20-20". A longer line is cut to the buffer's size, indent not counted.
std::string GUILayoutEntry::EntryText()
{
    std::string text(size_t(indent), ' ');
    const std::string styleName = m_Style != nullptr ? Script::ToUTF8(m_Style->get_name()).c_str() : "NULL";
    const std::string className = Script::ToUTF8(Script::TypeOf(klass)->get_Name()).c_str();
    char line[256];
    std::snprintf(line, sizeof(line), "%s %s (%g,%g,%g,%g) - W: %g-%g%s, H: %g-%g%s", styleName.c_str(),
                  className.c_str(), rect.get_x(), rect.get_xMax(),
                  rect.get_y(), rect.get_yMax(), minWidth, maxWidth, stretchWidth != 0 ? "+" : "", minHeight,
                  maxHeight, stretchHeight != 0 ? "+" : "");
    return text + line;
}

// The overridable members, dispatched on the entry's class (script classes cannot add further kinds).
RectOffset* GUILayoutEntry::get_margin()
{
    if (GUILayoutGroup* group = Script::As<GUILayoutGroup>(this))
    {
        // The wrapper is made when asked for; until then the values live in the group.
        if (group->m_Margin == nullptr)
        {
            // The values are copied before m_Margin is set, because from then on GroupMarginRecord
            // looks only at the wrapper. Later measuring writes into this same wrapper, so a
            // caller that holds it sees the new margins.
            RectOffset* wrapper = Script::New<RectOffset>();
            wrapper->Ctor();
            *wrapper->m_Ptr = *reinterpret_cast<::RectOffset*>(group->m_MarginValues);
            group->m_Margin = wrapper;
        }
        return group->m_Margin;
    }
    return m_Style->get_margin();
}

void GUILayoutEntry::CalcWidth()
{
    // The scroll group is tested first because it is also a GUILayoutGroup: with the tests swapped
    // it would be measured as a plain group and its calc sizes would never be set. A plain entry
    // matches no test and keeps the range it was built with.
    if (GUIScrollGroup* scroll = Script::As<GUIScrollGroup>(this))
        scroll->ScrollCalcWidth();
    else if (GUILayoutGroup* group = Script::As<GUILayoutGroup>(this))
        group->GroupCalcWidth();
    else if (GUIWordWrapSizer* sizer = Script::As<GUIWordWrapSizer>(this))
        sizer->SizerCalcWidth();
}

void GUILayoutEntry::CalcHeight()
{
    if (GUIScrollGroup* scroll = Script::As<GUIScrollGroup>(this))
        scroll->ScrollCalcHeight();
    else if (GUILayoutGroup* group = Script::As<GUILayoutGroup>(this))
        group->GroupCalcHeight();
    else if (GUIWordWrapSizer* sizer = Script::As<GUIWordWrapSizer>(this))
        sizer->SizerCalcHeight();
}

void GUILayoutEntry::SetHorizontal(float x, float width)
{
    if (GUIScrollGroup* scroll = Script::As<GUIScrollGroup>(this))
        scroll->ScrollSetHorizontal(x, width);
    else if (GUILayoutGroup* group = Script::As<GUILayoutGroup>(this))
        group->GroupSetHorizontal(x, width);
    else
    {
        // A plain entry takes what it is given without looking at its range; the group that places
        // it has already applied the range and the stretch.
        rect.set_x(x);
        rect.set_width(width);
    }
}

void GUILayoutEntry::SetVertical(float y, float height)
{
    if (GUIScrollGroup* scroll = Script::As<GUIScrollGroup>(this))
        scroll->ScrollSetVertical(y, height);
    else if (GUILayoutGroup* group = Script::As<GUILayoutGroup>(this))
        group->GroupSetVertical(y, height);
    else
    {
        rect.set_y(y);
        rect.set_height(height);
    }
}

void GUILayoutEntry::ApplyStyleSettings(GUIStyle* style)
{
    // Scroll groups take the group path here, as they have no style or option handling of their
    // own.
    if (GUILayoutGroup* group = Script::As<GUILayoutGroup>(this))
        group->GroupApplyStyleSettings(style);
    else
        EntryApplyStyleSettings(style);
}

void GUILayoutEntry::ApplyOptions(System::Array* options)
{
    if (GUILayoutGroup* group = Script::As<GUILayoutGroup>(this))
        group->GroupApplyOptions(options);
    else
        EntryApplyOptions(options);
}

System::String* GUILayoutEntry::ToString()
{
    if (GUILayoutGroup* group = Script::As<GUILayoutGroup>(this))
        return Script::NewString(group->GroupText().c_str());
    return Script::NewString(EntryText().c_str());
}

// ----- groups ------------------------------------------------------------------------------------------------

void GUILayoutGroup::Ctor()
{
    entries = Script::New<EntryList>();
    isVertical = true;
    windowID = -1;
    stretchableCountX = stretchableCountY = 100;
    childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100;
    // Runs last and reaches GroupApplyStyleSettings through set_style, since the dispatch goes by
    // the object's class. That also fills the group's margins from the none style.
    GUILayoutEntry::Ctor(0, 0, 0, 0, GUIStyle::get_none());
}

void GUILayoutGroup::Add(GUILayoutEntry* e) { entries->Add(e); }

// Hands the entries out in the order they were added, so callers must ask in that same order. With
// three entries the fourth call throws and names control 3, and the cursor stays where it was.
GUILayoutEntry* GUILayoutGroup::GetNext()
{
    if (cursor < entries->get_Count())
        return entries->get_Item(cursor++);
    const char* type = CurrentRawTypeName();
    Script::ThrowNew(Script::ClassOf<System::ArgumentException>(),
                     "Getting control %d's position in a group with only %d controls when doing %s\n"
                     "Aborting",
                     int(cursor), int(entries->get_Count()), type);
}

void GUILayoutGroup::GroupApplyStyleSettings(GUIStyle* style)
{
    EntryApplyStyleSettings(style);
    // The margins are copied, not shared: measuring may overwrite a group's margins, and the
    // style's record, which other entries may use, must not change with them.
    GroupMarginRecord(this) = Rec(style).margin;
}

void GUILayoutGroup::GroupApplyOptions(System::Array* options)
{
    if (options == nullptr)
        return;
    // Applies the sizes and stretch, and throws on a null element, which is why the loop below can
    // read each option without a check of its own.
    EntryApplyOptions(options);
    GUILayoutOption* const* items = OptionsOf(options);
    for (int32_t i = 0; i < options->get_Length(); ++i)
    {
        GUILayoutOption* option = items[i];
        switch (option->type)
        {
        case GUILayoutOption::fixedWidth:
        case GUILayoutOption::minWidth:
        case GUILayoutOption::maxWidth:
            userSpecifiedHeight = true;
            break;
        case GUILayoutOption::fixedHeight:
        case GUILayoutOption::minHeight:
        case GUILayoutOption::maxHeight:
            userSpecifiedWidth = true;
            break;
        case GUILayoutOption::spacing:
            spacing = float(OptionInt(option->value));
            break;
        default:
            break;
        }
    }
}

namespace
{
// One axis of a group's measuring: along the axis when the children are stacked that way, across it
// otherwise.
struct AxisMargins
{
    // Lead is the left or top margin, trail the right or bottom one.
    int32_t lead, trail;
};

AxisMargins MarginsAlong(const ::RectOffset& m, bool horizontal)
{
    return horizontal ? AxisMargins{m.left, m.right} : AxisMargins{m.top, m.bottom};
}

// The fields of one axis: the entries' and the group's sizes and stretch along it, and the style's.
// The global style, named apart: "uint8_t ::GUIStyle::*" reads to clang as a member of uint8_t.
using NativeGUIStyle = ::GUIStyle;

struct GroupAxis
{
    bool horizontal;
    // Points at the entry's dispatching member, so a nested group, scroll group or word-wrapping
    // entry reaches its own body through the same pointer.
    void (GUILayoutEntry::*calc)();
    float GUILayoutEntry::*min;
    float GUILayoutEntry::*max;
    int32_t GUILayoutEntry::*stretch;
    float GUILayoutGroup::*childMin;
    float GUILayoutGroup::*childMax;
    int32_t GUILayoutGroup::*stretchableCount;
    bool GUILayoutGroup::*userSpecified;
    uint8_t NativeGUIStyle::*styleStretch;
    float NativeGUIStyle::*styleFixed;
    // Across the stack the children's widths count their margins (their heights do not).
    bool marginsCountAcross;
    // The placing: the entries' and the group's rectangle's position and size along the axis.
    void (GUILayoutEntry::*set)(float, float);
    void (Rect::*setPosition)(float);
    void (Rect::*setSize)(float);
};
// The initializers go by position and must follow the order of GroupAxis. Several neighbours share
// a type, so swapping min with max, for example, would still compile.
const GroupAxis kWidthAxis = {true,
                              &GUILayoutEntry::CalcWidth,
                              &GUILayoutEntry::minWidth,
                              &GUILayoutEntry::maxWidth,
                              &GUILayoutEntry::stretchWidth,
                              &GUILayoutGroup::childMinWidth,
                              &GUILayoutGroup::childMaxWidth,
                              &GUILayoutGroup::stretchableCountX,
                              &GUILayoutGroup::userSpecifiedWidth,
                              &::GUIStyle::stretchWidth,
                              &::GUIStyle::fixedWidth,
                              true,
                              &GUILayoutEntry::SetHorizontal,
                              &Rect::set_x,
                              &Rect::set_width};
const GroupAxis kHeightAxis = {false,
                               &GUILayoutEntry::CalcHeight,
                               &GUILayoutEntry::minHeight,
                               &GUILayoutEntry::maxHeight,
                               &GUILayoutEntry::stretchHeight,
                               &GUILayoutGroup::childMinHeight,
                               &GUILayoutGroup::childMaxHeight,
                               &GUILayoutGroup::stretchableCountY,
                               &GUILayoutGroup::userSpecifiedHeight,
                               &::GUIStyle::stretchHeight,
                               &::GUIStyle::fixedHeight,
                               false,
                               &GUILayoutEntry::SetVertical,
                               &Rect::set_y,
                               &Rect::set_height};

// The outer margins of a group's children, the ones its padding or own margins take.
struct OuterMargins
{
    int32_t lead = 0, trail = 0;
};

// Across the stack: the largest child, with the margins all children share kept outside.
OuterMargins GroupChildrenAcross(GUILayoutGroup& g, const GroupAxis& axis, int32_t n)
{
    // For widths, a child with a minimum of 100 and margins 4 and 4 beside one of 80 with margins
    // 10 and 6 gives max(108, 96) = 108. The shared margins are min(4, 10) and min(4, 6), so 108 -
    // 8 leaves 100 and 4 and 4 are returned as outer margins.
    float& childMin = g.*axis.childMin;
    float& childMax = g.*axis.childMax;
    int32_t& stretchable = g.*axis.stretchableCount;
    int32_t leadMargin = 0, trailMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < n; ++i)
    {
        GUILayoutEntry* e = g.entries->get_Item(i);
        (e->*axis.calc)();
        // Read after the child was measured: a nested group without a style sets its own margins
        // during that call, and reading earlier would use old values.
        const ::RectOffset& m = MarginRecord(e);
        if (!IsSpace(e))
        {
            const AxisMargins am = MarginsAlong(m, axis.horizontal);
            if (first)
            {
                leadMargin = am.lead;
                trailMargin = am.trail;
                first = false;
            }
            else
            {
                leadMargin = std::min(am.lead, leadMargin);
                trailMargin = std::min(am.trail, trailMargin);
            }
            const float margins = float(am.lead + am.trail);
            childMin = std::max(axis.marginsCountAcross ? e->*axis.min + margins : e->*axis.min, childMin);
            childMax = std::max(axis.marginsCountAcross ? e->*axis.max + margins : e->*axis.max, childMax);
        }
        // Spaces count here too, although their size and margins are passed over across the stack.
        stretchable += e->*axis.stretch;
    }
    // The shared part goes back to the caller as outer margins, which become padding or the
    // group's own margins. Left in, it would be counted twice.
    if (axis.marginsCountAcross)
    {
        childMin -= float(leadMargin + trailMargin);
        childMax -= float(leadMargin + trailMargin);
    }
    return {leadMargin, trailMargin};
}

// Along the stack: the children's sum with spacing and the larger of two neighbouring margins between them.
OuterMargins GroupChildrenAlong(GUILayoutGroup& g, const GroupAxis& axis, int32_t n)
{
    // With no spacing, a child of 50 with margins 4 and 4 followed by one of 30 with margins 6 and
    // 2 sums to 50 + max(4, 6) + 30 = 86. The outer 4 and 2 are returned instead of being added.
    float& childMin = g.*axis.childMin;
    float& childMax = g.*axis.childMax;
    int32_t& stretchable = g.*axis.stretchableCount;
    bool first = true;
    int32_t lastMargin = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        GUILayoutEntry* e = g.entries->get_Item(i);
        (e->*axis.calc)();
        const ::RectOffset& m = MarginRecord(e);
        if (!IsSpace(e))
        {
            const AxisMargins am = MarginsAlong(m, axis.horizontal);
            // The first child's lead margin lies outside the sum; it is returned as the outer lead
            // below.
            const int32_t gap = first ? 0 : std::max(lastMargin, am.lead);
            first = false;
            childMin += e->*axis.min + g.spacing + float(gap);
            childMax += e->*axis.max + g.spacing + float(gap);
            lastMargin = am.trail;
        }
        else
        {
            // lastMargin stays as it is, so the margins on either side of a space still meet: a
            // trail of 4, a space of 10 and a lead of 6 add 10 + 6 between the two children.
            childMin += e->*axis.min;
            childMax += e->*axis.max;
        }
        stretchable += e->*axis.stretch;
    }
    // Spacing belongs only between children but was added once with each: three children 5 apart
    // added 15, and taking one off leaves the 10 of the two gaps.
    childMin -= g.spacing;
    childMax -= g.spacing;
    // Reads the first entry unconditionally, so the group must not be empty; GroupCalcAlong
    // returns before this for an empty one.
    return {MarginsAlong(MarginRecord(g.entries->get_Item(0)), axis.horizontal).lead, lastMargin};
}

// A group's size along the axis from its children's: across the stack the largest child with the
// margins all children share kept outside; along it their sum with spacing and the larger of two
// neighbouring margins between them. The outer margins become padding, or the group's own margins when
// it has no style of its own.
void GroupCalcAlong(GUILayoutGroup& g, const GroupAxis& axis)
{
    const int32_t n = g.entries->get_Count();
    const AxisMargins padding = MarginsAlong(Rec(g.m_Style).padding, axis.horizontal);
    float& min = g.*axis.min;
    float& max = g.*axis.max;
    // An empty group is just its padding. Its child sums are not renewed, which does no harm
    // because GroupSetAlong stops before reading them when there are no entries.
    if (n == 0)
    {
        max = min = float((padding.lead + padding.trail));
        return;
    }
    float& childMin = g.*axis.childMin;
    float& childMax = g.*axis.childMax;
    int32_t& stretchable = g.*axis.stretchableCount;
    childMin = childMax = 0;
    stretchable = 0;
    // The width of a vertical group is measured across its stack and its height along it; in a
    // horizontal group it is the other way round.
    const OuterMargins outer = axis.horizontal == g.isVertical ? GroupChildrenAcross(g, axis, n) : GroupChildrenAlong(g, axis, n);
    const int32_t leadMargin = outer.lead, trailMargin = outer.trail;
    float leadPadding = 0, trailPadding = 0;
    // Padding and outer margin overlap instead of adding up: padding 3 against a child margin of 5
    // gives 5. A group with the none style passes the margins on as its own, so that they can meet
    // those of its neighbours one level up.
    if (g.m_Style != GUIStyle::get_none() || g.*axis.userSpecified)
    {
        leadPadding = float(std::max(padding.lead, leadMargin));
        trailPadding = float(std::max(padding.trail, trailMargin));
    }
    else
    {
        ::RectOffset& own = GroupMarginRecord(&g);
        (axis.horizontal ? own.left : own.top) = leadMargin;
        (axis.horizontal ? own.right : own.bottom) = trailMargin;
    }
    int32_t& stretch = g.*axis.stretch;
    // A minimum from the options acts as a floor: 200 stays when the children need 120, and 120
    // becomes 150 when they need that much.
    min = std::max(min, childMin + leadPadding + trailPadding);
    // Without a given maximum the group takes on its children's weights: with two stretching
    // children, it gets twice the share of a neighbour with weight 1. With a maximum it does not
    // stretch at all.
    if (max == 0)
    {
        stretch += stretchable + ((Rec(g.m_Style).*axis.styleStretch != 0) ? 1 : 0);
        max = childMax + leadPadding + trailPadding;
    }
    else
        stretch = 0;
    max = std::max(max, min);
    // A fixed size in the style comes last because it overrides the children, the options and the
    // stretch.
    if (Rec(g.m_Style).*axis.styleFixed != 0)
    {
        max = min = Rec(g.m_Style).*axis.styleFixed;
        stretch = 0;
    }
}
} // namespace

void GUILayoutGroup::GroupCalcWidth() { GroupCalcAlong(*this, kWidthAxis); }

void GUILayoutGroup::GroupCalcHeight() { GroupCalcAlong(*this, kHeightAxis); }

namespace
{
// Across the stack: every child takes the group's extent inside its margins (the larger of each and the
// padding when the group has a style; without one the group's own margins are given back), clamped to
// its range unless it stretches.
void GroupPlaceAcross(GUILayoutGroup& g, const GroupAxis& axis, float position, float size, int32_t n)
{
    const AxisMargins padding = MarginsAlong(Rec(g.m_Style).padding, axis.horizontal);
    const bool styled = g.m_Style != GUIStyle::get_none();
    const AxisMargins own = MarginsAlong(GroupMarginRecord(&g), axis.horizontal);
    // Measuring left the shared margins outside the group, so the base is widened by them before
    // each child's own are taken off. With an own lead of 4 and a position of 100, a child with
    // margin 4 lands at 100 and one with margin 10 at 106.
    const float basePosition = styled ? position : position - float(own.lead);
    const float baseSize = styled ? size : size + float((own.lead + own.trail));
    for (int32_t i = 0; i < n; ++i)
    {
        GUILayoutEntry* e = g.entries->get_Item(i);
        const AxisMargins m = MarginsAlong(MarginRecord(e), axis.horizontal);
        float childPosition, childSize;
        if (styled)
        {
            // The larger of margin and padding counts, as in measuring. In a size of 200 with
            // padding 5 and 5, a child with margins 8 and 3 starts 8 in and gets 200 - 5 - 8 =
            // 187.
            const float lead = float(std::max(m.lead, padding.lead));
            const float trail = float(std::max(m.trail, padding.trail));
            childPosition = position + lead;
            childSize = size - trail - lead;
        }
        else
        {
            childPosition = basePosition + float(m.lead);
            childSize = baseSize - float((m.lead + m.trail));
        }
        (e->*axis.set)(childPosition, e->*axis.stretch != 0 ? childSize : ClampTo(childSize, e->*axis.min, e->*axis.max));
    }
}

// Along the stack: inside the padding (when the group has a style) the extent left after the spacing is
// shared between each child's minimum and maximum, what is left beyond every maximum goes to the
// stretching children by weight, and neighbours stand the larger of their two margins apart.
void GroupPlaceAlong(GUILayoutGroup& g, const GroupAxis& axis, float position, float size, int32_t n)
{
    if (g.m_Style != GUIStyle::get_none())
    {
        const AxisMargins padding = MarginsAlong(Rec(g.m_Style).padding, axis.horizontal);
        float lead = float(padding.lead), trail = float(padding.trail);
        // The outermost margins are compared with the padding here, which is why the loop below
        // gives the first child no lead of its own.
        lead = std::max(lead, float(MarginsAlong(MarginRecord(g.entries->get_Item(0)), axis.horizontal).lead));
        trail = std::max(trail, float(MarginsAlong(MarginRecord(g.entries->get_Item(n - 1)), axis.horizontal).trail));
        position += lead;
        size -= trail + lead;
    }
    const float childMin = g.*axis.childMin, childMax = g.*axis.childMax;
    const int32_t stretchable = g.*axis.stretchableCount;
    const float toDistribute = size - g.spacing * float(n - 1);
    float t = 0;
    // The child sums include the margins between children. With no spacing, children of 50 to 80
    // and 40 to 70 with a gap of 10 sum to 100 and 160. A size of 130 gives t = 0.5 and extents 65
    // and 55, which fill it with the gap. Equal sums keep t at 0 and avoid a division by zero.
    // When there is too little room, t is 0 as well and the children keep their minimums, running
    // past the end.
    if (childMin != childMax)
        t = ClampTo((toDistribute - childMin) / (childMax - childMin), 0, 1);
    float perStretch = 0;
    // Continuing with a size of 200, t is 1 and 40 are left over; two children of weight 1 get 20
    // more each. If nothing stretches, the rest stays empty at the end.
    if (toDistribute > childMax && stretchable > 0)
        perStretch = (toDistribute - childMax) / float(stretchable);
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < n; ++i)
    {
        GUILayoutEntry* e = g.entries->get_Item(i);
        const float extent = Lerp01(e->*axis.min, e->*axis.max, t) + perStretch * float(e->*axis.stretch);
        if (!IsSpace(e))
        {
            const AxisMargins m = MarginsAlong(MarginRecord(e), axis.horizontal);
            const int32_t lead = first ? 0 : m.lead;
            first = false;
            position += float(std::max(lastMargin, lead));
            lastMargin = m.trail;
        }
        (e->*axis.set)(std::round(position), std::round(extent));
        // The running position keeps its fraction and only the values handed out are rounded, so
        // errors do not build up: extents of 10.4 start at 0, 10.4 and 20.8, placed at 0, 10 and
        // 21.
        position += extent + g.spacing;
    }
}

// A group's placing along the axis: its own rectangle, then its children's, across the stack or along it.
void GroupSetAlong(GUILayoutGroup& g, const GroupAxis& axis, float position, float size)
{
    (g.rect.*axis.setPosition)(position);
    (g.rect.*axis.setSize)(size);
    const int32_t n = g.entries->get_Count();
    if (n == 0)
        return;
    // Only the children move to 0. The group's rect was set above and keeps its place in the
    // parent.
    if (g.resetCoords)
        position = 0;
    if (axis.horizontal == g.isVertical)
        GroupPlaceAcross(g, axis, position, size, n);
    else
        GroupPlaceAlong(g, axis, position, size, n);
}
} // namespace

void GUILayoutGroup::GroupSetHorizontal(float x, float width) { GroupSetAlong(*this, kWidthAxis, x, width); }

void GUILayoutGroup::GroupSetVertical(float y, float height) { GroupSetAlong(*this, kHeightAxis, y, height); }

std::string GUILayoutGroup::GroupText()
{
    std::string text = EntryText() + " {" + std::to_string(childMinHeight) + "}\n";
    // The children's EntryText reads this indent, so it has to be raised before the loop and put
    // back before the closing brace is lined up.
    indent += 4;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        text += std::string(Script::ToUTF8(entries->get_Item(i)->ToString()).c_str()) + "\n";
    indent -= 4;
    return text + std::string(size_t(indent), ' ') + "}";
}

// ----- scroll groups -----------------------------------------------------------------------------------------

void GUIScrollGroup::Ctor()
{
    allowHorizontalScroll = allowVerticalScroll = true;
    GUILayoutGroup::Ctor();
}

void GUIScrollGroup::ScrollCalcWidth()
{
    // At this point the fields hold what the options asked for the view. Zeroing them lets
    // GroupCalcAlong measure the content as if nothing had been asked; otherwise a small given
    // maximum would be mistaken for the content's.
    const float rememberedMin = minWidth, rememberedMax = maxWidth;
    if (allowHorizontalScroll)
        minWidth = maxWidth = 0;
    GroupCalcWidth();
    calcMinWidth = minWidth;
    calcMaxWidth = maxWidth;
    if (!allowHorizontalScroll)
        return;
    // The view may be smaller than its content, since the rest can be scrolled to. Content of at
    // least 300 leaves calcMinWidth at 300 and minWidth at 32, unless an option gave a minimum.
    if (minWidth > 32)
        minWidth = 32;
    if (rememberedMin != 0)
        minWidth = rememberedMin;
    if (rememberedMax != 0)
    {
        maxWidth = rememberedMax;
        stretchWidth = 0;
    }
}

void GUIScrollGroup::ScrollSetHorizontal(float x, float width)
{
    // A vertical bar takes its fixed width and its left margin from the room for the content.
    const float contentWidth =
        needsVerticalScrollbar
            ? width - verticalScrollbar->get_fixedWidth() - float(verticalScrollbar->get_margin()->get_left())
            : width;
    if (allowHorizontalScroll && contentWidth < calcMinWidth)
    {
        needsHorizontalScrollbar = true;
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
        // The children get the content's full minimum and the rect is then cut back to the view:
        // in a width of 200 with content of 300, they are laid out in 300 while the rect stays 200
        // wide. It must be the Group body, as SetHorizontal would dispatch straight back here.
        GroupSetHorizontal(x, calcMinWidth);
        rect.set_width(width);
        clientWidth = calcMinWidth;
        return;
    }
    needsHorizontalScrollbar = false;
    if (allowHorizontalScroll)
    {
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
    }
    GroupSetHorizontal(x, contentWidth);
    rect.set_width(width);
    clientWidth = contentWidth;
}

void GUIScrollGroup::ScrollCalcHeight()
{
    const float rememberedMin = minHeight, rememberedMax = maxHeight;
    if (allowVerticalScroll)
        minHeight = maxHeight = 0;
    GroupCalcHeight();
    // Saved before the bar is added, because ScrollSetVertical takes the bar off the available
    // height before it compares the two.
    calcMinHeight = minHeight;
    calcMaxHeight = maxHeight;
    // Relies on ScrollSetHorizontal having decided about the bar for this width.
    if (needsHorizontalScrollbar)
    {
        const float bar = horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
        minHeight += bar;
        maxHeight += bar;
    }
    if (!allowVerticalScroll)
        return;
    if (minHeight > 32)
        minHeight = 32;
    if (rememberedMin != 0)
        minHeight = rememberedMin;
    if (rememberedMax != 0)
    {
        maxHeight = rememberedMax;
        stretchHeight = 0;
    }
}

void GUIScrollGroup::ScrollSetVertical(float y, float height)
{
    float contentHeight = height;
    if (needsHorizontalScrollbar)
        contentHeight -= horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
    if (allowVerticalScroll && contentHeight < calcMinHeight)
    {
        // Runs only when neither bar is marked as needed, so the width placed so far left no room
        // for a vertical bar.
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            // The content will need a vertical bar: lay the width out again beside it.
            clientWidth = rect.get_width() - verticalScrollbar->get_fixedWidth() -
                          float(verticalScrollbar->get_margin()->get_left());
            // Never narrower than the content's minimum, or the nested SetHorizontal would switch
            // the horizontal bar on. In a width of 200 with a bar of 15 and a margin of 1 the
            // content gets 184, but 190 if that is its minimum.
            if (clientWidth < calcMinWidth)
                clientWidth = calcMinWidth;
            const float outerWidth = rect.get_width();
            SetHorizontal(rect.get_x(), clientWidth);
            // Wrapped text can grow taller in the narrower width, so the heights are measured
            // again. This renews calcMinHeight, which the placing below uses.
            CalcHeight();
            rect.set_width(outerWidth);
        }
        // The content's range stands in the fields only while the children are placed; afterwards
        // the view's own range returns.
        const float keptMin = minHeight, keptMax = maxHeight;
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        GroupSetVertical(y, calcMinHeight);
        minHeight = keptMin;
        maxHeight = keptMax;
        rect.set_height(height);
        clientHeight = calcMinHeight;
        return;
    }
    if (allowVerticalScroll)
    {
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
    }
    GroupSetVertical(y, contentHeight);
    rect.set_height(height);
    clientHeight = contentHeight;
}

// ----- word-wrapping entries ---------------------------------------------------------------------------------

void GUIWordWrapSizer::Ctor(GUIStyle* _style, GUIContent* _content, System::Array* options)
{
    // The range starts at 0 so that whatever is not 0 after the options were applied must have
    // come from them.
    GUILayoutEntry::Ctor(0, 0, 0, 0, _style);
    content = Script::New<GUIContent>();
    content->Ctor(_content);
    ApplyOptions(options);
    // Has to follow ApplyOptions and precede any measuring, or the forced heights would miss the
    // options or hold a measured height.
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

void GUIWordWrapSizer::SizerCalcWidth()
{
    // Bounds that are not 0 came from the options or an earlier measuring and stay. Text is
    // measured only if one is open, and then just the open one is filled in.
    if (minWidth != 0 && maxWidth != 0)
        return;
    float measuredMin = 0, measuredMax = 0;
    m_Style->CalcMinMaxWidth(content, measuredMin, measuredMax);
    if (minWidth == 0)
        minWidth = measuredMin;
    if (maxWidth == 0)
        maxWidth = measuredMax;
}

void GUIWordWrapSizer::SizerCalcHeight()
{
    if (forcedMinHeight != 0 && forcedMaxHeight != 0)
        return;
    // Uses the width that SetHorizontal stored, so a new width needs a new call. The bounds are
    // rebuilt from the forced values each time, which lets the height shrink again when the entry
    // gets wider.
    const float height = m_Style->CalcHeight(content, rect.get_width());
    minHeight = forcedMinHeight != 0 ? forcedMinHeight : height;
    maxHeight = forcedMaxHeight != 0 ? forcedMaxHeight : height;
}
} // namespace ZanthEngine
