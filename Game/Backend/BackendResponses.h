#pragma once

#include "Game/Backend/GSEnumerable.h"
#include "Game/Backend/GSTableKinds.h"
#include "Game/Backend/GSTypedResponse.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The typed responses and their nested readers, made from Tables/ResponseKinds.inc and
// Tables/ResponseReaderKinds.inc. Each is a view: a getter reads its key on every call and converts
// no kinds (a number stored as text reads as absent). A reader getter gives a reader also when the
// object is absent (a reader over no data, whose getters answer absent); a list getter gives a new
// lazy list on every call, empty when the list is absent.

// The nested readers, one definition per name; every response that carries one names it as its own
// (AuthenticationResponse::_Player).
namespace GSReaders
{
#define GS_READER(C) class C;
#define GS_GET(C, N, K, key)
#define GS_GET_READER(C, N, R, key)
#define GS_GET_LIST(C, N, R, key)
#define GS_LOOKUP(C, N, K)
#define GS_READER_END(C)
#include "Game/Backend/Tables/ResponseReaderKinds.inc"
#undef GS_READER
#undef GS_READER_END

#define GS_READER(C)                                                                                                   \
    class C : public GSTypedResponse                                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        using GSTypedResponse::GSTypedResponse;
#undef GS_GET
#define GS_GET(C, N, K, key) GS_RET_##K N() const;
#undef GS_GET_READER
#define GS_GET_READER(C, N, R, key) R N() const;
#undef GS_GET_LIST
#define GS_GET_LIST(C, N, R, key) GSEnumerable<R> N() const;
#undef GS_LOOKUP
#define GS_LOOKUP(C, N, K) GS_RET_##K N(std::string_view key) const;
#define GS_READER_END(C)                                                                                               \
    }                                                                                                                  \
    ;
#include "Game/Backend/Tables/ResponseReaderKinds.inc"
#undef GS_READER
#undef GS_GET
#undef GS_GET_READER
#undef GS_GET_LIST
#undef GS_LOOKUP
#undef GS_READER_END
} // namespace GSReaders

#define GS_RESPONSE(C)                                                                                                 \
    class C : public GSTypedResponse                                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        using GSTypedResponse::GSTypedResponse;
#define GS_NESTED(C, R) using R = GSReaders::R;
#define GS_GET(C, N, K, key) GS_RET_##K N() const;
#define GS_GET_READER(C, N, R, key) R N() const;
#define GS_GET_LIST(C, N, R, key) GSEnumerable<R> N() const;
#define GS_GET_DATA_LIST(C, N, key) GSEnumerable<GSData> N() const;
#define GS_RESPONSE_END(C)                                                                                             \
    }                                                                                                                  \
    ;
#include "Game/Backend/Tables/ResponseKinds.inc"
#undef GS_RESPONSE
#undef GS_NESTED
#undef GS_GET
#undef GS_GET_READER
#undef GS_GET_LIST
#undef GS_GET_DATA_LIST
#undef GS_RESPONSE_END
