// The processor's banks: the banks folder and its factory-bank installer, the bank scan of the constructor, the
// upgrade that brings programs of older versions to the current parameter and metadata layout, the re-homing of a
// restored program and the bank switch.

#include "PluginProcessor/PluginProcessor.h"

#include "vantor_audio/juce_ext/ProgramFolders.h"

#include <algorithm>
#include <iterator>

namespace
{
using Index = TessivarParameter;
using Keys = TessivarMetadata;

const char* const bankExtension = ".bank";
const char* const defaultBankName = "Default";
const char* const factoryDefaultBankName = "01 Brannoch Guitar Tones";
/** The factory bank whose programs select cabinet B's impulse-response file without naming one. */
const char* const albumGuitarBankName = "03 Album Guitar Tones";

/** The bank versions each upgrade step applies to, and the versions they leave. */
constexpr int firstStepLastVersion = 1199;
constexpr int firstStepVersion = 1200;
constexpr int secondStepLastVersion = 1299;
constexpr int secondStepVersion = 1300;
constexpr int thirdStepLastVersion = 1999;

/** The old cabinet selector had six positions: 0-4 the built-in "Cab 1"-"Cab 5", 5 the impulse-response file. */
constexpr int oldCabinetPositions = 6;
constexpr int oldFilePosition = 5;
/** The old amp selector had five models; the current one has six. */
constexpr int oldAmpModels = 5;

/** The position an old cabinet selector value stands for, 0 .. 5. */
int oldCabinetPosition (float value)
{
    const int position = static_cast<int> (value * static_cast<float> (oldCabinetPositions));
    return std::clamp (position, 0, oldFilePosition);
}

bool isNullOrEmptyText (const Vantor::Variant& value)
{
    return value.isNull() || (value.isString() && value.stringValue().isEmpty());
}

/** One upgrade step's frame: read-only lifted for the step; at the end the values become the defaults when the
    program was not modified before, the bank reference takes the step's version and read-only comes back. */
class UpgradeStepScope
{
public:
    UpgradeStepScope (Vantor::Program& programToUse, int newVersionToUse)
        : program (programToUse), newVersion (newVersionToUse), wasReadOnly (program.isReadOnly()),
          wasModified (program.isModified())
    {
        program.setReadOnly (false);
    }

    ~UpgradeStepScope()
    {
        if (!wasModified)
            program.setCurrentParametersAsDefaultValue();
        program.setBankReference (program.getBankName(), newVersion);
        program.setReadOnly (wasReadOnly);
    }

