/*
 * Reads and builds the JSON-like objects exchanged with the backend. An object wraps a shared
 * dictionary that may be null, which differs from an empty one: reads on null find nothing, and
 * the first add creates the dictionary. Nested dictionaries carry a view flag and lists a typed
 * flag, and the getters for objects and lists return only views and untyped lists. Parsed JSON has
 * its nested dictionaries turned into views in place, while other dictionaries are converted by
 * copying. Dictionaries inside lists are converted only when an item is asked for.
 */
#include "Game/Backend/GSData.h"

#include "Game/Backend/GSJson.h"
#include "Game/Wire/BackendProtocol.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace BP = Corlith::BackendProtocol;

// The key is spelled both in the class and in the protocol; a difference between them stops the
// build.
static_assert(std::string_view(GSObject::kTypeKey) == BP::kType);

namespace
{
// Rounds halves away from zero; nullopt outside [lo, hi].
template <typename T>
std::optional<T> RoundTo(double v)
{
    // NaN must be caught here: it would pass both range comparisons below, and converting it to an
    // integer is undefined.
    if (!std::isfinite(v))
        return std::nullopt;
    // Rounding comes before the range check, so for 32 bits 2147483647.4 is accepted as
    // 2147483647, while 2147483647.5 becomes 2147483648 and is refused.
    double r = std::round(v);
    // 2^63 is exact as a double; the int64 range ends just below it.
    constexpr double hi = std::is_same_v<T, std::int32_t> ? 2147483647.0 : 9223372036854775807.0;
    constexpr double lo = std::is_same_v<T, std::int32_t> ? -2147483648.0 : -9223372036854775808.0;
    // The 64-bit limit literal itself rounds up to 2^63 as a double, so testing with > would let
    // 2^63 through; hence the separate >= test.
    if (std::is_same_v<T, std::int32_t> ? r > hi : r >= 9223372036854775808.0)
        return std::nullopt;
    if (r < lo)
        return std::nullopt;
    return T(r);
}

void MakeViewsInPlace(GSDict& dict);

// Converts a plain dictionary by copying it, and through FromDictionary everything nested in it.
// Views, null dictionaries and lists pass through unchanged, so a view stays shared with its
// source.
GSValue ConvertValue(const GSValue& v)
{
    if (v.IsDict() && !v.AsDict().view && v.AsDict().dict)
        return GSData::FromDictionary(*v.AsDict().dict).AsValue();
    return v;
}
} // namespace

GSData::GSData() : m_data(std::make_shared<GSDict>()) {}

GSData GSData::FromDictionary(const GSDict& data)
{
    auto dict = std::make_shared<GSDict>();
    for (const auto& [k, v] : data)
        dict->Set(k, ConvertValue(v));
    return GSData(std::move(dict));
}

GSValue GSData::ToGSType(const GSValue& value)
{
    return ConvertValue(value);
}

std::string GSData::JSON() const
{
    // A null object prints as null, an empty one as an empty JSON object.
    return m_data ? GSJson::To(AsValue()) : std::string("null");
}

bool GSData::ContainsKey(std::string_view key) const
{
    return m_data && m_data->Contains(key);
}

const GSValue* GSData::Get(std::string_view name) const
{
    return m_data ? m_data->Find(name) : nullptr;
}

// The result points into the stored value, so it must not be used after that value is replaced or
// its dictionary is gone.
const std::string* GSData::GetString(std::string_view name) const
{
    const GSValue* v = Get(name);
    return v && v->IsString() ? &v->AsString() : nullptr;
}

// The result shares the nested dictionary, so a change through either is seen by both. A missing
// key, another type or a dictionary that is not yet a view gives a null object, not an empty one.
GSData GSData::GetObject(std::string_view name) const
{
    const GSValue* v = Get(name);
    if (v && v->IsDict() && v->AsDict().view)
        return GSData(v->AsDict().dict);
    return GSData(std::shared_ptr<GSDict>());
}

