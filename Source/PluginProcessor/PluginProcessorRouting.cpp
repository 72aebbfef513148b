// Parameter change routing: from the processor's flat parameter space through the binding tables to the modules, the
// routing's own rules (delay and reverb position, the pedal-board switch, the gate switch, the amp-cabinet lock) and
// the processor-level values the block processing reads.

#include "PluginProcessor/PluginProcessor.h"

#include "vantor_components/programs/MetadataValue.h"
#include "vantor_core/misc/AudioThread.h"

#include <cmath>

namespace
{
using Index = TessivarParameter;
using Mode = Vantor::AudioProcessor::ProcessingMode;

constexpr float onThreshold = 0.5f;
constexpr int ampModelCount = 6;
constexpr int cabinetFollowIntervalMs = 20;

// Parameters of the two amp tables that the routing swallows: onParameterValueChanged returns on
// them without telling the simulators. isRoutingExcluded takes arrays of exactly seven, so a table
// of another length does not compile.
constexpr int ampAExcluded[] = { 38, 48, 57, 75, 91, 101, 102 };
constexpr int ampBExcluded[] = { 125, 135, 144, 162, 178, 188, 189 };

bool isRoutingExcluded (const int (&excluded)[7], int index)
{
    for (int candidate : excluded)
        if (candidate == index)
            return true;
    return false;
}

/** "Status" switched on: nothing when it was on already; otherwise the instances of the stored position sound, the
    others are off, and all three forget what they held. */
template <typename Effect>
void switchOnRoutedEffect (const TessivarAudioProcessor& processor, int statusIndex, int positionIndex, Effect& preLeft,
                           Effect& preRight, Effect& post)
{
    if (processor.getStoredParameterValue (statusIndex) >= onThreshold)
        return;
    const bool pre = processor.getStoredParameterValue (positionIndex) < onThreshold;
    // A stored position of 0.2 sets parameter 0 to 1 in the pre pair and to 0 in the post
    // instance; from 0.5 upward it is the reverse.
    preLeft.setParameterValue (0, pre ? 1.0f : 0.0f);
    preRight.setParameterValue (0, pre ? 1.0f : 0.0f);
    post.setParameterValue (0, pre ? 0.0f : 1.0f);
    // The clear is a request, performed at each instance's next block start: this may run on the message thread
    // while the audio thread processes the instances.
    preLeft.requestMemoryReset();
    preRight.requestMemoryReset();
    post.requestMemoryReset();
}

/** The position switch: the pre pair or the post instance processes while the effect is on, the rest bypass. */
template <typename Effect>
void setRoutedEffectPosition (const TessivarAudioProcessor& processor, int statusIndex, float value, Effect& preLeft,
                              Effect& preRight, Effect& post)
{
    // With the effect off, all three bypass whatever the position; with it on, 0.5 already counts
    // as post.
    const bool on = processor.getStoredParameterValue (statusIndex) >= onThreshold;
    const Mode::Value preMode = on && value < onThreshold ? Mode::Normal : Mode::Bypass;
    const Mode::Value postMode = on && value >= onThreshold ? Mode::Normal : Mode::Bypass;
    preLeft.setProcessingMode (preMode);
    preRight.setProcessingMode (preMode);
    post.setProcessingMode (postMode);
}

/** Each amp simulator an amp chain hosts, in list order. */
template <typename Function>
void forEachAmpSimulator (TessivarAudioProcessor::AmpChain& chain, Function&& function)
{
    // The unchecked cast below requires that an amp chain hosts nothing but amp simulators.
    auto& hosted = chain.getHostedProcessors();
    for (int i = 0; i < hosted.getSize(); ++i)
        function (static_cast<AmpSimulator&> (*hosted[i]));
}
} // namespace

//==============================================================================
TessivarAudioProcessor::CabinetFollowTimer::CabinetFollowTimer (TessivarAudioProcessor& ownerToUse) : owner (ownerToUse)
{
    startTimer (cabinetFollowIntervalMs);
}

TessivarAudioProcessor::CabinetFollowTimer::~CabinetFollowTimer()
{
    // The timer must stop before the object goes, or a callback could reach a half-destroyed one.
    stopTimer();
}

