/*
 * Implements the text, collection, stream and date classes that scripts use, and registers them
 * with the runtime. Methods check their arguments first and report bad ones as managed exceptions;
 * the code after a ThrowNew relies on it not returning. Hashtable and MemoryStream keep a used
 * count beside arrays that may be longer, and replace those arrays when they fill up. DateTime
 * values are built through Make, which checks the range and packs ticks and kind into one word,
 * while the calendar parts are worked out from the day number on each request. The current time
 * comes through a replaceable clock.
 */
#include "Platform/ScriptRuntime/TextLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "Foundation/Utilities/DoorSlot.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"

namespace System
{
namespace Text
{
namespace
{
constexpr int32_t kUTF8 = 65001;
constexpr int32_t kASCII = 20127;
constexpr int32_t kLatin1 = 28591;

// Statics are roots of the collector.
Encoding* s_UTF8 = nullptr;
Encoding* s_ASCII = nullptr;
Encoding* s_Latin1 = nullptr;

// Creates the encoding on first use and stores it through the reference, so later requests for the
// same slot return the same object.
Encoding* Shared(Encoding*& slot, int32_t codePage)
{
    if (slot == nullptr)
    {
        slot = Script::New<Encoding>();
        slot->m_CodePage = codePage;
    }
    return slot;
}

// Folds only A to Z, independent of the locale: "UTF-8" becomes "utf-8", while the bytes of
// non-ASCII characters pass through unchanged.
std::string LowerAscii(const EngineString& text)
{
    std::string out(text.c_str(), text.size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}
} // namespace

Encoding* Encoding::get_UTF8() { return Shared(s_UTF8, kUTF8); }
Encoding* Encoding::get_ASCII() { return Shared(s_ASCII, kASCII); }

Encoding* Encoding::GetEncoding(String* name)
{
    if (name == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.\nParameter name: name");
    const EngineString utf8 = Script::ToUTF8(name);
    const std::string key = LowerAscii(utf8);
    static const char* const kUTF8Names[] = {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode-2-0-utf-8"};
    static const char* const kASCIINames[] = {"us-ascii", "ascii", "us", "ansi_x3.4-1968", "iso646-us", "cp367"};
    static const char* const kLatin1Names[] = {"iso-8859-1", "iso8859-1", "latin1", "l1", "iso_8859-1", "cp819",
                                               "ibm819", "iso-ir-100"};
    for (const char* n : kUTF8Names)
        if (key == n)
            return get_UTF8();
    for (const char* n : kASCIINames)
        if (key == n)
            return get_ASCII();
    for (const char* n : kLatin1Names)
        if (key == n)
            return Shared(s_Latin1, kLatin1);
    // Quotes the name as the caller spelled it, not the lowered key.
    Script::ThrowNew(Script::ClassOf<ArgumentException>(), "'%s' is not a supported encoding name.", utf8.c_str());
}

Array* Encoding::GetBytes(String* s)
{
    if (s == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.\nParameter name: s");
    if (m_CodePage == kUTF8)
    {
        const EngineString utf8 = Script::ToUTF8(s);
        Array* bytes = Script::NewArray<uint8_t>(int32_t(utf8.size()));
        if (utf8.size() > 0)
            memcpy(bytes->Data(), utf8.c_str(), utf8.size());
        return bytes;
    }
    // One byte per UTF-16 unit: U+00E9 becomes '?' in ASCII and 0xE9 in Latin-1, and a surrogate
    // pair becomes two question marks.
    const int32_t limit = m_CodePage == kASCII ? 0x7f : 0xff;
    Array* bytes = Script::NewArray<uint8_t>(s->length);
    uint8_t* out = bytes->Elements<uint8_t>();
    for (int32_t i = 0; i < s->length; ++i)
        out[i] = s->chars[i] <= limit ? uint8_t(s->chars[i]) : uint8_t('?');
    return bytes;
}

String* Encoding::GetString(Array* bytes)
{
    if (bytes == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.\nParameter name: bytes");
    return GetString(bytes, 0, bytes->get_Length());
}

String* Encoding::GetString(Array* bytes, int32_t index, int32_t count)
{
    if (bytes == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.\nParameter name: bytes");
    // Subtracting count instead of adding it to index keeps the test from overflowing. With 10
    // bytes, index 8 and count 3 fail because 8 > 7, while index 10 and count 0 pass as an empty
    // range.
    if (index < 0 || count < 0 || index > bytes->get_Length() - count)
        Script::ThrowNew<ArgumentOutOfRangeException>("Index and count must refer to a location within the buffer.");
    const uint8_t* in = bytes->Elements<uint8_t>() + index;
    if (m_CodePage == kUTF8)
        return Script::NewString(reinterpret_cast<const char*>(in), count);
    // Allocates a string of count characters and fills it in place. Latin-1 bytes equal their code
    // points, so widening is the whole conversion; ASCII replaces bytes above 0x7f with '?'.
    String* s = Script::NewString(static_cast<const char16_t*>(nullptr), count);
    for (int32_t i = 0; i < count; ++i)
        s->chars[i] = m_CodePage == kASCII && in[i] > 0x7f ? u'?' : char16_t(in[i]);
    return s;
}

String* Encoding::get_WebName()
{
    return Script::NewString(m_CodePage == kUTF8 ? "utf-8" : m_CodePage == kASCII ? "us-ascii" : "iso-8859-1");
}
} // namespace Text

namespace Collections
{
namespace
{
// Tries identity first, then requires the same class, so a boxed int32_t 5 and a boxed int64_t 5
// are different keys. Strings then compare by content and boxed values by their bytes; other
// objects match by identity alone.
bool SameKey(Object* a, Object* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->klass != b->klass)
        return false;
    if (a->klass == Script::ClassOf<String>())
        return String::op_Equality(static_cast<String*>(a), static_cast<String*>(b));
    // instanceSize counts the object header too, so the header is taken off to compare just the
    // value's own bytes.
    if (a->klass->valueType)
        return memcmp(Script::Unbox(a), Script::Unbox(b), a->klass->instanceSize - Script::kObjectHeaderSize) == 0;
    return false;
}
} // namespace

// Scans the keys in insertion order, so the cost of a lookup grows with the number of entries. The
// null check here also serves the methods that look up a key through Find. An empty table never
// touches _keys, which may still be null.
int32_t Hashtable::Find(Object* key) const
{
    if (key == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.\nParameter name: key");
    for (int32_t i = 0; i < _count; ++i)
        if (SameKey(_keys->Elements<Object*>()[i], key))
            return i;
    return -1;
}

Object* Hashtable::get_Item(Object* key)
{
    const int32_t i = Find(key);
    return i >= 0 ? _values->Elements<Object*>()[i] : nullptr;
}

// Replacing a value keeps the key's original object and position; a new key goes to the end.
void Hashtable::set_Item(Object* key, Object* value)
{
    const int32_t i = Find(key);
    if (i >= 0)
    {
        _values->Elements<Object*>()[i] = value;
        return;
    }
    // Capacity runs 0, 4, 8, 16: the fifth key finds _count equal to the length 4 and moves both
    // arrays to 8.
    if (_keys == nullptr || _count == _keys->get_Length())
    {
        const int32_t capacity = _count == 0 ? 4 : _count * 2;
        Array* keys = Script::NewArray<Object*>(capacity);
        Array* values = Script::NewArray<Object*>(capacity);
        if (_count > 0)
        {
            memcpy(keys->Data(), _keys->Data(), sizeof(Object*) * size_t(_count));
            memcpy(values->Data(), _values->Data(), sizeof(Object*) * size_t(_count));
        }
        // The fields switch over only after both arrays are allocated and filled, so an exception
        // from either allocation leaves the old pair in use.
        _keys = keys;
        _values = values;
    }
    _keys->Elements<Object*>()[_count] = key;
    _values->Elements<Object*>()[_count] = value;
    ++_count;
}

// Checks for the key itself because set_Item would overwrite the value; a new key is therefore
// searched for twice.
void Hashtable::Add(Object* key, Object* value)
{
    if (Find(key) >= 0)
        Script::ThrowNew<ArgumentException>("Item has already been added.");
    set_Item(key, value);
}

bool Hashtable::ContainsKey(Object* key) { return Find(key) >= 0; }

// The index is the insertion position, and ValueAt with the same index gives the matching value.
Object* Hashtable::KeyAt(int32_t index) const
{
    if (index < 0 || index >= _count)
        Script::ThrowNew<ArgumentOutOfRangeException>("Index was out of range.");
    return _keys->Elements<Object*>()[index];
}

Object* Hashtable::ValueAt(int32_t index) const
{
    if (index < 0 || index >= _count)
        Script::ThrowNew<ArgumentOutOfRangeException>("Index was out of range.");
    return _values->Elements<Object*>()[index];
}
} // namespace Collections

namespace IO
{
void StringReader::Ctor(String* s)
{
    if (s == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.\nParameter name: s");
    // _pos is not set here; reading from the start relies on the object arriving with it at 0.
    _s = s;
}

// For "a\r\n\nb" the calls return "a", "", "b" and then null. A final line end does not add an
// empty line: "a\n" gives "a" and then null.
String* StringReader::ReadLine()
{
    if (_s == nullptr || _pos >= _s->length)
        return nullptr;
    const int32_t start = _pos;
    while (_pos < _s->length && _s->chars[_pos] != u'\r' && _s->chars[_pos] != u'\n')
        ++_pos;
    String* line = _s->Substring(start, _pos - start);
    if (_pos < _s->length)
    {
        // Steps over the CR of a CR LF pair so that the shared increment below consumes the LF;
        // otherwise the LF would show up as an extra empty line.
        if (_s->chars[_pos] == u'\r' && _pos + 1 < _s->length && _s->chars[_pos + 1] == u'\n')
            ++_pos;
        ++_pos;
    }
    return line;
}

void MemoryStream::Ctor(int32_t capacity)
{
    if (capacity < 0)
        Script::ThrowNew<ArgumentOutOfRangeException>("Non-negative number required.");
    _buffer = Script::NewArray<uint8_t>(capacity);
}

// Adds bytes at the end, growing the buffer when needed. A zero or negative count does nothing,
// and a buffer that is still null counts as capacity 0.
void MemoryStream::Append(const void* bytes, int32_t count)
{
    if (count <= 0)
        return;
    const int32_t capacity = _buffer != nullptr ? _buffer->get_Length() : 0;
    // Tested by subtraction before the sum is formed, so _length + count below cannot overflow.
    if (count > INT32_MAX - _length)
        Script::ThrowNew<IOException>("Stream was too long.");
    if (_length + count > capacity)
    {
        // Doubles the capacity, with a floor of 256, and goes straight to the needed size when
        // that is larger: capacity 256 holding 200 bytes and taking 400 more tries 512, then
        // settles on 600.
        int64_t grown = capacity < 256 ? 256 : int64_t(capacity) * 2;
        if (grown < int64_t(_length) + count)
            grown = int64_t(_length) + count;
        // The cap still leaves enough room, because the check above keeps the needed size within
        // INT32_MAX.
        if (grown > INT32_MAX)
            grown = INT32_MAX;
        Array* buffer = Script::NewArray<uint8_t>(int32_t(grown));
        if (_length > 0)
            memcpy(buffer->Data(), _buffer->Data(), size_t(_length));
        _buffer = buffer;
    }
    memcpy(_buffer->Elements<uint8_t>() + _length, bytes, size_t(count));
    _length += count;
}

void MemoryStream::Write(Array* buffer, int32_t offset, int32_t count)
{
    if (buffer == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.\nParameter name: buffer");
    if (offset < 0 || count < 0 || offset > buffer->get_Length() - count)
        Script::ThrowNew<ArgumentException>("Offset and length were out of bounds for the array.");
    Append(buffer->Elements<uint8_t>() + offset, count);
}

void MemoryStream::WriteByte(uint8_t value) { Append(&value, 1); }

// Returns a copy of exactly _length bytes, without the spare capacity, so later writes to the
// stream do not change it. An empty stream gives an empty array.
Array* MemoryStream::ToArray()
{
    Array* out = Script::NewArray<uint8_t>(_length);
    if (_length > 0)
        memcpy(out->Data(), _buffer->Data(), size_t(_length));
    return out;
}
} // namespace IO

// ----- DateTime ----------------------------------------------------------------------------------------

namespace
{
// Days from 0001-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February count as the end of the previous year, so the year starts in March and
    // a leap day falls on its last day.
    y -= m <= 2;
    // Works in 400-year eras of 146097 days. The adjustment for negative years makes the division
    // round down instead of toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year from 1 March. The expression (153 * month + 2) / 5 yields the days before
    // each month: 0 for March, 31 for April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 0001-01-01: y is 0, doy and doe are 306, and 306 - 719468 + 719162 is 0.
    return era * 146097 + doe - 719468 + 719162; // from 1970-01-01, moved to 0001-01-01
}

// The inverse of DaysFromCivil. Day 0 gives z and doy 306, mp 10, and so day 1, month 1 and year 0
// + 1.
void CivilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day)
{
    int64_t z = days - 719162 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. On an era's last day, 146096,
    // they give 145999 / 365 = 399, where a plain division would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    year = int32_t(yoe + era * 400 + (month <= 2));
}

// The last tick of 9999-12-31. It is below 2^62, which leaves the two top bits of the word free
// for the kind.
constexpr int64_t kMaxTicks = 3155378975999999999;

// The local zone's offset from UTC at the UTC instant, in seconds.
int64_t LocalOffsetAt(int64_t unixSeconds)
{
    time_t t = time_t(unixSeconds);
    tm local{};
    // When the conversion fails, the local zone is treated as UTC.
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}
} // namespace

// The range check also protects the packing: negative or oversized ticks would spill into the two
// kind bits.
DateTime DateTime::Make(int64_t ticks, DateTimeKind kind)
{
    if (ticks < 0 || ticks > kMaxTicks)
        Script::ThrowNew<ArgumentOutOfRangeException>("Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    return DateTime{uint64_t(ticks) | (uint64_t(kind) << 62)};
}

DateTime DateTime::FromDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                            DateTimeKind kind)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is checked before it indexes kDays, so this order matters. February gets its extra
    // day in 2000 and 2024 but not in 1900, and second 60 is rejected.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        Script::ThrowNew<ArgumentOutOfRangeException>("Year, Month, and Day parameters describe an un-representable DateTime.");
    const int64_t days = DaysFromCivil(year, month, day);
    return Make(days * kTicksPerDay + (int64_t(hour) * 3600 + minute * 60 + second) * kTicksPerSecond, kind);
}

namespace
{
// Replacing this clock moves both get_UtcNow and get_Now; the local offset still comes from the
// system's time zone.
DoorSlot<IWallClock> s_wallClock;
} // namespace

int64_t IWallClock::UtcTicks() const
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A tick is 100 ns, so nanoseconds are divided by 100 and the rest dropped: 1.5 seconds after
    // the epoch is the epoch plus 15000000 ticks.
    return DateTime::kUnixEpochTicks + int64_t(now.tv_sec) * DateTime::kTicksPerSecond + now.tv_nsec / 100;
}

IWallClock& GetIWallClock() { return s_wallClock.Get(); }
void SetIWallClock(IWallClock* clock) { s_wallClock.Set(clock); }

DateTime DateTime::get_UtcNow() { return Make(GetIWallClock().UtcTicks(), DateTimeKind::Utc); }

DateTime DateTime::get_Now() { return get_UtcNow().ToLocalTime(); }

int32_t DateTime::get_Year() const
{
    int32_t y, m, d;
    CivilFromDays(get_Ticks() / kTicksPerDay, y, m, d);
    return y;
}

int32_t DateTime::get_Month() const
{
    int32_t y, m, d;
    CivilFromDays(get_Ticks() / kTicksPerDay, y, m, d);
    return m;
}

int32_t DateTime::get_Day() const
{
    int32_t y, m, d;
    CivilFromDays(get_Ticks() / kTicksPerDay, y, m, d);
    return d;
}

DateTime DateTime::AddSeconds(double seconds) const
{
    // Whole ticks first: a double cannot hold a date's tick count exactly.
    const double delta = std::round(seconds * double(kTicksPerSecond));
    // The negated comparison also rejects NaN, for which both tests are false, and the infinities.
    // It must come before the casts, since converting an out-of-range double to an integer is
    // undefined. The sums then stay within int64_t.
    if (!(delta >= -double(kMaxTicks) && delta <= double(kMaxTicks)) || get_Ticks() + int64_t(delta) < 0 ||
        get_Ticks() + int64_t(delta) > kMaxTicks)
        Script::ThrowNew<ArgumentOutOfRangeException>("The added or subtracted value results in an un-representable DateTime.");
    return Make(get_Ticks() + int64_t(delta), get_Kind());
}

// An Unspecified value is treated as local time.
DateTime DateTime::ToUniversalTime() const
{
    if (get_Kind() == DateTimeKind::Utc)
        return *this;
    const int64_t localSeconds = (get_Ticks() - kUnixEpochTicks) / kTicksPerSecond;
    // The offset at the local reading taken as UTC, corrected once: right outside the hour of a change.
    int64_t offset = LocalOffsetAt(localSeconds);
    // Say the offset goes from +1 to +2 hours at 01:00 UTC. A local 01:30 before the change first
    // finds +2, then looks again at 23:30 UTC, finds +1 and becomes 00:30 UTC.
    offset = LocalOffsetAt(localSeconds - offset);
    const int64_t ticks = get_Ticks() - offset * kTicksPerSecond;
    // Shifting near either end of the calendar can leave the range, so the result is clamped where
    // Make would throw.
    return Make(ticks < 0 ? 0 : ticks > kMaxTicks ? kMaxTicks : ticks, DateTimeKind::Utc);
}

// An Unspecified value is taken as UTC. The ticks already name the instant, so one offset lookup
// is enough.
DateTime DateTime::ToLocalTime() const
{
    if (get_Kind() == DateTimeKind::Local)
        return *this;
    const int64_t offset = LocalOffsetAt((get_Ticks() - kUnixEpochTicks) / kTicksPerSecond);
    const int64_t ticks = get_Ticks() + offset * kTicksPerSecond;
    return Make(ticks < 0 ? 0 : ticks > kMaxTicks ? kMaxTicks : ticks, DateTimeKind::Local);
}

String* DateTime::ToString() const
{
    int32_t y, m, d;
    const int64_t ticks = get_Ticks();
    CivilFromDays(ticks / kTicksPerDay, y, m, d);
    // Fractions of a second are dropped. Second 45296 of the day prints as 12:34:56.
    const int64_t secondOfDay = (ticks % kTicksPerDay) / kTicksPerSecond;
    char text[32];
    snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d", m, d, y, int(secondOfDay / 3600),
             int(secondOfDay / 60 % 60), int(secondOfDay % 60));
    return Script::NewString(text);
}
} // namespace System

namespace Script
{
// Publishes the classes under their managed names. Helpers such as KeyAt, ValueAt, Append and
// FromDate are not registered here.
void RegisterTextLibrary(Image* image)
{
    using namespace System;
    RegisterClass<Text::Encoding>(image, [](ClassBuilder<Text::Encoding>& c) {
        c.Name("System.Text", "Encoding").Serializable();
        c.Field("m_CodePage", &Text::Encoding::m_CodePage, kFieldPrivate);
        ZANTH_METHOD(get_UTF8);
        ZANTH_METHOD(get_ASCII);
        ZANTH_METHOD(GetEncoding);
        ZANTH_METHOD(GetBytes);
        // The casts pick one C++ overload each; both go in under the same name and differ by
        // parameter list.
        ZANTH_METHOD_AS("GetString", static_cast<String* (Text::Encoding::*)(Array*)>(&Text::Encoding::GetString));
        ZANTH_METHOD_AS("GetString",
                        static_cast<String* (Text::Encoding::*)(Array*, int32_t, int32_t)>(&Text::Encoding::GetString));
        ZANTH_METHOD(get_WebName);
        ZANTH_METHOD(get_HeaderName);
        ZANTH_METHOD(get_CodePage);
    });
    RegisterClass<Collections::Hashtable>(image, [](ClassBuilder<Collections::Hashtable>& c) {
        c.Name("System.Collections", "Hashtable").Serializable();
        // The C++ member is a plain Array*, so the element type has to be given here.
        c.ArrayField<Object*>("_keys", &Collections::Hashtable::_keys, kFieldPrivate);
        c.ArrayField<Object*>("_values", &Collections::Hashtable::_values, kFieldPrivate);
        c.Field("_count", &Collections::Hashtable::_count, kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &Collections::Hashtable::Ctor);
        ZANTH_METHOD(get_Count);
        ZANTH_METHOD(get_Item);
        ZANTH_METHOD(set_Item);
        ZANTH_METHOD(Add);
        ZANTH_METHOD(ContainsKey);
    });
    RegisterClass<IO::IOException>(image, [](ClassBuilder<IO::IOException>& c) {
        c.Name("System.IO", "IOException").Parent<SystemException>().Serializable();
    });
    RegisterClass<IO::StringReader>(image, [](ClassBuilder<IO::StringReader>& c) {
        c.Name("System.IO", "StringReader").Serializable();
        c.Field("_s", &IO::StringReader::_s, kFieldPrivate);
        c.Field("_pos", &IO::StringReader::_pos, kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &IO::StringReader::Ctor);
        ZANTH_METHOD(ReadLine);
    });
    RegisterClass<IO::MemoryStream>(image, [](ClassBuilder<IO::MemoryStream>& c) {
        c.Name("System.IO", "MemoryStream").Serializable();
        c.ArrayField<uint8_t>("_buffer", &IO::MemoryStream::_buffer, kFieldPrivate);
        c.Field("_length", &IO::MemoryStream::_length, kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (IO::MemoryStream::*)()>(&IO::MemoryStream::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (IO::MemoryStream::*)(int32_t)>(&IO::MemoryStream::Ctor));
        ZANTH_METHOD(Write);
        ZANTH_METHOD(WriteByte);
        ZANTH_METHOD(get_Length);
        ZANTH_METHOD(ToArray);
    });
    RegisterClass<DateTimeKind>(image, [](ClassBuilder<DateTimeKind>& c) { c.Name("System", "DateTimeKind").Serializable(); });
    RegisterClass<DateTime>(image, [](ClassBuilder<DateTime>& c) {
        c.Name("System", "DateTime").Serializable();
        c.Field("dateData", &DateTime::dateData, kFieldPrivate);
        ZANTH_METHOD(get_Now);
        ZANTH_METHOD(get_UtcNow);
        ZANTH_METHOD(get_Ticks);
        ZANTH_METHOD(get_Kind);
        ZANTH_METHOD(get_Year);
        ZANTH_METHOD(get_Month);
        ZANTH_METHOD(get_Day);
        ZANTH_METHOD(AddSeconds);
        ZANTH_METHOD(ToUniversalTime);
        ZANTH_METHOD(ToLocalTime);
        ZANTH_METHOD(ToString);
    });
}
} // namespace Script
