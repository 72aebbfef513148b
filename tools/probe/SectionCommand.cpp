// One cascade section of the circuit library: its gain figure, its response, its text dumps and a signal run
// through it.

#include "Commands.h"
#include "Json.h"
#include "JsonInput.h"
#include "Signals.h"

#include "VantorLib/filters/TBilinearFilterExtended.h"
#include "VantorLib/filters/TBiquadraticFilter.h"
#include "VantorLib/filters/TZeroOrderFilter.h"
#include "VantorLib/math/PolynomialRootFinder.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace probe
{
namespace
{
// Builds one filter section from a JSON description, then measures it and prints the findings as
// one JSON object. The helpers create the section by kind, copy coefficient lists into its arrays
// and read its memories back. The command first queries gain, response and text forms, then
// optionally runs a signal through the same section, and reports the memories last, so they show
// the state the run left behind.
void fill (double* target, int order, const Vantor::Variant& object, const char* name)
{
    const auto values = numberList (object, name);
    // A section of order n has n + 1 coefficients, so a first-order one takes at most two. A
    // shorter list fills the leading entries and leaves the rest as the section was constructed.
    if (values.size() > static_cast<size_t> (order) + 1)
        throw ProbeError (std::string ("\"") + name + "\" has more than " + std::to_string (order + 1) + " entries");
    std::copy (values.begin(), values.end(), target);
}

std::unique_ptr<VantorLib::TBaseFilter<double>> makeSection (const std::string& kind)
{
    if (kind == "zero")
        return std::make_unique<VantorLib::TZeroOrderFilter<double>>();
    if (kind == "first")
        return std::make_unique<VantorLib::TBilinearFilterExtended<double>>();
    if (kind == "biquad")
        return std::make_unique<VantorLib::TBiquadraticFilter<double>>();
    throw ProbeError ("\"section\" must be zero, first or biquad");
}

std::vector<double> memory (const double* values, int memoryOrder)
{
    // The memory order is the highest index, hence one more value than its number.
    return std::vector<double> (values, values + memoryOrder + 1);
}
} // namespace

int runSectionCommand (const std::vector<std::string>& arguments)
{
    const Vantor::Variant description = parseJsonObject (arguments, "section");

    const Vantor::Variant& kind = member (description, "section");
    // A value that is not a string becomes an empty name, which makeSection refuses with its usual
    // message.
    auto section = makeSection (kind.isString() ? kind.stringValue().toStdString() : std::string());
    fill (section->analogNumerator, section->order, description, "analogNumerator");
    fill (section->analogDenominator, section->order, description, "analogDenominator");
    fill (section->digitalNumerator, section->order, description, "digitalNumerator");
    fill (section->digitalDenominator, section->order, description, "digitalDenominator");

    JsonObject result;
    result.add ("order", section->order).add ("memoryOrder", section->memoryOrder);

    // The counter runs across calls, so the searches made by getGain are the difference around it.
    // Another call that looks for roots must not slip in between.
    const long long searchesBefore = VantorLib::PolynomialRootFinder::callCount();
    result.add ("gain", section->getGain());
    result.add ("rootSearches", static_cast<int> (VantorLib::PolynomialRootFinder::callCount() - searchesBefore));

    std::vector<std::vector<double>> response;
    // A row holds the frequency, then the gain with the flag false and with it true.
    for (const double w : numberList (description, "w"))
        response.push_back ({ w, section->getGainAtFrequency (w, false), section->getGainAtFrequency (w, true) });
    result.add ("response", response);

    result.add ("zeta", std::string (section->toStringZeta().toUTF8()))
        .add ("laplace", std::string (section->toStringLaplace().toUTF8()))
        .add ("laplaceWithoutGain", std::string (section->toStringLaplace (VantorLib::String::empty).toUTF8()));

    const Vantor::Variant& input = member (description, "input");
    // With a null input the run is skipped, the result has no "input" or "output", and the
    // memories are those from before a signal.
    if (!input.isNull())
    {
        // A string describes a signal to generate; otherwise the samples are listed directly.
        std::vector<double> in =
            input.isString() ? makeSignal (input.stringValue().toStdString()) : numberList (description, "input");
        std::vector<int> blocks;
        for (const double size : numberList (description, "blocks"))
            blocks.push_back (static_cast<int> (size));
        // Without block sizes the signal goes through as one block. The minimum of 1 lets an empty
        // signal pass the check below.
        if (blocks.empty())
            blocks.push_back (static_cast<int> (std::max<size_t> (in.size(), 1)));
        // A size of zero would keep the loop below from advancing, and a negative one would turn
        // huge in the cast to size_t.
        if (std::any_of (blocks.begin(), blocks.end(), [] (int b) { return b < 1; }))
            throw ProbeError ("\"blocks\" needs sizes of at least 1");
        const bool inPlace = flagMember (description, "inPlace");

        std::vector<double> out (in.size(), 0.0);
        size_t position = 0, blockIndex = 0;
        while (position < in.size())
        {
            // Sizes are used in rotation and the last block is cut to what remains: sizes 3 and 5
            // on ten samples give blocks of 3, 5 and 2.
            const size_t size =
                std::min (static_cast<size_t> (blocks[blockIndex++ % blocks.size()]), in.size() - position);
            // In place, the block is copied to the output first and processed there with one
            // pointer for both sides, so `in` stays intact for the report.
            if (inPlace)
            {
                std::copy (in.begin() + static_cast<long> (position), in.begin() + static_cast<long> (position + size),
                           out.begin() + static_cast<long> (position));
                section->process (out.data() + position, out.data() + position, static_cast<int> (size));
            }
            else
            {
                section->process (in.data() + position, out.data() + position, static_cast<int> (size));
            }
            position += size;
        }
        result.add ("input", in).add ("output", out);
    }
    result.add ("inputMemory", memory (section->inputMemory, section->memoryOrder))
        .add ("outputMemory", memory (section->outputMemory, section->memoryOrder));

    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
