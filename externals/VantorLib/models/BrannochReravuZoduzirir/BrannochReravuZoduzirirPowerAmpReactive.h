#pragma once

#include "VantorLib/audio/SpeakerReactiveLoad.h"
#include "VantorLib/filters/PowerAmpFilter.h"

namespace VantorLib
{

/** Positions of the Purple Nightmare's loudspeaker-load record, by role. Position 0 belongs to no element. */
namespace BrannochReravuZoduzirirLoad
{
constexpr int unused = 0;
constexpr int seriesResistance = 1;  // X0, ohms
constexpr int block1Resistance = 2;  // X1, ohms, in parallel with block1Inductance
constexpr int block2Resistance = 3;  // X2, ohms, in parallel with block2Inductance and block2Capacitance
constexpr int block3Resistance = 4;  // X3, ohms, in parallel with block3Inductance
constexpr int plateResistance = 5;   // X4, ohms, the output stage's internal resistance
constexpr int transconductance = 6;  // X5, siemens, the output stage's current per volt of drive
constexpr int block2Capacitance = 7; // X6, farads
constexpr int block1Inductance = 8;  // X7, henries
constexpr int block2Inductance = 9;  // X8, henries
constexpr int block3Inductance = 10; // X9, henries

/** The reactive loudspeaker a new filter starts with. */
constexpr SpeakerReactiveLoad reactiveDefault{ { 32.0, 0.9425, 63.685, 8.84, 3.75, 14382.0, 0.0105, 0.00044, 0.0004875,
                                                 0.00275, 0.003 } };

/** The near-resistive record the amplifier installs (a plain 4 ohm load in the audio band). */
constexpr SpeakerReactiveLoad nearResistive{ { 0.0, 4.0, 0.001, 0.001, 0.001, 14382.0, 0.0105, 1e-12, 1e-12, 1e-12,
                                               1e-12 } };
} // namespace BrannochReravuZoduzirirLoad

/** The Purple Nightmare's reactive power-amp filter: a tenth-order analog function of the power-stage network
    (master volume, phase inverter with its feedback input, output stage, 25 : 1 transformer, loudspeaker and the
    feedback shunt with the Sharp and Rumble controls), at one of two taps.

    Knobs: 0 "Master Select", 1 "Master 1", 2 "Master 2", 3 "Sharp", 4 "Rumble", 5 "SharpCap".

    onParameterValueChange() maps the knobs (in single precision) to the pot legs and the Sharp capacitor, runs the
    generated evaluation of the tap, which writes all 22 analog coefficients (the second filter of a tap to ask with
    the same symbols on one thread, as the other channel instance of an amp chain does, takes the coefficients of the
    thread's last evaluation of that tap instead of running it again), trims the numerator for Sharp settings
    of 0.9 and above, and performs the coefficient update (bilinear transform at the filter's rate, order 10, then
    the listeners). It allocates nothing, takes no lock and makes no system call; beyond that reuse its cost does not
    depend on the values. Runs on one filter must not overlap. */
class BrannochReravuZoduzirirPowerAmpReactive final
    : public PowerAmpFilter<double, 10, 6, TDFII, ZTransformMethod::bilinear>
{
public:
    using Base = PowerAmpFilter<double, 10, 6, TDFII, ZTransformMethod::bilinear>;

    static constexpr int numSymbols = 16;

    /** The inputs of one evaluation. */
    struct Mapping
    {
        float master;               // m, 0.005 .. 0.995
        float sharp;                // s, 0.005 .. 0.995
        float rumble;               // r, 0.1 .. 0.9
        int sharpCapPosition;       // the switch position the SharpCap knob truncates to
        double trim;                // the numerator's factor: 1 below Sharp 0.9, down to 0.905
        double symbols[numSymbols]; // in the order of BrannochReravuZoduzirirPowerAmpTaps::Symbol
    };

    /** Rate (Hz) and tap (0 or 2): knobs 0.5, the reactive default load, loadFactor 1.0, then the coefficient
        function once. */
    BrannochReravuZoduzirirPowerAmpReactive (float sampleRate, OutputTap::Value tap);
    ~BrannochReravuZoduzirirPowerAmpReactive() override;

    void onParameterValueChange() override;
    using Base::onParameterValueChange;

    /** The knob mapping: six knob values, a load record and the source resistance into the symbols and the trim.
        Every knob value, NaN and infinities included, gives finite legs and one of the three capacitors. */
    static Mapping mapKnobs (const float* knobs, const SpeakerReactiveLoad& load, double loadFactor) noexcept;

    /** Runs of the generated tap evaluations on the calling thread since it started (reuses not counted). */
    static int getTapEvaluationsOnThisThread() noexcept;

    /** The mapping of the present knobs and network values. */
    Mapping currentMapping() const noexcept { return mapKnobs (parameters, speakerLoad, loadFactor); }

    /** The network values: positions 1 .. 10 are X0 .. X9 (BrannochReravuZoduzirirLoad), position 0 is never read.
        The owner writes them and then calls onParameterValueChange(). */
    SpeakerReactiveLoad speakerLoad;

    /** X10, the source resistance at the top of the master pot (ohms). */
    double loadFactor;
};

} // namespace VantorLib
