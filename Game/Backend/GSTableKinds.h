#pragma once

// What the kinds of the backend tables (Tables/*.inc) stand for: the C++ type of a getter of each
// kind and the GSData getter that reads it, the parameter type of a setter and the adder that writes
// it. Only the sources that expand the tables include this.

#define GS_RET_String const std::string*
#define GS_RET_Long std::optional<std::int64_t>
#define GS_RET_Decimal std::optional<double>
#define GS_RET_Bool std::optional<bool>
#define GS_RET_Date std::optional<GSDateTime>
#define GS_RET_Object GSData
#define GS_RET_StringList std::optional<std::vector<std::string>>

#define GS_READ_String GetString
#define GS_READ_Long GetLong
#define GS_READ_Decimal GetFloat
#define GS_READ_Bool GetBoolean
#define GS_READ_Date GetDate
#define GS_READ_Object GetObject
#define GS_READ_StringList GetStringList

#define GS_PARAM_String std::string
#define GS_PARAM_Long std::int64_t
#define GS_PARAM_Bool bool
#define GS_PARAM_Date GSDateArg
#define GS_PARAM_Object const GSData&
#define GS_PARAM_StringList const std::vector<std::string>&
