#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/overdrive/ODModeler.h"

#include <atomic>
#include <cstdint>

namespace Vantor
{

/** The overdrive pedal: eight controls mapped onto an op-amp overdrive modeller ("OD Modeler"), mono, in double
    precision.

    Parameters: 0 on/off (not registered: values of 0.5 and above select normal processing, below bypass),
    1 "Drive", 2 "Tone", 3 "Level" (passed to the modeller as they are), 4 "Mode" (output clipper saturation 0.2 or
    0.8), 5 "More Gain" (drive series resistance 51 or 330 kOhm), 6 "Clipping" (input clipper and low-pass voicing),
    7 "Fat" (input high-pass at 700 or 175 Hz). All 0 .. 1, linear.

    The constructor applies the pedal's fixed modeller settings but not the pedal's own parameters: its owner applies
    those (reloadProgram or setParameterValue). Parameter changes, processing, rate changes and memory resets
    allocate nothing.

    Threads. Controls may change on any thread while the pedal processes: a change (1-7) only stores the control's
    wanted value and marks it pending; the audio thread redesigns the modeller's filters and clippers from the
    pending controls, in index order, at the start of its next block (one relaxed load when nothing is pending). The
    switch (0) sets the processing mode at once. The rate hook applies pending controls before the modeller takes
    the rate; rate changes and memory resets never overlap processing. The modeller belongs to the audio thread: read
    it where no block runs, after applyPendingControls. */
class GrimhollowODModel : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum ParameterIndex
    {
        onOff = 0,
        drive,
        tone,
        level,
        mode,
        moreGain,
        clipping,
        fat,
        numParameters
    };

    GrimhollowODModel (const String& name, float sampleRate);
    ~GrimhollowODModel() override;

    void onSampleRateChange (float newSampleRate) override;
    using ProgrammableSpecializedAudioProcessor<double>::onSampleRateChange;
    void onMemoryReset() override;
    void onProcessMono (double* input, double* output, int numSamples) override;
    using ProgrammableSpecializedAudioProcessor<double>::onProcessMono;
    void onParameterValueChange (int index, float value) override;

    ODModeler& getModeler() noexcept { return odModeler; }
    const ODModeler& getModeler() const noexcept { return odModeler; }

    /** Applies the controls changed since the last block to the modeller now. The audio thread does this at every
        block start; others call it only where no block runs. */
    void applyPendingControls();

private:
    /** The two-way switches: 0 for positions below 0.5, 1 from 0.5 to 1, -1 (no change) beyond. */
    static int switchPosition (float value) noexcept;

    /** Sets a modeller parameter to the linear position of a plain value, not limited to the range. */
    void setModelerValue (int index, float plainValue);

    /** One control's value on the modeller (audio thread, or where no block runs). */
    void applyControl (int index, float value);

    ODModeler odModeler;
    // Controls 1-7: the wanted values and a bit per control not yet applied.
    std::atomic<float> wantedControls[numParameters]{};
    std::atomic<std::uint32_t> pendingControls{ 0 };
};

} // namespace Vantor
