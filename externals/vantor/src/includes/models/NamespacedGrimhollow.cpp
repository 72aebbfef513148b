#include "models/NamespacedGrimhollow.h"

namespace Vantor
{

namespace
{
constexpr std::int32_t driveTaper = 3;
constexpr std::int32_t toneTaper = 3;
constexpr std::int32_t levelTaper = 1;

constexpr float fatOffHighPass = 700.0f; // Hz
constexpr float fatOnHighPass = 175.0f;  // Hz

constexpr float modeOutputSaturation[2] = { 0.2f, 0.8f };

struct ClippingVoicing
{
    float lpfFactor, knee, saturation;
};
constexpr ClippingVoicing clippingVoicings[2] = { { 1.85f, 0.85f, 0.22f }, { 6.0f, 0.85f, 0.45f } };
} // namespace

GrimhollowODModel::GrimhollowODModel (const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double> (1, 1, sampleRate, name, numParameters)
{
    odModeler.setDriveTaper (driveTaper);
    odModeler.getToneCircuit().setToneTaper (toneTaper);
    odModeler.getToneCircuit().setLevelTaper (levelTaper);

    // The modeller is built at 44100 Hz; it runs at the pedal's rate from the start.
    odModeler.setSampleRate (sampleRate);

    const Range<float> unit{ 0.0f, 1.0f };
    registerParameter (drive, "Drive", 0.0f, unit);
    registerParameter (tone, "Tone", 0.5f, unit);
    registerParameter (level, "Level", 0.5f, unit);
    registerParameter (mode, "Mode", 0.0f, unit);
    registerParameter (moreGain, "More Gain", 0.0f, unit);
    registerParameter (clipping, "Clipping", 0.0f, unit);
    registerParameter (fat, "Fat", 0.0f, unit);

    odModeler.setParameterValueInRange (ODModeler::hpfFrequency, 700.0f);
    odModeler.setParameterValueInRange (ODModeler::lpfFactor, 1.85f);
    odModeler.setParameterValueInRange (ODModeler::dryLevel, 1.0f);
    odModeler.setParameterValueInRange (ODModeler::saturation, 0.25f);
    odModeler.setParameterValueInRange (ODModeler::knee, 0.85f);
    odModeler.setParameterValueInRange (ODModeler::outputGain, 0.0f);
    odModeler.setParameterValueInRange (ODModeler::outputSaturation, 0.2f);
    odModeler.setParameterValueInRange (ODModeler::outputKnee, 0.85f);
}

GrimhollowODModel::~GrimhollowODModel() = default;

//==============================================================================
int GrimhollowODModel::switchPosition (float value) noexcept
{
    // k = int (2 v), less one when it is 2 or more: 0 below 0.5, 1 from 0.5 up to 1.5, then 2 and more, which
    // select nothing. Values outside -0.5 .. 1.5 (and NaN) are answered before any conversion.
    if (!(value > -0.5f && value < 1.5f))
        return -1;
    const int k = static_cast<int> (2.0f * value);
    return k >= 2 ? k - 1 : k;
}

void GrimhollowODModel::setModelerValue (int index, float plainValue)
{
    const Range<float>& range = odModeler.getParameterRange (index);
    odModeler.setParameterValue (index, (plainValue - range.minimum) / (range.maximum - range.minimum));
}

void GrimhollowODModel::onParameterValueChange (int index, float)
{
    if (index < 0 || index >= numParameters)
        return;
    // The stored value: a NaN that reached this hook was not stored and changes nothing.
    const float value = getParameterValue (index);
    if (index == onOff)
    {
        setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
        return;
    }
    // A switch beyond its two positions changes nothing, not even an earlier value still pending.
    if ((index == mode || index == clipping) && switchPosition (value) < 0)
        return;
    wantedControls[index].store (value, std::memory_order_relaxed);
    pendingControls.fetch_or (1u << index, std::memory_order_release);
}

void GrimhollowODModel::applyPendingControls()
{
    std::uint32_t pending = pendingControls.exchange (0, std::memory_order_acquire);
    for (int index = drive; pending != 0; ++index)
    {
        const std::uint32_t bit = 1u << index;
        if ((pending & bit) == 0)
            continue;
        pending &= ~bit;
        applyControl (index, wantedControls[index].load (std::memory_order_relaxed));
    }
}

void GrimhollowODModel::applyControl (int index, float value)
{
    switch (index)
    {
    case drive:
        odModeler.setParameterValue (ODModeler::drive, value);
        break;
    case tone:
        odModeler.setParameterValue (ODModeler::tone, value);
        break;
    case level:
        odModeler.setParameterValue (ODModeler::level, value);
        break;
    case mode:
        if (const int k = switchPosition (value); k >= 0)
            odModeler.setParameterValueInRange (ODModeler::outputSaturation, modeOutputSaturation[k]);
        break;
    case moreGain:
        odModeler.setDriveSeriesResistance (value < 0.5f ? ODModeler::seriesResistance
                                                         : ODModeler::moreGainSeriesResistance);
        odModeler.reloadProgram();
        break;
    case clipping:
        if (const int k = switchPosition (value); k >= 0)
        {
            odModeler.setParameterValueInRange (ODModeler::lpfFactor, clippingVoicings[k].lpfFactor);
            odModeler.setParameterValueInRange (ODModeler::knee, clippingVoicings[k].knee);
            odModeler.setParameterValueInRange (ODModeler::saturation, clippingVoicings[k].saturation);
        }
        break;
    case fat:
        // 175 Hz lies below the 200 Hz end of the modeller's "HPF Frequency" range, so it is set as a linear
        // position outside 0 .. 1 rather than limited to the range.
        setModelerValue (ODModeler::hpfFrequency, value < 0.5f ? fatOffHighPass : fatOnHighPass);
        break;
    default:
        break;
    }
}

void GrimhollowODModel::onSampleRateChange (float newSampleRate)
{
    applyPendingControls();
    odModeler.setSampleRate (newSampleRate);
}

void GrimhollowODModel::onMemoryReset()
{
    odModeler.onMemoryReset();
}

void GrimhollowODModel::onProcessMono (double* input, double* output, int numSamples)
{
    if (pendingControls.load (std::memory_order_relaxed) != 0)
        applyPendingControls();
    odModeler.processMono (input, output, numSamples);
}

} // namespace Vantor
