/*
 * Builds and lays out the standalone application's window around the plug-in's own editor. The
 * window creates the holder first, then the content, which asks the holder's processor for its
 * editor and takes its size from it. A change of the mute value or of the editor's size runs back
 * to sizeToEditor, and the window follows its content. Teardown destroys the content before the
 * holder, because the content's destructor still reaches the processor through the window.
 */
#include "StandalonePluginWrapper/StandalonePluginEditor.h"

#include "graphics/look_and_feel/RigloftLookAndFeel.h"

namespace
{
/** True when the point lies in the user area of some display. */
bool isOnSomeDisplay (juce::Point<int> point)
{
    // One point is tested, the window's top left corner. Right and bottom edges are exclusive: on
    // an area 1920 wide from 0, x 1919 counts and 1920 does not.
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.userArea.contains (point))
            return true;
    return false;
}
} // namespace

StandalonePluginEditor::StandalonePluginEditor (
    const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settingsToUse,
    const juce::Array<StandalonePluginHolder::PluginInOuts>& constrainToConfiguration)
    : juce::DocumentWindow (title, backgroundColour,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    // The button belongs to the window, not to its content, hence the base class call. It stays
    // hidden until applyNotificationFlag decides, and on top of the content added later.
    Component::addChildComponent (optionsButton);
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.setAlwaysOnTop (true);

    setUsingNativeTitleBar (true);

    pluginHolder = std::make_unique<StandalonePluginHolder> (settingsToUse, constrainToConfiguration);

    // The content's constructor reads the processor through pluginHolder, so the holder must
    // already exist. Passing true makes the window resize itself when the content does.
    setContentOwned (new MainContentComponent (*this), true);
    setResizable (false, false);

    // -100 means no stored position; either coordinate at that value centres the window.
    const int x = settingsToUse != nullptr ? settingsToUse->getIntValue ("windowX", -100) : -100;
    const int y = settingsToUse != nullptr ? settingsToUse->getIntValue ("windowY", -100) : -100;

    // A stored position on no display (a screen since removed) would leave the window out of reach: it is centred.
    if (x != -100 && y != -100 && isOnSomeDisplay ({ x, y }))
        setBoundsConstrained ({ x, y, getWidth(), getHeight() });
    else
        centreWithSize (getWidth(), getHeight());
}

StandalonePluginEditor::~StandalonePluginEditor()
{
    if (auto* settings = pluginHolder->settings)
    {
        settings->setValue ("windowX", getX());
        settings->setValue ("windowY", getY());
    }
    // The player lets go of the processor first, so that no audio block runs through it while its
    // editor and then the processor are destroyed.
    pluginHolder->player.setProcessor (nullptr);
    clearContentComponent();
    pluginHolder = nullptr;
}

StandalonePluginEditor::MainContentComponent& StandalonePluginEditor::getMainContentComponent() const
{
    return *static_cast<MainContentComponent*> (getContentComponent());
}

void StandalonePluginEditor::resized()
{
    juce::DocumentWindow::resized();

    // The layout is measured for a width of 1600: at 800 the scale is 0.5 and the button is 46 by
    // 12, centred at x 33 and 10 below the title bar.
    const float scale = static_cast<float> (getWidth()) / 1600.0f;
    optionsButton.setSize (static_cast<int> (92.0f * scale), static_cast<int> (24.0f * scale));
    optionsButton.setCentrePosition (static_cast<int> (66.0f * scale),
                                     static_cast<int> (20.0f * scale + static_cast<float> (getTitleBarHeight())));
}

void StandalonePluginEditor::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void StandalonePluginEditor::buttonClicked (juce::Button*)
{
    pluginHolder->showAudioSettingsDialog();
}

//==============================================================================
StandalonePluginEditor::MainContentComponent::MainContentComponent (StandalonePluginEditor& filterWindow)
    : owner (filterWindow), notification (std::make_unique<NotificationArea> (this)),
      editor (owner.getPluginHolder()->processor->createEditorIfNeeded())
{
    editor->addComponentListener (this);
    componentMovedOrResized (*editor, false, true);
    addAndMakeVisible (editor.get());

    addChildComponent (notification.get());

    StandalonePluginHolder& holder = *owner.getPluginHolder();
    // Without a possible loop nothing is listened to and the flag stays false, so the bar never
    // shows. The listener reports later changes only, so the present value is read here.
    if (holder.hasPotentialFeedbackLoop())
    {
        holder.shouldMuteInput.addListener (this);
        shouldShowNotification = static_cast<bool> (holder.shouldMuteInput.getValue());
    }
    applyNotificationFlag();
}

StandalonePluginEditor::MainContentComponent::~MainContentComponent()
{
    if (StandalonePluginHolder* holder = owner.getPluginHolder())
        holder->shouldMuteInput.removeListener (this);

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The processor remembers its active editor and has to forget it before the editor is
        // deleted.
        if (auto* processor = owner.getPluginHolder()->processor.get())
            processor->editorBeingDeleted (editor.get());
        editor = nullptr;
    }
    notification = nullptr;
}

void StandalonePluginEditor::MainContentComponent::resized()
{
    auto r = getLocalBounds();
    if (shouldShowNotification)
        notification->setBounds (r.removeFromTop (notificationHeight));
    editor->setBounds (r);
}

void StandalonePluginEditor::MainContentComponent::valueChanged (juce::Value& value)
{
    shouldShowNotification = static_cast<bool> (value.getValue());
    applyNotificationFlag();
}

void StandalonePluginEditor::MainContentComponent::buttonClicked (juce::Button*)
{
    owner.getPluginHolder()->showAudioSettingsDialog();
}

void StandalonePluginEditor::MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && editor != nullptr)
        sizeToEditor();
}

void StandalonePluginEditor::MainContentComponent::applyNotificationFlag()
{
    notification->setVisible (shouldShowNotification);
    sizeToEditor();
    owner.getOptionsButton().setVisible (!shouldShowNotification);
}

void StandalonePluginEditor::MainContentComponent::sizeToEditor()
{
    // An editor of 1600 by 900 gives 1600 by 930 with the bar; resized then takes the 30 off
    // again, so the editor moves down but keeps its size, and componentMovedOrResized ignores the
    // move.
    setSize (editor->getWidth(), editor->getHeight() + (shouldShowNotification ? notificationHeight : 0));
}

//==============================================================================
StandalonePluginEditor::MainContentComponent::NotificationArea::NotificationArea (
    juce::Button::Listener* settingsButtonListener)
    : notification ("notification", "Audio input is muted to avoid feedback loop"), settingsButton ("I/O Setup")
{
    // Opaque promises that paint covers every pixel, which its one-pixel bottom line and the fill
    // above it do.
    setOpaque (true);
    setAlwaysOnTop (true);

    notification.setColour (juce::Label::textColourId, RigloftLookAndFeel::getThemeTextColour());
    notification.setJustificationType (juce::Justification::right);
    settingsButton.addListener (settingsButtonListener);

    addAndMakeVisible (notification);
    addAndMakeVisible (settingsButton);
}

void StandalonePluginEditor::MainContentComponent::NotificationArea::paint (juce::Graphics& g)
{
    auto r = getLocalBounds();
    const juce::Colour base (94, 124, 96);
    g.setColour (base.darker (0.4f));
    g.fillRect (r.removeFromBottom (1));
    g.setColour (base);
    g.fillRect (r);
}

void StandalonePluginEditor::MainContentComponent::NotificationArea::resized()
{
    auto r = getLocalBounds().reduced (5);
    settingsButton.setBounds (r.removeFromLeft (70));
    notification.setBounds (r);
}