    UpgradeStepScope (const UpgradeStepScope&) = delete;
    UpgradeStepScope& operator= (const UpgradeStepScope&) = delete;

private:
    Vantor::Program& program;
    const int newVersion;
    const bool wasReadOnly;
    const bool wasModified;
};

/** The old six-position selector becomes built-in (0) or file (1); a built-in position names its cabinet. */
void convertCabinetSelector (Vantor::Program& program, int selector, const char* cabinetKey)
{
    const int position = oldCabinetPosition (program.getParameterValue (selector));
    program.setParameterValue (selector, position == oldFilePosition ? 1.0f : 0.0f);
    if (position < oldFilePosition)
        program.setMetadataValue (cabinetKey,
                                  Vantor::Variant (Vantor::String ("Cab ") + Vantor::String (position + 1, "%i")));
}

/** A selected impulse-response file that older versions installed becomes the built-in response that replaces it. */
void replaceLegacyFile (Vantor::Program& program, const Vantor::HashMap<Vantor::String, Vantor::String>& legacyNames,
                        int selector, const char* pathKey, const char* cabinetKey, bool requireNonEmptyPath)
{
    if (program.getParameterValue (selector) < 0.5f)
        return;
    const Vantor::Variant& path = program.getMetadataValue (pathKey);
    if (!path.isString() || (requireNonEmptyPath && path.stringValue().isEmpty()))
        return;
    const Vantor::String* cabinet = legacyNames.find (Vantor::File (path.stringValue()).getFileName (true));
    if (cabinet == nullptr)
        return;
    program.setParameterValue (selector, 0.0f);
    program.setMetadataValue (cabinetKey, Vantor::Variant (*cabinet));
    program.setMetadataValue (pathKey, Vantor::Variant (""));
}

struct ParameterReset
{
    int index;
    float value;
};

/** The first cabinet's microphone block of both chains, at the prototype's defaults. */
constexpr ParameterReset firstCabinetResets[] = {
    { Index::cabAMicX, 0.3f },      { Index::cabAMicY, 0.5f },      { Index::cabAMicZ, 0.0f },
    { Index::cabAMicW, 0.0f },      { Index::cabAHPF, 0.0f },       { Index::cabALPF, 1.0f },
    { Index::cabAResonance, 0.0f }, { Index::cabBMicX, 0.3f },      { Index::cabBMicY, 0.5f },
    { Index::cabBMicZ, 0.0f },      { Index::cabBMicW, 0.0f },      { Index::cabBHPF, 0.0f },
    { Index::cabBLPF, 1.0f },       { Index::cabBResonance, 0.0f },
};

/** What the second-cabinet layout added, at the prototype's defaults, in the order they are reset. */
constexpr ParameterReset secondCabinetResets[] = {
    { Index::cabAPhase, 0.0f },  { Index::cabALevel, 0.5f },      { Index::cabA2MicX, 0.3f },
    { Index::cabA2MicY, 0.5f },  { Index::cabA2MicZ, 0.0f },      { Index::cabA2MicW, 0.0f },
    { Index::cabA2HPF, 0.0f },   { Index::cabA2LPF, 1.0f },       { Index::cabA2Resonance, 0.0f },
    { Index::cabA2Phase, 0.0f }, { Index::cabA2Level, 0.5f },     { Index::cabBPhase, 0.0f },
    { Index::cabBLevel, 0.5f },  { Index::cabB2MicX, 0.3f },      { Index::cabB2MicY, 0.5f },
    { Index::cabB2MicZ, 0.0f },  { Index::cabB2MicW, 0.0f },      { Index::cabB2HPF, 0.0f },
    { Index::cabB2LPF, 1.0f },   { Index::cabB2Resonance, 0.0f }, { Index::cabB2Phase, 0.0f },
    { Index::cabB2Level, 0.5f }, { Index::cabsABalance, 0.0f },   { Index::cabsBBalance, 0.0f },
};

void applyResets (Vantor::Program& program, const ParameterReset* first, const ParameterReset* last)
{
    for (; first != last; ++first)
        program.setParameterValue (first->index, first->value);
}

/** The focus controls of amp models 1 and 2 had three times today's range. */
constexpr int focusControls[] = { Index::amp1AFocus, Index::amp1BFocus, Index::amp2AFocus, Index::amp2BFocus };
constexpr float oldFocusScale = 3.0f;

} // namespace

//==============================================================================
const Vantor::File& TessivarAudioProcessor::getProgramBanksFolder()
{
    static const Vantor::File folder (
        Vantor::File::getSpecialLocation (Vantor::File::SpecialLocation::documents).getFullPath() +
        "/Zarn/Velmora/Brannoch/Banks");
    return folder;
}

PluginInitializer& TessivarAudioProcessor::getPluginInitializer()
{
    static PluginInitializer initializer (getProgramBanksFolder());
    return initializer;
}

//==============================================================================
void TessivarAudioProcessor::scanProgramBanks (const Vantor::File& folder)
{
    using Vantor::juce_ext::ProgramFolders;

    Vantor::ProgramBankAggregator& banks = getProgramBanks();
    const Vantor::ApplicationDescriptor* descriptor = &getProperties();
    flushParameterMirror();
    banks.removeAllProgramBanks();
    banks.setDefaultProgramBankIndex (-1);

    if (!folder.existsAsDirectory())
    {
        banks.addProgramBank (Vantor::ProgramBank (defaultBankName, prototypeProgram, descriptor), true);
        refreshParameterMirror();
        return;
    }

    // Only regular files are read, opened without blocking: a FIFO or a device named "x.bank" is skipped.
    const Vantor::Array<Vantor::File> entries = ProgramFolders::listSorted (folder);
    for (int i = 0; i < entries.getSize(); ++i)
    {
        const Vantor::File& entry = entries[i];
        if (!entry.getFileExtension (true).equals (bankExtension))
            continue;

        Vantor::ProgramBank bank (defaultBankName, prototypeProgram, descriptor);
        Vantor::Variant json;
        if (!ProgramFolders::readJSON (entry, json).isOk() || !bank.fromJSON (json).isOk())
            continue;
        banks.addProgramBank (bank, false); // a bank of a name already listed is dropped
    }

    const int factoryDefault = banks.getProgramBankIndex (factoryDefaultBankName);
    if (factoryDefault >= 0)
        banks.setDefaultProgramBankIndex (factoryDefault);
    else // a "Default" bank read from a file stays and becomes the default
        banks.addProgramBank (Vantor::ProgramBank (defaultBankName, prototypeProgram, descriptor), true);
    refreshParameterMirror();
}