// Does on the message thread what is kept off the audio thread: it looks up the program for the
// lock copies, then installs the cabinet that followAmpWithCabinet has left pending.
void TessivarAudioProcessor::CabinetFollowTimer::timerCallback()
{
    owner.refreshAmpCabinetLocks();
    owner.applyPendingCabinetFollow();
}

//==============================================================================
int TessivarAudioProcessor::cabinetNumberForAmpValue (float value) noexcept
{
    // Amps 0 to 4 get cabinets 1 to 5, and the last amp shares cabinet 1 with the first. A value
    // of 0.25 is amp 1 and so cabinet 2; 1.0 is amp 5 and so cabinet 1.
    const int amp = ampModelForValue (value);
    return amp == ampModelCount - 1 ? 1 : amp + 1;
}

// The middle of the model's sixth of the range, so that rounding cannot push it into a neighbour:
// model 2 gives 0.4167, which ampModelForValue scales to 2.5 and cuts to 2.
float TessivarAudioProcessor::ampModelValue (int model) noexcept
{
    return static_cast<float> (model) * 0.16666667f + 0.083333336f;
}

int TessivarAudioProcessor::ampModelForValue (float value) noexcept
{
    if (!(value > 0.0f)) // NaN included
        return 0;
    const float scaled = value * static_cast<float> (ampModelCount);
    // Capped before the cast: 1.0 scales to 6, one past the last index, and a huge value would not
    // fit an int.
    if (scaled >= static_cast<float> (ampModelCount - 1))
        return ampModelCount - 1;
    return static_cast<int> (scaled);
}

Vantor::String TessivarAudioProcessor::builtInCabinetName (int number)
{
    return Vantor::String ("Cab ") + number;
}

// Copies the program's two lock flags into atomics for the audio thread. Without a current program
// the copies stay as they are; a program without the key counts as unlocked.
void TessivarAudioProcessor::refreshAmpCabinetLocks()
{
    Vantor::Program* program = findCurrentProgram();
    if (program == nullptr)
        return;
    for (auto [key, flag] : { std::pair{ Metadata::AmpCabinetALocked, &ampCabinetALocked },
                              std::pair{ Metadata::AmpCabinetBLocked, &ampCabinetBLocked } })
    {
        const Vantor::String name (key);
        const bool locked =
            program->containsMetadata (name) && Vantor::MetadataValue::getBool (program->getMetadataValue (name), false);
        flag->store (locked, std::memory_order_relaxed);
    }
}

bool TessivarAudioProcessor::isAmpCabinetLocked (bool chainA)
{
    // The audio thread makes do with the copies, which the timer renews about every 20 ms; other
    // threads refresh them first.
    if (Vantor::AudioThread::isCurrent())
        return (chainA ? ampCabinetALocked : ampCabinetBLocked).load (std::memory_order_relaxed);
    refreshAmpCabinetLocks();
    return (chainA ? ampCabinetALocked : ampCabinetBLocked).load (std::memory_order_relaxed);
}

// Puts the same built-in cabinet into both slots, then sets both model parameters to 0. It must
// stay off the audio thread, because suspendProcessing takes the callback lock and the install
// rebuilds the engines; followAmpWithCabinet sees to that.
void TessivarAudioProcessor::applyCabinetFollow (CabSimulator& cabinet, int cabinetNumber)
{
    const Vantor::String name = builtInCabinetName (cabinetNumber);
    suspendProcessing (true);
    (void)cabinet.setMetadataValue (CabSimulator::Metadata::InternalCabinet, Vantor::Variant (name));
    (void)cabinet.setMetadataValue (CabSimulator::Metadata::InternalCabinet2, Vantor::Variant (name));
    suspendProcessing (false);
    cabinet.setParameterValue (CabSimulator::Parameter::model, 0.0f);
    cabinet.setParameterValue (CabSimulator::Parameter::model + CabSimulator::Parameter::cabinet2, 0.0f);
}

