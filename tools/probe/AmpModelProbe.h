// The shared part of the amp-model subcommands (probe model Peavey5150II, probe model DiezelVH4, ...): the render
// through a wrapper with parameter values set before the render and events applied between blocks, and the JSON
// pieces of the dumps (records, filters, factorizers, full-Newton stages, the power stage and its curve tables).

#pragma once

#include "Commands.h"
#include "Json.h"

#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"
#include "VantorLib/tables/SplineTable.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace probe::ampmodel
{

inline std::vector<double> values (const double* array, int count)
{
    return std::vector<double> (array, array + count);
}

template <typename Filter>
JsonObject filterDump (const char* className, const Filter& filter, int order, double zs, bool hasZs)
{
    JsonObject result;
    result.add ("class", className)
        .add ("order", order)
        .add ("rate", static_cast<double> (filter.getSampleRate()))
        .add ("analogDenominator", values (filter.getAnalogDenominator(), order + 1))
        .add ("analogNumerator", values (filter.getAnalogNumerator(), order + 1))
        .add ("digitalDenominator", values (filter.getDigitalDenominator(), order + 1))
        .add ("digitalNumerator", values (filter.getDigitalNumerator(), order + 1));
    if (hasZs)
        result.add ("Zs", zs);
    return result;
}

template <typename Factorizer>
JsonObject factorizedDump (const char* className, const Factorizer& factorizer, int order, double zs)
{
    const auto& filter = *factorizer.getFilter();
    JsonObject result = filterDump (className, filter, order, zs, true);
    std::vector<double> knobs;
    for (int k = 0; k < filter.getNumParameters(); ++k)
        knobs.push_back (filter.getParameter (k));
    JsonObject f;
    f.add ("crossfadeLength", factorizer.getCrossfadeLength())
        .add ("rate", static_cast<double> (factorizer.getSampleRate()))
        .add ("pending", factorizer.hasPendingCoefficients())
        .add ("crossfading", factorizer.isCrossfading())
        .add ("sections", factorizer.getActiveCount());
    result.add ("knobs", knobs).add ("factorizer", f);
    return result;
}

inline std::vector<double> nodes (const VantorLib::HDFullyBypassedCathodeTriodeStage::NodeVoltages& v)
{
    return { v.vg, v.vp, v.vk, v.vo };
}

inline JsonObject newtonDump (const VantorLib::HDFullyBypassedCathodeTriodeStage& s)
{
    const auto& h = s.getHistories();
    JsonObject result;
    result.add ("outputImpedance", s.getOutputImpedance())
        .add ("outputScale", s.getOutputScale())
        .add ("rate", s.getSampleRate())
        .add ("idle", nodes (s.getInitialNodeVoltages()))
        .add ("last", nodes (s.getNodeVoltages()))
        .add ("previous", nodes (s.getPreviousNodeVoltages()))
        .add ("companions", std::vector<double>{ h.gridPlate, h.cathode, h.coupling });
    return result;
}

template <typename Stage>
JsonObject triodeDump (const Stage& s)
{
    JsonObject result;
    result.add ("outputImpedance", s.getOutputImpedance())
        .add ("gridResistance", s.getGridResistance())
        .add ("plateResistance", s.getPlateResistance())
        .add ("cathodeResistance", s.getCathodeResistance())
        .add ("plateLoadResistance", s.getPlateLoadResistance())
        .add ("supplyVoltage", s.getSupplyVoltage())
        .add ("outputScale", s.getOutputScale())
        .add ("rate", s.getSampleRate());
    return result;
}

inline JsonObject tableDump (const VantorLib::SplineTable* table)
{
    JsonObject result;
    if (table == nullptr)
        return result.add ("count", 0);
    const auto& t = table->interpolator;
    const int n = t.getCount();
    return result.add ("count", n)
        .add ("firstX", t.getX()[0])
        .add ("lastX", t.getX()[n - 1])
        .add ("step", t.getX()[1] - t.getX()[0])
        .add ("firstY", t.getY()[0]);
}

inline JsonObject powerDump (const VantorLib::ParametricPushPullPentodeCoupledStages& p)
{
    JsonObject result;
    result.add ("mainBias", p.bias.load())
        .add ("pushBias", p.pushTrim.load())
        .add ("pullBias", p.pullTrim.load())
        .add ("biasOffset", p.commonTrim.load())
        .add ("pullGain", p.pullDriveFactor.load())
        .add ("type", static_cast<int> (p.selectedType.load()))
        .add ("rate", p.getSampleRate());
    JsonObject curves;
    const char* names[] = { "el34", "gc6l6", "kt88", "kt77" };
    for (int type = 0; type < 4 && p.getPair (type)->hasPlateVoltageTables(); ++type)
    {
        const auto* pair = p.getPair (type);
        JsonObject sides;
        for (int side = 0; side < 2; ++side)
        {
            const auto& stage = side == 0 ? pair->getPushStage() : pair->getPullStage();
            JsonObject tables;
            tables.add ("gridCurrent", tableDump (stage.getGridCurrentTable()))
                .add ("screenCurrent", tableDump (stage.getScreenCurrentTable()))
                .add ("plateVoltage", tableDump (stage.getPlateVoltageTable()));
            sides.add (side == 0 ? "push" : "pull", tables);
        }
        curves.add (names[type], sides);
    }
    return result.add ("curves", curves);
}

/** The records of a lite processor as a JSON array of {index, value, default, name}. */
template <typename Processor>
std::string recordsText (const Processor& m)
{
    std::string text = "[";
    for (int i = 0; i < m.getNumParameters(); ++i)
    {
        const auto* r = m.getParameterRecord (i);
        JsonObject record;
        record.add ("index", static_cast<int> (r->index))
            .add ("value", static_cast<double> (r->value.load()))
            .add ("default", static_cast<double> (r->defaultValue));
        if (r->name != nullptr)
            record.add ("name", r->name);
        text += (i == 0 ? "" : ",") + record.text();
    }
    return text + "]";
}

/** The dump's text of a model: its records (an array of objects), then the given extra members, then the model's
    rate, mode, channel and output gain, its filters, stages and power stage. */
template <typename Model>
std::string modelDumpText (const Model& m, const std::string& extraMembers, const JsonObject& filters,
                           const JsonObject& stages)
{
    JsonObject result;
    result.add ("rate", static_cast<double> (m.getSampleRate()))
        .add ("mode", static_cast<int> (m.getProcessingMode()))
        .add ("channel", m.getChannel())
        .add ("outputGain", m.getOutputGain())
        .add ("filters", filters)
        .add ("stages", stages)
        .add ("power", powerDump (m.getPowerStage()));
    return "{\"records\": " + recordsText (m) + ", " + extraMembers + result.text().substr (1);
}

/** The wrapper as the render sees it: set a parameter, process a block in place, write the dump's text. */
struct RenderTarget
{
    std::function<void (int, float)> setParameter;
    std::function<void (double*, int)> process;
    std::function<std::string()> dump;
};

/** The render target of a wrapper type built at the rate; dump (const Wrapper&) gives the dump's text. */
template <typename Wrapper, typename Dump>
std::function<RenderTarget (float)> wrapperTarget (Dump dump)
{
    return [dump] (float rate)
    {
        auto wrapper = std::make_shared<Wrapper> (rate);
        return RenderTarget{ [wrapper] (int i, float v) { wrapper->setParameterValue (i, v); },
                             [wrapper] (double* x, int n) { wrapper->processMono (x, x, n); },
                             [wrapper, dump] { return dump (*wrapper); } };
    };
}

/** Parses "probe model NAME [--set i=v]... [--events F] [--block N] [--dump F] in.wav out.wav", builds the
    target at the file's rate with make, sets the values, writes the dump, renders and prints the summary. */
int runLiteModelRender (const std::vector<std::string>& arguments, const char* modelName,
                        const std::function<RenderTarget (float)>& make);

} // namespace probe::ampmodel
