#pragma once

#include "vantor_core/text/String.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CabViewComponent;

/** The click actions of the cabinet view's buttons and the action of its cabinet menus' items. Each takes the view it
    acts for and reads and writes the view's processor (its current program's metadata under the view's side's keys,
    and its parameters); a slot is 0 for cabinet slot 1 and 1 for slot 2. Message thread. */
namespace CabViewActions
{
/** The next or previous built-in cabinet of the slot ("Cab 1" follows the last one), counted from the number after
    the stored name's first four characters (0 when there is none); then clears the side's amp-cabinet lock, also when
    the processor refused the new name. The slot's source is left as it is. */
void selectNextInternalCabinet (CabViewComponent& view, int slot);
void selectPreviousInternalCabinet (CabViewComponent& view, int slot);

/** The next or previous file of the slot's impulse-response list (wrapping around), while the slot plays a file and
    its current file is in the list with at least one other. A file the processor refuses brings up the error alert
    and leaves the stored path; an accepted one is shown in the slot's selector without a change message. */
void selectNextExternalIR (CabViewComponent& view, int slot);
void selectPreviousExternalIR (CabViewComponent& view, int slot);

/** The slot's source: its built-in cabinet (Model 0) or its impulse-response file (Model 1), one change gesture. */
void selectInternalCabinetSource (CabViewComponent& view, int slot);
void selectExternalIRSource (CabViewComponent& view, int slot);

/** The clicked link button's toggle state, as a bool, under the side's key for the link ("CabsLinkDistance",
    "CabsLinkHPF" or "CabsLinkLPF"). */
void storeCabinetLink (CabViewComponent& view, const Vantor::String& linkKey, juce::Button& button);

/** The built-in cabinet picked from a cabinet menu: item id 100 + i names the i-th built-in cabinet. The slot switches
    to its built-in cabinet (no gesture), takes that cabinet and the side's amp-cabinet lock is cleared, in that order.
    Ids below 100 or beyond the last cabinet do nothing. */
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