void TessivarAudioProcessor::applyPendingCabinetFollow()
{
    // Taking the number and leaving 0 is one atomic step, so a number posted in between is not
    // lost. 0 can mean nothing pending because cabinet numbers start at 1.
    if (const int number = pendingCabinetA.exchange (0, std::memory_order_acq_rel); number > 0)
        applyCabinetFollow (cabSimA, number);
    if (const int number = pendingCabinetB.exchange (0, std::memory_order_acq_rel); number > 0)
        applyCabinetFollow (cabSimB, number);
}

void TessivarAudioProcessor::followAmpWithCabinet (bool chainA, float value)
{
    if (!isAmpCabinetLocked (chainA))
        return;
    const int number = cabinetNumberForAmpValue (value);
    // A newer number replaces one not yet collected, so after several quick amp changes the
    // cabinet of the last one is installed.
    if (Vantor::AudioThread::isCurrent())
        (chainA ? pendingCabinetA : pendingCabinetB).store (number, std::memory_order_release);
    else
        applyCabinetFollow (chainA ? cabSimA : cabSimB, number);
}

//==============================================================================
void TessivarAudioProcessor::parameterValueChanged (int index, float value)
{
    if (!std::isfinite (value))
        return; // would end in float-to-int conversions of the models
    if (getStoredParameterValue (index) == value)
        return;
    // The range is tested first because deferParameterChange uses the index on its arrays; it also
    // stores the value itself.
    if (index >= 0 && index < Index::count && isCoalescingParameterChanges())
    {
        deferParameterChange (index, value);
        return;
    }
    // Routed before it is stored: switchOnRoutedEffect compares with the former status, and would
    // do nothing if the new one were already there.
    onParameterValueChanged (index, value);
    storeParameterValue (index, value);
}

