#pragma once

#include "vantor_core/variant/Variant.h"

#include "TextTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace tessivar::test
{

/** A document with every construct the reader knows. */
inline const std::string sampleDocument =
    "{ \"Name\" : \"Cr\xC3\xA9me \\\"br\xC3\xBBl\xC3\xA9\\\" \\\\ 1\", \"Version\" : 3, \"Gain\" : 0.250000, "
    "\"Parameters\" : [ { \"Volume\" : -1.5e3, \"On\" : true }, { \"Off\" : false, \"None\" : null } ], "
    "\"Empty\" : {  }, \"List\" : [  ], \"\xE4\xB8\xAD\" : \"\xF0\x9F\x8E\xB8\" }";

/** A compact readable form of a tree for expectations: null, true, 5 (int), 2.5d (double, %.17g),
    "raw bytes" (strings unescaped), {name:value,...}, [a,b]; <null string> for a null String. */
inline std::string describe (const Vantor::Variant& v)
{
    using Type = Vantor::Variant::Type;
    switch (v.getType())
    {
    case Type::Null:
        return "null";
    case Type::Boolean:
        return v.boolValue() ? "true" : "false";
    case Type::Integer:
        return std::to_string (v.intValue());
    case Type::Double:
    {
        char buffer[64];
        std::snprintf (buffer, sizeof (buffer), "%.17gd", v.doubleValue());
        return buffer;
    }
    case Type::String:
        return v.stringValue().isNull() ? "<null string>"
                                        : "\"" + std::string (v.stringValue().getCharPointer()) + "\"";
    case Type::Object:
    {
        std::string out = "{";
        const auto& set = v.objectValue();
        for (int i = 0; i < set.size(); ++i)
        {
            if (i > 0)
                out += ",";
            out += set.getNameAt (i).isNull() ? "<null name>" : set.getNameAt (i).getCharPointer();
            out += ":" + describe (set.getVariantAt (i));
        }
        return out + "}";
    }
    case Type::Array:
    {
        std::string out = "[";
        const auto& array = v.arrayValue();
        for (int i = 0; i < array.getSize(); ++i)
            out += (i > 0 ? "," : "") + describe (array[i]);
        return out + "]";
    }
    }
    return "?";
}

inline std::string hexBytes (const char* bytes)
{
    std::string out;
    char buffer[3];
    for (const char* p = bytes; *p != 0; ++p)
    {
        std::snprintf (buffer, sizeof (buffer), "%02x", static_cast<unsigned char> (*p));
        out += buffer;
    }
    return out;
}

/** The exact form shared with tests/vantor_core/json_reference.py: space-separated tokens,
    N (null), B0/B1, I<decimal>, D<16 hex digits of the IEEE bits>, S<hex of the UTF-8 bytes>,
    O<count> followed by K<hex name> and the value of each member, A<count> followed by the
    elements. */
inline std::string canonical (const Vantor::Variant& v)
{
    using Type = Vantor::Variant::Type;
    switch (v.getType())
    {
    case Type::Null:
        return "N";
    case Type::Boolean:
        return v.boolValue() ? "B1" : "B0";
    case Type::Integer:
        return "I" + std::to_string (v.intValue());
    case Type::Double:
    {
        const double value = v.doubleValue();
        std::uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "D%016llx", static_cast<unsigned long long> (bits));
        return buffer;
    }
    case Type::String:
        return v.stringValue().isNull() ? "N" : "S" + hexBytes (v.stringValue().getCharPointer());
    case Type::Object:
    {
        const auto& set = v.objectValue();
        std::string out = "O" + std::to_string (set.size());
        for (int i = 0; i < set.size(); ++i)
            out += " K" + hexBytes (set.getNameAt (i).isNull() ? "" : set.getNameAt (i).getCharPointer()) + " " +
                   canonical (set.getVariantAt (i));
        return out;
    }
    case Type::Array:
    {
        const auto& array = v.arrayValue();
        std::string out = "A" + std::to_string (array.getSize());
        for (int i = 0; i < array.getSize(); ++i)
            out += " " + canonical (array[i]);
        return out;
    }
    }
    return "?";
}

} // namespace tessivar::test
