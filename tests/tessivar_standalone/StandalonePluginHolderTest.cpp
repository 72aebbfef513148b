/*
 * Drives the holder of the processor and the audio device by calling its device callback directly.
 * A fake device only reports a format, and a spy processor records what the holder and its player
 * pass on, so a test compares the input it fed with what the spy saw and what came back in the
 * outputs. SpiedHolderTest puts the spy in the place of the holder's own processor; the dialog
 * test and the stored-mute test build a holder themselves. A device has to be announced with
 * audioDeviceAboutToStart before the first callback and stopped before it goes away.
 */
#include "AllocationCounter.h"
#include "StandaloneTestSupport.h"

#include <algorithm>
#include <vector>

namespace StandalonePluginHolderTestFile
{
using standalone_test::StandaloneTest;

/** Counts state restores; remembers the loudest input and the longest block it saw; writes 0.5 to every output. */
class SpyProcessor : public juce::AudioProcessor
{
public:
    // Two input channels against the fake device's one, so the player has to fit the device's
    // channels to the processor's.
    SpyProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo())
                                    .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Runs inside the callback whose allocations are counted, so nothing here may allocate.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Input and output share this buffer, so the level must be measured before the fill below
        // overwrites it.
        for (int channel = 0; channel < getTotalNumInputChannels(); ++channel)
            loudestInput = std::max (loudestInput, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
        // The maximum, not the last length: a long block followed by a short remainder would
        // otherwise go unnoticed.
        longestBlock = std::max (longestBlock, buffer.getNumSamples());
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, buffer.getNumSamples());
    }

    const juce::String getName() const override { return "Spy"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void* data, int size) override
    {
        // The bytes are copied because the pointer is only good during the call. One entry per
        // call lets a test check how often the state was restored as well as its content.
        restored.emplace_back (static_cast<const char*> (data), static_cast<const char*> (data) + size);
    }

    std::vector<std::vector<char>> restored;
    // Neither maximum is ever reset, so a test has to check silence before it lets any input
    // through.
    float loudestInput = 0.0f;
    int longestBlock = 0;
};

/** A started device with one input, two outputs and the given block length. */
class FakeDevice : public juce::AudioIODevice
{
public:
    explicit FakeDevice (int bufferSize) : juce::AudioIODevice ("fake", "fake"), bufferSize (bufferSize) {}

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    // An empty string is JUCE's sign for success here.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    // The callback is ignored: this device never calls anyone, and the test thread makes each
    // callback itself.
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // Channel sets are bit masks: 3 has bits 0 and 1 set, which is two outputs, and the 1 below is
    // a single input.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 1; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    int bufferSize;
};

/** A holder whose processor is a spy, started on a fake device of 64-sample blocks. */
struct SpiedHolderTest : StandaloneTest
{
    // The holder keeps using this set, so it is declared first and destroyed last.
    juce::PropertySet settings;
    StandalonePluginHolder holder{ &settings, StandalonePluginHolder::applicationChannelConfigurations() };
    // Not owned: the holder's processor pointer owns the spy.
    SpyProcessor* spy = nullptr;
    FakeDevice device{ 64 };

    SpiedHolderTest()
    {
        // The player must let go of the old processor before the assignment below destroys it.
        holder.player.setProcessor (nullptr);
        // Takes the holder off the real device, whose audio thread could otherwise call it in the
        // middle of a test's own callback.
        holder.deviceManager.removeAudioCallback (&holder);
        holder.processor = std::make_unique<SpyProcessor>();
        spy = static_cast<SpyProcessor*> (holder.processor.get());
        holder.player.setProcessor (spy);
        // Comes last, so that the player prepares the spy, and not the old processor, for blocks
        // of 64 samples.
        holder.audioDeviceAboutToStart (&device);
    }

    // Runs while all members are still alive; the device is destroyed before the holder and must
    // be stopped by then.
    ~SpiedHolderTest() override { holder.audioDeviceStopped(); }