// Tries the binding tables in turn; the first that binds the index handles it and ends the method.
// An index that no table binds reaches the switch for the processor's own values.
void TessivarAudioProcessor::onParameterValueChanged (int index, float value)
{
    if (!std::isfinite (value))
        return;

    // The table turns the processor's index into the modules' own, the same for all the modules
    // passed.
    const auto forward = [index, value] (Vantor::ParameterBinder& table, auto&... modules)
    {
        const int m = table.getForwardBinding (index);
        (modules.setParameterValue (m, value), ...);
    };
    const auto forwardToAmps = [index, value] (Vantor::ParameterBinder& table, AmpChain& chain)
    {
        const int m = table.getForwardBinding (index);
        forEachAmpSimulator (chain, [m, value] (AmpSimulator& simulator) { simulator.setParameterValue (m, value); });
    };

    // Tuner parameters have a table but are not forwarded from here.
    if (tunerBindings.hasForwardBinding (index))
        return;

    if (delayBindings.hasForwardBinding (index))
    {
        // Switching on needs the stored position to choose the instances that sound; switching off
        // is forwarded as it is, to all three.
        if (index == Index::delayStatus && value >= onThreshold)
            switchOnRoutedEffect (*this, Index::delayStatus, Index::delayPosition, preDelayLeft, preDelayRight,
                                  postDelay);
        else
            forward (delayBindings, preDelayLeft, preDelayRight, postDelay);
        return;
    }

    if (reverbBindings.hasForwardBinding (index))
    {
        if (index == Index::reverbStatus && value >= onThreshold)
            switchOnRoutedEffect (*this, Index::reverbStatus, Index::reverbPosition, preReverbLeft, preReverbRight,
                                  postReverb);
        else
            forward (reverbBindings, preReverbLeft, preReverbRight, postReverb);
        return;
    }

    // Both amp chains get overdrive and fuzz changes; the two model parameters are recognised and
    // then dropped.
    for (auto [table, excluded] : { std::pair<Vantor::ParameterBinder*, int>{ &overdriveBindings, Index::odModel },
                                    std::pair<Vantor::ParameterBinder*, int>{ &fuzzBindings, Index::fuzzModel } })
    {
        if (!table->hasForwardBinding (index))
            continue;
        if (index != excluded)
        {
            forwardToAmps (*table, ampChainA);
            forwardToAmps (*table, ampChainB);
        }
        return;
    }

    struct AmpTable
    {
        Vantor::ParameterBinder& table;
        const int (&excluded)[7];
        AmpChain& chain;
        int modelIndex;
        bool chainA;
    };
    for (const AmpTable& amp : { AmpTable{ ampSimABindings, ampAExcluded, ampChainA, Index::ampAModel, true },
                                 AmpTable{ ampSimBBindings, ampBExcluded, ampChainB, Index::ampBModel, false } })
    {
        if (!amp.table.hasForwardBinding (index))
            continue;
        if (isRoutingExcluded (amp.excluded, index))
            return;
        forwardToAmps (amp.table, amp.chain);
        // The simulators have been given the new model by now; with the lock on, the cabinet of
        // the same chain follows.
        if (index == amp.modelIndex)
            followAmpWithCabinet (amp.chainA, value);
        return;
    }

    if (cabSimABindings.hasForwardBinding (index))
    {
        forward (cabSimABindings, cabSimA);
        return;
    }

    if (cabSimBBindings.hasForwardBinding (index))
    {
        forward (cabSimBBindings, cabSimB);
        return;
    }

    if (equalizerBindings.hasForwardBinding (index))
    {
        const int m = equalizerBindings.getForwardBinding (index);
        // The model ignores an index outside its own count.
        equalizerLeft.getModel().setParameterValue (m, value);
        equalizerRight.getModel().setParameterValue (m, value);
        return;
    }

    switch (index)
    {
    case Index::mixerMode:
        mixerMode.store (value >= onThreshold, std::memory_order_relaxed);
        return;
    case Index::mixerChainALevel:
        // Twice the value, so 0.5 is unity gain and 1.0 doubles; the output level below scales
        // likewise.
        mixerLevelA.store (2.0f * value, std::memory_order_relaxed);
        return;
    case Index::mixerChainBLevel:
        mixerLevelB.store (2.0f * value, std::memory_order_relaxed);
        return;
    case Index::mixerChainASolo:
        // Kept as 0 or 1 so that mixerGains can multiply by one minus it instead of branching.
        mixerSoloA.store (value >= onThreshold ? 1.0f : 0.0f, std::memory_order_relaxed);
        return;
    case Index::mixerChainBSolo:
        mixerSoloB.store (value >= onThreshold ? 1.0f : 0.0f, std::memory_order_relaxed);
        return;
    case Index::mixerLevel:
        mixerLevel.store (value, std::memory_order_relaxed);
        return;
    case Index::outputLevel:
        outputGain.store (2.0f * value, std::memory_order_relaxed);
        return;

    case Index::noiseGateThreshold:
        for (Vantor::NoiseGate* gate : { &noiseGateLeft, &noiseGateRight })
        {
            gate->setParameterValue (Vantor::NoiseGate::Parameter::threshold, value);
            // The threshold doubles as the gate's switch: 0 turns it off, anything above turns it
            // on.
            gate->setParameterValue (Vantor::NoiseGate::Parameter::status, value > 0.0f ? 1.0f : 0.0f);
        }
        return;

    case Index::stompsStatus:
    {
        const bool on = value >= onThreshold;
        // The mode goes to the pre and post instances alike, whichever of them the position
        // selects.
        const Mode::Value mode = on ? Mode::Normal : Mode::Bypass;
        for (Vantor::AudioProcessor* effect : std::initializer_list<Vantor::AudioProcessor*>{
                 &preDelayLeft, &preDelayRight, &postDelay, &preReverbLeft, &preReverbRight, &postReverb })
            effect->setMasterProcessingMode (mode, true);
        forEachAmpSimulator (ampChainA, [on] (AmpSimulator& simulator) { simulator.setStompBoxesStatus (on); });
        forEachAmpSimulator (ampChainB, [on] (AmpSimulator& simulator) { simulator.setStompBoxesStatus (on); });
        return;
    }

    case Index::delayPosition:
        // The status comes from the store, while the position is passed in, since its new value is
        // not stored yet.
        setRoutedEffectPosition (*this, Index::delayStatus, value, preDelayLeft, preDelayRight, postDelay);
        return;

    case Index::reverbPosition:
        setRoutedEffectPosition (*this, Index::reverbStatus, value, preReverbLeft, preReverbRight, postReverb);
        return;

    default:
        return; // 0 "Input Level", 2 "Noise Gate Status", 222-235 and the rest: nothing
    }
}
