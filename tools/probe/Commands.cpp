#include "Commands.h"

namespace probe
{

const std::vector<Command>& commands()
{
    static const std::vector<Command> table {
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
    };
    return table;
}

} // namespace probe