    /** One device callback of n samples with a full-scale input; the allocations it made. */
    std::size_t callback (int n, std::vector<float>& left, std::vector<float>& right)
    {
        std::vector<float> input (static_cast<size_t> (n), 1.0f);
        // The outputs start at zero, so a sample of 0.5 afterwards was certainly written by the
        // callback.
        left.assign (static_cast<size_t> (n), 0.0f);
        right.assign (static_cast<size_t> (n), 0.0f);
        const float* inputs[] = { input.data() };
        float* outputs[] = { left.data(), right.data() };
        // Counting starts after the vectors have been filled, so only allocations made within the
        // holder's callback are included.
        tessivar::test::AllocationScope scope;
        holder.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, n, {});
        return scope.count();
    }
};

TEST_F (StandaloneTest, HolderSortsTheConfigurationsAndOpensTheDialogWithItsLimits)
{
    juce::PropertySet settings;
    StandalonePluginHolder holder (&settings, StandalonePluginHolder::applicationChannelConfigurations());
    const auto& configurations = holder.getChannelConfigurations();
    // Fatal on failure, because the loop below indexes three entries.
    ASSERT_EQ (configurations.size(), 3);
    const int expected[3][2] = { { 1, 1 }, { 1, 2 }, { 2, 2 } };
    // The expected order is by inputs first, then by outputs.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (configurations[i].numIns, expected[i][0]);
        EXPECT_EQ (configurations[i].numOuts, expected[i][1]);
    }
    EXPECT_TRUE (holder.hasPotentialFeedbackLoop());
    EXPECT_EQ (holder.processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (holder.player.getCurrentProcessor(), holder.processor.get());

    holder.showAudioSettingsDialog();
    pump();
    // Index 0 is the frontmost modal component, here the dialog that was just opened.
    auto* dialog =
        dynamic_cast<juce::DialogWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), juce::String ("Audio/MIDI Settings"));
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());
    EXPECT_FALSE (dialog->isResizable());
    auto* content = dynamic_cast<StandalonePluginHolder::SettingsComponent*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (content->isOpaque());
    EXPECT_EQ (content->shouldMuteButton.getButtonText(), juce::String ("Mute audio input"));
    EXPECT_EQ (content->shouldMuteLabel.getText(), juce::String ("Feedback Loop:"));
    EXPECT_EQ (content->shouldMuteLabel.getAttachedComponent(), &content->shouldMuteButton);
    EXPECT_TRUE (content->shouldMuteButton.isVisible());

    // The layout at the dialog's size (the window around it may differ without a window manager).
    content->setSize (500, 550);
    const int h = content->deviceSelector.getItemHeight();
    // 175 and 300 are 35 % and 60 % of the width of 500. With an item height of 24 the toggle sits
    // at y = 12 and ends at 36, where the selector begins.
    EXPECT_EQ (content->shouldMuteButton.getBounds(), juce::Rectangle<int> (175, h / 2, 300, h));
    // The selector gets the rest; it then fits its own height to the controls it shows.
    EXPECT_EQ (content->deviceSelector.getBounds().getTopLeft(), juce::Point<int> (0, h + h / 2));
    EXPECT_EQ (content->deviceSelector.getWidth(), 500);

    // The toggle is the mute value itself.
    EXPECT_TRUE (content->shouldMuteButton.getToggleState());
    // The click is delivered as a message, so the value changes only once the loop has run.
    content->shouldMuteButton.triggerClick();
    pump();
    EXPECT_FALSE (static_cast<bool> (holder.shouldMuteInput.getValue()));

    // The holder is a local variable and the dialog's toggle is tied to its mute value, so the
    // dialog must be closed, and the messages of its closing handled, before the holder is
    // destroyed.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pump();
}

