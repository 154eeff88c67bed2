#include "Game/Backend/BackendResponses.h"

#include "Game/Wire/BackendProtocol.h"

// The tables name a key the server writes too by its wire constant.
namespace P = Corlith::BackendProtocol;

// Trailing return types: reader names resolve inside the class, where each response names its own.
#define GS_READER(C)
#define GS_GET(C, N, K, key)                                                                                           \
    auto GS_SCOPE C::N() const -> GS_RET_##K { return response.GS_READ_##K(key); }
#define GS_GET_READER(C, N, R, key)                                                                                    \
    auto GS_SCOPE C::N() const -> R { return R(response.GetObject(key)); }
#define GS_GET_LIST(C, N, R, key)                                                                                      \
    auto GS_SCOPE C::N() const -> GSEnumerable<R> { return GSEnumerable<R>(response.GetObjectList(key)); }
#define GS_LOOKUP(C, N, K)                                                                                             \
    auto GS_SCOPE C::N(std::string_view key) const -> GS_RET_##K { return response.GS_READ_##K(key); }
#define GS_READER_END(C)

#define GS_SCOPE GSReaders::
#include "Game/Backend/Tables/ResponseReaderKinds.inc"
#undef GS_SCOPE

#define GS_SCOPE
#define GS_RESPONSE(C)
#define GS_NESTED(C, R)
// The items of a message list are handed out as views of their own (converted) dictionaries.
#define GS_GET_DATA_LIST(C, N, key)                                                                                    \
    auto C::N() const -> GSEnumerable<GSData> { return GSEnumerable<GSData>(response.GetObjectList(key)); }
#define GS_RESPONSE_END(C)
#include "Game/Backend/Tables/ResponseKinds.inc"
#undef GS_SCOPE
#undef GS_READER
#undef GS_GET
#undef GS_GET_READER
#undef GS_GET_LIST
#undef GS_LOOKUP
#undef GS_READER_END
#undef GS_RESPONSE
#undef GS_NESTED
#undef GS_GET_DATA_LIST
#undef GS_RESPONSE_END
