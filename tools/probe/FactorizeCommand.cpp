// The circuit library's filter factorizer on one analog transfer function: the roots it finds, their order, the
// pairing, the section polynomials and the cascade it builds; or, with --script, a wrapper processing a signal while
// new functions and rates are published at given samples.

#include "Commands.h"
#include "Json.h"
#include "JsonInput.h"
#include "Signals.h"

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/ParametricIIRFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace probe
{
namespace
{
// Both modes of the command use this one filter type, so a cascade shown by factorize is built
// from the same kind of filter that runScript processes with.
template <int N>
using Filter = VantorLib::ParametricIIRFilter<double, N, 1, VantorLib::TDFII, VantorLib::ZTransformMethod::bilinear>;

/** A parametric filter whose analog coefficients are given. */
template <int N>
class GivenFilter : public Filter<N>
{
public:
    // Neither list may hold more than N + 1 values, because the copies below go into fixed arrays
    // without a check; runFactorizeCommand tests this first. A shorter list leaves zeros at the
    // end: { 1, 2 } with N = 3 becomes 1, 2, 0, 0.
    GivenFilter (float rate, const std::vector<double>& numerator, const std::vector<double>& denominator)
        : Filter<N> (rate)
    {
        double top[N + 1] = {}, bottom[N + 1] = {};
        std::copy (numerator.begin(), numerator.end(), top);
        std::copy (denominator.begin(), denominator.end(), bottom);
        // The denominator goes first here, the reverse of the constructor's own order. The call
        // needs this-> because the base class depends on N, so an unqualified name would not be
        // looked up in it.
        this->setAnalogCoefficients (bottom, top);
    }
};

// Gives one { real, imaginary } row per root; a count of 0 gives an empty list.
std::vector<std::vector<double>> rootRows (const VantorLib::ComplexNumber<double>* roots, int count)
{
    std::vector<std::vector<double>> rows;
    for (int k = 0; k < count; ++k)
        rows.push_back ({ roots[k].re, roots[k].im });
    return rows;
}

// Builds a wrapper, then repeats its root steps on copies and reports each intermediate result,
// and at the end reads the cascade that the wrapper itself holds. The two halves of the result can
// thus be compared with each other.
template <int N>
void factorize (float rate, const std::vector<double>& numerator, const std::vector<double>& denominator,
                JsonObject& result)
{
    using Wrapper = VantorLib::FilterFactorizerWrapper<double, Filter<N>, N>;
    using Grouping = VantorLib::PoleZeroGrouping<double, N>;

    VantorLib::AutoPointer<Filter<N>> filter (new GivenFilter<N> (rate, numerator, denominator));
    Wrapper wrapper (filter, Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                     Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                     Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);

    // The wrapper's root and grouping steps again, on copies of the filter's coefficients, to show each of them.
    typename Grouping::Polynomial top, bottom;
    // Reads the coefficients back from the wrapper's filter instead of the arguments, so they are
    // already padded to N + 1 values.
    for (int k = 0; k <= N; ++k)
    {
        top[k] = wrapper.getFilter()->getAnalogNumerator()[k];
        bottom[k] = wrapper.getFilter()->getAnalogDenominator()[k];
    }
    VantorLib::ComplexNumber<double> zeros[N], poles[N];
    // Filled in by findZerosAndPoles; each later step uses these counts to know how much of the
    // two root arrays is valid.
    int nZ = 0, nP = 0;
    const bool delivered = Grouping::findZerosAndPoles (top, bottom, zeros, poles, nZ, nP);
    result.add ("numeratorDegree", nZ).add ("denominatorDegree", nP).add ("rootsUsable", delivered);
    // The roots have to be recorded here, before sortRoots reorders the same arrays in place;
    // "zerosFound" and "zeros" differ only in that order.
    result.add ("zerosFound", rootRows (zeros, nZ)).add ("polesFound", rootRows (poles, nP));
    Grouping::sortRoots (zeros, nZ, true);
    Grouping::sortRoots (poles, nP, true);
    result.add ("zeros", rootRows (zeros, nZ)).add ("poles", rootRows (poles, nP));

    // The association is the wrapper's own, while the roots it is applied to were sorted here. It
    // fits them only as long as this sort agrees with the AscendingMagnitude policy given to the
    // wrapper above.
    const std::int32_t* table = wrapper.getRootAssociation();
    result.add ("association", std::vector<double> (table, table + N));
    result.add ("sectionCount", Grouping::countSections (table, zeros, poles, nZ, nP));

    typename Grouping::SectionPolynomial zeroPolynomials[N], polePolynomials[N];
    const int written =
        Grouping::buildSectionPolynomials (table, zeroPolynomials, polePolynomials, zeros, poles, nZ, nP);
    std::vector<std::vector<double>> zeroRows, poleRows;
    // Only the first written entries are reported, as the arrays have room for N sections whatever
    // the roots need. Each row has three coefficients, even for a section of lower order.
    for (int s = 0; s < written; ++s)
    {
        zeroRows.push_back ({ zeroPolynomials[s][0], zeroPolynomials[s][1], zeroPolynomials[s][2] });
        poleRows.push_back ({ polePolynomials[s][0], polePolynomials[s][1], polePolynomials[s][2] });
    }
    result.add ("polynomialsWritten", written).add ("zeroPolynomials", zeroRows).add ("polePolynomials", poleRows);

    // The cascade installed.
    const int active = wrapper.getActiveCount();
    result.add ("activeCount", active);
    std::vector<std::vector<double>> analogNumerators, analogDenominators, digitalNumerators, digitalDenominators;
    for (int s = 0; s < active; ++s)
    {
        const auto* section = wrapper.getActiveSection (s);
        const int order = section->order;
        // The end pointer makes each row order + 1 long, so a first-order section gives two values
        // and a second-order one three.
        analogNumerators.emplace_back (section->analogNumerator, section->analogNumerator + order + 1);
        analogDenominators.emplace_back (section->analogDenominator, section->analogDenominator + order + 1);
        digitalNumerators.emplace_back (section->digitalNumerator, section->digitalNumerator + order + 1);
        digitalDenominators.emplace_back (section->digitalDenominator, section->digitalDenominator + order + 1);
    }
    result.add ("analogNumerators", analogNumerators).add ("analogDenominators", analogDenominators);
    result.add ("digitalNumerators", digitalNumerators).add ("digitalDenominators", digitalDenominators);
    // With no active section the four lists above are empty and would say nothing about the level,
    // so the first digital numerator coefficient of section 0 is reported as the gain.
    if (active == 0)
        result.add ("gain", wrapper.getActiveSection (0)->digitalNumerator[0]);
    result.add ("crossfadeLength", wrapper.getCrossfadeLength());
}
/** A publication or a rate change before the sample at its index. */
struct ScriptEvent
{
    // Must be reached exactly by the position in runScript, which compares it for equality.
    size_t at = 0;
    std::vector<double> numerator, denominator; // a publication when not empty
    double rate = 0.0;                          // a rate change when not 0
};

// Turns the script's "events" into a list sorted by sample index; a script without them gives an
// empty list. The length is that of the input, against which the indices are checked.
std::vector<ScriptEvent> scriptEvents (const Vantor::Variant& script, int order, size_t length)
{
    std::vector<ScriptEvent> events;
    const Vantor::Variant& list = member (script, "events");
    if (list.isNull())
        return events;
    if (!list.isArray())
        throw ProbeError ("\"events\" must be an array of objects");
    for (const auto& item : list.arrayValue())
    {
        if (!item.isObject())
            throw ProbeError ("\"events\" must be an array of objects");
        ScriptEvent event;
        const double at = numberValue (member (item, "at"), "\"at\"");
        // Written as a negated range so that a NaN fails too. An index equal to the length is
        // accepted but has no effect, since the loop in runScript ends before it: with 64 samples,
        // an event at 64 is not applied.
        if (!(at >= 0 && at <= static_cast<double> (length)) || at != std::floor (at))
            throw ProbeError ("\"at\" must be a sample index within the input");
        event.at = static_cast<size_t> (at);
        // An event is either a rate change or a publication: when "fs" is present, its coefficient
        // lists are not read.
        if (!member (item, "fs").isNull())
        {
            event.rate = numberValue (member (item, "fs"), "\"fs\"");
        }
        else
        {
            event.numerator = numberList (item, "numerator");
            event.denominator = numberList (item, "denominator");
            if (event.numerator.size() > static_cast<size_t> (order) + 1 ||
                event.denominator.size() > static_cast<size_t> (order) + 1)
                throw ProbeError ("a publication holds at most N + 1 coefficients per polynomial");
            // Padding is required because runScript passes bare pointers to setCoefficients,
            // without a length.
            event.numerator.resize (static_cast<size_t> (order) + 1, 0.0);
            event.denominator.resize (static_cast<size_t> (order) + 1, 0.0);
        }
        events.push_back (event);
    }
    // The stable sort keeps the script's order for events at the same sample, so a rate change
    // listed before a publication at 100 is also applied before it. Sorting itself is needed
    // because runScript walks the list only forwards.
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.at < b.at; });
    return events;
}

