/*
 * Formats values as JSON text for the probe commands. Each add overload turns its value into
 * finished JSON text and hands it to member, which appends it to one growing string; text() puts
 * the braces around it. Members appear in the order they were added, and each add returns the
 * object so that calls can be chained. The static number and quote helpers hold the formatting
 * rules and need no object.
 */
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace probe
{

/** Builds one JSON object, member by member. Numbers keep 17 significant digits; NaN and the infinities are
    written as NaN, Infinity and -Infinity, which Python's json module reads. */
class JsonObject
{
public:
    JsonObject& add (const std::string& name, double value) { return member (name, number (value)); }
    JsonObject& add (const std::string& name, int value) { return member (name, std::to_string (value)); }
    JsonObject& add (const std::string& name, bool value) { return member (name, value ? "true" : "false"); }
    JsonObject& add (const std::string& name, const std::string& value) { return member (name, quote (value)); }
    // Needed for string literals: without this overload a const char* would convert to bool in
    // preference to std::string, and the text would be written as true.
    JsonObject& add (const std::string& name, const char* value) { return member (name, quote (value)); }

    // The separator goes before every element but the first, so an empty vector gives [].
    JsonObject& add (const std::string& name, const std::vector<double>& values)
    {
        std::string list = "[";
        for (size_t i = 0; i < values.size(); ++i)
            list += (i == 0 ? "" : ", ") + number (values[i]);
        return member (name, list + "]");
    }

    // Rows may differ in length, and an empty row is written as [].
    JsonObject& add (const std::string& name, const std::vector<std::vector<double>>& rows)
    {
        std::string list = "[";
        for (size_t r = 0; r < rows.size(); ++r)
        {
            list += r == 0 ? "[" : ", [";
            for (size_t i = 0; i < rows[r].size(); ++i)
                list += (i == 0 ? "" : ", ") + number (rows[r][i]);
            list += "]";
        }
        return member (name, list + "]");
    }

    // Stores the nested object's text as it is now; members added to that object later do not show
    // up here.
    JsonObject& add (const std::string& name, const JsonObject& object) { return member (name, object.text()); }

    std::string text() const { return "{" + body + "}"; }

    static std::string number (double value)
    {
        if (std::isnan (value))
            return "NaN";
        if (std::isinf (value))
            return value > 0 ? "Infinity" : "-Infinity";
        char buffer[40];
        // 17 significant digits are enough to read back the same double. The longest results, such
        // as -1.7976931348623157e+308, take 24 characters and fit the buffer.
        std::snprintf (buffer, sizeof (buffer), "%.17g", value);
        return buffer;
    }

    static std::string quote (const std::string& value)
    {
        std::string quoted = "\"";
        for (const char c : value)
        {
            if (c == '"' || c == '\\')
                quoted += std::string ("\\") + c;
            else if (static_cast<unsigned char> (c) < 0x20)
            {
                // Room for the six characters of the escape and the terminating null.
                char escape[8];
                std::snprintf (escape, sizeof (escape), "\\u%04x", static_cast<unsigned> (c));
                quoted += escape;
            }
            else
                quoted += c;
        }
        return quoted + "\"";
    }

private:
    // The name is quoted here, but value must already be valid JSON text. Names are not checked
    // for duplicates.
    JsonObject& member (const std::string& name, const std::string& value)
    {
        body += (body.empty() ? "" : ", ") + quote (name) + ": " + value;
        return *this;
    }

    // The members joined by commas, without the outer braces; being empty is what tells member to
    // leave out the separator.
    std::string body;
};

} // namespace probe
