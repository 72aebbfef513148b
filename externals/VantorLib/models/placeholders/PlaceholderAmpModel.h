#pragma once

#include "VantorLib/audio/AudioProcessorLite.h"

namespace VantorLib
{

/** A stand-in amp model that keeps the model contract and does nothing else: N parameter records (0 "Status", the
    others unnamed, value and default 0.5; "Status" starts at 1), every record applied in index order at the end of
    construction, "Status" switching the model's own mode (Normal at 0.5 and above, Bypass below or NaN). Its output
    equals its input in processing and in bypass.

    It holds an amp slot until the slot's circuit model exists, and serves as the pass-through amp of the tests that
    check what surrounds a slot (voicing stages, routing, model switches). */
template <int N>
class PlaceholderAmpModel : public AudioProcessorLite<double>
{
    static_assert (N >= 1, "a placeholder has at least its \"Status\" record");

public:
    static constexpr int numRecords = N;

    explicit PlaceholderAmpModel (float initialSampleRate) : AudioProcessorLite<double> (initialSampleRate, N)
    {
        setParameterRecord (0, "Status", 1.0f, 1.0f);
        for (int i = 1; i < N; ++i)
            setParameterRecord (i, nullptr, 0.5f, 0.5f);
        applyAllParameters();
    }

protected:
    void onParameterValueChange (int index, float value) override
    {
        if (index == 0)
            setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
    }

    void onProcessMono (double* in, double* out, int numSamples) override
    {
        if (in != out)
            for (int i = 0; i < numSamples; ++i)
                out[i] = in[i];
    }
};

} // namespace VantorLib
