#include "Commands.h"

namespace probe
{

const std::vector<Command>& commands()
{
    static const std::vector<Command> table{
        { "bilinear",
          "--rate HZ --den A0,A1,... --num B0,B1,... [--order N] [--capacity M] [--lib vantorlib|vantor] "
          "[--freqs F1,F2,...]\n"
          "      digital coefficients of an analog function (ascending powers, denominator first) and the\n"
          "      frequency response of the result",
          runBilinearCommand },
        { "filter",
          "--order N --rate HZ --den ... --num ... [--form tdfii|dfi] [--lib vantorlib|vantor]\n"
          "      [--input impulse:LEN|step:LEN|noise:LEN:SEED] [--wav-in PATH [--wav-out PATH]]\n"
          "      [--blocks B1,B2,...] [--in-place] [--change-at K --den2 ... --num2 ...] [--reset-at K]\n"
          "      runs an IIR filter over a signal in blocks (cycled), optionally changing its analog\n"
          "      coefficients or resetting its memory at a sample; prints coefficients, input and output",
          runFilterCommand },
        { "impulse",
          "--order N --rate HZ --den ... --num ... --ir-rate HZ --length LEN [--form tdfii|dfi] [--lib ...]\n"
          "      the filter's impulse response at another rate, and its coefficients and response afterwards",
          runImpulseCommand },
        { "convolve",
          "[--block N] [--blocks B1,B2,...] [--threshold T] [--in-place] kernel.wav in.wav out.wav\n"
          "      every channel of in.wav through the partitioned FFT convolver with the first channel of kernel.wav\n"
          "      as its kernel (same rate), partition for block size N (default 128), in calls of the given sizes",
          runConvolveCommand },
        { "minphase",
          "[--floor DB] [--target target.wav] [--length N] in.wav out.wav\n"
          "      the minimum-phase response with the magnitudes of in.wav's first channel (floor DB, default 192,\n"
          "      below the peak for the phase; DC removed), or with --target the minimum-phase filter that turns\n"
          "      in.wav into target.wav in magnitude; N taps (default: the next power of two of the length)",
          runMinimumPhaseCommand },
        { "resample",
          "--rate R [--length L] [--ir-gain] in.wav out.wav\n"
          "      every channel converted to R Hz by the one-shot resampler, L frames (default\n"
          "      int (frames * R / rate) + 1); --ir-gain scales by rate / R so an impulse response keeps its gain",
          runResampleCommand },
        { "roots",
          "c0 c1 ... cn\n"
          "      the roots of c0 + c1 x + ... + cn x^n from the circuit library's root finder, in the order found,\n"
          "      with the count written and the coefficient array the search leaves behind",
          runRootsCommand },
        { "section",
          "JSON\n"
          "      one cascade section of the circuit library, described by one JSON object: \"section\" (zero, first\n"
          "      or biquad), \"analogNumerator\", \"analogDenominator\", \"digitalNumerator\", \"digitalDenominator\"\n"
          "      (arrays, ascending powers), \"w\" (radians per sample), \"input\" (\"noise:LEN:SEED\" or an array),\n"
          "      \"blocks\" (sizes, cycled) and \"inPlace\"; prints its gain figure, its response at each w\n"
          "      (linear and dB), its text dumps, the output and its memories",
          runSectionCommand },
        { "law",
          "NAME P1,P2,... (--grid FILE | --direct FILE)\n"
          "      a device current law with the given parameter record: per row of terminal voltages in FILE (in\n"
          "      the order of the law's single functions) the current and its derivatives by each terminal, from\n"
          "      the single functions and from the combined function; or, with --direct, per row (v, Vk, R) the\n"
          "      grid voltage and current of the closed-form grid solve",
          runLawCommand },
        { "spline",
          "[--clamped] [--at Q1,Q2,...] [--at-file FILE] x.csv y.csv\n"
          "      the spline table through the samples (end lines outside, or the end values with --clamped)\n"
          "      at the queries, with its end lines",
          runSplineCommand },
        { "clipper",
          "--diode Is,k,G --stage R,R2,C2,fs --cases FILE\n"
          "      the diode-clipping op-amp stage's symmetric solve per row (a, b, guess, y1, u1, iC2) of FILE",
          runClipperCommand },
        { "overdrive",
          "[--param NAME=VALUE ...] [--block N] in.wav out.wav\n"
          "      every channel of in.wav through its own overdrive pedal (controls Drive, Tone, Level, Mode,\n"
          "      More Gain, Clipping, Fat; values 0 .. 1, unnamed ones at their defaults), in blocks of N (default "
          "512)",
          runOverdriveCommand },
        { "pitch",
          "[--alg A] [--window N] [--hop H] in.wav\n"
          "      the pitch detector (algorithm A, default 2, the tuner's) on the windows of N samples (default 4096)\n"
          "      of in.wav's first channel that end every H samples (default 1024) from sample N on: per window its\n"
          "      end, the frequency in cycles per sample and in Hz, and the clarity",
          runPitchCommand },
        { "tuner",
          "[--calibration HZ] [--block N] [--mute] in.wav\n"
          "      in.wav's first channel through the guitar tuner, switched on, at the file's rate in blocks of N\n"
          "      samples (default 512); the state after every update: pitch in Hz, position in the band, note, class",
          runTunerCommand },
        { "oversample",
          "--factor F [--inner identity|cube] [--block N] [--blocks B1,B2,...] [--freqs F1,F2,...] in.wav out.wav\n"
          "      one or two channels through the amplifier chains' polyphase IIR oversampler at factor F (raised to a\n"
          "      power of two, at most 8) with y = x or y = x^3 inside, block size N (default 512), in calls of the "
          "given\n"
          "      sizes; prints the latency, the stage coefficients, their expanded transfer functions and those\n"
          "      functions' responses at the given frequencies (normalised to each stage's high rate)",
          runOversampleCommand },
        { "gate",
          "[--param Name=value ...] [--block N] in.wav out.wav\n"
          "      every channel through its own noise gate, parameters (Status, Threshold, Attack, Decay) at their\n"
          "      defaults or at the normalised values given; prints the values applied and the gate's coefficients",
          runGateCommand },
        { "factorize",
          "JSON\n"
          "      the circuit library's filter factorizer on one analog transfer function, described by one JSON\n"
          "      object: \"N\" (order, 2 .. 10), \"fs\" (Hz), \"numerator\" and \"denominator\" (arrays, constant "
          "term\n"
          "      first); prints the roots as found and as sorted, the pairing table, the section count, the section\n"
          "      polynomials, each section's analog and digital coefficients and the active count\n"
          "--script JSON\n"
          "      a factorizing wrapper (order, rate, first function as above) processing \"input\" (numbers, or a\n"
          "      signal such as \"noise:4000:7\") through the \"sample\" or \"block\" \"entry\" (calls of \"block\"\n"
          "      samples), with optional \"memoryPolicy\", \"crossfadePolicy\", \"changeThreshold\", "
          "\"crossfadeLength\"\n"
          "      and \"events\": {\"at\": sample, \"numerator\": [...], \"denominator\": [...]} publications and\n"
          "      {\"at\": sample, \"fs\": Hz} rate changes; prints the input and output, and per step (sample or\n"
          "      call) its first sample, the crossfade position, whether a crossfade runs and the active sections' "
          "orders",
          runFactorizeCommand },
        { "stagefilter",
          "--class NAME --rate HZ [--zs OHMS] [--knobs V0,V1,...] [--impulse N --via direct|factorizer\n"
          "      --impulse-out FILE]\n"
          "      an amp model's stage filter by class name at a rate, a source impedance (default: the model's) and\n"
          "      its knob values: order, knobs, Zs, the analog and digital coefficients and the effective order;\n"
          "      with --impulse, N samples of its impulse response as raw little-endian float64 in FILE, through\n"
          "      its own realisation or a factorizing wrapper built with the models' settings",
          runStageFilterCommand },
    };
    return table;
}

} // namespace probe
