#pragma once

// The amp models of the property suites, one row each: how to build the wrapper, the rate it runs at, the amp
// simulator's fixed settings, the output bound and the statistics the suites read. A new amp model adds its row.

#include "models/AmpegSVT.h"
#include "models/BognerUberschall.h"
#include "models/BrannochReravuZoduzirir.h"
#include "models/DiezelVH4.h"
#include "models/MesaTripleCrown.h"
#include "models/Peavey5150II.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tessivar::test
{

/** Newton iterations of a model's full-Newton stages since the last call: solves, iterations and the worst solve,
    summed over the stages (worst: the largest of any). */
struct NewtonCounts
{
    std::int64_t solves = 0;
    std::int64_t iterations = 0;
    int worst = 0;
};

/** The Newton statistics of the given full-Newton stages of a model (its getNewtonStage numbering). */
template <typename Model>
NewtonCounts takeNewtonCountsOf (Model& model, std::initializer_list<int> stages)
{
    NewtonCounts counts;
    for (int stage : stages)
    {
        const auto c = model.getNewtonStage (stage).takeIterationCount();
        counts.solves += c.solves;
        counts.iterations += c.iterations;
        counts.worst = std::max (counts.worst, c.worst);
    }
    return counts;
}

struct AmpModelRow
{
    using Wrapper = ::AudioProcessorLite<double>;

    std::string name;
    /** The wrapper at a rate. */
    std::function<std::unique_ptr<Wrapper> (float)> make;
    /** The rate of the model's amp chain in the application (the base rate times its oversampling). */
    float nativeRate;
    /** The amp simulator's fixed settings (index, value), applied once at construction. */
    std::vector<std::pair<int, float>> fixedSettings;
    /** The chains the model has ("Channel" index and its values); empty for one chain. */
    int channelIndex;
    /** 4 B+ |output gain|: no output sample may exceed it. */
    double outputBound;
    /** The gain knob of the THD check. */
    int gainIndex;
    /** The Newton statistics of the full-Newton stages since the last call (the count starts again). */
    std::function<NewtonCounts (Wrapper&)> takeNewtonCounts;
    /** A selector the hot renders leave at its default: its other position runs no chain (-1: none). */
    int heldSelectorIndex = -1;
};

/** Test names and failure messages show a row by its model's name. */
inline void PrintTo (const AmpModelRow& row, std::ostream* stream)
{
    *stream << row.name;
}

inline const std::vector<AmpModelRow>& ampModelRows()
{
    static const std::vector<AmpModelRow> rows = {
        { "Peavey5150II",
          [] (float rate) { return std::make_unique<Vantor::Peavey5150II> (rate); },
          176400.0f,
          { { 9, 0.655f } },
          -1,
          4.0 * 480.0 * 0.000418,
          1,
          [] (::AudioProcessorLite<double>& w)
          {
              auto& model = static_cast<Vantor::Peavey5150II&> (w).getModel();
              return takeNewtonCountsOf (model, { 1, 2, 4 });
          } },
        { "DiezelVH4",
          [] (float rate) { return std::make_unique<Vantor::DiezelVH4> (rate); },
          176400.0f,
          {},
          1,
          4.0 * 463.0 * 0.005,
          2,
          [] (::AudioProcessorLite<double>& w)
          {
              auto& model = static_cast<Vantor::DiezelVH4&> (w).getModel();
              return takeNewtonCountsOf (model, { 0, 1, 2 });
          } },
        { "BognerUberschall",
          [] (float rate) { return std::make_unique<Vantor::BognerUberschall> (rate); },
          176400.0f,
          { { 1, 1.0f }, { 15, 0.59f } },
          1,
          4.0 * 525.0 * 0.00075,
          8,
          [] (::AudioProcessorLite<double>&) { return NewtonCounts{}; } }, // no full-Newton stage
        { "BrannochReravuZoduzirir",
          [] (float rate)
          {
              // The amp simulator's route: built at 44.1 kHz, then brought to the rate.
              auto w = std::make_unique<Vantor::BrannochReravuZoduzirir> (44100.0f);
              w->setSampleRate (rate);
              return w;
          },
          176400.0f,
          {},
          1,
          4.0 * 504.0 * 0.05,
          13,
          [] (::AudioProcessorLite<double>& w)
          {
              const auto c = static_cast<Vantor::BrannochReravuZoduzirir&> (w).getModel().takeSolverCounts();
              return NewtonCounts{ c.solves, c.iterations, c.worst };
          } },
        { "MesaTripleCrown",
          [] (float rate) { return std::make_unique<Vantor::MesaTripleCrown> (rate); },
          176400.0f,
          { { 19, 0.266f } },
          1,
          4.0 * 475.0 * 0.02,
          2,
          [] (::AudioProcessorLite<double>& w)
          {
              auto& model = static_cast<Vantor::MesaTripleCrown&> (w).getModel();
              return takeNewtonCountsOf (model, { 1, 2 });
          } },
        { "AmpegSVT",
          [] (float rate) { return std::make_unique<Vantor::AmpegSVT> (rate); },
          176400.0f,
          {},
          -1,
          // The power pair gives at most 2 B+ after its DC blocker; 2 more for the Ultra Low and block filters'
          // time-domain gains; the Ultra Low and Ultra High output gains.
          4.0 * 463.0 * 4.0 * 1.4125 * 1.75 * 0.001,
          3,
          [] (::AudioProcessorLite<double>&) { return NewtonCounts{}; }, // no full-Newton stage
          1 },
    };
    return rows;
}

} // namespace tessivar::test
