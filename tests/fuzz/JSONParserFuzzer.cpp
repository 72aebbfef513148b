// Fuzzes the JSON reader with raw bytes, and checks on every document it accepts that the writer's
// text reads back to the same tree (up to what the writer is known to change: six decimals for
// doubles, a double zero read back as an int, and text normalised to UTF-8).

#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"
#include "vantor_core/json/JSONUtils.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using Vantor::JSONParser;
using Vantor::JSONSerializer;
using Vantor::JSONUtils;
using Vantor::NamedVariantSet;
using Vantor::Result;
using Vantor::String;
using Vantor::Variant;

namespace
{

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "json_parser_fuzzer: %s\n", what);
    std::abort();
}

String normalised (const String& text)
{
    return String (text.getCharPointer());
}

bool sameBytes (const String& a, const String& b)
{
    return std::strcmp (a.getCharPointer(), b.getCharPointer()) == 0;
}

/** True when a member name cannot be written back as it was read: names are written without
    escapes, so a name that normalises to nothing, to a text holding a double quote, or to the
    same text as another name of its object does not read back the same. */
bool hasUnwritableName (const Variant& v)
{
    if (v.isArray())
    {
        for (const Variant& element : v.arrayValue())
            if (hasUnwritableName (element))
                return true;
        return false;
    }
    if (! v.isObject())
        return false;

    const NamedVariantSet& set = v.objectValue();
    for (int i = 0; i < set.size(); ++i)
    {
        const String name = normalised (set.getNameAt (i));
        if (name.isEmpty() || std::strchr (name.getCharPointer(), '"') != nullptr)
            return true;
        for (int j = 0; j < i; ++j)
            if (sameBytes (normalised (set.getNameAt (j)), name))
                return true;
        if (hasUnwritableName (set.getVariantAt (i)))
            return true;
    }
    return false;
}

/** Compares a tree with what its written text read back as. */
void expectReadBack (const Variant& original, const Variant& back)
{
    switch (original.getType())
    {
        case Variant::Type::Null:
            if (! back.isNull())
                fail ("null changed");
            return;
        case Variant::Type::Boolean:
            if (! back.isBoolean() || back.boolValue() != original.boolValue())
                fail ("bool changed");
            return;
        case Variant::Type::Integer:
            if (! back.isInteger() || back.intValue() != original.intValue())
                fail ("int changed");
            return;
        case Variant::Type::Double:
        {
            const double value = original.doubleValue();
            if (! std::isfinite (value))
                fail ("the reader made a non-finite number");
            if (value == 0.0)
            {
                if (! back.isInteger() || back.intValue() != 0)
                    fail ("a double zero did not read back as the int 0");
                return;
            }
            if (back.getType() != Variant::Type::Double)
                fail ("double changed type");
            if (std::fabs (back.doubleValue() - value) > 5.0e-7 + std::fabs (value) * 1.0e-15)
                fail ("double changed by more than its rounding to six decimals");
            return;
        }
        case Variant::Type::String:
            if (! back.isString() || ! sameBytes (back.stringValue(), normalised (original.stringValue())))
                fail ("string changed");
            return;
        case Variant::Type::Object:
        {
            const NamedVariantSet& a = original.objectValue();
            if (! back.isObject() || back.objectValue().size() != a.size())
                fail ("object changed");
            const NamedVariantSet& b = back.objectValue();
            for (int i = 0; i < a.size(); ++i)
            {
                if (! sameBytes (b.getNameAt (i), normalised (a.getNameAt (i))))
                    fail ("member name changed");
                expectReadBack (a.getVariantAt (i), b.getVariantAt (i));
            }
            return;
        }
        case Variant::Type::Array:
        {
            const auto& a = original.arrayValue();
            if (! back.isArray() || back.arrayValue().getSize() != a.getSize())
                fail ("array changed");
            for (int i = 0; i < a.getSize(); ++i)
                expectReadBack (a[i], back.arrayValue()[i]);
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    String text;
    text.parseRawData (data, 0, static_cast<long long> (size));

    // The unescaping on its own also takes \u sequences, which parsed strings never hold.
    if (size <= 4096)
        (void) JSONUtils::unescape (text);

    Variant tree;
    const Result result = JSONParser::parse (text, tree);
    if (! result.isOk())
    {
        if (result.getMessage().isNullOrEmpty() || result.getCode() != 0)
            fail ("a failure without a message");
        return 0;
    }
    if (tree.isNull() || hasUnwritableName (tree))
        return 0;

    const String written = JSONSerializer::serialize (tree);
    Variant back;
    if (! JSONParser::parse (written, back).isOk())
        fail ("the writer's text does not read back");
    expectReadBack (tree, back);
    return 0;
}
