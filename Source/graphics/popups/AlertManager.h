#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Alerts shown inside a component of the application: a juce::AlertWindow with one or two buttons (and optionally a
    component of the caller's) becomes a child of the associated component, is centred on it and is modal until
    answered; the number of the pressed button reaches the callback. Every show operation returns at once.

    Button numbers: showMessageBox and showMessageBoxWithCustomComponent answer 0 (Escape and Return); showOkCancelBox
    answers 1 for its first button (Return) and 0 for its second (Escape); showOkCancelBoxWithCustomComponent answers
    0 for its first button (Escape) and 1 for its second (no key). The first button stands left.

    The associated component is required. The callback (may be null) and the custom component pass to the alert at
    once and are deleted when it finishes. A null look and feel means the associated component's. With keepAlert false
    the alert deletes itself when answered (the returned pointer must not be used after the answer); with it true the
    alert is only taken out of its parent and stays with the caller. If the associated component is deleted while
    the alert is up, the callback is never called, but the callback, the custom component and (keepAlert false) the
    alert are still deleted. Message thread only. */
class AlertManager
{
public:
    static juce::AlertWindow* showMessageBox (juce::MessageBoxIconType icon, const juce::String& title,
                                              const juce::String& message, const juce::String& buttonText,
                                              juce::Component* associatedComponent,
                                              juce::ModalComponentManager::Callback* callback,
                                              juce::LookAndFeel* lookAndFeel, bool keepAlert);

    static juce::AlertWindow* showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title,
                                               const juce::String& message, const juce::String& firstButtonText,
                                               const juce::String& secondButtonText,
                                               juce::Component* associatedComponent,
                                               juce::ModalComponentManager::Callback* callback,
                                               juce::LookAndFeel* lookAndFeel, bool keepAlert);

    static juce::AlertWindow* showMessageBoxWithCustomComponent (
        juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
        const juce::String& buttonText, juce::Component* customComponent, juce::Component* associatedComponent,
        juce::ModalComponentManager::Callback* callback, juce::LookAndFeel* lookAndFeel, bool keepAlert);

    static juce::AlertWindow* showOkCancelBoxWithCustomComponent (
        juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
        const juce::String& firstButtonText, const juce::String& secondButtonText, juce::Component* customComponent,
        juce::Component* associatedComponent, juce::ModalComponentManager::Callback* callback,
        juce::LookAndFeel* lookAndFeel, bool keepAlert);

    /** A new alert, a hidden child of the associated component (on top of its children), drawn with the given look
        and feel (or the associated component's), not opaque, always on top, with the drop shadow on. */
    static juce::AlertWindow* createAndInitializeAlert (juce::MessageBoxIconType icon, const juce::String& title,
                                                        const juce::String& message,
                                                        juce::Component* associatedComponent,
                                                        juce::LookAndFeel* lookAndFeel);

    /** Centres the alert on its parent and makes it modal; the answer goes to the callback (see above). */
    static void showAlert (juce::AlertWindow* alert, juce::ModalComponentManager::Callback* callback, bool keepAlert,
                           juce::Component* customComponent);

    /** A read-only, scrollable, word-wrapping text of the given size for an alert's custom component: no caret, no
        context menu, transparent background, outline and highlight, in the look and feel's label text colour and
        alert message font. The look and feel is required. The caller owns the result until it hands it to an
        alert. */
    static juce::TextEditor* createAlertScrollableMessage (const juce::String& text, int width, int height,
                                                           juce::LookAndFeel* lookAndFeel);

    /** The outermost juce::AudioProcessorEditor among the component's ancestors (never the component itself), or
        null. */
    static juce::Component* getTopLevelAudioProcessorEditor (juce::Component* component);
};