// Returns the fallback only when the value is absent; a value such as 2.5 throws instead of being
// rounded. The range is tested before the cast, so the cast stays within int and a NaN is refused.
int optionalInteger (const Vantor::Variant& script, const char* name, int fallback)
{
    const Vantor::Variant& value = member (script, name);
    if (value.isNull())
        return fallback;
    const double number = numberValue (value, std::string ("\"") + name + "\"");
    if (!(number >= -1e9 && number <= 1e9) || number != std::floor (number))
        throw ProbeError (std::string ("\"") + name + "\" must be a whole number");
    return static_cast<int> (number);
}

/** Runs the script through a wrapper of order N: one step per sample (sample entry) or per call (block entry, calls
    of "block" samples, cut at the events). */
template <int N>
void runScript (const Vantor::Variant& script, float rate, const std::vector<double>& numerator,
                const std::vector<double>& denominator, JsonObject& result)
{
    using Wrapper = VantorLib::FilterFactorizerWrapper<double, Filter<N>, N>;
    VantorLib::AutoPointer<Filter<N>> filter (new GivenFilter<N> (rate, numerator, denominator));
    // Both policies are given in the script as the numbers of their enum values, with 0 and 1
    // standing in when they are left out.
    Wrapper wrapper (
        filter, Wrapper::RootsAssociationPolicy::FirstFreeAssociation, Wrapper::RootsSortingPolicy::AscendingMagnitude,
        static_cast<typename Wrapper::FilterMemoryResetPolicy> (optionalInteger (script, "memoryPolicy", 0)),
        static_cast<typename Wrapper::CrossfadePolicy> (optionalInteger (script, "crossfadePolicy", 1)), 1000.0, false);
    if (!member (script, "changeThreshold").isNull())
        wrapper.setChangeThreshold (numberValue (member (script, "changeThreshold"), "\"changeThreshold\""));
    // The fallback of 1 never applies here, as the value is known to be present. The length is set
    // together with the wrapper's current sample rate, before any event can change that rate.
    if (!member (script, "crossfadeLength").isNull())
        wrapper.setCrossfadeLength (optionalInteger (script, "crossfadeLength", 1), wrapper.getSampleRate());

    const Vantor::Variant& inputValue = member (script, "input");
    // A string is a signal description for makeSignal; anything else is read as a list of samples.
    std::vector<double> input =
        inputValue.isString() ? makeSignal (inputValue.stringValue().toStdString()) : numberList (script, "input");
    // Has to follow the input, whose length limits the event indices.
    const auto events = scriptEvents (script, N, input.size());
    const Vantor::Variant& entryValue = member (script, "entry");
    const std::string entry = entryValue.isString() ? entryValue.stringValue().toStdString() : "sample";
    if (entry != "sample" && entry != "block")
        throw ProbeError ("\"entry\" is \"sample\" or \"block\"");
    const int block = optionalInteger (script, "block", 64);
    if (block < 1)
        throw ProbeError ("\"block\" must be at least 1");

    // The output has one value per sample, while the other lists get one entry per step, so in
    // block entry they are shorter.
    std::vector<double> output (input.size(), 0.0), positions, crossfading, starts;
    std::vector<std::vector<double>> sections;
    size_t nextEvent = 0;
    // Applies every event due at this index and moves past it. The loop below must stop at each
    // event's index: if one were stepped over, the equality would never hold again and all later
    // events would be held up as well.
    const auto applyEventsAt = [&] (size_t index)
    {
        for (; nextEvent < events.size() && events[nextEvent].at == index; ++nextEvent)
        {
            const ScriptEvent& event = events[nextEvent];
            if (event.rate != 0.0)
                wrapper.setSampleRate (static_cast<float> (event.rate));
            else
                wrapper.setCoefficients (event.numerator.data(), event.denominator.data());
        }
    };
    // Runs after the step's samples are processed, so the position and the sections are those at
    // the end of the step, although the index stored is its start.
    const auto recordStep = [&] (size_t start)
    {
        starts.push_back (static_cast<double> (start));
        positions.push_back (wrapper.getCrossfadePosition());
        crossfading.push_back (wrapper.isCrossfading() ? 1.0 : 0.0);
        std::vector<double> orders;
        for (int s = 0; s < wrapper.getActiveCount(); ++s)
            orders.push_back (wrapper.getActiveSection (s)->order);
        sections.push_back (orders);
    };

    // The position advances by the step's size, which varies in block entry, so the loop header
    // has no increment.
    for (size_t position = 0; position < input.size();)
    {
        applyEventsAt (position);
        size_t size = 1;
        if (entry == "sample")
        {
            output[position] = wrapper.process (input[position]);
        }
        else
        {
            size = std::min (static_cast<size_t> (block), input.size() - position);
            // Events due at this position are already applied, so the next one lies at least one
            // sample ahead and the size cannot become 0. With blocks of 64 and an event at 100,
            // the steps cover 0 to 63, 64 to 99 and then 100 to 163.
            if (nextEvent < events.size())
                size = std::min (size, events[nextEvent].at - position);
            wrapper.process (input.data() + position, output.data() + position, static_cast<int> (size));
        }
        recordStep (position);
        position += size;
    }

    result.add ("input", input).add ("output", output);
    result.add ("stepStarts", starts).add ("positions", positions).add ("crossfading", crossfading);
    result.add ("activeSections", sections);
    result.add ("crossfadeLength", wrapper.getCrossfadeLength());
}
} // namespace

