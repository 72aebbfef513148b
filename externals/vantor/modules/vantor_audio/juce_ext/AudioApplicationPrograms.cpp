/*
 * Switches the current program or bank and places a restored program in the bank list. The setters
 * ignore an unknown name or an index out of range, flush the parameter mirror while the old
 * selection still holds, and only then move the index. reloadCurrentProgram then carries the new
 * program outwards: mirror, host parameters, metadata hooks, MIDI bindings, and last a cleared
 * undo history. Placing a restored program changes the banks and the mirror but does not run that
 * reload.
 */
#include "vantor_audio/juce_ext/AudioApplication.h"

#include <algorithm>

namespace Vantor::juce_ext
{

void AudioApplication::setCurrentProgram (int index, bool force)
{
    ProgramBankAggregator& banks = getProgramBanks();
    if (!banks.hasDefaultProgramBank())
        return;

    ProgramBank& bank = banks.getDefaultProgramBank();
    // A bank keeps its own program index, so after a bank switch the wanted index may already be
    // the current one. With force the reload still happens, which the user-selected preset action
    // of the MIDI bindings relies on.
    if (!force && index == bank.getDefaultProgramIndex())
        return;
    if (index < 0 || index >= bank.size())
        return;

    // Must come before the index moves, so that pending mirror values are settled while the
    // outgoing program is still the current one.
    flushParameterMirror();
    bank.setDefaultProgramIndex (index);
    reloadCurrentProgram();
    onCurrentProgramChange();
}

void AudioApplication::setCurrentProgram (const String& name, bool force)
{
    ProgramBankAggregator& banks = getProgramBanks();
    if (!banks.hasDefaultProgramBank())
        return;

    const int index = banks.getDefaultProgramBank().getProgramIndex (name);
    if (index >= 0)
        setCurrentProgram (index, force);
}

void AudioApplication::setCurrentBank (int index, bool reload)
{
    ProgramBankAggregator& banks = getProgramBanks();
    if (index == banks.getDefaultProgramBankIndex())
        return;
    if (index < 0 || index >= banks.size())
        return;

    flushParameterMirror();
    banks.setDefaultProgramBankIndex (index);
    // Without a reload only the mirror follows the new bank: host parameters are not set, metadata
    // and MIDI bindings are not applied, and the undo history stays.
    if (reload)
        reloadCurrentProgram();
    else
        refreshParameterMirror();
    onCurrentProgramChange();
}

void AudioApplication::setCurrentBank (const String& name, bool reload)
{
    const int index = getProgramBanks().getProgramBankIndex (name);
    if (index >= 0)
        setCurrentBank (index, reload);
}

void AudioApplication::reloadCurrentProgram()
{
    refreshParameterMirror();

    // The program is looked up again after every hook: a hook may change the bank list.
    if (Program* program = findCurrentProgram())
    {
        const juce::Array<juce::AudioProcessorParameter*>& hostParameters = getParameters();
        // The two lists may differ in length, so only the common part is pushed: 10 program values
        // against 8 host parameters sets indices 0 to 7.
        const int count = std::min (program->getNumParameters(), hostParameters.size());
        for (int i = 0; i < count; ++i)
        {
            Program* current = findCurrentProgram();
            if (current == nullptr || i >= current->getNumParameters())
                break;
            const float value = current->getParameterValue (i);
            hostParameters[i]->setValueNotifyingHost (value);
            onParameterValueChanged (i, value);
        }
    }

    if (Program* program = findCurrentProgram())
    {
        // Held by value, so the loop does not walk the program's own map while the hooks run.
        const Program::MetadataMap entries = program->getMetadata();
        for (const auto& entry : entries)
        {
            const ParametricComponent::Metadata& metadata = entry.getValue();
            // The first hook can refuse an entry; the second is called only for accepted ones.
            if (onMetadataValueChangeRequested (metadata.name, metadata.value).isOk())
                onMetadataValueChanged (metadata.name, metadata.value);
        }
    }

    if (Program* program = findCurrentProgram())
        applyPresetMidiBindings (*program);

    // Recorded actions hold values of the program that was current before; left in place, an undo
    // would write them into the new one. It comes last so that anything recorded during the reload
    // goes too.
    undoRedoHandler.resetHistory();
}

void AudioApplication::refreshProgramBanksRetainingState (Program& program)
{
    placeRestoredProgram (program, true);
}

void AudioApplication::placeRestoredProgram (Program& program, bool renameDefaults)
{
    if (renameDefaults)
    {
        if (program.getBankName() == String ("Default"))
            program.setBankName (newNameForStoredDefaultBank);
        if (program.getName() == String ("Default"))
            program.setName (newNameForStoredDefaultProgram); // a read-only program keeps its name
    }

    flushParameterMirror();

    ProgramBankAggregator& banks = getProgramBanks();
    const int bankIndex = banks.getProgramBankIndex (program.getBankName());
    if (bankIndex >= 0)
    {
        banks.setDefaultProgramBankIndex (bankIndex);
        ProgramBank& bank = banks.getProgramBank (bankIndex);
        const int programIndex = bank.getProgramIndex (program.getName());
        // A program of that name already in the bank takes over the restored settings in place, so
        // no duplicate is added. Otherwise the restored program joins the bank as a temporary one.
        if (programIndex >= 0)
        {
            bank.setDefaultProgramIndex (programIndex);
            bank.getProgram (programIndex).copySettingsFrom (program);
        }
        else
        {
            program.setTemporary (true);
            program.setReadOnly (false);
            bank.addProgram (program, true);
        }
    }
    else if (banks.hasDefaultProgramBank())
    {
        program.setTemporary (true);
        // Has to precede the renaming below: a read-only program keeps its name, and the loop ends
        // only once the name changes.
        program.setReadOnly (false);
        ProgramBank& bank = banks.getDefaultProgramBank();
        // The suffix is added until the name is free: with "Lead" and "Lead 2" both taken, the
        // program becomes "Lead 2 2".
        while (bank.containsProgram (program.getName()))
            program.setName (program.getName() + " 2");
        bank.addProgram (program, true);
    }

    refreshParameterMirror();
}

Result AudioApplication::updateProgramToLatestVersion (Program& program)
{
    return onUpdateProgramToLatestVersion (program);
}

Result AudioApplication::updateProgramBankToLatestVersion (ProgramBank& bank)
{
    return onUpdateProgramBankToLatestVersion (bank);
}

const Program::BackwardCompatibilityHandler* AudioApplication::getProgramBackwardCompatibilityHandler()
{
    return nullptr;
}

} // namespace Vantor::juce_ext
