#pragma once

#include <string>
#include <vector>

namespace probe
{

/** A test signal from a description: "impulse:LEN" (1 then zeros), "step:LEN" (ones) or "noise:LEN:SEED"
    (uniform in [-1, 1), the same for the same seed on every machine). Throws ProbeError on a bad description. */
std::vector<double> makeSignal (const std::string& description);

} // namespace probe
