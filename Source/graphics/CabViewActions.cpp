#include "graphics/CabViewActions.h"

#include "PluginProcessor/PluginProcessor.h"
#include "core/CabSimulator.h"
#include "graphics/CabViewComponent.h"
#include "vantor_core/files/File.h"
#include "vantor_core/text/CharactersConversion.h"
#include "vantor_core/variant/Variant.h"

// Inside the actions' namespace: the editor's unity build compiles other files' helpers beside these.
namespace CabViewActions
{
namespace
{
using CabParameter = TessivarAudioProcessor::Parameter;

/** The processor index of a slot's source parameter (below 0.5 the built-in cabinet plays, from 0.5 on the file). */
int sourceParameterIndex (const CabViewComponent& view, int slot)
{
    if (view.getSide() == 0)
        return slot == 0 ? CabParameter::cabAModel : CabParameter::cabA2Model;
    return slot == 0 ? CabParameter::cabBModel : CabParameter::cabB2Model;
}

int builtInCabinetCount()
{
    return CabSimulator::CabinetHandler::getInstance().getBuiltInIrs().size();
}

/** The number of a stored cabinet name: the integer after its first four characters ("Cab "), leading blanks skipped
    and read up to the first character that cannot continue it, clamped to the int range; 0 for a value that is no
    text, a text of four characters or fewer, or one with no number there. */
int storedCabinetNumber (const Vantor::Variant& value)
{
    if (!value.isString())
        return 0;
    const Vantor::String& name = value.stringValue();
    if (name.length() <= 4)
        return 0;
    return Vantor::Characters::Conversion::toNumber<int> (name.substring (4).getCharPointer());
}

/** Writes the slot's built-in cabinet stepped one forward or back, then releases the side's lock. A number outside
    1..count steps into a name the processor refuses in one direction (as "Cab 200" back gives "Cab 199"): that click
    only releases the lock. No overflow: forward adds 1 only below the count, backward subtracts 1 only from 2 up. */
void stepInternalCabinet (CabViewComponent& view, int slot, bool forward)
{
    TessivarAudioProcessor& processor = view.processor;
    const Vantor::String& key = view.getAudioProcessorMetadataKey (
        slot == 0 ? CabSimulator::Metadata::InternalCabinet : CabSimulator::Metadata::InternalCabinet2);
    const int n = storedCabinetNumber (processor.getMetadataValue (key));
    const int count = builtInCabinetCount();
    const int m = forward ? (n < count ? n + 1 : 1) : (n >= 2 ? n - 1 : count);

    (void)processor.setMetadataValue (key, Vantor::Variant (Vantor::String ("Cab ").concat (Vantor::String (m, "%i"))));
    (void)processor.setMetadataValue (view.getAudioProcessorMetadataKey (CabSimulator::Metadata::AmpLock),
                                      Vantor::Variant (false));
    view.repaint();
}

void stepExternalIR (CabViewComponent& view, int slot, bool forward)
{
    TessivarAudioProcessor& processor = view.processor;

    // 1. Nothing while the slot plays its built-in cabinet.
    if (processor.getParameters().getUnchecked (sourceParameterIndex (view, slot))->getValue() < 0.5f)
        return;

    // 2-3. The path made absolute (placeholders expanded) before it is compared, byte for byte.
    const Vantor::String& key = view.getAudioProcessorMetadataKey (slot == 0 ? CabSimulator::Metadata::IRPath
                                                                             : CabSimulator::Metadata::IRPath2);
    const Vantor::Variant stored = processor.getMetadataValue (key);
    const Vantor::File current (stored.isString() ? stored.stringValue() : Vantor::String (""));
    const Vantor::Array<Vantor::File>& files = slot == 0 ? view.externalIR1Files : view.externalIR2Files;
    int k = -1;
    for (int i = 0; i < files.getSize() && k < 0; ++i)
        if (files[i] == current)
            k = i;
    if (k < 0 || files.getSize() < 2)
        return;

    // 4.
    const int last = files.getSize() - 1;
    const int j = forward ? (k == last ? 0 : k + 1) : (k == 0 ? last : k - 1);

    // 5-6. The processor reads the file here; its check opens nothing that could block (a FIFO, a device).
    const Vantor::Variant path (files[j].getFullPath());
    if (processor.setMetadataValue (key, path).isOk())
        (slot == 0 ? view.externalIR1Selector : view.externalIR2Selector)
            .setSelectedId (1000 + j, juce::dontSendNotification);
    else
        view.showIRLoadingErrorAlert (slot); // modal: nothing may follow that uses the view
}

void selectSource (CabViewComponent& view, int slot, float value)
{
    juce::AudioProcessorParameter& source =
        *view.processor.getParameters().getUnchecked (sourceParameterIndex (view, slot));
    source.beginChangeGesture();
    source.setValueNotifyingHost (value);
    source.endChangeGesture();
    view.repaint();
}
} // namespace

std::function<void (const Call&)> observerForTests;

void noteForTests (const Call& call)
{
    if (observerForTests)
        observerForTests (call);
}

void selectNextInternalCabinet (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectNextInternalCabinet", &view, slot, {}, nullptr });
    stepInternalCabinet (view, slot, true);
}

void selectPreviousInternalCabinet (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectPreviousInternalCabinet", &view, slot, {}, nullptr });
    stepInternalCabinet (view, slot, false);
}

void selectNextExternalIR (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectNextExternalIR", &view, slot, {}, nullptr });
    stepExternalIR (view, slot, true);
}

void selectPreviousExternalIR (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectPreviousExternalIR", &view, slot, {}, nullptr });
    stepExternalIR (view, slot, false);
}

void selectInternalCabinetSource (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectInternalCabinetSource", &view, slot, {}, nullptr });
    selectSource (view, slot, 0.0f);
}

void selectExternalIRSource (CabViewComponent& view, int slot)
{
    noteForTests ({ "selectExternalIRSource", &view, slot, {}, nullptr });
    selectSource (view, slot, 1.0f);
}

void storeCabinetLink (CabViewComponent& view, const Vantor::String& linkKey, juce::Button& button)
{
    noteForTests ({ "storeCabinetLink", &view, -1, linkKey, &button });
    // The click has already flipped the button.
    (void)view.processor.setMetadataValue (view.getAudioProcessorMetadataKey (linkKey),
                                           Vantor::Variant (button.getToggleState()));
    view.repaint();
}

void selectBuiltInCabinet (CabViewComponent& view, int slot, int itemId)
{
    noteForTests ({ "selectBuiltInCabinet", &view, slot, {}, nullptr, itemId });
    const auto& builtIns = CabSimulator::CabinetHandler::getInstance().getBuiltInIrs();
    const int index = itemId - 100;
    if (itemId < 100 || index >= builtIns.size())
        return;
    const Vantor::String name = builtIns.getKeyAt (index);

    TessivarAudioProcessor& processor = view.processor;
    // Outside a gesture: the switch to the built-in cabinet leaves no undo step of its own.
    processor.getParameters().getUnchecked (sourceParameterIndex (view, slot))->setValueNotifyingHost (0.0f);
    (void)processor.setMetadataValue (
        view.getAudioProcessorMetadataKey (slot == 0 ? CabSimulator::Metadata::InternalCabinet
                                                     : CabSimulator::Metadata::InternalCabinet2),
        Vantor::Variant (name));
    (void)processor.setMetadataValue (view.getAudioProcessorMetadataKey (CabSimulator::Metadata::AmpLock),
                                      Vantor::Variant (false));
}
} // namespace CabViewActions
