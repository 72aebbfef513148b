// The Purple Nightmare's reactive power-amp filter in the stagefilter command's table: built at an output tap with a
// loudspeaker-load record, reporting its symbols and numerator trim beside its coefficients.

#include "StageFilterClasses.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpReactive.h"

namespace probe
{
namespace
{
using Reactive = VantorLib::BrannochReravuZoduzirirPowerAmpReactive;
using ReactiveBase =
    VantorLib::ParametricIIRFilter<double, 10, 6, VantorLib::TDFII, VantorLib::ZTransformMethod::bilinear>;

/** The filter with its load installed, then its knobs set in turn; reports the mapping of the final knobs. */
class ReactiveInstance final : public StageFilterInstance
{
public:
    // The same pointer goes to both members: inner takes charge of the filter, while the plain
    // copy lets describe() reach the members that the StageFilterInstance interface lacks. The
    // load must already be in the filter, since the knobs are handed on here.
    ReactiveInstance (Reactive* f, const std::vector<float>& knobs)
        : filter (f), inner (std::make_unique<ParametricStageFilter<Reactive, ReactiveBase>> (f, knobs))
    {
    }

    // The coefficient and impulse calls pass straight through to inner; this class adds only what
    // describe() reports.
    int order() const override { return inner->order(); }
    const double* analogDenominator() const override { return inner->analogDenominator(); }
    const double* analogNumerator() const override { return inner->analogNumerator(); }
    const double* digitalDenominator() const override { return inner->digitalDenominator(); }
    const double* digitalNumerator() const override { return inner->digitalNumerator(); }
    std::vector<double> directImpulse (int n) override { return inner->directImpulse (n); }
    std::vector<double> factorizerImpulse (int n) override { return inner->factorizerImpulse (n); }

    void describe (JsonObject& result) const override
    {
        // Taken once, so the symbols, the trim and the knob values reported below belong to the
        // same mapping.
        const Reactive::Mapping mapping = filter->currentMapping();
        // Paired with mapping.symbols by position, so the order matters. The sixteen names must
        // keep pace with numSymbols: too many fail to compile, but too few would leave null
        // pointers at the end.
        static const char* const names[Reactive::numSymbols] = { "Rml", "Rmu", "Rsh", "Rru", "Csh", "X0", "X1", "X2",
                                                                 "X3",  "X4",  "X5",  "X6",  "X7",  "X8", "X9", "X10" };
        JsonObject symbols;
        for (int i = 0; i < Reactive::numSymbols; ++i)
            symbols.add (names[i], mapping.symbols[i]);
        result.add ("tap", static_cast<int> (filter->getOutputTap()));
        result.add ("symbols", symbols);
        result.add ("trim", mapping.trim);
        result.add ("master", static_cast<double> (mapping.master));
        result.add ("sharp", static_cast<double> (mapping.sharp));
        result.add ("rumble", static_cast<double> (mapping.rumble));
        result.add ("sharpCapPosition", mapping.sharpCapPosition);
    }

private:
    Reactive* filter; // owned by inner (or by its factorizing wrapper)
    std::unique_ptr<StageFilterInstance> inner;
};

// The steps depend on their order: check the tap, build the filter, write the load, let the filter
// take it in, then hand the filter over together with the knobs.
std::unique_ptr<StageFilterInstance> makeReactive (float rate, int tap, const std::vector<double>& load,
                                                   const std::vector<float>& knobs)
{
    // Checked before the cast and the allocation, so a rejected number neither becomes an
    // enumerator nor leaves a filter behind.
    if (tap != Reactive::OutputTap::beforePushPull && tap != Reactive::OutputTap::afterPushPull)
        throw ProbeError ("--tap is 0 or 2");
    auto* filter = new Reactive (rate, static_cast<Reactive::OutputTap::Value> (tap));
    // The load list must hold at least numValues entries; its length is not checked here.
    for (int i = 0; i < VantorLib::SpeakerReactiveLoad::numValues; ++i)
        filter->speakerLoad.values[i] = load[static_cast<size_t> (i)];
    // The stores above are plain array writes that the filter cannot notice, so it is told
    // explicitly, before the first knob is set.
    filter->onParameterValueChange();
    return std::make_unique<ReactiveInstance> (filter, knobs);
}
} // namespace

void addBrannochReravuZoduzirirPowerAmpFilters (std::vector<StageFilterClass>& table)
{
    namespace Load = VantorLib::BrannochReravuZoduzirirLoad;
    // The 6 matches the parameter count in ReactiveBase. The usual maker stays null because its
    // signature has no room for a tap or a load; makeAtTap, set below, takes its place.
    StageFilterClass reactive{ "BrannochReravuZoduzirirPowerAmpReactive", 6, false, 0.0, nullptr };
    // The same constant bounds the copy loop in makeReactive, so the table and the loop agree on
    // the length of a load.
    reactive.loadValueCount = VantorLib::SpeakerReactiveLoad::numValues;
    reactive.defaultLoad = Load::reactiveDefault.values;
    reactive.alternativeLoad = Load::nearResistive.values;
    reactive.makeAtTap = makeReactive;
    // The table stores a copy, so every field must be set before this line.
    table.push_back (reactive);
}

} // namespace probe
