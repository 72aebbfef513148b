#pragma once

#include "VantorLib/core/PackedType.h"
#include "VantorLib/devices/VectorizedTriodeModel.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace VantorLib
{

/** The lead channel's triode cascade of the BrannochReravuZoduzirir head: four gain stages and a direct-coupled cathode
    follower, solved as four ten-node circuits at once, one per lane of a PackedType.

    Lane k holds triode A (solved in full, grid on the lane's input) and triode B (the next stage, in circuit as A's
    load). Lanes 0-2 output node 5 (the grid of the next stage), lane 3 node 7 (the follower's cathode). After every
    process() the caller hands each lane's output to the next lane's input, rounded to float
    (handOverLaneOutputs()), so a signal takes three samples from lane 0's input to lane 3's output.

    Each sample is one damped Newton solve with the shared schedule of NodalNewton (passes of 10, 19, 37 and 1
    iterations at step factors 1, 0.72, 0.5184, 0.373248); the four lanes share the schedule and the convergence
    decision. A sample that does not converge (or a non-finite input) resets the core to its idle point and leaves
    the idle voltages as that sample's node outputs, so that nothing downstream sees a step.

    The members are public, in the order of the record the head embeds; every packed member lies on a 16-byte
    boundary relative to the object (checked below), so the object must be 16-byte aligned. No allocation, lock or
    system call anywhere; process and resetToIdle run on the audio thread, and the core is written only there (the
    head publishes its lead-gain legs through atomics and applies them with setLeadGainLegs at block start). */
template <typename T, int Set>
class BrannochReravuZoduzirirLeadGeminiCore
{
public:
    using Packed = PackedType<T, Set>;
    using DeviceSet = VectorizedTriodeModel<T, Set>;

    static constexpr int numLanes = 4;
    static constexpr int numSlots = 27;
    static constexpr int numNodes = 10;
    static constexpr int numCapacitors = 12;

    /** Slots of the lead-gain potentiometer's legs in lane 0 (conductances, S): node 3 to node 4, node 4 to ground. */
    static constexpr int upperLeadGainLegSlot = 12;
    static constexpr int lowerLeadGainLegSlot = 16;

    /** One node's voltages: the present Newton iterate (scratch within one process call), the converged value of
        the previous sample and that of the sample before it. */
    struct NodeVoltages
    {
        Packed voltages;
        Packed previousVoltages;
        Packed olderVoltages;
    };

    /** Figures of the last sample and a failure count, for tests and benchmarks. */
    struct Diagnostics
    {
        std::int32_t lastIterations = 0; ///< Newton iterations of the last sample (0 for a non-finite input)
        std::int32_t lastPasses = 0;     ///< passes begun in the last sample (1-4; 0 for a non-finite input)
        T lastStepFactor = T (0);        ///< lane 0's step factor at the last iteration
        std::uint64_t failures = 0;      ///< failed samples since construction
        /** Test switch: a non-finite step ends its pass at once (true, the normal behaviour) or the pass runs out
            its budget (false). The outputs and the state are the same either way; only the cost differs. */
        bool skipNonFinitePasses = true;
    };

    /** Builds the core at the given rate with the device sets of its first (A) and second (B) triodes (not owned,
        they must outlive the core), the construction values of the component and idle-voltage tables, output nodes
        5, 5, 5, 7, step factor 0.72, budget 9 and tolerance 0.001f, in the idle state. */
    BrannochReravuZoduzirirLeadGeminiCore (float sampleRate, const DeviceSet& deviceSetA,
                                           const DeviceSet& deviceSetB) noexcept;

    /** Solves one sample with x as the grid voltage of gain stage 1 (lane 0's input); lanes 1-3 take the inputs the
        caller left in `inputs`. The solution is in nodeOutputs afterwards. */
    void process (T x) noexcept;

    /** Back to the idle point: committed voltages at idleVoltages, previous inputs, capacitor currents, inputs and
        node outputs 0. */
    void resetToIdle() noexcept;

    /** Stores the rate; the companion conductances follow from the next iteration, the state stays as it is. */
    void setSampleRate (float newSampleRate) noexcept { sampleRate = newSampleRate; }

    /** Lane 0 of the lead-gain legs (conductances, S); lanes 1-3 keep their direct connection and open circuit. */
    void setLeadGainLegs (T upperLegConductance, T lowerLegConductance) noexcept;

    /** Lane k's output: its output node's voltage after the last sample. */
    T laneOutput (int lane) const noexcept;

    /** The lead signal: lane 3's output in full precision. */
    T leadOutput() const noexcept { return laneOutput (3); }

    /** The caller's hand-over after each process: lane k + 1's input becomes lane k's output rounded to float. */
    void handOverLaneOutputs() noexcept;

    /** The node equations' residuals (A, the sum of the currents into each node) at the node voltages v and lane
        inputs u, with the stored histories (previous voltages and inputs, capacitor currents) and rate. */
    void computeResiduals (const Packed (&v)[numNodes], const Packed& u, Packed (&residuals)[numNodes]) const noexcept;

    const DeviceSet* deviceSetA;
    const DeviceSet* deviceSetB;
    float sampleRate;
    Packed components[numSlots];   ///< supplies (V), conductances (S), capacitances (F) per lane
    Packed idleVoltages[numNodes]; ///< the DC operating point per lane
    Packed previousInputs;         ///< the lane inputs of the previous sample
    NodeVoltages nodeVoltages[numNodes];
    Packed capacitorCurrents[numCapacitors]; ///< each capacitor's current at the previous sample
    Packed inputs;                           ///< this sample's lane inputs: lane 0 from process, 1-3 from the caller
    Packed nodeOutputs[numNodes];            ///< the node voltages of the last sample
    std::uint32_t outputNode[numLanes];
    Packed stepFactor;
    std::int32_t iterationBudget;
    float tolerance;
    Diagnostics diagnostics;

private:
    void newtonStep (const Packed (&v)[numNodes], const Packed& u,
                     const std::array<Packed, numCapacitors>& acrossBefore, Packed (&step)[numNodes]) const noexcept;
    void commit (const Packed (&v)[numNodes], const Packed& u,
                 const std::array<Packed, numCapacitors>& acrossBefore) noexcept;
    void fail() noexcept;
};

extern template class BrannochReravuZoduzirirLeadGeminiCore<double, InstructionSet::sse2>;
extern template class BrannochReravuZoduzirirLeadGeminiCore<double, InstructionSet::portable>;

namespace detail
{
/** Every packed member of the core on a 16-byte boundary relative to the object. */
template <typename Core>
constexpr bool leadCorePackedMembersAligned() noexcept
{
    constexpr std::size_t offsets[] = { offsetof (Core, components),        offsetof (Core, idleVoltages),
                                        offsetof (Core, previousInputs),    offsetof (Core, nodeVoltages),
                                        offsetof (Core, capacitorCurrents), offsetof (Core, inputs),
                                        offsetof (Core, nodeOutputs),       offsetof (Core, stepFactor) };
    for (const std::size_t offset : offsets)
        if (offset % 16 != 0)
            return false;
    return sizeof (typename Core::Packed) % 16 == 0 && sizeof (typename Core::NodeVoltages) % 16 == 0 &&
           alignof (Core) >= 16;
}
} // namespace detail

static_assert (
    detail::leadCorePackedMembersAligned<BrannochReravuZoduzirirLeadGeminiCore<double, InstructionSet::sse2>>());
static_assert (
    detail::leadCorePackedMembersAligned<BrannochReravuZoduzirirLeadGeminiCore<double, InstructionSet::portable>>());

} // namespace VantorLib
