/*
 * Runs one plug-in processor as an application, standing between the audio device and JUCE's
 * processor player so that the input can be replaced by silence. The constructor creates the
 * processor; init then opens the device, restores the saved state and hands the processor to the
 * player. The mute choice is held twice: shouldMuteInput is the Value the user interface shares,
 * and muteInputFlag is the copy the audio callback loads. While that flag is set, the player reads
 * emptyBuffer, which is sized each time a device starts.
 */
#include "StandalonePluginWrapper/StandalonePluginHolder.h"

#include <array>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

juce::Array<StandalonePluginHolder::PluginInOuts> StandalonePluginHolder::applicationChannelConfigurations()
{
    juce::Array<PluginInOuts> configurations;
    configurations.add (PluginInOuts{ 2, 2 });
    configurations.add (PluginInOuts{ 1, 2 });
    configurations.add (PluginInOuts{ 1, 1 });
    return configurations;
}

StandalonePluginHolder::StandalonePluginHolder (juce::PropertySet* settingsToUse, juce::Array<PluginInOuts> channels)
    : settings (settingsToUse), channelConfiguration (channels), shouldMuteInput (juce::var (true))
{
    shouldMuteInput.addListener (this);

    // Element 0 serves as the default layout everywhere below, so the order decides what is
    // opened: fewest inputs first, then fewest outputs. The pairs 2/2, 1/2, 1/1 become 1/1, 1/2,
    // 2/2.
    if (channelConfiguration.size() > 1)
        std::sort (channelConfiguration.begin(), channelConfiguration.end(),
                   [] (const PluginInOuts& a, const PluginInOuts& b)
                   { return a.numIns != b.numIns ? a.numIns < b.numIns : a.numOuts < b.numOuts; });

    createPlugin();

    const int inChannels =
        channelConfiguration.size() > 0 ? channelConfiguration[0].numIns : processor->getMainBusNumInputChannels();

    // Linux and the other desktops report no runtime permission for audio input; the check stays for the platforms
    // that ask.
    if (inChannels > 0 && juce::RuntimePermissions::isRequired (juce::RuntimePermissions::recordAudio) &&
        !juce::RuntimePermissions::isGranted (juce::RuntimePermissions::recordAudio))
    {
        // The answer may come after the constructor has returned; until then no device is open and
        // the player has no processor. The lambda keeps a bare this, so the holder must still
        // exist by then. A refusal opens the device with no inputs.
        juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio,
                                           [this] (bool granted) { init (granted); });
    }
    else
    {
        init (true);
    }
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    // The processor goes first, and savePluginState does nothing without one, so the plug-in's
    // state has to be saved before the holder is destroyed. Saving the device state needs no
    // processor.
    deletePlugin();
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (this);
    shouldMuteInput.removeListener (this);
}

void StandalonePluginHolder::createPlugin()
{
    // JUCE's AudioProcessor constructor picks this type up, so it is set around the creation alone
    // and put back for whatever processor is made next.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor.reset (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    jassert (processor != nullptr);

    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100, 512);

    const int inChannels =
        channelConfiguration.size() > 0 ? channelConfiguration[0].numIns : processor->getMainBusNumInputChannels();
    const int outChannels =
        channelConfiguration.size() > 0 ? channelConfiguration[0].numOuts : processor->getMainBusNumOutputChannels();
    // Sound can only run round from output to input when both exist: 1/1 gives true, 0/2 false.
    processorHasPotentialFeedbackLoop = inChannels > 0 && outChannels > 0;
}

void StandalonePluginHolder::deletePlugin()
{
    // The player holds a bare pointer and must drop it before the object is deleted.
    player.setProcessor (nullptr);
    processor = nullptr;
}

void StandalonePluginHolder::init (bool enableAudioInput)
{
    // Both callbacks are registered before the device opens, so that its start reaches
    // audioDeviceAboutToStart and sizes the silent buffer. The player gets the processor last,
    // once any saved state is in it, so no block runs before the restore. The empty identifier
    // listens to every enabled MIDI input.
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    reloadAudioDeviceState (enableAudioInput);
    reloadPluginState();
    player.setProcessor (processor.get());
}

void StandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput)
{
    // Stays null without a settings store or a saved setup; initialise then picks a default
    // device.
    std::unique_ptr<juce::XmlElement> savedState;
    if (settings != nullptr)
    {
        savedState = settings->getXmlValue ("audioSetup");
        shouldMuteInput.setValue (settings->getBoolValue ("shouldMuteInput", true));
        // Value listeners hear of the change only later, from the message loop; the device starts below.
        muteInputFlag.store (static_cast<bool> (shouldMuteInput.getValue()));
    }

    const bool hasConfigurations = channelConfiguration.size() > 0;
    const int inChannels = hasConfigurations ? channelConfiguration[0].numIns : processor->getMainBusNumInputChannels();
    const int outChannels =
        hasConfigurations ? channelConfiguration[0].numOuts : processor->getMainBusNumOutputChannels();

    // The error text is not shown: without a usable device the application runs without sound.
    deviceManager.initialise (enableAudioInput ? inChannels : 0, outChannels, savedState.get(), true, {}, nullptr);
}

void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;
    const std::unique_ptr<juce::XmlElement> xml (deviceManager.createStateXml());
    settings->setValue ("audioSetup", xml.get());
    settings->setValue ("shouldMuteInput", static_cast<bool> (shouldMuteInput.getValue()));
}

void StandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr)
        return;
    juce::MemoryBlock data;
    // Text that fails to decode, or decodes to no bytes, leaves the processor in the state it was
    // created with.
    if (data.fromBase64Encoding (settings->getValue ("filterState")) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), static_cast<int> (data.getSize()));
}

void StandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;
    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue ("filterState", data.toBase64Encoding());
}

void StandalonePluginHolder::showAudioSettingsDialog()
{
    int minNumInputs = std::numeric_limits<int>::max(), maxNumInputs = 0;
    int minNumOutputs = std::numeric_limits<int>::max(), maxNumOutputs = 0;

    if (channelConfiguration.size() > 0)
    {
        const PluginInOuts& defaultConfig = channelConfiguration.getReference (0);
        minNumInputs = defaultConfig.numIns;
        maxNumInputs = juce::jmax (0, static_cast<int> (defaultConfig.numIns));
        minNumOutputs = defaultConfig.numOuts;
        maxNumOutputs = juce::jmax (0, static_cast<int> (defaultConfig.numOuts));
    }

    if (auto* bus = processor->getBus (true, 0))
    {
        // The range widens to take in the bus's default layout: a 1/1 configuration with a stereo
        // input bus gives inputs from 1 to 2.
        const int size = bus->getDefaultLayout().size();
        minNumInputs = juce::jmin (minNumInputs, size);
        maxNumInputs = juce::jmax (maxNumInputs, size);
    }
    if (auto* bus = processor->getBus (false, 0))
    {
        const int size = bus->getDefaultLayout().size();
        minNumOutputs = juce::jmin (minNumOutputs, size);
        maxNumOutputs = juce::jmax (maxNumOutputs, size);
    }
    // With neither a configuration nor a bus the minimum is still the largest int; this brings it
    // down to the maximum, 0.
    minNumInputs = juce::jmin (minNumInputs, maxNumInputs);
    minNumOutputs = juce::jmin (minNumOutputs, maxNumOutputs);

    auto content = std::make_unique<SettingsComponent> (*this, deviceManager, minNumInputs, maxNumInputs, minNumOutputs,
                                                        maxNumOutputs);
    content->setSize (500, 550);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS ("Audio/MIDI Settings");
    options.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // Ownership passes to the dialog, so content is empty from here on. The component refers to
    // this holder and its device manager, and must be gone before they are.
    options.content.setOwned (content.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void StandalonePluginHolder::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (shouldMuteInput))
        muteInputFlag.store (static_cast<bool> (shouldMuteInput.getValue()));
}

//==============================================================================
void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                               int numInputChannels, float* const* outputChannelData,
                                                               int numOutputChannels, int numSamples,
                                                               const juce::AudioIODeviceCallbackContext& context)
{
    // Read once per block, so a change takes effect at the start of a later block, never inside
    // one.
    if (!muteInputFlag.load())
    {
        player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData,
                                                 numOutputChannels, numSamples, context);
        return;
    }

    // The buffer keeps its own "is clear" flag: this clears only when something wrote to it.
    emptyBuffer.clear();
    if (numSamples <= emptyBuffer.getNumSamples())
    {
        player.audioDeviceIOCallbackWithContext (emptyBuffer.getArrayOfReadPointers(), numInputChannels,
                                                 outputChannelData, numOutputChannels, numSamples, context);
        return;
    }
    runPlayerOnSilence (outputChannelData, numInputChannels, numOutputChannels, numSamples, context);
}

