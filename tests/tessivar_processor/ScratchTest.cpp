/*
 * Prints parameter values of a newly built processor to standard output for reading; the body
 * compares nothing, so a result depends on the fixture and the calls running through.
 */
#include "ProcessorTestSupport.h"

namespace ScratchTestFile
{
using namespace processor_test;

TEST_F (ConstructedProcessorTest, Scratch)
{
    auto& p = *processor;
    std::printf ("delay status default %g value %g\n", p.preDelayLeft.getParameterDefaultValue (0), p.preDelayLeft.getParameterValue (0));
    std::printf ("reverb status default %g value %g\n", p.postReverb.getParameterDefaultValue (0), p.postReverb.getParameterValue (0));
    std::printf ("gate thr default %g attack %g decay %g\n", p.noiseGateLeft.getParameterDefaultValue (1), p.noiseGateLeft.getParameterDefaultValue (2), p.noiseGateLeft.getParameterDefaultValue (3));
    // Needs at least one hosted processor, since index 0 is dereferenced.
    std::printf ("amp rate %g hosted %d\n", p.ampChainA.getHostedProcessor (0)->getSampleRate(), p.ampChainA.getNumHostedProcessors());
}
}
