#pragma once

// The amp models' stage filters as the stagefilter command sees them: a table of classes by name, each able to
// build one filter at a rate, a source impedance and knob values, and to report its coefficients and impulse
// responses. Each model adds its classes in its own file (Peavey5150IIStageFilters.cpp, ...), listed in
// stageFilterClasses() in StageFilterCommand.cpp.

#include "Json.h"
#include "Options.h"

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/IIRFilter.h"
#include "VantorLib/filters/ParametricIIRFilter.h"

#include <memory>
#include <string>
#include <vector>

namespace probe
{

/** One built stage filter. */
class StageFilterInstance
{
public:
    virtual ~StageFilterInstance() = default;

    virtual int order() const = 0;
    virtual const double* analogDenominator() const = 0;
    virtual const double* analogNumerator() const = 0;
    virtual const double* digitalDenominator() const = 0;
    virtual const double* digitalNumerator() const = 0;

    /** n samples of the impulse response through the filter's own realisation. */
    virtual std::vector<double> directImpulse (int n) = 0;

    /** n samples of the impulse response through a factorizing wrapper built with the models' settings; throws
        ProbeError for a filter without knobs. */
    virtual std::vector<double> factorizerImpulse (int n) = 0;

    /** Adds what a class reports beyond its coefficients (its derived values); nothing by default. */
    virtual void describe (JsonObject&) const {}
};

/** One class of the table. */
struct StageFilterClass
{
    const char* name;
    int knobCount;                 // 0 for a fixed filter
    bool takesSourceImpedance;     // false: built from the rate alone
    double defaultSourceImpedance; // ohms, the value the model passes
    std::unique_ptr<StageFilterInstance> (*make) (float rate, double zs, const std::vector<float>& knobs);

    /** For a filter built at an output tap with a loudspeaker-load record (--tap, --load) instead of a source
        impedance: the load's values and the builder; null for the other classes. */
    int loadValueCount = 0;
    const double* defaultLoad = nullptr;
    const double* alternativeLoad = nullptr; // --load inuse
    std::unique_ptr<StageFilterInstance> (*makeAtTap) (float rate, int tap, const std::vector<double>& load,
                                                       const std::vector<float>& knobs) = nullptr;
};

/** The classes of every model, in the order the help lists them. */
const std::vector<StageFilterClass>& stageFilterClasses();

/** The 5150 II model's classes (Peavey5150IIStageFilters.cpp). */
void addPeavey5150IIStageFilters (std::vector<StageFilterClass>& table);

/** The Uberschall model's classes (UberschallStageFilters.cpp). */
void addUberschallStageFilters (std::vector<StageFilterClass>& table);
/** The Purple Nightmare's reactive power-amp filter (BrannochReravuZoduzirirPowerAmpFilters.cpp). */
void addBrannochReravuZoduzirirPowerAmpFilters (std::vector<StageFilterClass>& table);
/** The BrannochReravuZoduzirir head's classes (BrannochReravuZoduzirirStageFilters.cpp). */
void addBrannochReravuZoduzirirStageFilters (std::vector<StageFilterClass>& table);
/** The VH4 model's classes (DiezelVH4StageFilters.cpp). */
void addDiezelVH4StageFilters (std::vector<StageFilterClass>& table);
/** The SVT model's classes (AmpegSVTStageFilters.cpp). */
void addAmpegSVTStageFilters (std::vector<StageFilterClass>& table);
/** The Triple Crown model's classes (MesaTripleCrownStageFilters.cpp). */
void addMesaTripleCrownStageFilters (std::vector<StageFilterClass>& table);

//======================================================================================================================
// Adapters for the model files.

/** The coefficient arrays and the direct-form impulse response of a filter held elsewhere. */
template <typename Filter>
class StageFilterView : public StageFilterInstance
{
public:
    int order() const override { return Filter::order; }
    const double* analogDenominator() const override { return filter->getAnalogDenominator(); }
    const double* analogNumerator() const override { return filter->getAnalogNumerator(); }
    const double* digitalDenominator() const override { return filter->getDigitalDenominator(); }
    const double* digitalNumerator() const override { return filter->getDigitalNumerator(); }