std::shared_ptr<GSList> GSData::GetObjectList(std::string_view name) const
{
    const GSValue* v = Get(name);
    // Typed lists, which the Add...List methods build, are not returned here, so the list getters
    // below give nullopt for them too.
    if (v && v->IsList() && !v->AsList().typed)
        return v->AsList().list;
    return nullptr;
}

std::optional<bool> GSData::GetBoolean(std::string_view name) const
{
    const GSValue* v = Get(name);
    if (v && v->IsBool())
        return v->AsBool();
    return std::nullopt;
}

std::optional<std::int32_t> GSData::GetInt(std::string_view name) const
{
    const GSValue* v = Get(name);
    return v && v->IsDouble() ? RoundTo<std::int32_t>(v->AsDouble()) : std::nullopt;
}

std::optional<std::int64_t> GSData::GetLong(std::string_view name) const
{
    const GSValue* v = Get(name);
    return v && v->IsDouble() ? RoundTo<std::int64_t>(v->AsDouble()) : std::nullopt;
}

std::optional<double> GSData::GetDouble(std::string_view name) const
{
    const GSValue* v = Get(name);
    if (v && v->IsDouble())
        return v->AsDouble();
    return std::nullopt;
}

std::optional<double> GSData::GetFloat(std::string_view name) const
{
    const GSValue* v = Get(name);
    // Narrowed to float and widened again, so the result has float precision: a stored 0.1 reads
    // as about 0.100000001.
    if (v && v->IsDouble())
        return double(float(v->AsDouble()));
    return std::nullopt;
}

std::optional<GSDateTime> GSData::GetDate(std::string_view name) const
{
    const std::string* s = GetString(name);
    return s ? ParseDate(*s) : std::nullopt;
}

namespace
{
// Gives nullopt without a list, but an empty vector for a list with no fitting item. Items that
// pick refuses are skipped, so positions can shift: reading 1, "a", 3 as integers gives 1, 3.
template <typename T, typename F>
std::optional<std::vector<T>> ListOf(const std::shared_ptr<GSList>& list, F pick)
{
    if (!list)
        return std::nullopt;
    std::vector<T> out;
    for (const GSValue& v : *list)
        if (std::optional<T> t = pick(v))
            out.push_back(*t);
    return out;
}
} // namespace

std::optional<std::vector<std::string>> GSData::GetStringList(std::string_view name) const
{
    return ListOf<std::string>(GetObjectList(name), [](const GSValue& v) {
        return v.IsString() ? std::optional<std::string>(v.AsString()) : std::nullopt;
    });
}

std::optional<std::vector<double>> GSData::GetDoubleList(std::string_view name) const
{
    return ListOf<double>(GetObjectList(name),
                          [](const GSValue& v) { return v.IsDouble() ? std::optional<double>(v.AsDouble()) : std::nullopt; });
}

std::optional<std::vector<float>> GSData::GetFloatList(std::string_view name) const
{
    return ListOf<float>(GetObjectList(name), [](const GSValue& v) {
        return v.IsDouble() ? std::optional<float>(float(v.AsDouble())) : std::nullopt;
    });
}

std::optional<std::vector<std::int32_t>> GSData::GetIntList(std::string_view name) const
{
    return ListOf<std::int32_t>(GetObjectList(name), [](const GSValue& v) {
        return v.IsDouble() ? RoundTo<std::int32_t>(v.AsDouble()) : std::nullopt;
    });
}

std::optional<std::vector<std::int64_t>> GSData::GetLongList(std::string_view name) const
{
    return ListOf<std::int64_t>(GetObjectList(name), [](const GSValue& v) {
        return v.IsDouble() ? RoundTo<std::int64_t>(v.AsDouble()) : std::nullopt;
    });
}

// Writes UTC with milliseconds in the exact form ParseDate accepts; finer precision is lost.
std::string GSData::FormatDate(GSDateTime date)
{
    using namespace std::chrono;
    auto ms = time_point_cast<milliseconds>(date);
    // Rounding down instead of towards zero keeps the time of day non-negative before 1970: one
    // millisecond before the epoch becomes 1969-12-31 at 23:59:59.999.
    auto days = floor<std::chrono::days>(ms);
    year_month_day ymd{days};
    hh_mm_ss<milliseconds> t{ms - days};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(t.hours().count()), int(t.minutes().count()), int(t.seconds().count()),
                  int(t.subseconds().count()));
    return buf;
}