// Reads and checks the description, then hands it to the template instance for its order.
// "--script" counts only as the first argument and is removed before parsing; both modes need "N",
// "fs" and the two coefficient lists.
int runFactorizeCommand (const std::vector<std::string>& arguments)
{
    const bool script = !arguments.empty() && arguments[0] == "--script";
    const Vantor::Variant description =
        parseJsonObject (script ? std::vector<std::string> (arguments.begin() + 1, arguments.end()) : arguments,
                         script ? "script" : "transfer function");
    const double orderValue = numberValue (member (description, "N"), "\"N\"");
    // The range must match the two tables below, which are indexed with N - 2 and have entries for
    // 2 to 10 only.
    if (!(orderValue >= 2 && orderValue <= 10) || orderValue != std::floor (orderValue))
        throw ProbeError ("\"N\" must be a whole number in 2 .. 10");
    const int order = static_cast<int> (orderValue);
    const auto rate = static_cast<float> (numberValue (member (description, "fs"), "\"fs\""));
    const auto numerator = numberList (description, "numerator");
    const auto denominator = numberList (description, "denominator");
    if (numerator.size() > static_cast<size_t> (order) + 1 || denominator.size() > static_cast<size_t> (order) + 1)
        throw ProbeError ("\"numerator\" and \"denominator\" hold at most N + 1 coefficients");

    JsonObject result;
    // Reports the rate after its conversion to float, which is the value the filter works with.
    result.add ("N", order).add ("fs", static_cast<double> (rate));
    if (script)
    {
        using RunScript = void (*) (const Vantor::Variant&, float, const std::vector<double>&,
                                    const std::vector<double>&, JsonObject&);
        // The order is a template argument and must be known at compile time, so the run-time
        // value picks a ready instance: N = 2 takes entry 0 and N = 10 entry 8.
        static const RunScript byOrder[] = { runScript<2>, runScript<3>, runScript<4>, runScript<5>, runScript<6>,
                                             runScript<7>, runScript<8>, runScript<9>, runScript<10> };
        byOrder[order - 2](description, rate, numerator, denominator, result);
        std::printf ("%s\n", result.text().c_str());
        return 0;
    }
    using Run = void (*) (float, const std::vector<double>&, const std::vector<double>&, JsonObject&);
    static const Run byOrder[] = { factorize<2>, factorize<3>, factorize<4>, factorize<5>, factorize<6>,
                                   factorize<7>, factorize<8>, factorize<9>, factorize<10> };
    byOrder[order - 2](rate, numerator, denominator, result);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
