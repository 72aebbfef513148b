/*
 * Runs a signal through four switched filter stages and then two peaking bands, in the fixed order
 * hi-pass, lo-pass, high shelf, low shelf, high-mid, low-mid. Knob changes take two routes: those
 * of the four stages go straight to the stage's wrapper, while the six band knobs are only stored
 * and counted. The next block that has samples compares the count with the one last designed for
 * and recomputes both bands before filtering. Construction and rate changes recompute the bands at
 * once.
 */
#include "VantorLib/models/FocusriteIsa110/FocusriteIsa110Simplified.h"

#include "VantorLib/core/Curves.h"
#include "VantorLib/core/Range.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace VantorLib
{

namespace
{
using Model = FocusriteIsa110Simplified;

/** The parameter records: name and construction value (also the default). */
struct RecordDescription
{
    const char* name;
    float value;
};

// Rows are looked up by the Parameter enum, so their order must match it. The values start the
// equaliser close to neutral: the hi-pass is in its pass-through position, the lo-pass is open and
// the gains are centred.
constexpr RecordDescription recordTable[Model::numParameters] = {
    { "Status", 1.0f },        { "Hi Pass", 0.0f },        { "Lo Pass", 1.0f },       { "Hi Shelv Freq.", 0.5f },
    { "Hi Shelv Gain", 0.5f }, { "Lo Shelv Freq.", 0.5f }, { "Lo Shelv Gain", 0.5f }, { "LMF Freq.", 0.5f },
    { "LMF Gain", 0.5f },      { "LMF Q", 0.5f },          { "HMF Freq.", 0.5f },     { "HMF Gain", 0.5f },
    { "HMF Q", 0.5f },
};

/** The ranges of the band knobs: frequency (bent, factor 9), gain in dB and Q (linear). */
constexpr Range<float> lmfFrequencyRange{ 40.0f, 1200.0f, bentScale, 9.0f, 0.0f, true, true };
constexpr Range<float> hmfFrequencyRange{ 600.0f, 18000.0f, bentScale, 9.0f, 0.0f, true, true };
constexpr Range<float> bandGainRange{ -16.0f, 16.0f, linearScale, 0.0f, 0.0f, true, true }; // dB
constexpr Range<float> bandQRange{ 0.45f, 1.2f, linearScale, 0.0f, 0.0f, true, true };

// The curve bends the knob first and the result is then stretched over the range; on the linear
// gain range a knob of 0.5 gives -16 + 32 * 0.5 = 0 dB.
float mapped (const Range<float>& range, float x) noexcept
{
    return range.min +
           (range.max - range.min) * Math::Curves::applyCurve (x, range.scaleType, range.curveFactor, range.breakValue);
}

Model::BandSettings bandSettings (const Range<float>& frequencyRange, float freqKnob, float gainKnob,
                                  float qKnob) noexcept
{
    const float dB = mapped (bandGainRange, gainKnob);
    // The factor 0.05 is 1/20, the amplitude form of the decibel: 0 dB gives 1 and +16 dB gives
    // about 6.31.
    return { mapped (frequencyRange, freqKnob), std::pow (10.0f, 0.05f * dB), mapped (bandQRange, qKnob) };
}

/** A band as built: peaking, unity output gain, fully wet. */
VicanekFilter<double> band (float sampleRate, float frequency) noexcept
{
    // Frequency, q and gain are only starting values, replaced by updateBands() at the end of the
    // model's constructor. The output gain, wet amount and kind are not touched again, so they
    // have to be right here.
    VicanekFilter<double> filter;
    filter.sampleRate = sampleRate;
    filter.frequency = frequency;
    filter.q = 0.45f;
    filter.gain = 1.0f;
    filter.outputGain = 1.0f;
    filter.wet = 1.0f;
    filter.kind = VicanekFilter<double>::peaking;
    filter.updateCoefficients();
    return filter;
}

/** A new circuit filter at the rate, its coefficients computed, for a wrapper to take over. */
template <typename Stage, typename Filter>
AutoPointer<std::remove_pointer_t<decltype (std::declval<Stage&>().getFilter())>, ObjectAllocator>
newFilter (float sampleRate)
{
    // The owning pointer uses the type that the wrapper's getFilter() points to, so the concrete
    // filter is held through that type and passes to the wrapper without a separate delete.
    return { new Filter (sampleRate) };
}

// Every factorizer wrapper of the model is built with these settings.
template <typename Stage>
constexpr auto association = Stage::RootsAssociationPolicy::FirstFreeAssociation;
// These settings are templates because each wrapper type names its own nested policies; one plain
// constant could not serve all four stages.
template <typename Stage>
constexpr auto sorting = Stage::RootsSortingPolicy::AscendingMagnitude;
template <typename Stage>
constexpr auto memory = Stage::FilterMemoryResetPolicy::CopyMemory;
template <typename Stage>
constexpr auto fade = Stage::CrossfadePolicy::LinearCrossfade;
constexpr double changeThreshold = 1000.0;

// Clears only the past inputs and outputs; the coefficients stay, so the band goes on with the
// same response from silence.
void clearState (VicanekFilter<double>& filter) noexcept
{
    filter.x1 = 0.0;
    filter.x2 = 0.0;
    filter.y1 = 0.0;
    filter.y2 = 0.0;
}
} // namespace

// Expands to a wrapper's whole constructor argument list and picks up sampleRate from the scope
// where it is used, so it works only inside the constructor below.
#define FOCUSRITE_ISA110_STAGE(Stage, Filter)                                                                          \
    newFilter<Stage, Filter> (sampleRate), association<Stage>, sorting<Stage>, memory<Stage>, fade<Stage>,             \
        changeThreshold, false

FocusriteIsa110Simplified::FocusriteIsa110Simplified (float sampleRate)
    : AudioProcessorLite<double> (sampleRate, numParameters),
      hiPassStage (FOCUSRITE_ISA110_STAGE (HiPassStage, FocusriteIsa110HiPassFilter)),
      loPassStage (FOCUSRITE_ISA110_STAGE (LoPassStage, FocusriteIsa110LoPassFilter)),
      hiShelvStage (FOCUSRITE_ISA110_STAGE (HiShelvStage, FocusriteIsa110HiShelvFilter)),
      loShelvStage (FOCUSRITE_ISA110_STAGE (LoShelvStage, FocusriteIsa110LoShelvFilter)),
      lmfBand (band (sampleRate, 40.0f)), hmfBand (band (sampleRate, 600.0f))
{
    // The low shelf fades along the curve, over 10 ms computed in single precision.
    loShelvStage.setCrossfadePolicy (LoShelvStage::CrossfadePolicy::CurvedCrossfade);
    // Rounded up to whole samples: 48000 Hz gives 480, and 22050 Hz gives 220.5, which becomes
    // 221.
    loShelvStage.setCrossfadeLength (static_cast<int> (std::ceil (sampleRate * 10.0f / 1000.0f)), sampleRate);
    loShelvStage.setCrossfadePosition (0.0);

    for (int i = 0; i < numParameters; ++i)
        setParameterRecord (i, recordTable[i].name, recordTable[i].value, recordTable[i].value);
    // The atomics have no initialiser of their own, so they are given defined values before
    // anything can read them.
    for (int i = 0; i < 6; ++i)
        bandKnobs[i].store (recordTable[lmfFreq + i].value, std::memory_order_relaxed);

    // The records must be filled before they are applied. updateBands() comes last because it also
    // notes the current change count, so the first block does not design the bands a second time.
    applyAllParameters();
    updateBands();
}

#undef FOCUSRITE_ISA110_STAGE

// The members go in reverse order: the bands, then loShelvStage, hiShelvStage, loPassStage, hiPassStage (each
// deleting its filter), then the base part.
FocusriteIsa110Simplified::~FocusriteIsa110Simplified() = default;

FocusriteIsa110Simplified::BandSettings FocusriteIsa110Simplified::lmfSettings (float freqKnob, float gainKnob,
                                                                                float qKnob) noexcept
{
    return bandSettings (lmfFrequencyRange, freqKnob, gainKnob, qKnob);
}

FocusriteIsa110Simplified::BandSettings FocusriteIsa110Simplified::hmfSettings (float freqKnob, float gainKnob,
                                                                                float qKnob) noexcept
{
    return bandSettings (hmfFrequencyRange, freqKnob, gainKnob, qKnob);
}

void FocusriteIsa110Simplified::onParameterValueChange (int index, float value)
{
    switch (index)
    {
    case status:
        // Not a number gives bypass.
        setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
        break;
    case hiPass:
        hiPassStage.setFilterParameter (0, value);
        break;
    case loPass:
        loPassStage.setFilterParameter (0, value);
        break;
    case hiShelvFreq:
    case hiShelvGain:
        // The subtraction turns the model's index into the filter's own: 0 for the corner switch
        // and 1 for the gain pot. It relies on the two enumerators being neighbours, as do the low
        // shelf's below.
        hiShelvStage.setFilterParameter (index - hiShelvFreq, value);
        break;
    case loShelvFreq:
    case loShelvGain:
        loShelvStage.setFilterParameter (index - loShelvFreq, value);
        break;
    case lmfFreq:
    case lmfGain:
    case lmfQ:
    case hmfFreq:
    case hmfGain:
    case hmfQ:
        // The value is stored before the count is raised with release order, so a thread that sees
        // the new count through its acquire load also sees this knob value. The subtraction maps
        // parameters 7 to 12 onto slots 0 to 5.
        bandKnobs[index - lmfFreq].store (value, std::memory_order_relaxed);
        bandChanges.fetch_add (1, std::memory_order_release);
        break;
    default:
        break;
    }
}

void FocusriteIsa110Simplified::updateBands() noexcept
{
    // The count is read before the knobs. A change that arrives during the reads then leaves the
    // counts unequal and the next block designs again; reading it last could mark a change as done
    // that was never read.
    bandChangesDesigned = bandChanges.load (std::memory_order_acquire);
    float knob[6];
    for (int i = 0; i < 6; ++i)
        knob[i] = bandKnobs[i].load (std::memory_order_relaxed);

    const BandSettings lmf = lmfSettings (knob[0], knob[1], knob[2]);
    const BandSettings hmf = hmfSettings (knob[3], knob[4], knob[5]);
    lmfBand.frequency = lmf.frequency;
    lmfBand.gain = lmf.gain;
    lmfBand.q = lmf.q;
    hmfBand.frequency = hmf.frequency;
    hmfBand.gain = hmf.gain;
    hmfBand.q = hmf.q;
    // Coefficients are computed only after all settings of both bands are in place, since they
    // depend on frequency, gain, q and the sample rate together.
    hmfBand.updateCoefficients();
    lmfBand.updateCoefficients();
}

void FocusriteIsa110Simplified::onSampleRateChange (float newSampleRate)
{
    hiPassStage.setSampleRate (newSampleRate);
    loPassStage.setSampleRate (newSampleRate);
    hiShelvStage.setSampleRate (newSampleRate);
    loShelvStage.setSampleRate (newSampleRate);
    // The bands need the new rate before updateBands() runs, because their coefficients are
    // computed from it.
    hmfBand.sampleRate = newSampleRate;
    lmfBand.sampleRate = newSampleRate;
    updateBands();
}

void FocusriteIsa110Simplified::onMemoryReset()
{
    hiPassStage.resetMemory();
    loPassStage.resetMemory();
    hiShelvStage.resetMemory();
    loShelvStage.resetMemory();
    clearState (hmfBand);
    clearState (lmfBand);
}

void FocusriteIsa110Simplified::onProcessMono (double* in, double* out, int numSamples)
{
    // An empty block leaves the pending change in place, and the next block with samples picks it
    // up.
    if (numSamples > 0 && bandChanges.load (std::memory_order_acquire) != bandChangesDesigned)
        updateBands();

    // Only this stage reads the input; the later ones work in place on the output, so their order
    // here is the signal order.
    hiPassStage.process (in, out, numSamples);
    loPassStage.process (out, out, numSamples);
    hiShelvStage.process (out, out, numSamples);
    loShelvStage.process (out, out, numSamples);
    if (numSamples <= 0)
        return;

    // Both bands per sample on local copies, so that their states stay in registers and their recurrences overlap;
    // each band computes what it would alone over the block.
    VicanekFilter<double> hmf = hmfBand;
    VicanekFilter<double> lmf = lmfBand;
    for (int i = 0; i < numSamples; ++i)
        out[i] = lmf.processSample (hmf.processSample (out[i]));
    // Only the four state values go back, as the loop changes nothing else that the next block
    // needs. Without this the next block would resume from the state before this one and the
    // output would jump.
    const auto keepState = [] (VicanekFilter<double>& band, const VicanekFilter<double>& local)
    {
        band.x1 = local.x1;
        band.x2 = local.x2;
        band.y1 = local.y1;
        band.y2 = local.y2;
    };
    keepState (hmfBand, hmf);
    keepState (lmfBand, lmf);
}

} // namespace VantorLib
