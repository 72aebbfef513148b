#pragma once

#include "vantor_core/text/String.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CabViewComponent;

/** The click actions of the cabinet view's buttons. Each takes the view it acts for; a slot is 0 for cabinet slot 1 and
    1 for slot 2. Message thread.

    So far they do nothing but tell the observer below that they ran. */
namespace CabViewActions
{
/** The next or previous built-in cabinet of the slot; clears the side's amp-cabinet lock. */
void selectNextInternalCabinet (CabViewComponent& view, int slot);
void selectPreviousInternalCabinet (CabViewComponent& view, int slot);

/** The next or previous impulse-response file of the slot's file list, while the slot plays a file. */
void selectNextExternalIR (CabViewComponent& view, int slot);
void selectPreviousExternalIR (CabViewComponent& view, int slot);

/** The slot's source: its built-in cabinet (Model 0) or its impulse-response file (Model 1). */
void selectInternalCabinetSource (CabViewComponent& view, int slot);
void selectExternalIRSource (CabViewComponent& view, int slot);

/** The clicked link button's toggle state, as a bool, under the side's key for the link ("CabsLinkDistance",
    "CabsLinkHPF" or "CabsLinkLPF"). */
void storeCabinetLink (CabViewComponent& view, const Vantor::String& linkKey, juce::Button& button);

/** The built-in cabinet picked from a cabinet menu (ids of 100 and more). */
void selectBuiltInCabinet (CabViewComponent& view, int slot, int itemId);

/** One action as it ran: its name, its slot (-1 when it takes none), its link key and its button (when it takes
    them). */
struct Call
{
    const char* action = "";
    const CabViewComponent* view = nullptr;
    int slot = -1;
    Vantor::String key;
    const juce::Button* button = nullptr;
    /** The menu item's id, for selectBuiltInCabinet (else 0). */
    int itemId = 0;
};

/** Told of every action and selector refresh that runs, when set. For tests. */
extern std::function<void (const Call&)> observerForTests;

/** Tells the observer, when there is one. */
void noteForTests (const Call& call);
} // namespace CabViewActions
