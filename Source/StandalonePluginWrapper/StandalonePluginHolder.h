#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>

/** Joins the one audio processor to the machine's audio and MIDI devices: owns the processor, the device manager
    and the player, stands between the device and the player so that it can replace the device's input with silence
    while input muting is on, and restores and stores the device setup, the mute flag and the processor state in the
    settings store ("audioSetup", "shouldMuteInput", "filterState"). Message thread, except the device callbacks. */
class StandalonePluginHolder : public juce::AudioIODeviceCallback, private juce::Value::Listener
{
public:
    /** One channel configuration of the processor. */
    struct PluginInOuts
    {
        short numIns;
        short numOuts;
    };

    /** The application's configurations, in the window's order: {2, 2}, {1, 2}, {1, 1}. */
    static juce::Array<PluginInOuts> applicationChannelConfigurations();

    /** The settings store may be null (nothing read or written); it outlives the holder. */
    StandalonePluginHolder (juce::PropertySet* settingsToUse, juce::Array<PluginInOuts> channels);
    ~StandalonePluginHolder() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    void init (bool enableAudioInput);

    void reloadAudioDeviceState (bool enableAudioInput);
    void saveAudioDeviceState();
    void reloadPluginState();
    void savePluginState();

    /** Opens the audio and MIDI settings dialog and returns at once. */
    void showAudioSettingsDialog();

    juce::PropertySet* getSettings() const noexcept { return settings; }
    const juce::Array<PluginInOuts>& getChannelConfigurations() const noexcept { return channelConfiguration; }
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    bool hasPotentialFeedbackLoop() const noexcept { return processorHasPotentialFeedbackLoop; }

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    //==============================================================================
    juce::PropertySet* settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<PluginInOuts> channelConfiguration;
    bool processorHasPotentialFeedbackLoop = true;
    /** Mute the device's input (true at first); the settings dialog's toggle refers to it, the window's content
        watches it. Message thread only: the audio thread reads its copy muteInputFlag. */
    juce::Value shouldMuteInput;
    /** One channel per active device input, one device buffer long: what the player gets while muted. */
    juce::AudioBuffer<float> emptyBuffer;

    class SettingsComponent;

private:
    void valueChanged (juce::Value& value) override;
    void runPlayerOnSilence (float* const* outputChannelData, int numInputChannels, int numOutputChannels,
                             int numSamples, const juce::AudioIODeviceCallbackContext& context);

    std::atomic<bool> muteInputFlag{ true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};

/** The content of the "Audio/MIDI Settings" dialog: the device selector and, when the processor could feed its
    output back into its input, the "Mute audio input" toggle. */
class StandalonePluginHolder::SettingsComponent : public juce::Component
{
public:
    SettingsComponent (StandalonePluginHolder& pluginHolder, juce::AudioDeviceManager& deviceManagerToUse,
                       int minAudioInputChannels, int maxAudioInputChannels, int minAudioOutputChannels,
                       int maxAudioOutputChannels);

    void paint (juce::Graphics& g) override;
    void resized() override;

    StandalonePluginHolder& owner;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label shouldMuteLabel;
    juce::ToggleButton shouldMuteButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
