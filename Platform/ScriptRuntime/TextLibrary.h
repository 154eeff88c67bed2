#pragma once

// The class-library pieces of text and byte handling that engine scripts use: System.Text.Encoding
// (UTF-8, ASCII, ISO-8859-1 and lookup by name), System.Collections.Hashtable (kept in insertion order),
// System.IO.StringReader, System.IO.MemoryStream and System.DateTime. Invariant culture throughout.

#include <cstdint>

#include "Platform/ScriptRuntime/Exception.h"

namespace System
{
struct Array;
struct String;

namespace Text
{
struct Encoding : Object
{
    int32_t m_CodePage; // 65001 UTF-8, 20127 ASCII, 28591 ISO-8859-1

    static Encoding* get_UTF8();
    static Encoding* get_ASCII();
    // By web name or alias, letter case ignored; ArgumentException for a name it does not know.
    static Encoding* GetEncoding(String* name);
    // ArgumentNullException for a null string. Characters the encoding lacks become '?'.
    Array* GetBytes(String* s);
    String* GetString(Array* bytes);
    // ArgumentOutOfRangeException when the range leaves the array.
    String* GetString(Array* bytes, int32_t index, int32_t count);
    String* get_WebName();
    String* get_HeaderName() { return get_WebName(); }
    int32_t get_CodePage() const { return m_CodePage; }
};
} // namespace Text

namespace Collections
{
// Keys compare by value for strings and boxed numbers, by identity otherwise; enumeration follows
// insertion order.
struct Hashtable : Object
{
    Array* _keys;   // object[]
    Array* _values; // object[]
    int32_t _count;

    void Ctor() {}
    int32_t get_Count() const { return _count; }
    // Null for a missing key; ArgumentNullException for a null key.
    Object* get_Item(Object* key);
    void set_Item(Object* key, Object* value);
    // ArgumentException when the key is there already.
    void Add(Object* key, Object* value);
    bool ContainsKey(Object* key);
    Object* KeyAt(int32_t index) const;
    Object* ValueAt(int32_t index) const;

private:
    int32_t Find(Object* key) const;
};
} // namespace Collections

namespace IO
{
struct IOException : SystemException
{
};

struct StringReader : Object
{
    String* _s;
    int32_t _pos;

    void Ctor(String* s);
    // The next line without its end (CR, LF or CR LF); null at the end of the text.
    String* ReadLine();
};

struct MemoryStream : Object
{
    Array* _buffer; // byte[]
    int32_t _length;

    void Ctor() {}
    void Ctor(int32_t capacity);
    void Write(Array* buffer, int32_t offset, int32_t count);
    void WriteByte(uint8_t value);
    int64_t get_Length() const { return _length; }
    Array* ToArray();
    void Append(const void* bytes, int32_t count);
};
} // namespace IO

enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

// The wall clock `DateTime.UtcNow` reads: the system's, unless something that must run the same every
// time (a scripted play session) gives its own.
class IWallClock
{
public:
    virtual ~IWallClock() = default;
    // Ticks of 100 ns since 0001-01-01, UTC.
    virtual int64_t UtcTicks() const;
};
IWallClock& GetIWallClock();
// Null: the system's clock again.
void SetIWallClock(IWallClock* clock);

// Ticks of 100 ns since 0001-01-01 and a kind; the kind travels in the two top bits of one word.
struct DateTime
{
    uint64_t dateData;

    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
    // 1970-01-01 in ticks.
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;

    static DateTime Make(int64_t ticks, DateTimeKind kind);
    // ArgumentOutOfRangeException outside 0001-01-01 to 9999-12-31.
    static DateTime FromDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                             DateTimeKind kind);
    static DateTime get_Now();
    static DateTime get_UtcNow();
    // Whole seconds since 1970-01-01 of a UTC value.
    int64_t ToUnixSeconds() const { return (get_Ticks() - kUnixEpochTicks) / kTicksPerSecond; }
    int64_t get_Ticks() const { return int64_t(dateData & 0x3fffffffffffffffull); }
    DateTimeKind get_Kind() const { return DateTimeKind(dateData >> 62); }
    int32_t get_Year() const;
    int32_t get_Month() const;
    int32_t get_Day() const;
    DateTime AddSeconds(double seconds) const;
    // Local to UTC; a UTC value stays.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    // "MM/dd/yyyy HH:mm:ss", the invariant culture's general form.
    String* ToString() const;
};
} // namespace System

namespace Script
{
struct Image;
// Registers the classes above in the core image (called by the core library's registration).
void RegisterTextLibrary(Image* image);
} // namespace Script