std::optional<GSDateTime> GSData::ParseDate(std::string_view s)
{
    // Exactly yyyy-MM-ddTHH:mm:ss.fffZ
    if (s.size() != 24 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != '.' ||
        s[23] != 'Z')
        return std::nullopt;
    // Reads n digits and gives -1 when one is not a digit; the lower bounds tested below then
    // refuse the date. Signs and spaces are refused the same way.
    auto num = [&](std::size_t at, std::size_t n) -> int {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
        {
            if (s[i] < '0' || s[i] > '9')
                return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2), ms = num(20, 3);
    // The upper bounds of month and day are left to the calendar check below, which knows month
    // lengths and leap years: 2023-02-29 fails there. A leap second written as 60 is refused here.
    if (y < 1 || mo < 1 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59 || ms < 0)
        return std::nullopt;
    using namespace std::chrono;
    year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
    if (!ymd.ok())
        return std::nullopt;
    const sys_time<milliseconds> t = sys_days(ymd) + hours(h) + minutes(mi) + seconds(se) + milliseconds(ms);
    // The clock holds about 292 years either side of 1970: a date beyond it is absent, not overflowed.
    constexpr milliseconds lo = duration_cast<milliseconds>(GSDateTime::duration::min());
    // The cast to milliseconds cuts towards zero, so both limits lie within the clock's range and
    // the final conversion cannot overflow.
    constexpr milliseconds hi = duration_cast<milliseconds>(GSDateTime::duration::max());
    if (t.time_since_epoch() < lo || t.time_since_epoch() > hi)
        return std::nullopt;
    return time_point_cast<GSDateTime::duration>(t);
}

void GSRequestData::Add(std::string_view paramName, GSValue value)
{
    // Lets a null object be filled: from its first add on it is no longer null.
    if (!m_data)
        m_data = std::make_shared<GSDict>();
    m_data->Set(paramName, std::move(value));
}

GSRequestData& GSRequestData::AddString(std::string_view n, std::string v)
{
    Add(n, GSValue(std::move(v)));
    return *this;
}
GSRequestData& GSRequestData::AddNumber(std::string_view n, std::int32_t v)
{
    Add(n, GSValue(int(v)));
    return *this;
}
GSRequestData& GSRequestData::AddNumber(std::string_view n, std::int64_t v)
{
    // The 64-bit type is long on some platforms and long long on others; the cast gives GSValue
    // the same type on both.
    Add(n, GSValue((long long)v));
    return *this;
}
GSRequestData& GSRequestData::AddNumber(std::string_view n, float v)
{
    Add(n, GSValue(v));
    return *this;
}
GSRequestData& GSRequestData::AddNumber(std::string_view n, double v)
{
    Add(n, GSValue(v));
    return *this;
}

namespace
{
// Builds a list marked as typed. Each item goes through the GSValue constructor for its own type,
// which is why the integer overloads below first copy into vectors of int and long long.
template <typename T>
GSValue TypedList(const std::vector<T>& items)
{
    auto list = std::make_shared<GSList>();
    list->reserve(items.size());
    for (const T& t : items)
        list->push_back(GSValue(t));
    return GSValue(GSListRef{list, true});
}
} // namespace

GSRequestData& GSRequestData::AddNumberList(std::string_view n, const std::vector<std::int32_t>& c)
{
    Add(n, TypedList(std::vector<int>(c.begin(), c.end())));
    return *this;
}
GSRequestData& GSRequestData::AddNumberList(std::string_view n, const std::vector<std::int64_t>& c)
{
    Add(n, TypedList(std::vector<long long>(c.begin(), c.end())));
    return *this;
}
GSRequestData& GSRequestData::AddNumberList(std::string_view n, const std::vector<float>& c)
{
    Add(n, TypedList(c));
    return *this;
}
GSRequestData& GSRequestData::AddNumberList(std::string_view n, const std::vector<double>& c)
{
    Add(n, TypedList(c));
    return *this;
}
GSRequestData& GSRequestData::AddStringList(std::string_view n, const std::vector<std::string>& c)
{
    Add(n, TypedList(c));
    return *this;
}
GSRequestData& GSRequestData::AddObjectList(std::string_view n, const std::vector<GSData>& c)
{
    auto list = std::make_shared<GSList>();
    // Each object goes in as its own value instead of through TypedList, but the list is marked
    // typed all the same.
    for (const GSData& d : c)
        list->push_back(d.AsValue());
    Add(n, GSValue(GSListRef{list, true}));
    return *this;
}
GSRequestData& GSRequestData::AddBoolean(std::string_view n, bool v)
{
    Add(n, GSValue(v));
    return *this;
}
// The child's dictionary is shared, not copied, so later additions to the child also appear in
// this request. It goes in as a plain dictionary, so GetObject finds it only after a conversion
// such as CopyOf.
GSRequestData& GSRequestData::AddObject(std::string_view n, const GSData& child)
{
    // A null child adds nothing (the caller's mistake must not take the request down).
    if (child.BaseData())
        Add(n, GSValue(GSDictRef{child.BaseData(), false}));
    return *this;
}
GSRequestData& GSRequestData::AddDate(std::string_view n, GSDateTime date)
{
    // Stored as text, so GetDate reads it back through ParseDate, to the millisecond.
    Add(n, GSValue(FormatDate(date)));
    return *this;
}

GSObject::GSObject(std::string_view type)
{
    Add(kTypeKey, GSValue(type));
}

// A null source stays null instead of becoming an empty object. The top-level dictionary is new,
// but nested views are still shared with the source.
GSObject GSObject::CopyOf(const GSData& wrapper)
{
    return wrapper.BaseData() ? FromDictionary(*wrapper.BaseData()) : Null();
}

GSObject GSObject::FromDictionary(const GSDict& data)
{
    return GSObject(GSData::FromDictionary(data).BaseData());
}

namespace
{
// Flags every nested dictionary as a view, at any depth reached through dictionaries alone. Lists
// are not entered; ViewOfListItem handles their items. Only values are replaced, not keys, so the
// loop stays valid while it writes.
void MakeViewsInPlace(GSDict& dict)
{
    for (const auto& entry : dict)
    {
        const GSValue& v = entry.second;
        if (v.IsDict() && v.AsDict().dict)
        {
            // The reader's dictionaries are fresh and unshared: turning them into views in place
            // is the same as the converted copy.
            const_cast<GSValue&>(v) = GSValue(GSDictRef{v.AsDict().dict, true});
            MakeViewsInPlace(*v.AsDict().dict);
        }
    }
}
} // namespace

// Converts the item on first use and writes the view back into the list, so later calls return the
// same dictionary without converting again. An item that is not a dictionary gives a null object.
GSData GSData::ViewOfListItem(GSValue& item)
{
    if (!item.IsDict() || !item.AsDict().dict)
        return GSData(std::shared_ptr<GSDict>());
    if (!item.AsDict().view)
    {
        // This copy of the pointer keeps the dictionary alive while the item that held it is
        // overwritten.
        std::shared_ptr<GSDict> dict = item.AsDict().dict;
        MakeViewsInPlace(*dict);
        item = GSValue(GSDictRef{dict, true});
    }
    return GSData(item.AsDict().dict);
}

// Text whose top level is not an object, such as an array or a number, gives the null object, so
// callers need to test for null before relying on the result.
GSObject GSObject::FromJson(std::string_view json)
{
    GSValue v = GSJson::From(json);
    if (!v.IsDict() || !v.AsDict().dict)
        return Null();
    MakeViewsInPlace(*v.AsDict().dict);
    return GSObject(v.AsDict().dict);
}
