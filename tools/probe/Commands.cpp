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
        { "crossfade-curve",
          "--curve K --length N [--block B] [--double]\n"
          "      the blend factors of a processor crossfade of N samples along scale curve K, in blocks of B samples\n"
          "      (default 512), float or double: the output of every block until the swap, then one block after it",
          runCrossfadeCurveCommand },
    };
    return table;
}

} // namespace probe
