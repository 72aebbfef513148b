#pragma once

// Fixture folders for the bank-folder and program-folder tests: a temporary HOME, files written
// byte for byte, and bank and program documents typed out by hand (not through our own writer).

#include "TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tessivar::test
{

/** Writes the bytes, creating the folders above the file. */
inline void writeFile (const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories (std::filesystem::path (path).parent_path());
    std::ofstream stream (path, std::ios::binary | std::ios::trunc);
    stream << bytes;
}

inline std::string readFile (const std::string& path)
{
    std::ifstream stream (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>());
}

/** The names in a folder (hidden ones included), sorted byte-wise. */
inline std::vector<std::string> namesIn (const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator (folder, error))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

/** A JSON string literal for plain text (quotes and backslashes escaped). */
inline std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

/** One parameter value of a program document. */
struct StoredValue
{
    std::string name;
    double value;
};

/** A program document as a file holds it. */
inline std::string programJSON (const std::string& name, const std::string& bank, int version,
                                const std::vector<StoredValue>& values, bool readOnly = false)
{
    std::string text = "{ \"Model\" : null, \"Name\" : " + quoted (name) +
                       ", \"Attributes\" : { \"Read Only\" : " + (readOnly ? "true" : "false") +
                       ", \"Copyable\" : true, \"Bank\" : " + quoted (bank) +
                       ", \"Version\" : " + std::to_string (version) + " }, \"Parameters\" : [ ";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i > 0 ? ", { " : "{ ") + quoted (values[i].name) + " : " + std::to_string (values[i].value) + " }";
    return text + " ] }";
}

/** A bank document for the application named applicationName holding the program documents. */
inline std::string bankJSON (const std::string& applicationName, const std::string& name, int version,
                             const std::vector<std::string>& programs, int defaultProgram = 0)
{
    std::string text = "{ \"Name\" : " + quoted (name) +
                       ", \"Application\" : { \"Name\" : " + quoted (applicationName) +
                       ", \"Vendor\" : \"Test\", \"Version\" : \"1.0.0\" }, \"Attributes\" : { \"Read Only\" : false, "
                       "\"Version\" : " +
                       std::to_string (version) + " }, \"Programs\" : [ ";
    for (size_t i = 0; i < programs.size(); ++i)
        text += (i > 0 ? ", " : "") + programs[i];
    return text + " ], \"Default Program\" : " + std::to_string (defaultProgram) + " }";
}

} // namespace tessivar::test
