#include "vantor_audio/juce_ext/AudioApplication.h"

namespace Vantor::juce_ext
{

namespace
{
/** A bank list of one bank "Default" holding the prototype, made current. */
void registerDefaultBankOnly (ProgramBankAggregator& banks, const Program& prototype,
                              const AudioApplicationDescriptor& descriptor)
{
    banks.removeAllProgramBanks();
    banks.addProgramBank (ProgramBank ("Default", prototype, &descriptor), true);
    banks.setDefaultProgramBankIndex (0);
}
} // namespace

void AudioApplication::registerProgramBanks (const File&, const String&, const String&, const Program& prototype)
{
    registerDefaultBankOnly (getProgramBanks(), prototype, getProperties());
    refreshParameterMirror();
}

void AudioApplication::registerProgramsFromSubFolders (const File&, const String&, const String&,
                                                       const Program& prototype)
{
    registerDefaultBankOnly (getProgramBanks(), prototype, getProperties());
    refreshParameterMirror();
}

bool AudioApplication::createProgramFilesFromBankFiles (const File&, const String&, const File&, const String&,
                                                        const Program&)
{
    return true;
}

void AudioApplication::updateProgramBanksToLatestVersion()
{
    ProgramBankAggregator& banks = getProgramBanks();
    for (int i = 0; i < banks.size(); ++i)
        updateProgramBankToLatestVersion (banks.getProgramBank (i));
}

} // namespace Vantor::juce_ext
