#include "Game/Corlith/Services/Useful.h"

#include <cstdlib>

#include "Game/Backend/GSJson.h"
#include "Game/Backend/GSValue.h"

namespace Corlith
{
int32_t Useful::ObjectToInt(const GSValue& number)
{
    switch (number.kind())
    {
    case GSValue::Kind::Double:
    {
        // Outside data may hold any double; out of range (or NaN) reads as the unchecked cast's int.MinValue.
        const double d = number.AsDouble();
        return d > -2147483649.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
    }
    case GSValue::Kind::Int32:
        return number.AsInt32();
    case GSValue::Kind::Int64:
        // the low 32 bits, as a signed int
        return int32_t(uint32_t(uint64_t(number.AsInt64())));
    default:
        return 0;
    }
}

float Useful::ObjectToFloat(const GSValue& number)
{
    switch (number.kind())
    {
    case GSValue::Kind::Double:
        return float(number.AsDouble());
    case GSValue::Kind::Int32:
        return float(number.AsInt32());
    case GSValue::Kind::Int64:
        return float(number.AsInt64());
    default:
        // a boxed float too: JSON numbers never arrive as one
        return 0.0f;
    }
}

double Useful::FloatAsWritten(float value)
{
    return std::strtod(GSJson::FormatFloat(value).c_str(), nullptr);
}

bool Useful::ObjectToBool(const GSValue& boolean)
{
    return boolean.IsBool() && boolean.AsBool();
}
} // namespace Corlith