TEST_F (SpiedHolderTest, FilterStateReachesTheProcessorOnlyWhenItDecodesToSomeBytes)
{
    // The length of 3 takes in the written NUL but not the one the compiler appends to the
    // literal.
    juce::MemoryBlock state ("{}\0", 3);
    struct Case
    {
        const char* text;
        bool restores;
    };
    // A MemoryBlock's text is its byte count, a dot and the encoded characters. "garbage" has no
    // dot, while "0." and "x.AAAA" give a count of 0 and so an empty block; none of these may
    // reach the processor. The null text stands for the valid state encoded above.
    const Case cases[] = {
        { "", false }, { "0.", false }, { "garbage", false }, { "x.AAAA", false }, { nullptr, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.text != nullptr ? c.text : "valid");
        settings.setValue ("filterState", c.text != nullptr ? juce::String (c.text) : state.toBase64Encoding());
        spy->restored.clear();
        holder.reloadPluginState();
        if (c.restores)
        {
            ASSERT_EQ (spy->restored.size(), 1u);
            EXPECT_EQ (spy->restored[0], std::vector<char> ({ '{', '}', '\0' }));
        }
        else
        {
            EXPECT_TRUE (spy->restored.empty());
        }
    }
    // With the key removed, the value checked below can only come from the save. The spy returns
    // no state, so an empty block is stored as "0.", which the cases above show is not restored.
    settings.removeValue ("filterState");
    holder.savePluginState();
    EXPECT_EQ (settings.getValue ("filterState"), juce::String ("0."));
}

TEST_F (SpiedHolderTest, MutedInputGivesTheProcessorSilenceWhileItsOutputStillSounds)
{
    std::vector<float> left, right;
    EXPECT_TRUE (static_cast<bool> (holder.shouldMuteInput.getValue()));
    // The device callback may not allocate, since an allocation can block the audio thread.
    EXPECT_EQ (callback (64, left, right), 0u);
    // Compared exactly: the input is full scale, so even a partly muted block would show.
    EXPECT_EQ (spy->loudestInput, 0.0f);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return x == 0.5f; }));

    // A driver's block longer than the silent buffer: the processor runs on pieces of it, every output written.
    EXPECT_EQ (callback (200, left, right), 0u);
    EXPECT_EQ (spy->loudestInput, 0.0f);
    // The device announced 64 samples, and 200 arrive: no piece may exceed the announced length,
    // and the checks on both channels show that none of the 200 samples was left out.
    EXPECT_EQ (spy->longestBlock, 64);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return x == 0.5f; }));
    EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (float x) { return x == 0.5f; }));

    holder.shouldMuteInput.setValue (false);
    // The holder learns of the new mute value from the message loop; without this the next block
    // could still be silent.
    pump();
    EXPECT_EQ (callback (64, left, right), 0u);
    EXPECT_EQ (spy->loudestInput, 1.0f);
}

TEST_F (StandaloneTest, StoredUnmutedInputIsLiveFromTheFirstBlock)
{
    juce::PropertySet settings;
    settings.setValue ("shouldMuteInput", "0");
    StandalonePluginHolder holder (&settings, StandalonePluginHolder::applicationChannelConfigurations());
    // No pump follows before the callback, so the stored choice has to be in force from the
    // constructor on, not from a later change message.
    EXPECT_FALSE (static_cast<bool> (holder.shouldMuteInput.getValue()));

    auto spy = std::make_unique<SpyProcessor>();
    // Only the player is given the spy; the holder keeps its own processor, and the test owns the
    // spy.
    holder.player.setProcessor (spy.get());
    FakeDevice device (32);
    holder.audioDeviceAboutToStart (&device);
    std::vector<float> input (32, 1.0f), left (32), right (32);
    const float* inputs[] = { input.data() };
    float* outputs[] = { left.data(), right.data() };
    holder.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, 32, {});
    EXPECT_EQ (spy->loudestInput, 1.0f);
    // The spy and the device are destroyed before the holder, so the device is stopped and the spy
    // taken from the player first.
    holder.audioDeviceStopped();
    holder.player.setProcessor (nullptr);
}

} // namespace StandalonePluginHolderTestFile
