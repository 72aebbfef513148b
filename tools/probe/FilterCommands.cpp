// The filter subcommands: the bilinear transform, an IIR filter run over a signal or a WAV file, and the
// impulse response at another rate.

#include "Commands.h"
#include "FilterAdapters.h"
#include "Json.h"
#include "Signals.h"
#include "WavFile.h"

#include "VantorLib/filters/ZTransform.h"
#include "vantor_dsp/iir/ZTransform.h"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>

namespace probe
{
namespace
{
// Sets the size of the arrays in the bilinear command: 17 coefficients, for orders up to 16.
constexpr int maximumOrder = 16;

/** The coefficients of one option padded with zeros to size entries; more than size is an error. */
std::vector<double> coefficients (const Options& options, const std::string& name, size_t size)
{
    std::vector<double> values = options.numbers (name);
    if (values.size() > size)
        throw ProbeError ("--" + name + " has more than " + std::to_string (size) + " coefficients");
    values.resize (size, 0.0);
    return values;
}

// Evaluates numerator over denominator on the unit circle, with the coefficients in rising powers
// of 1/z. Both lists must have the same length, since the loop counts over the denominator and
// indexes the numerator too. At 0 Hz the result is the ratio of the two coefficient sums; at half
// the sample rate 1/z is -1 and the odd coefficients change sign.
std::vector<std::vector<double>> frequencyResponse (const std::vector<double>& denominator,
                                                    const std::vector<double>& numerator, double sampleRate,
                                                    const std::vector<double>& frequencies)
{
    std::vector<std::vector<double>> rows;
    for (const double hz : frequencies)
    {
        const std::complex<double> zInverse = std::polar (1.0, -2.0 * std::numbers::pi * hz / sampleRate);
        std::complex<double> a = 0.0, b = 0.0, power = 1.0;
        for (size_t k = 0; k < denominator.size(); ++k)
        {
            a += denominator[k] * power;
            b += numerator[k] * power;
            power *= zInverse;
        }
        const std::complex<double> h = b / a;
        rows.push_back ({ hz, h.real(), h.imag() });
    }
    return rows;
}

// Gives 32 frequencies evenly spaced on a logarithmic scale. Dividing by 31 makes the first
// exactly 10 Hz and the last 0.45 times the rate, for example 21600 Hz at 48000, which stays below
// half the sample rate.
std::vector<double> defaultFrequencies (double sampleRate)
{
    std::vector<double> frequencies;
    for (int i = 0; i < 32; ++i)
        frequencies.push_back (10.0 * std::pow (0.45 * sampleRate / 10.0, i / 31.0));
    return frequencies;
}

// The first test is negated so that a NaN is refused along with zero and negative rates.
float rateOption (const Options& options, const std::string& name)
{
    const double rate = options.number (name);
    if (!(rate > 0.0) || rate > 1.0e7)
        throw ProbeError ("--" + name + " must lie in (0, 1e7] Hz");
    return static_cast<float> (rate);
}

// The options that filterFromOptions needs, besides the rate; the filter and impulse commands each
// add their own to a copy.
const std::vector<std::string> filterOptionNames{ "lib", "form", "order", "rate", "den", "num" };

// A refused coefficient set does not throw but is passed back through coefficientsOk, so the
// commands can still report it. makeFilter comes before the lists are sized because it rejects any
// order without an instance, negative ones included, which keeps order + 1 a valid size.
std::unique_ptr<AnyFilter> filterFromOptions (const Options& options, float sampleRate, bool& coefficientsOk)
{
    const int order = options.integer ("order");
    auto filter = makeFilter (options.text ("lib", "vantorlib"), options.text ("form", "tdfii"), order, sampleRate);
    const auto den = coefficients (options, "den", static_cast<size_t> (order) + 1);
    const auto num = coefficients (options, "num", static_cast<size_t> (order) + 1);
    coefficientsOk = filter->setAnalogCoefficients (den.data(), num.data());
    return filter;
}

void print (const JsonObject& object)
{
    std::printf ("%s\n", object.text().c_str());
}
} // namespace

//==============================================================================
int runBilinearCommand (const std::vector<std::string>& arguments)
{
    const Options options (arguments, { "lib", "rate", "den", "num", "order", "capacity", "freqs" }, {});
    const std::string library = options.text ("lib", "vantorlib");
    const float rate = rateOption (options, "rate");
    const auto den = coefficients (options, "den", maximumOrder + 1);
    const auto num = coefficients (options, "num", maximumOrder + 1);
    // The order defaults to the longer list's length less one: three denominator values and one
    // numerator value give order 2.
    const int given = static_cast<int> (std::max (options.numbers ("den").size(), options.numbers ("num").size())) - 1;
    const int order = options.integer ("order", given);
    const int capacity = options.integer ("capacity", 0);

    // Starting from NaN lets an entry that the transform did not write stand out from a real zero.
    std::vector<double> outDen (maximumOrder + 1, std::numeric_limits<double>::quiet_NaN());
    std::vector<double> outNum (maximumOrder + 1, std::numeric_limits<double>::quiet_NaN());
    bool ok = false;
    // How many coefficients to report. For the circuit library's capacities 2 to 6 this is the
    // capacity plus one even when the order is lower, otherwise the order plus one: order 2 gives
    // five values with capacity 4, but three with capacity 16.
    int written = 0;

    if (library == "vantorlib")
    {
        using Z = VantorLib::ZTransform<VantorLib::ZTransformMethod::bilinear>;
        const double* A = den.data();
        const double* B = num.data();
        double* DA = outDen.data();
        double* DB = outNum.data();
        // The capacity is a template argument, so each one needs its own case. 0, the default,
        // calls the entry that takes only the run-time order.
        switch (capacity)
        {
        case 0:
            ok = Z::transform<double> (rate, A, B, DA, DB, order);
            written = order + 1;
            break;
        case 2:
            ok = Z::bilinearTransform<double, 2> (rate, A, B, DA, DB, order);
            written = 3;
            break;
        case 3:
            ok = Z::bilinearTransform<double, 3> (rate, A, B, DA, DB, order);
            written = 4;
            break;
        case 4:
            ok = Z::bilinearTransform<double, 4> (rate, A, B, DA, DB, order);
            written = 5;
            break;
        case 5:
            ok = Z::bilinearTransform<double, 5> (rate, A, B, DA, DB, order);
            written = 6;
            break;
        case 6:
            ok = Z::bilinearTransform<double, 6> (rate, A, B, DA, DB, order);
            written = 7;
            break;
        case 16:
            ok = Z::bilinearTransform<double, 16> (rate, A, B, DA, DB, order);
            written = order + 1;
            break;
        default:
            throw ProbeError ("the circuit library has capacities 2 to 6 and 16");
        }
    }
    else if (library == "vantor")
    {
        using Z = Vantor::ZTransform<Vantor::ZTransformMethod::bilinear>;
        // Without a capacity the order takes its place, so order 3 throws here unless a capacity
        // of 4 is given.
        const int m = capacity == 0 ? order : capacity;
        if (m == 2)
            ok = Z::bilinearTransform<double, 2> (rate, den.data(), num.data(), outDen.data(), outNum.data(), order);
        else if (m == 4)
            ok = Z::bilinearTransform<double, 4> (rate, den.data(), num.data(), outDen.data(), outNum.data(), order);
        else
            throw ProbeError ("the Vantor transform has capacities 2 and 4");
        written = order + 1;
    }
    else
    {
        throw ProbeError ("unknown library '" + library + "' (vantorlib or vantor)");
    }

    JsonObject result;
    result.add ("ok", ok).add ("rate", static_cast<double> (rate)).add ("order", order);
    if (ok)
    {
        // Cut to the written part before the response is computed; NaN entries left at the end
        // would turn every sum in frequencyResponse into NaN. A refused transform skips all this
        // and prints only the first three values.
        outDen.resize (static_cast<size_t> (written));
        outNum.resize (static_cast<size_t> (written));
        result.add ("digitalDenominator", outDen).add ("digitalNumerator", outNum);
        const auto frequencies = options.has ("freqs") ? options.numbers ("freqs") : defaultFrequencies (rate);
        result.add ("response", frequencyResponse (outDen, outNum, rate, frequencies));
    }
    print (result);
    return 0;
}

//==============================================================================
int runFilterCommand (const std::vector<std::string>& arguments)
{
    auto names = filterOptionNames;
    names.insert (names.end(), { "input", "wav-in", "wav-out", "blocks", "change-at", "den2", "num2", "reset-at" });
    const Options options (arguments, names, { "in-place" });

    Audio audio;
    if (options.has ("wav-in"))
    {
        std::string error;
        if (!readWav (options.text ("wav-in"), audio, error))
            throw ProbeError (error);
    }
    else
    {
        audio.samples.push_back (makeSignal (options.text ("input", "impulse:64")));
    }

    // An explicit rate wins over the WAV file's. A generated signal has no rate of its own, so the
    // option is read in any case then.
    const float rate = options.has ("rate") || !options.has ("wav-in") ? rateOption (options, "rate")
                                                                       : static_cast<float> (audio.sampleRate);
    // Audio holds a whole number, so a fraction is dropped here, while the filter keeps the float
    // rate.
    audio.sampleRate = static_cast<int> (rate);

    std::vector<int> blocks = options.has ("blocks") ? options.integers ("blocks") : std::vector<int>{ 64 };
    // An empty list would make the modulo below divide by zero, and a size of 0 would keep the
    // loop from advancing.
    if (blocks.empty() || std::any_of (blocks.begin(), blocks.end(), [] (int b) { return b < 1; }))
        throw ProbeError ("--blocks needs sizes of at least 1");

    // The default of -1 switches an event off, because the position never becomes negative.
    const long changeAt = options.integer ("change-at", -1);
    const long resetAt = options.integer ("reset-at", -1);
    const bool inPlace = options.flag ("in-place");

    JsonObject result;
    Audio processed;
    processed.sampleRate = audio.sampleRate;
    bool ok = false, ok2 = false;
    std::vector<double> den2, num2;

    // Each channel gets a new filter, so no memory passes from one to the next and both events
    // happen again at the same sample.
    for (const auto& input : audio.samples)
    {
        auto filter = filterFromOptions (options, rate, ok);
        // True only for the first channel, as each pass ends by appending its output. The
        // coefficients are the same for all channels and are reported once.
        if (processed.samples.empty())
            result.add ("ok", ok)
                .add ("order", filter->order())
                .add ("rate", static_cast<double> (rate))
                .add ("digitalDenominator", filter->digitalDenominator())
                .add ("digitalNumerator", filter->digitalNumerator());

        if (changeAt >= 0)
        {
            // Read only when a change is asked for, and padded to the order of the filter just
            // built.
            den2 = coefficients (options, "den2", static_cast<size_t> (filter->order()) + 1);
            num2 = coefficients (options, "num2", static_cast<size_t> (filter->order()) + 1);
        }

        // A copy is needed because process takes a pointer to non-const input.
        std::vector<double> in (input);
        std::vector<double> out (in.size(), 0.0);
        const long length = static_cast<long> (in.size());
        long position = 0;
        size_t blockIndex = 0;
        while (position < length)
        {
            // The sizes repeat in turn and the last block is cut to what remains: sizes 10 and 20
            // over 64 samples give 10, 20, 10, 20, 4. A block shortened by an event still uses up
            // its size, so the next block takes the following one.
            long size = std::min<long> (blocks[blockIndex++ % blocks.size()], length - position);
            // Events land on block boundaries: a block that crosses one is split there.
            for (const long event : { changeAt, resetAt })
                if (event > position && event < position + size)
                    size = event - position;

            // The equality is enough because the split above makes a block start at each event
            // inside the signal. When both events share a sample, the new coefficients are set
            // before the memory is reset.
            if (position == changeAt)
            {
                ok2 = filter->setAnalogCoefficients (den2.data(), num2.data());
                if (processed.samples.empty())
                    result.add ("ok2", ok2)
                        .add ("digitalDenominator2", filter->digitalDenominator())
                        .add ("digitalNumerator2", filter->digitalNumerator());
            }
            if (position == resetAt)
                filter->resetMemory();

            if (inPlace)
            {
                // Places the block in the output first and then passes the same pointer twice, so
                // the filter really runs with input and output overlapping.
                std::copy (in.begin() + position, in.begin() + position + size, out.begin() + position);
                filter->process (out.data() + position, out.data() + position, static_cast<int> (size));
            }
            else
            {
                filter->process (in.data() + position, out.data() + position, static_cast<int> (size));
            }
            position += size;
        }
        processed.samples.push_back (std::move (out));
    }

    // A WAV run prints only the channel and frame counts and stores samples only if an output file
    // is named; a generated signal, which has a single channel, is printed in full.
    if (options.has ("wav-in"))
    {
        result.add ("channels", audio.numChannels()).add ("frames", audio.numFrames());
        if (options.has ("wav-out"))
        {
            std::string error;
            if (!writeWav (options.text ("wav-out"), processed, error))
                throw ProbeError (error);
        }
    }
    else
    {
        result.add ("input", audio.samples.front()).add ("output", processed.samples.front());
    }
    print (result);
    return 0;
}

//==============================================================================
int runImpulseCommand (const std::vector<std::string>& arguments)
{
    auto names = filterOptionNames;
    names.insert (names.end(), { "ir-rate", "length" });
    const Options options (arguments, names, {});

    // The first rate is the one the filter is built for, the second the one its impulse response
    // is asked for.
    const float rate = rateOption (options, "rate");
    const float irRate = rateOption (options, "ir-rate");
    const int length = options.integer ("length");
    // The upper limit bounds both the allocation and the size of the printed result.
    if (length < 1 || length > 1'000'000)
        throw ProbeError ("--length must lie in 1 .. 1000000");

    bool ok = false;
    auto filter = filterFromOptions (options, rate, ok);
    std::vector<double> response (static_cast<size_t> (length), 0.0);
    // Called even when the coefficients were refused; the "ok" value in the result tells the two
    // cases apart.
    filter->impulseResponse (response.data(), length, irRate);

    JsonObject result;
    result.add ("ok", ok)
        .add ("rate", static_cast<double> (rate))
        .add ("irRate", static_cast<double> (irRate))
        .add ("response", response)
        .add ("digitalDenominator", filter->digitalDenominator())
        .add ("digitalNumerator", filter->digitalNumerator());
    print (result);
    return 0;
}

} // namespace probe
