// The BrannochReravuZoduzirir head's stage filters in the stagefilter command's table, with the source resistances
// the head gives them: the input and effects-loop filters, the three tone stacks and the TS boost's three filters.

#include "StageFilterClasses.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirFxLoopFilter.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirInputFilter.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTSFilters.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTonestacks.h"

namespace probe
{
namespace
{
// The source resistance and the knobs are left unnamed and ignored. They are in the signature so
// that fixed and parametric filters can share one maker field in the table.
template <typename Filter>
std::unique_ptr<StageFilterInstance> makeFixed (float rate, double, const std::vector<float>&)
{
    return std::make_unique<FixedStageFilter<Filter>> (std::make_unique<Filter> (rate));
}

// The order and the parameter count come from the filter class, while double, TDFII and the
// bilinear transform are fixed here. A filter built on another combination needs a maker of its
// own, as the reactive power-amp filter has.
template <typename Filter>
std::unique_ptr<StageFilterInstance> makeParametric (float rate, double zs, const std::vector<float>& knobs)
{
    using Base = VantorLib::ParametricIIRFilter<double, Filter::order, Filter::numParameters, VantorLib::TDFII,
                                                VantorLib::ZTransformMethod::bilinear>;
    // The filter is passed as a raw pointer here, unlike in makeFixed, which hands over a
    // unique_ptr.
    return std::make_unique<ParametricStageFilter<Filter, Base>> (new Filter (rate, zs), knobs);
}
} // namespace

void addBrannochReravuZoduzirirStageFilters (std::vector<StageFilterClass>& table)
{
    using namespace VantorLib;
    // A row gives the name, the number of knobs, whether a source resistance applies, its default
    // and the maker. The knob count is written by hand and must agree with the class's
    // numParameters, which the maker uses.
    table.push_back ({ "BrannochReravuZoduzirirInputFilter", 1, true,
                       BrannochReravuZoduzirirInputFilter::defaultSourceResistance,
                       makeParametric<BrannochReravuZoduzirirInputFilter> });
    table.push_back (
        { "BrannochReravuZoduzirirFxLoopFilter", 0, false, 0.0, makeFixed<BrannochReravuZoduzirirFxLoopFilter> });
    // The number is the knob count and not the filter order: this tone stack has 5 knobs, yet the
    // model dump reads it with order 4.
    table.push_back ({ "BrannochReravuZoduzirirLeadTonestack", 5, true,
                       BrannochReravuZoduzirirLeadTonestack::defaultSourceResistance,
                       makeParametric<BrannochReravuZoduzirirLeadTonestack> });
    table.push_back ({ "BrannochReravuZoduzirirCrunchTonestack", 5, true,
                       BrannochReravuZoduzirirCrunchTonestack::defaultSourceResistance,
                       makeParametric<BrannochReravuZoduzirirCrunchTonestack> });
    // One knob fewer than the other two tone stacks.
    table.push_back ({ "BrannochReravuZoduzirirCleanTonestack", 4, true,
                       BrannochReravuZoduzirirCleanTonestack::defaultSourceResistance,
                       makeParametric<BrannochReravuZoduzirirCleanTonestack> });
    // Without knobs or source resistance the maker uses nothing but the rate.
    table.push_back (
        { "BrannochReravuZoduzirirTSInputBuffer", 0, false, 0.0, makeFixed<BrannochReravuZoduzirirTSInputBuffer> });
    // Here the flag is true with a default of 0.0, so the constructor still receives a source
    // resistance, by default zero.
    table.push_back (
        { "BrannochReravuZoduzirirTSToneFilter", 1, true, 0.0, makeParametric<BrannochReravuZoduzirirTSToneFilter> });
    table.push_back (
        { "BrannochReravuZoduzirirTSLevelFilter", 1, true, 0.0, makeParametric<BrannochReravuZoduzirirTSLevelFilter> });
}

} // namespace probe