//==============================================================================
Vantor::Result TessivarAudioProcessor::updateProgramBankToLatestVersion (Vantor::ProgramBank& bank)
{
    for (int i = 0; i < bank.size(); ++i)
        onProgramUpdateRequested (bank.getProgram (i));

    const bool wasReadOnly = bank.isReadOnly();
    bank.setReadOnly (false);
    bank.setVersion (getProperties().getVersion());
    bank.setReadOnly (wasReadOnly);
    return Vantor::Result::success();
}

Vantor::Result TessivarAudioProcessor::onProgramUpdateRequested (Vantor::Program& program) const
{
    const bool albumGuitarBank = program.getBankName().equals (albumGuitarBankName);

    if (program.getBankVersion() <= firstStepLastVersion)
    {
        const UpgradeStepScope step (program, firstStepVersion);
        if (albumGuitarBank && oldCabinetPosition (program.getParameterValue (Index::cabBModel)) == oldFilePosition &&
            isNullOrEmptyText (program.getMetadataValue (Keys::IRPathB)))
            program.setMetadataValue (Keys::IRPathB, program.getMetadataValue (Keys::IRPathA));

        convertCabinetSelector (program, Index::cabAModel, Keys::InternalCabinetA);
        convertCabinetSelector (program, Index::cabBModel, Keys::InternalCabinetB);
        replaceLegacyFile (program, legacyIRNames, Index::cabAModel, Keys::IRPathA, Keys::InternalCabinetA, false);
        replaceLegacyFile (program, legacyIRNames, Index::cabBModel, Keys::IRPathB, Keys::InternalCabinetB, false);
        applyResets (program, std::begin (firstCabinetResets), std::end (firstCabinetResets));
    }

    if (program.getBankVersion() <= secondStepLastVersion)
    {
        const UpgradeStepScope step (program, secondStepVersion);
        for (const int selector : { static_cast<int> (Index::ampAModel), static_cast<int> (Index::ampBModel) })
        {
            const int model =
                std::clamp (static_cast<int> (program.getParameterValue (selector) * static_cast<float> (oldAmpModels)),
                            0, oldAmpModels - 1);
            program.setParameterValue (selector, TessivarAudioProcessor::ampModelValue (model));
        }
    }

    if (program.getBankVersion() <= thirdStepLastVersion)
    {
        const UpgradeStepScope step (program, getProperties().getVersion());
        convertCabinetSelector (program, Index::cabA2Model, Keys::InternalCabinetA2);
        convertCabinetSelector (program, Index::cabB2Model, Keys::InternalCabinetB2);
        program.setMetadataValue (Keys::IRPathB2, Vantor::Variant (""));
        if (albumGuitarBank && program.getParameterValue (Index::cabB2Model) == 1.0f)
            program.setMetadataValue (Keys::IRPathB2, program.getMetadataValue (Keys::IRPathA2));
        replaceLegacyFile (program, legacyIRNames, Index::cabA2Model, Keys::IRPathA2, Keys::InternalCabinetA2, true);
        replaceLegacyFile (program, legacyIRNames, Index::cabB2Model, Keys::IRPathB2, Keys::InternalCabinetB2, true);
        applyResets (program, std::begin (secondCabinetResets), std::end (secondCabinetResets));

        float focus[std::size (focusControls)];
        for (size_t i = 0; i < std::size (focusControls); ++i)
            focus[i] = program.getParameterValue (focusControls[i]);
        for (size_t i = 0; i < std::size (focusControls); ++i)
            program.setParameterValue (focusControls[i], focus[i] / oldFocusScale);
    }

    return Vantor::Result::success();
}

//==============================================================================
void TessivarAudioProcessor::refreshProgramBanksRetainingState (Vantor::Program& program)
{
    placeRestoredProgram (program, false);
}

void TessivarAudioProcessor::setCurrentBank (int index)
{
    setCurrentBank (index, true);
}