void StandalonePluginHolder::runPlayerOnSilence (float* const* outputChannelData, int numInputChannels,
                                                 int numOutputChannels, int numSamples,
                                                 const juce::AudioIODeviceCallbackContext& context)
{
    // A block longer than the silent buffer (a driver may deliver one): the player runs over it in pieces of at most
    // the buffer's length, so that it never reads past the silence. Without a buffer there is nothing to read from
    // at all, and the outputs are silenced instead.
    const int chunk = emptyBuffer.getNumSamples();
    // A fixed array on the stack, so the audio thread allocates nothing for it; a device with more
    // than 64 outputs gets silence.
    std::array<float*, 64> outputs{};
    const int channels = juce::jmin (numOutputChannels, static_cast<int> (outputs.size()));
    if (chunk <= 0 || channels < numOutputChannels)
    {
        for (int channel = 0; channel < numOutputChannels; ++channel)
            if (outputChannelData[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);
        return;
    }
    // With 1200 samples and a 512-sample buffer the pieces are 512, 512 and 176, starting at 0,
    // 512 and 1024.
    for (int start = 0; start < numSamples; start += chunk)
    {
        for (int channel = 0; channel < channels; ++channel)
            outputs[static_cast<size_t> (channel)] =
                outputChannelData[channel] != nullptr ? outputChannelData[channel] + start : nullptr;
        player.audioDeviceIOCallbackWithContext (emptyBuffer.getArrayOfReadPointers(), numInputChannels, outputs.data(),
                                                 numOutputChannels, juce::jmin (chunk, numSamples - start), context);
    }
}

void StandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Sized here, before the device's blocks arrive, so that the audio callback need not allocate.
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(),
                         device->getCurrentBufferSizeSamples());
    emptyBuffer.clear();
    player.audioDeviceAboutToStart (device);
}

void StandalonePluginHolder::audioDeviceStopped()
{
    player.audioDeviceStopped();
    // At length 0, a muted block arriving before the next start would have its outputs cleared by
    // runPlayerOnSilence.
    emptyBuffer.setSize (0, 0);
}

//==============================================================================
StandalonePluginHolder::SettingsComponent::SettingsComponent (StandalonePluginHolder& pluginHolder,
                                                              juce::AudioDeviceManager& deviceManagerToUse,
                                                              int minAudioInputChannels, int maxAudioInputChannels,
                                                              int minAudioOutputChannels, int maxAudioOutputChannels)
    : owner (pluginHolder),
      deviceSelector (deviceManagerToUse, minAudioInputChannels, maxAudioInputChannels, minAudioOutputChannels,
                      maxAudioOutputChannels, pluginHolder.processor->acceptsMidi(),
                      pluginHolder.processor->producesMidi(), true, false),
      shouldMuteLabel ("Feedback Loop:", "Feedback Loop:"), shouldMuteButton ("Mute audio input")
{
    setOpaque (true);

    shouldMuteButton.setClickingTogglesState (true);
    // The button shares the holder's Value, so it opens with the current choice, and a click
    // reaches the holder's valueChanged and the window's bar with no listener here.
    shouldMuteButton.getToggleStateValue().referTo (owner.shouldMuteInput);

    addAndMakeVisible (deviceSelector);

    if (owner.hasPotentialFeedbackLoop())
    {
        addAndMakeVisible (shouldMuteButton);
        addAndMakeVisible (shouldMuteLabel);
        shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
    }
}

void StandalonePluginHolder::SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void StandalonePluginHolder::SettingsComponent::resized()
{
    auto r = getLocalBounds();

    if (owner.hasPotentialFeedbackLoop())
    {
        const int itemHeight = deviceSelector.getItemHeight();
        const int separatorHeight = itemHeight >> 1;
        const int width = r.getWidth();
        // The left 35 percent is room for the attached label. At width 500 and an item height of
        // 24 the button sits at x 175, y 12, 300 wide, and the selector starts at y 36.
        shouldMuteButton.setBounds (static_cast<int> (0.35 * width), separatorHeight, static_cast<int> (0.6 * width),
                                    itemHeight);
        r.removeFromTop (itemHeight);
        r.removeFromTop (separatorHeight);
    }

    deviceSelector.setBounds (r);
}
