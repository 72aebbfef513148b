/*
 * Feeds audio through one impulse-response chain, either live through the slot or through
 * convolvers rendered from a mirror of that slot. Parameter and path changes go to the slot and
 * the mirror alike, so a later rendering starts from the same settings. Switching consolidation on
 * renders the mirror first and only then raises an atomic flag, which the audio side reads once
 * per block to choose its path. The four routings share processInPieces, which cuts a block to the
 * scratch capacity and hands each piece to a Full or a Consolidated method.
 */
#include "vantor_dsp/cabinet/Daziv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vantor
{

namespace
{
// The slot starts at the same rate as the mirror; the constructor then moves both to the
// processor's rate by the same call.
constexpr float constructionRate = 44100.0f; // Hz

// One row per slot parameter; the row number is the parameter's position, so the table and the
// enum must change together.
struct SlotParameterInfo
{
    const char* name;
    // A position from 0 to 1, not a value in the range: 1 for the low-pass means 22000 Hz, the
    // position where that filter is bypassed.
    float defaultValue; // normalised
    Range<float> range;
};

// In the order of Daziv::SlotParameter.
const SlotParameterInfo slotParameters[Daziv::parametersPerSlot] = {
    { "Status", 1.0f, { 0.0f, 1.0f } },
    { "Input Level", 0.5f, { -18.0f, 18.0f } },
    { "Resonance", 0.0f, { 0.0f, 100.0f } },
    { "HPF Frequency", 0.0f, { 10.0f, 400.0f } },
    { "LPF Frequency", 1.0f, { 6000.0f, 22000.0f } },
    { "Delay", 0.0f, { 0.0f, 20.0f, bentScale, 9.0f } },
    { "Panning", 0.0f, { -100.0f, 100.0f } },
    { "Output Level", 0.5f, { 0.0f, 1.0f } },
    { "Phase", 0.0f, { 0.0f, 1.0f } },
    { "Solo", 0.0f, { 0.0f, 1.0f } },
};

void clearSamples (float* samples, int count) noexcept
{
    std::memset (samples, 0, static_cast<std::size_t> (count) * sizeof (float));
}

// Accumulates instead of overwriting, so the Full methods must clear the output before calling it.
void add (float* output, const float* addend, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        output[i] += addend[i];
}

/** The wet amount of a cut filter: at the open end of its range it passes everything. */
float cutFilterWet (bool open) noexcept
{
    return open ? 0.0f : 1.0f;
}
} // namespace

//==================================================================================================
Daziv::Daziv (const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<float> (2, 2, sampleRate, name, numParameters), slot (constructionRate)
{
    slot.setSampleRate (sampleRate);
    // The mirror needs each rate, block of settings and kernel that the slot gets, or a
    // consolidated rendering would differ from the live chain.
    consolidator.getMirror().setSampleRate (sampleRate);

    // Gives names such as "Status0"; "Consolidate" below belongs to no slot and gets no number.
    const String slotNumber = String::valueOf (0, "%i");
    for (int position = 0; position < parametersPerSlot; ++position)
    {
        const SlotParameterInfo& info = slotParameters[position];
        registerParameter (position, String (info.name) + slotNumber, info.defaultValue, info.range);
    }
    registerMetadata (Metadata::getKey (0), Variant (String ("")));
    slotStatus = true;
    slotSolo = false;
    registerParameter (consolidateParameter, String ("Consolidate"), 0.0f, Range<float>{ 0.0f, 1.0f });
    // Puts both chains in Normal mode from the two flags just set; the other settings wait until
    // their parameters are set.
    applyModeRule();
}

Daziv::~Daziv() = default;

//==================================================================================================
template <typename Action>
void Daziv::forEachChannel (Action&& action)
{
    // The action is passed on as an lvalue, not forwarded, because it has to run a second time on
    // the mirror.
    slot.forBothChannels (action);
    consolidator.getMirror().forBothChannels (action);
}

void Daziv::applyModeRule()
{
    // Solo overrides a switched-off status: status off with solo on still plays, and only both off
    // mutes.
    const auto mode = slotSolo || slotStatus ? ProcessingMode::Normal : ProcessingMode::Mute;
    slot.setProcessingMode (mode);
    consolidator.getMirror().setProcessingMode (mode);
}

void Daziv::onParameterValueChange (int index, float)
{
    if (index < 0 || index >= numParameters)
        return;
    // Must come before the slot parameters: index 10 modulo 10 is 0, so applySlotParameter would
    // take it for the status.
    if (index == consolidateParameter)
        return setConsolidated (getParameterValue (index) >= 0.5f);
    applySlotParameter (index);
}

void Daziv::applySlotParameter (int index)
{
    // The stored values: a value the program refused never reaches the chains.
    const float normalised = getParameterValue (index);
    const float value = getParameterValueInRange (index);
    // With a single slot the remainder equals the index; it keeps the switch independent of the
    // slot number.
    const int position = index % parametersPerSlot;

    switch (position)
    {
    case status:
        slotStatus = normalised >= 0.5f;
        applyModeRule();
        break;
    case inputLevel:
    {
        // Decibels to a linear factor: 0 dB gives 1, 18 dB about 7.94, -18 dB about 0.126. The
        // result is always positive and so carries no polarity, which the phase case sets on its
        // own.
        const float gain = std::pow (10.0f, value / 20.0f);
        forEachChannel ([gain] (IRCabinetProcessor& channel) { channel.setInputGainKeepingPolarity (gain); });
        break;
    }
    case resonance:
        // Takes the 0 to 1 position, not the 0 to 100 value of the range.
        forEachChannel ([normalised] (IRCabinetProcessor& channel) { channel.setResonanceAmount (normalised); });
        break;
    case hpfFrequency:
        // The comparison is exact: only position 0 itself turns the filter off, and the smallest
        // step above it gives the full wet amount. The frequency is passed on in both cases.
        forEachChannel ([normalised, value] (IRCabinetProcessor& channel)
                        { channel.setHighPass (value, cutFilterWet (normalised == 0.0f)); });
        break;
    case lpfFrequency:
        // The mirror image of the high-pass: here the open end is the top, position 1.
        forEachChannel ([normalised, value] (IRCabinetProcessor& channel)
                        { channel.setLowPass (value, cutFilterWet (normalised == 1.0f)); });
        break;
    case delay:
        forEachChannel ([value] (IRCabinetProcessor& channel) { channel.setDelayInMillis (value); });
        break;
    case panning:
        // Pan concerns the pair of channels, so it is set on the two dual processors and not
        // channel by channel.
        slot.setPan (normalised);
        consolidator.getMirror().setPan (normalised);
        break;
    case outputLevel:
        forEachChannel ([normalised] (IRCabinetProcessor& channel) { channel.setLevel (normalised); });
        break;
    case phase:
    {
        const bool inverted = normalised >= 0.5f;
        forEachChannel ([inverted] (IRCabinetProcessor& channel)
                        { channel.setPolarityInvertedFlippingGain (inverted); });
        break;
    }
    case solo:
        slotSolo = normalised >= 0.5f;
        applyModeRule();
        break;
    default:
        break;
    }
}

void Daziv::setConsolidated (bool shouldBeConsolidated)
{
    // Renders only on the change from off to on. Parameter changes made while consolidated reach
    // the mirror but are not heard until the switch goes off and on again.
    if (shouldBeConsolidated && !isConsolidated())
        consolidator.consolidate();
    // Stored after the rendering, with release order: an audio thread that reads true also sees
    // the kernels published before it.
    consolidated.store (shouldBeConsolidated, std::memory_order_release);
}

//==================================================================================================
void Daziv::onSampleRateChange (float newSampleRate)
{
    slot.setSampleRate (newSampleRate);
    consolidator.getMirror().setSampleRate (newSampleRate);

    const String key = Metadata::getKey (0);
    const Variant path = getMetadataValue (key);
    // The installed kernel was resampled for the former rate; left in place, a response made for
    // 48000 Hz would last half as long at 96000 Hz. Setting the unchanged path sends it through
    // the check and the loading again.
    setMetadataValue (key, path);
}

void Daziv::onBlockSizeChange (int newBlockSize)
{
    ensureTempBuffersSize (newBlockSize);
    slot.setBlockSize (newBlockSize);
    consolidator.setBlockSize (newBlockSize);
}

void Daziv::onMemoryReset()
{
    slot.resetMemory();
}

// Nothing to prepare: each onProcess method names the kernels its routing needs.
void Daziv::onRoutingModeChange (RoutingMode::Value) {}

void Daziv::ensureTempBuffersSize (int n)
{
    // The three holders are sized together, so one answers for all. They start at 512 samples: a
    // block size of 256 changes nothing, 1024 grows them all.
    if (n <= inputCopy.getBlockSize())
        return;
    inputCopy.setBlockSize (n);
    slotOutputLeft.setBlockSize (n);
    slotOutputRight.setBlockSize (n);
}

//==================================================================================================
Result Daziv::onMetadataValueChangeRequested (const String& name, const Variant& value)
{
    return checkImpulseResponse (name, value);
}

void Daziv::onMetadataValueChange (const String& name, const Variant& value)
{
    // Keys that are not path entries give -1 and are ignored.
    const int slotId = Metadata::getSlotId (name);
    if (slotId < 0 || slotId >= numSlots)
        return;

    if (value.isNull() || (value.isString() && value.stringValue().isNullOrEmpty()))
    {
        forEachChannel ([] (IRCabinetProcessor& channel) { channel.setDiracKernel(); });
        return;
    }

    // A value that is not a string takes the same way as an unusable file: an empty vector, which
    // installKernel turns into the dirac.
    installKernel (value.isString() ? loadKernel (value.stringValue(), getSampleRate()) : std::vector<float>());
}

void Daziv::installKernel (const std::vector<float>& kernel)
{
    if (kernel.empty())
        return forEachChannel ([] (IRCabinetProcessor& channel) { channel.setDiracKernel(); });

    const int length = static_cast<int> (kernel.size());
    forEachChannel ([&kernel, length] (IRCabinetProcessor& channel) { channel.setKernel (kernel.data(), length); });
}

//==================================================================================================
// Processing: the inputs are copied first (the outputs may be the inputs), in pieces of the
// scratch capacity.

template <typename Piece>
void Daziv::processInPieces (int numSamples, int firstKernel, int secondKernel, Piece&& piece)
{
    // Read once, so that all pieces of a block take the same path even if the switch changes
    // meanwhile.
    const bool useKernels = isConsolidated();
    // New convolvers are adopted before the first piece and never between pieces; -1 marks a
    // routing with one output.
    if (useKernels)
        for (int kernel : { firstKernel, secondKernel })
            if (kernel >= 0)
                consolidator.getKernel (kernel).adoptLatest();

    // With a capacity of 512, a block of 1200 samples gives pieces of 512, 512 and 176 at offsets
    // 0, 512 and 1024.
    const int capacity = inputCopy.getCapacity();
    for (int offset = 0; offset < numSamples; offset += capacity)
        piece (useKernels, offset, std::min (capacity, numSamples - offset));
}

void Daziv::onProcessMono (float* input, float* output, int numSamples)
{
    processInPieces (numSamples, 0, -1,
                     [&] (bool useKernels, int offset, int count)
                     {
                         if (useKernels)
                             processMonoConsolidated (input + offset, output + offset, count);
                         else
                             processMonoFull (input + offset, output + offset, count);
                     });
}

void Daziv::onProcessMonoToStereo (float* input, float* outputLeft, float* outputRight, int numSamples)
{
    processInPieces (numSamples, 0, 1,
                     [&] (bool useKernels, int offset, int count)
                     {
                         if (useKernels)
                             processMonoToStereoConsolidated (input + offset, outputLeft + offset, outputRight + offset,
                                                              count);
                         else
                             processMonoToStereoFull (input + offset, outputLeft + offset, outputRight + offset, count);
                     });
}

void Daziv::onProcessStereo (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight, int numSamples)
{
    processInPieces (numSamples, 2, 3,
                     [&] (bool useKernels, int offset, int count)
                     {
                         if (useKernels)
                             processTwoConsolidated (2, 3, inputLeft + offset, inputRight + offset, outputLeft + offset,
                                                     outputRight + offset, count);
                         else
                             processTwoFull (false, inputLeft + offset, inputRight + offset, outputLeft + offset,
                                             outputRight + offset, count);
                     });
}

void Daziv::onProcessStereoToDualMono (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                                       int numSamples)
{
    // Uses the kernels of the mono rendering, one per input, where plain stereo uses 2 and 3.
    processInPieces (numSamples, 0, 1,
                     [&] (bool useKernels, int offset, int count)
                     {
                         if (useKernels)
                             processTwoConsolidated (0, 1, inputLeft + offset, inputRight + offset, outputLeft + offset,
                                                     outputRight + offset, count);
                         else
                             processTwoFull (true, inputLeft + offset, inputRight + offset, outputLeft + offset,
                                             outputRight + offset, count);
                     });
}

void Daziv::processMonoFull (float* input, float* output, int count)
{
    float* const in = inputCopy.getBuffer (0);
    float* const left = slotOutputLeft.getBuffer (0);
    std::copy_n (input, count, in);
    // Only after the copy: when output and input are the same memory, clearing first would wipe
    // the signal.
    clearSamples (output, count);
    slot.processMono (in, left, count);
    add (output, left, count);
}

void Daziv::processMonoToStereoFull (float* input, float* outputLeft, float* outputRight, int count)
{
    float* const in = inputCopy.getBuffer (0);
    float* const left = slotOutputLeft.getBuffer (0);
    float* const right = slotOutputRight.getBuffer (0);
    std::copy_n (input, count, in);
    clearSamples (outputLeft, count);
    clearSamples (outputRight, count);
    slot.processMonoToStereo (in, left, right, count);
    add (outputLeft, left, count);
    add (outputRight, right, count);
}

void Daziv::processTwoFull (bool dualMono, float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                            int count)
{
    float* const inLeft = inputCopy.getBuffer (0);
    float* const inRight = inputCopy.getBuffer (1);
    float* const left = slotOutputLeft.getBuffer (0);
    float* const right = slotOutputRight.getBuffer (0);
    std::copy_n (inputLeft, count, inLeft);
    // Both inputs are saved before either output is cleared, since the left output could share
    // memory with the right input.
    std::copy_n (inputRight, count, inRight);
    clearSamples (outputLeft, count);
    clearSamples (outputRight, count);
    if (dualMono)
        slot.processStereoToDualMono (inLeft, inRight, left, right, count);
    else
        slot.processStereo (inLeft, inRight, left, right, count);
    add (outputLeft, left, count);
    add (outputRight, right, count);
}

void Daziv::processMonoConsolidated (float* input, float* output, int count)
{
    float* const in = inputCopy.getBuffer (0);
    std::copy_n (input, count, in);
    // The convolver gets the output directly, without the clearing and adding of the Full path.
    consolidator.getKernel (0).getCurrent().process (in, output, count);
}

void Daziv::processMonoToStereoConsolidated (float* input, float* outputLeft, float* outputRight, int count)
{
    float* const in = inputCopy.getBuffer (0);
    std::copy_n (input, count, in);
    consolidator.getKernel (0).getCurrent().process (in, outputLeft, count);
    // Reads the saved copy again; the caller's input may already hold the left result.
    consolidator.getKernel (1).getCurrent().process (in, outputRight, count);
}

void Daziv::processTwoConsolidated (int leftKernel, int rightKernel, float* inputLeft, float* inputRight,
                                    float* outputLeft, float* outputRight, int count)
{
    float* const inLeft = inputCopy.getBuffer (0);
    float* const inRight = inputCopy.getBuffer (1);
    std::copy_n (inputLeft, count, inLeft);
    // As in the Full path, both copies come before the first convolver writes.
    std::copy_n (inputRight, count, inRight);
    consolidator.getKernel (leftKernel).getCurrent().process (inLeft, outputLeft, count);
    consolidator.getKernel (rightKernel).getCurrent().process (inRight, outputRight, count);
}

} // namespace Vantor
