/*
 * Holds the amp chains' filter designs and picks their oversampling factor from the device rate.
 */
#include "PluginProcessor/Oversampling.h"

#include <bit>
#include <cmath>

const Vantor::Array<Vantor::PolyphaseIIRPrototype<double>> Oversampling::prototypes =
    Vantor::PolyphaseIIRPrototype<double>::amplifierChainStages();

int Oversampling::factorForRate (double rate, int maximumFactor) noexcept
{
    if (!std::isfinite (rate) || rate <= 0.0)
        return 0;
    const double wanted = std::ceil (4.0 * 44100.0 / rate);
    const int cap = maximumFactor > 1 ? maximumFactor : 1;
    // Capping before the cast keeps huge values from tiny rates out of the integer conversion. At
    // 32000 Hz, 5.5125 becomes 6, then 8; at 96000 Hz, 1.8375 becomes 2.
    if (wanted >= static_cast<double> (cap))
        return cap;
    if (wanted <= 1.0)
        return 1;
    return static_cast<int> (std::bit_ceil (static_cast<unsigned> (wanted)));
}
