#pragma once

#include "vantor_audio/juce_ext/AudioApplication.h"
#include "vantor_audio/juce_ext/ComponentResizeHelper.h"
#include "vantor_core/memory/ScopedPointer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace Vantor::juce_ext
{

/** The base of every screen: the editor, its views, panels, footers and popups.

    - Controls are added and wired in one call: bound to a parameter of the application by its index (the control
      writes the parameter inside change gestures; nothing is ever written back into the control here: each screen
      refreshes its controls in its onIdle), or connected to this editor's listener callbacks.
    - The idle cascade: the one running timer (the main editor's) calls idle; each screen's onIdle passes idle on to
      the child screens it holds, and a screen that is not showing returns at once.
    - Layout in reference units: setReferenceSize, called once at the end of a screen's constructor, creates the
      resize helper with which onResize places the children at the editor's current width.
    - JUCE's resized and visibilityChanged become onResize and onVisibilityChanged, with one onIdle when the editor
      becomes visible.

    Everything runs on the message thread. The editor neither detaches itself from the controls it listens to nor
    clears the callbacks it installs in them: those controls are members of the derived screens and go first. */
class AudioApplicationEditor : public juce::AudioProcessorEditor,
                               public juce::Slider::Listener,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener,
                               public juce::Timer
{
public:
    /** The helper of an editor, made by setReferenceSize with the editor as its owner. */
    class ResizeHelper : public ComponentResizeHelper
    {
    public:
        using ComponentResizeHelper::ComponentResizeHelper;
    };

    /** The timer is not started: only the main editor's runs. */
    AudioApplicationEditor (AudioApplication& application, const juce::String& name);
    ~AudioApplicationEditor() override;

    virtual void onSampleRateChange (float sampleRate);
    virtual void onBlockSizeChange (int blockSize);

    /** addAndMakeVisible with the z-order, then this editor listens to the control (sliderValueChanged, buttonClicked,
        comboBoxChanged). */
    virtual void addMakeVisibleAndListen (juce::Slider& slider, int zOrder);
    virtual void addMakeVisibleAndListen (juce::Button& button, int zOrder);
    virtual void addMakeVisibleAndListen (juce::ComboBox& comboBox, int zOrder);
    virtual void addMakeVisibleAndListen (juce::Slider* slider, int zOrder);
    virtual void addMakeVisibleAndListen (juce::Button* button, int zOrder);
    virtual void addMakeVisibleAndListen (juce::ComboBox* comboBox, int zOrder);

    /** The reference forms call the pointer forms through the virtual table. */
    virtual void addMakeVisibleAndBind (juce::Slider& slider, int parameterIndex, int zOrder);
    virtual void addMakeVisibleAndBind (juce::Button& button, int parameterIndex, int zOrder);

    /** The slider resets to the parameter's default (double-click or Alt-click, in the slider's range as it is now),
        is added, and its drag start, value change and drag end become gesture start, the value's linear position in
        the slider's range (clamped to 0..1) and gesture end; its title becomes the parameter's name (72 characters at
        most). Replaces the slider's onDragStart, onValueChange and onDragEnd. */
    virtual void addMakeVisibleAndBind (juce::Slider* slider, int parameterIndex, int zOrder);

    /** The button is added; a click sends 1 when its toggle state is on and 0 otherwise inside one gesture (the
        binding neither toggles the button nor sets its state); its title becomes the parameter's name. Replaces the
        button's onClick. */
    virtual void addMakeVisibleAndBind (juce::Button* button, int parameterIndex, int zOrder);

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** The first call makes the resize helper with this reference size and then sizes the editor to it, which lays
        the children out at ratio 1 and so records their reference sizes. Later calls change nothing. */
    virtual void setReferenceSize (int width, int height);

    virtual void onIdle();
    virtual void onIdleHighestPriority();
    virtual void onResize();
    virtual void onVisibilityChanged();

    /** One idle pass that is skipped while the editor is not showing. */
    void timerCallback() override;

    /** Unless forced, returns at once when the editor is not showing; otherwise onIdleHighestPriority, one more idle
        pass counted, and onIdle on every idleDivider-th pass. */
    void idle (bool force);

    /** Null until setReferenceSize. */
    ResizeHelper* getResizeHelper() const noexcept { return resizeHelper.get(); }

    /** onResize. */
    void resized() override;

    /** onIdle when the editor is now visible, then onVisibilityChanged. */
    void visibilityChanged() override;

protected:
    ScopedPointer<ResizeHelper> resizeHelper;
    int idleDivider = 1;
    std::uint64_t idleCounter = 0;

private:
    /** Entry i of the application's host parameters (the caller guarantees a valid index). */
    juce::AudioProcessorParameter& parameterAt (int parameterIndex) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioApplicationEditor)
};

} // namespace Vantor::juce_ext
