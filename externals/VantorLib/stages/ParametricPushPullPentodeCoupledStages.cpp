/*
 * Keeps a push-pull pair with its own two tubes for every pentode type, so that choosing a type
 * only changes the index process uses. Rate changes, resets and idle states therefore go to all
 * pairs, not just the selected one. The owner loads tables through getPair and then calls
 * refreshIdleState, which skips pairs whose tables are incomplete.
 */
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include <cmath>

namespace VantorLib
{

ParametricPushPullPentodeCoupledStages::ParametricPushPullPentodeCoupledStages (
    const PushPullPentodeCoupledStagesComponents& components, PentodeType::Value, double idleGridVoltage, double rate,
    double, bool, bool)
    : sampleRate (std::isfinite (rate) && rate > 0.0 ? rate : 44100.0), bias (idleGridVoltage)
{
    for (int k = 0; k < PentodeType::count; ++k)
        biasOffsets[k] = typeBiasOffsets[k];

    for (int k = 0; k < PentodeType::count; ++k)
    {
        // Both law sets must exist before the pair, which is built on their models; the slot's raw
        // pointers stay valid because the slot owns the sets.
        TypeSlot& slot = types[k];
        slot.push = new PentodeLawSet (pentodeTypeConstants[k], pushPentodeFactor, pushPentodeGridLaw);
        slot.pull = new PentodeLawSet (pentodeTypeConstants[k], pullPentodeFactor, pullPentodeGridLaw);
        slot.models = { &slot.push->model, &slot.pull->model };
        slot.pair = new PushPullPentodeCoupledStages (components, *slot.models.push, *slot.models.pull, rate);
    }

    // No table is loaded yet, so this changes nothing; the owner calls it again once it has loaded its tables.
    refreshIdleState();
}

void ParametricPushPullPentodeCoupledStages::setSampleRate (double rate) noexcept
{
    if (!(std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate = rate;
    for (TypeSlot& slot : types)
        if (slot.pair)
            slot.pair->setSampleRate (rate);
}

void ParametricPushPullPentodeCoupledStages::refreshIdleState() noexcept
{
    // Each value is loaded once, before the loop, so all pairs settle on the same bias and trims.
    const double idle = bias.load (std::memory_order_relaxed);
    const double push = pushTrim.load (std::memory_order_relaxed);
    const double pull = pullTrim.load (std::memory_order_relaxed);
    const double common = commonTrim.load (std::memory_order_relaxed);
    for (int k = 0; k < PentodeType::count; ++k)
    {
        PushPullPentodeCoupledStages* pair = types[k].pair.get();
        if (pair == nullptr)
            continue;
        const PushPullPentodeStage& p = pair->getPushStage();
        const PushPullPentodeStage& q = pair->getPullStage();
        // One missing table on either side is enough to skip the pair, which then keeps the idle
        // state it had.
        if (p.getPlateVoltageTable() == nullptr || p.getScreenCurrentTable() == nullptr ||
            q.getPlateVoltageTable() == nullptr || q.getScreenCurrentTable() == nullptr)
            continue;
        // These are the sums process forms at zero drive. With bias -40, push trim 1, common trim
        // 0.5 and an offset of -12, push idles at -40 + 1 + (-12 + 0.5) = -50.5 V.
        pair->setIdleState (idle + push + (biasOffsets[k] + common), idle + pull + (biasOffsets[k] + common));
    }
}

void ParametricPushPullPentodeCoupledStages::resetMemory() noexcept
{
    // Pairs that are not selected still hold the memory of their last use, so they are cleared
    // too.
    for (TypeSlot& slot : types)
        if (slot.pair)
            slot.pair->resetMemory();
}

PushPullPentodeCoupledStages* ParametricPushPullPentodeCoupledStages::getPair (int type) noexcept
{
    // The range test comes first because the index goes straight into the array. The slot keeps
    // ownership of the returned pair.
    return type >= 0 && type < PentodeType::count ? types[type].pair.get() : nullptr;
}

const PushPullPentodeCoupledStages* ParametricPushPullPentodeCoupledStages::getPair (int type) const noexcept
{
    return type >= 0 && type < PentodeType::count ? types[type].pair.get() : nullptr;
}

} // namespace VantorLib
