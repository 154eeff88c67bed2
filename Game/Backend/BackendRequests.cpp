/*
 * Builds the typed backend requests: table-driven macros emit constructors and setters that write
 * straight into the underlying GSRequest. A constructor fixes the request type and any fields
 * taken from the platform or the event key. Each setter then adds one value through an overload
 * picked by its parameter type and returns the request, so calls can be chained. The request table
 * covers the general kinds, and the event table is expanded twice, for plain events and for
 * challenge events.
 */
#include "Game/Backend/BackendRequests.h"

#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/IGSPlatform.h"

#include <ctime>

namespace BP = Corlith::BackendProtocol;

// Asks GS at each call and caches nothing here.
int GSTypedRequestTimeoutSeconds()
{
    return GS::RequestTimeoutSeconds();
}

// Splits the local time into calendar fields, has mktime apply the process's time zone, and puts
// the milliseconds back. At two hours ahead of universal time, 14:30:05.250 becomes 12:30:05.250.
GSDateTime GSDateArg::LocalToUniversal(std::chrono::local_time<std::chrono::milliseconds> localTime)
{
    using namespace std::chrono;
    // floor, not a truncating cast, keeps the time of day non-negative for dates before 1970.
    const auto days = floor<std::chrono::days>(localTime);
    const year_month_day ymd{days};
    const hh_mm_ss<milliseconds> t{localTime - days};
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0: 5 March 2024 is stored as 124, 2 and 5.
    fields.tm_year = int(ymd.year()) - 1900;
    fields.tm_mon = int(unsigned(ymd.month())) - 1;
    fields.tm_mday = int(unsigned(ymd.day()));
    fields.tm_hour = int(t.hours().count());
    fields.tm_min = int(t.minutes().count());
    fields.tm_sec = int(t.seconds().count());
    fields.tm_isdst = -1; // the zone's own rule decides
    const std::time_t seconds = std::mktime(&fields);
    if (seconds == std::time_t(-1))
        // Not representable in this zone: taken as universal time rather than lost.
        return GSDateTime(localTime.time_since_epoch());
    // std::tm has no field below a second, so the fraction goes round mktime and is added
    // afterwards; without it, 05.250 would come out as 05.000.
    return time_point_cast<GSDateTime::duration>(system_clock::from_time_t(seconds) + t.subseconds());
}

namespace
{
// The setters rely on overload resolution here, so the exact argument type matters. A string
// literal would pick the bool overload, because pointer to bool beats a conversion to std::string,
// and a plain int would be ambiguous between std::int64_t and bool.
void AddValue(GSRequest& r, std::string_view key, std::string value) { r.AddString(key, std::move(value)); }
void AddValue(GSRequest& r, std::string_view key, std::int64_t value) { r.AddNumber(key, value); }
void AddValue(GSRequest& r, std::string_view key, bool value) { r.AddBoolean(key, value); }
// The argument already carries universal time, so no zone conversion happens at this point.
void AddValue(GSRequest& r, std::string_view key, GSDateArg value) { r.AddDate(key, value.universal); }
void AddValue(GSRequest& r, std::string_view key, const GSData& value)
{
    // A null object adds nothing: callers always pass one.
    if (value)
        r.AddObject(key, value);
}
void AddValue(GSRequest& r, std::string_view key, const std::vector<std::string>& value) { r.AddStringList(key, value); }

// What the constructors fill in from the platform, in this order.
void Fill_Nothing(GSRequest&) {}
// Reads the platform once, while the request is being constructed. With no platform the four
// fields are simply left out and the request is still built. The shared_ptr keeps the platform
// alive across the calls.
void Fill_Device(GSRequest& r)
{
    if (std::shared_ptr<IGSPlatform> p = GS::GSPlatform())
    {
        r.AddString(BP::kDeviceId, p->get_DeviceId());
        r.AddString(BP::kDeviceOS, p->get_DeviceOS());
        r.AddString(BP::kDeviceType, p->get_DeviceType());
        r.AddString(BP::kDevicePlatform, p->get_Platform());
    }
}
// Adds the operating system only; the device id, type and platform name are not filled in for
// these requests.
void Fill_PushDevice(GSRequest& r)
{
    if (std::shared_ptr<IGSPlatform> p = GS::GSPlatform())
        r.AddString(BP::kDeviceOS, p->get_DeviceOS());
}

// One overload for each value type that SetEventAttribute accepts, so a new type needs both an
// overload here and a line in BACKEND_EVENT_REQUEST. There is none for bool or dates, unlike
// AddValue.
void AddEventValue(GSRequest& r, std::string_view key, std::int64_t v) { r.AddNumber(key, v); }
// Widened to 64 bits, so both integer widths reach the request through the same AddNumber call.
void AddEventValue(GSRequest& r, std::string_view key, std::int32_t v) { r.AddNumber(key, std::int64_t(v)); }
void AddEventValue(GSRequest& r, std::string_view key, std::string v) { r.AddString(key, std::move(v)); }
void AddEventValue(GSRequest& r, std::string_view key, const GSRequestData& v) { r.AddObject(key, v); }
void AddEventValue(GSRequest& r, std::string_view key, const std::vector<GSData>& v) { r.AddObjectList(key, v); }
void AddEventValue(GSRequest& r, std::string_view key, const std::vector<std::string>& v) { r.AddStringList(key, v); }
void AddEventValue(GSRequest& r, std::string_view key, const std::vector<std::int64_t>& v) { r.AddNumberList(key, v); }
void AddEventValue(GSRequest& r, std::string_view key, const std::vector<std::int32_t>& v) { r.AddNumberList(key, v); }
} // namespace