    std::vector<double> directImpulse (int n) override
    {
        std::vector<double> out (static_cast<size_t> (n));
        filter->resetMemory();
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t> (i)] = filter->process (i == 0 ? 1.0 : 0.0);
        return out;
    }

protected:
    explicit StageFilterView (Filter* f) : filter (f) {}

    Filter* filter;
};

/** A fixed filter: an IIRFilter subclass. */
template <typename Filter>
class FixedStageFilter final : public StageFilterView<Filter>
{
public:
    explicit FixedStageFilter (std::unique_ptr<Filter> f) : StageFilterView<Filter> (f.get()), owned (std::move (f)) {}

    std::vector<double> factorizerImpulse (int) override
    {
        throw ProbeError ("a fixed filter runs in direct form only (--via direct)");
    }

private:
    std::unique_ptr<Filter> owned;
};

/** A knob-driven filter: a ParametricIIRFilter subclass; Base is its ParametricIIRFilter instantiation, the type
    the models' factorizing wrappers hold. The knobs are set in turn, each with its coefficient update. */
template <typename Filter, typename Base>
class ParametricStageFilter final : public StageFilterView<Filter>
{
public:
    static constexpr int N = Base::order;
    using Wrapper = VantorLib::FilterFactorizerWrapper<double, Base, N>;

    ParametricStageFilter (Filter* f, const std::vector<float>& knobs) : StageFilterView<Filter> (f)
    {
        for (int k = 0; k < static_cast<int> (knobs.size()); ++k)
            f->setParameter (k, knobs[static_cast<size_t> (k)], true);
    }

    ~ParametricStageFilter() override
    {
        if (!wrapper)
            delete this->filter;
    }

    /** Builds the wrapper on first use (it takes the filter over and factorizes its present function). */
    std::vector<double> factorizerImpulse (int n) override
    {
        if (!wrapper)
        {
            VantorLib::AutoPointer<Base> owned (this->filter);
            wrapper = std::make_unique<Wrapper> (owned, Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                                                 Wrapper::RootsSortingPolicy::AscendingMagnitude,
                                                 Wrapper::FilterMemoryResetPolicy::CopyMemory,
                                                 Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);
        }
        std::vector<double> out (static_cast<size_t> (n));
        wrapper->resetMemory();
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t> (i)] = wrapper->process (i == 0 ? 1.0 : 0.0);
        return out;
    }

private:
    std::unique_ptr<Wrapper> wrapper; // owns the filter once built
};

//======================================================================================================================
// Makers for the table entries.

/** A fixed filter built from the rate and the source impedance. */
template <typename Filter>
std::unique_ptr<StageFilterInstance> makeFixedStageFilter (float rate, double zs, const std::vector<float>&)
{
    return std::make_unique<FixedStageFilter<Filter>> (std::make_unique<Filter> (rate, zs));
}

/** A fixed filter built from the rate alone. */
template <typename Filter>
std::unique_ptr<StageFilterInstance> makeRateOnlyStageFilter (float rate, double, const std::vector<float>&)
{
    return std::make_unique<FixedStageFilter<Filter>> (std::make_unique<Filter> (rate));
}

/** A knob-driven filter built from the rate and its stored resistance (a source impedance or a fixed leg). */
template <typename Filter>
std::unique_ptr<StageFilterInstance> makeParametricStageFilter (float rate, double zs, const std::vector<float>& knobs)
{
    using Base = VantorLib::ParametricIIRFilter<double, Filter::order, Filter::numParameters, VantorLib::TDFII,
                                                VantorLib::ZTransformMethod::bilinear>;
    return std::make_unique<ParametricStageFilter<Filter, Base>> (new Filter (rate, zs), knobs);
}

} // namespace probe
