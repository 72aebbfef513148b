#pragma once

namespace Vantor
{

/** One-shot sample-rate conversion of impulse responses to the processing rate.

    Linear phase, no added delay, unit gain in the pass band (a caller that wants the impulse
    response to keep its gain scales by input rate / output rate itself). Built on libsoxr's
    one-shot conversion at very high quality: about 30 bits of precision (some 180 dB of stop-band
    attenuation) with the pass band ending at 98 % of the lower Nyquist frequency. */
struct R8BrainResampler
{
    R8BrainResampler() = delete;

    /** Converts inputLength samples at inputRate into exactly outputLength samples at outputRate:
        the converted signal, cut, or padded with zeros where the conversion gives fewer samples.

        Returns false and writes outputLength zeros when an argument is unusable (null arrays,
        lengths below 1, rates not above 0 or not finite) or the conversion fails. Allocates: not
        for the audio thread. */
    template <typename In, typename Out>
    static bool resample (const In* input, int inputLength, Out* output, int outputLength, float inputRate,
                          float outputRate);
};

} // namespace Vantor
