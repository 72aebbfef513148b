#pragma once

#include "Options.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace probe
{

/** The numbers of a text file, one row per non-empty line, separated by commas, spaces or tabs ("nan" and "inf"
    allowed). Throws ProbeError when the file cannot be read or holds something that is not a number. */
inline std::vector<std::vector<double>> readNumberRows (const std::string& path)
{
    std::ifstream in (path);
    if (!in)
        throw ProbeError ("cannot read " + path);

    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline (in, line))
    {
        for (char& c : line)
            if (c == ',' || c == '\t' || c == '\r')
                c = ' ';
        std::istringstream fields (line);
        std::vector<double> row;
        std::string field;
        while (fields >> field)
            row.push_back (parseNumber (field, path));
        if (!row.empty())
            rows.push_back (std::move (row));
    }
    return rows;
}

/** Every number of a text file in reading order, whatever its rows. */
inline std::vector<double> readNumbers (const std::string& path)
{
    std::vector<double> all;
    for (const auto& row : readNumberRows (path))
        all.insert (all.end(), row.begin(), row.end());
    return all;
}

/** The rows of a file, each of which must hold exactly `width` numbers. */
inline std::vector<std::vector<double>> readNumberRows (const std::string& path, size_t width)
{
    auto rows = readNumberRows (path);
    for (const auto& row : rows)
        if (row.size() != width)
            throw ProbeError (path + ": every row needs " + std::to_string (width) + " numbers");
    return rows;
}

/** Writes the samples as raw little-endian float64; throws ProbeError when the file cannot be written. */
inline void writeRawDoubles (const std::string& path, const std::vector<double>& samples)
{
    std::ofstream out (path, std::ios::binary);
    for (double v : samples)
    {
        unsigned char bytes[8];
        std::uint64_t bits;
        std::memcpy (&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char> (bits >> (8 * i));
        out.write (reinterpret_cast<const char*> (bytes), 8);
    }
    if (!out)
        throw ProbeError ("cannot write " + path);
}

} // namespace probe
