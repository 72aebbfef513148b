#include "graphics/CabViewActions.h"

#include "graphics/CabViewComponent.h"

namespace CabViewActions
{
std::function<void (const Call&)> observerForTests;

void noteForTests (const Call& call)
{
    if (observerForTests)
        observerForTests (call);
}

void selectNextInternalCabinet (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectNextInternalCabinet", &view, slot, {}, nullptr });
}

void selectPreviousInternalCabinet (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectPreviousInternalCabinet", &view, slot, {}, nullptr });
}

void selectNextExternalIR (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectNextExternalIR", &view, slot, {}, nullptr });
}

void selectPreviousExternalIR (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectPreviousExternalIR", &view, slot, {}, nullptr });
}

void selectInternalCabinetSource (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectInternalCabinetSource", &view, slot, {}, nullptr });
}

void selectExternalIRSource (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectExternalIRSource", &view, slot, {}, nullptr });
}

void storeCabinetLink (CabViewComponent& view, const Vantor::String& linkKey, juce::Button& button)
{
    noteForTests ({ "storeCabinetLink", &view, -1, linkKey, &button });
}

void selectBuiltInCabinet (CabViewComponent& view, int slot, int itemId)
{
    noteForTests ({ "selectBuiltInCabinet", &view, slot, {}, nullptr, itemId });
}
} // namespace CabViewActions
