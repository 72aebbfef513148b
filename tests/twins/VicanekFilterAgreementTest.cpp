// The circuit library keeps its own copy of the matched second-order design; on the kinds both libraries have
// (0-6) the two copies must design the same coefficients, bit for bit, also for the inputs they make safe.

#include "VantorLib/filters/VicanekFilter.h"
#include "vantor_dsp/filters/VicanekFilter.h"

#include <gtest/gtest.h>

#include <limits>

// Everything below is local to this file (the test executables are built in batches).
namespace VicanekFilterAgreementTestFile
{

TEST (VantorLibVicanekAgreement, KindsZeroToSixDesignTheSameCoefficientsInBothLibraries)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float rates[] = { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 0.0f, nan };
    const float frequencies[] = { -5.0f,   0.0f,    0.001f,   0.5f,     1.3f,     20.0f, 100.0f,
                                  1000.0f, 3200.0f, 10000.0f, 20000.0f, 40000.0f, nan };
    const float qs[] = { -1.0f, 0.0f, 0.1f, 0.3f, 0.5f, 0.70710677f, 0.9f, 2.0f, 10.0f, nan };
    const float gains[] = { -1.0f, 0.0f, 1e-8f, 0.01f, 0.25f, 1.0f, 4.0f, 100.0f, nan };
    int compared = 0;
    for (int kind = 0; kind <= 6; ++kind)
        for (float fs : rates)
            for (float hz : frequencies)
                for (float q : qs)
                    for (float gain : gains)
                        for (float outputGain : { 1.0f, 0.3f })
                        {
                            const VantorLib::VicanekCoefficients lib =
                                VantorLib::designVicanekCoefficients ({ fs, hz, q, gain, outputGain, kind });
                            const Vantor::VicanekCoefficients dsp =
                                Vantor::designVicanekCoefficients ({ fs, hz, q, gain, outputGain, kind });
                            ASSERT_TRUE (lib.a0 == dsp.a0 && lib.a1 == dsp.a1 && lib.a2 == dsp.a2 && lib.b0 == dsp.b0 &&
                                         lib.b1 == dsp.b1 && lib.b2 == dsp.b2)
                                << "kind " << kind << " fs " << fs << " f " << hz << " Q " << q << " G " << gain
                                << " output gain " << outputGain;
                            ++compared;
                        }
    EXPECT_EQ (compared, 7 * 7 * 13 * 10 * 9 * 2);
}

// The filters themselves, designed through their fields, agree as well.
TEST (VantorLibVicanekAgreement, FiltersDesignedThroughTheirFieldsAgree)
{
    for (int kind = 0; kind <= 6; ++kind)
    {
        VantorLib::VicanekFilter<double> lib;
        Vantor::VicanekFilter<double> dsp;
        lib.sampleRate = dsp.sampleRate = 48000.0f;
        lib.frequency = dsp.frequency = 2345.0f;
        lib.q = dsp.q = 1.7f;
        lib.gain = dsp.gain = 0.3f;
        lib.outputGain = dsp.outputGain = 1.5f;
        lib.kind = dsp.kind = kind;
        lib.updateCoefficients();
        dsp.updateCoefficients();
        EXPECT_EQ (lib.a1, dsp.a1) << kind;
        EXPECT_EQ (lib.a2, dsp.a2) << kind;
        EXPECT_EQ (lib.b0, dsp.b0) << kind;
        EXPECT_EQ (lib.b1, dsp.b1) << kind;
        EXPECT_EQ (lib.b2, dsp.b2) << kind;
        for (int i = 0; i < 64; ++i)
        {
            const double x = (i * 37 % 19) / 9.0 - 1.0;
            ASSERT_EQ (lib.processSample (x), dsp.processSample (x)) << kind << " " << i;
        }
    }
}

} // namespace VicanekFilterAgreementTestFile