// The class name doubles as the request type name, so renaming a class in the table also changes
// the type passed to GSTypedRequest. Fill is pasted onto Fill_: a row with Device calls
// Fill_Device, and one with Nothing leaves the new request as it is.
#define BACKEND_REQUEST(C, R, Fill)                                                                                    \
    C::C() : GSTypedRequest(#C) { Fill_##Fill(*request); }
// For the const reference types std::move has no effect and the value is passed on as a const
// reference; only by-value types such as std::string are really moved.
#define GS_EVENT_REQUEST_ATTRIBUTE(C, T)                                                                               \
    C& C::SetEventAttribute(std::string key, T value)                                                                  \
    {                                                                                                                  \
        AddEventValue(*request, key, std::move(value));                                                                \
        return *this;                                                                                                  \
    }
// For events whose key and attribute names are known only at run time. The constructor sets no
// event key, so the caller supplies it through SetEventKey.
#define BACKEND_EVENT_REQUEST(C, R)                                                                                    \
    C::C() : GSTypedRequest(#C) {}                                                                                     \
    C& C::SetEventKey(std::string eventKey)                                                                            \
    {                                                                                                                  \
        request->AddString(BP::kEventKey, std::move(eventKey));                                                        \
        return *this;                                                                                                  \
    }                                                                                                                  \
    GS_EVENT_REQUEST_ATTRIBUTE(C, std::int64_t)                                                                        \
    GS_EVENT_REQUEST_ATTRIBUTE(C, std::int32_t)                                                                        \
    GS_EVENT_REQUEST_ATTRIBUTE(C, std::string)                                                                         \
    GS_EVENT_REQUEST_ATTRIBUTE(C, const GSRequestData&)                                                                \
    GS_EVENT_REQUEST_ATTRIBUTE(C, const std::vector<GSData>&)                                                          \
    GS_EVENT_REQUEST_ATTRIBUTE(C, const std::vector<std::string>&)                                                     \
    GS_EVENT_REQUEST_ATTRIBUTE(C, const std::vector<std::int64_t>&)                                                    \
    GS_EVENT_REQUEST_ATTRIBUTE(C, const std::vector<std::int32_t>&)
// P names both the setter and the key constant: DeviceOS gives SetDeviceOS, which writes under
// BP::kDeviceOS. A row without a matching constant does not compile. K gives the parameter type,
// which in turn picks the AddValue overload.
#define BACKEND_ATTRIBUTE(C, P, K)                                                                                     \
    C& C::Set##P(GS_PARAM_##K value)                                                                                   \
    {                                                                                                                  \
        AddValue(*request, BP::k##P, std::move(value));                                                                \
        return *this;                                                                                                  \
    }
// Each row above expands to complete definitions, so there is nothing to close.
#define BACKEND_REQUEST_END(C)
#include "Game/Wire/BackendRequestKinds.inc"

// The class name carries the event key as a suffix, so #C would not be the request type here; the
// type comes from NameOf instead. The key is the table's spelling turned into a string.
#define GS_EVENT(Key)                                                                                                  \
    LogEventRequest_##Key::LogEventRequest_##Key() : GSTypedRequest(BP::NameOf(BP::RequestType::LogEventRequest))      \
    {                                                                                                                  \
        request->AddString(BP::kEventKey, #Key);                                                                       \
    }
// The attribute's name in the table is itself the key sent, with no BP constant between them, so
// changing a row changes the request's contents. Values go through AddValue, so flags and dates
// work here, unlike in SetEventAttribute.
#define GS_EVENT_SETTER(Key, A, K)                                                                                     \
    LogEventRequest_##Key& LogEventRequest_##Key::Set_##A(GS_PARAM_##K value)                                          \
    {                                                                                                                  \
        AddValue(*request, #A, std::move(value));                                                                      \
        return *this;                                                                                                  \
    }
// Stays defined for both passes over the event table, while the other two macros are replaced in
// between.
#define GS_EVENT_END(Key)
#include "Game/Backend/Tables/EventKinds.inc"
#undef GS_EVENT
#undef GS_EVENT_SETTER

// The second pass gives each event in the table a challenge counterpart with the same key and
// attributes but another request type. The constructor does not ask for the challenge instance id;
// it goes in through its own setter.
#define GS_EVENT(Key)                                                                                                  \
    LogChallengeEventRequest_##Key::LogChallengeEventRequest_##Key()                                                   \
        : GSTypedRequest(BP::NameOf(BP::RequestType::LogChallengeEventRequest))                                        \
    {                                                                                                                  \
        request->AddString(BP::kEventKey, #Key);                                                                       \
    }                                                                                                                  \
    LogChallengeEventRequest_##Key& LogChallengeEventRequest_##Key::SetChallengeInstanceId(std::string value)          \
    {                                                                                                                  \
        request->AddString(BP::kChallengeInstanceId, std::move(value));                                                \
        return *this;                                                                                                  \
    }
// Must accept the same rows as the plain-event setter above, since both passes read one table;
// only the class it belongs to differs.
#define GS_EVENT_SETTER(Key, A, K)                                                                                     \
    LogChallengeEventRequest_##Key& LogChallengeEventRequest_##Key::Set_##A(GS_PARAM_##K value)                        \
    {                                                                                                                  \
        AddValue(*request, #A, std::move(value));                                                                      \
        return *this;                                                                                                  \
    }
#include "Game/Backend/Tables/EventKinds.inc"
#undef GS_EVENT
#undef GS_EVENT_SETTER
#undef GS_EVENT_END
#undef GS_EVENT_REQUEST_ATTRIBUTE
