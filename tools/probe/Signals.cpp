/*
 * Turns a colon-separated text such as "noise:4:7" into a vector of samples. The text is cut into
 * parts first; the second part gives the length, and the first part together with the number of
 * parts picks the branch that fills the zeroed vector. A missing length, a length out of range or
 * an unmatched kind ends in ProbeError.
 */
#include "Signals.h"

#include "Options.h"

#include <cstdint>

namespace probe
{

std::vector<double> makeSignal (const std::string& description)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t colon = description.find (':', start);
        parts.push_back (description.substr (start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }

    const std::string& kind = parts[0];
    if (parts.size() < 2)
        throw ProbeError ("signal '" + description + "' needs a length");
    const int length = parseInteger (parts[1], "the signal length");
    if (length < 0 || length > 10'000'000)
        throw ProbeError ("signal length " + parts[1] + " is out of range (0 to 10000000)");

    std::vector<double> signal (static_cast<size_t> (length), 0.0);
    if (kind == "impulse" && parts.size() == 2)
    {
        // A length of 0 is accepted, so the vector may be empty and has no first sample to set.
        if (length > 0)
            signal[0] = 1.0;
    }
    else if (kind == "step" && parts.size() == 2)
    {
        signal.assign (signal.size(), 1.0);
    }
    else if (kind == "noise" && parts.size() == 3)
    {
        std::uint64_t state = static_cast<std::uint64_t> (parseInteger (parts[2], "the noise seed")) * 2u + 1u;
        for (auto& sample : signal)
        {
            // splitmix64: a portable, well-mixed sequence.
            state += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            // The top 53 bits, 0 to 2^53 - 1, scale to [0, 2) and shift to [-1, 1): z = 0 gives
            // -1.0 and z = 2^63 gives 0.0.
            sample = static_cast<double> (z >> 11) * 0x1.0p-52 - 1.0;
        }
    }
    else
    {
        throw ProbeError ("unknown signal '" + description + "'");
    }
    return signal;
}

} // namespace probe
