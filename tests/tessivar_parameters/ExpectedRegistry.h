#pragma once

#include <array>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessivar::test
{

/** One expected parameter, read from expected_registry.tsv (chain B derived from chain A). */
struct ExpectedParameter
{
    std::string identifier;
    std::string displayName;
    float defaultValue = 0.0f;
};

/** The tab-separated fields of the non-comment lines of a file under tests/tessivar_parameters. */
inline std::vector<std::vector<std::string>> readExpectedRows (const std::string& fileName)
{
    std::ifstream stream (std::string (TESSIVAR_TEST_DATA_DIR) + "/" + fileName);
    if (!stream)
        throw std::runtime_error ("cannot read " + fileName);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline (stream, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream fieldStream (line);
        for (std::string field; std::getline (fieldStream, field, '\t');)
            fields.push_back (field);
        rows.push_back (fields);
    }
    return rows;
}

/** All 287 expected parameters by index: the 200 listed rows, and chain B (125-211) as chain A's rows 38-124 with
    "A" after the amplifier number replaced by "B" in both texts and the same default. */
inline std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> parameters (287);
    std::vector<bool> listed (287, false);
    for (const auto& fields : readExpectedRows ("expected_registry.tsv"))
    {
        const int index = std::stoi (fields.at (0));
        if (index < 0 || index >= 287 || listed[static_cast<size_t> (index)])
            throw std::runtime_error ("bad or repeated index " + fields.at (0));
        listed[static_cast<size_t> (index)] = true;
        parameters[static_cast<size_t> (index)] = { fields.at (1), fields.at (2),
                                                    std::strtof (fields.at (3).c_str(), nullptr) };
    }
    const std::regex chainA ("Amp ([1-6])A");
    for (int index = 125; index <= 211; ++index)
    {
        if (listed[static_cast<size_t> (index)])
            throw std::runtime_error ("chain B row listed");
        const ExpectedParameter& a = parameters[static_cast<size_t> (index - 87)];
        parameters[static_cast<size_t> (index)] = { std::regex_replace (a.identifier, chainA, "Amp $1B"),
                                                    std::regex_replace (a.displayName, chainA, "Amp $1B"),
                                                    a.defaultValue };
        listed[static_cast<size_t> (index)] = true;
    }
    for (int index = 0; index < 287; ++index)
        if (!listed[static_cast<size_t> (index)])
            throw std::runtime_error ("index " + std::to_string (index) + " missing");
    return parameters;
}

} // namespace tessivar::test
