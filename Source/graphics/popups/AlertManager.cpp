/*
 * Builds juce::AlertWindow objects as children of a caller's component and runs them modally
 * without blocking. The four box functions share one order: create the window, add the custom
 * component if there is one, add the buttons, then call showAlert, which centres the window by the
 * size that content has given it. showAlert moves the caller's callback and custom component into
 * a shared AlertCompletion, held by the lambda given to the modal manager. When the modal state
 * ends, that lambda runs AlertCompletion::finished, which reports the answer and then cleans up.
 */
#include "graphics/popups/AlertManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{

/** What an alert needs when it is answered: it owns the caller's callback and custom component from the first call
    on, so both are deleted however the alert ends (answered, its parent deleted, or the modal manager torn down). */
struct AlertCompletion
{
    // May be null, in which case the answer is simply dropped.
    std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    // May be null. The alert lists and shows this component but does not own it, so it has to
    // leave that list before it is deleted.
    std::unique_ptr<juce::Component> customComponent;
    // Turns null when the parent is deleted, which is how finished tells a real answer from an
    // alert whose parent has gone.
    juce::Component::SafePointer<juce::Component> parent;
    // True when the caller keeps ownership of the alert: it is then detached from the parent and
    // not deleted.
    bool keepAlert = false;
    // Turns null if the alert is deleted early, for example by the callback, so the steps after
    // the callback can test it.
    juce::Component::SafePointer<juce::AlertWindow> alert;

    // Reports the answer first, while the alert and the custom component both still exist, so the
    // callback can read what the user entered in them. Only then are the component and the
    // callback deleted.
    void finished (int result)
    {
        // Read once, before the callback runs, because the callback may itself delete the parent.
        // The last step needs to know whether the parent was already gone when the modal state
        // ended.
        const bool parentAlive = parent != nullptr;
        if (parentAlive)
        {
            if (callback != nullptr)
                callback->modalStateFinished (result);
            // Both pointers are tested again here, since the callback may have deleted the kept
            // alert or the parent.
            if (keepAlert && alert != nullptr && parent != nullptr)
                parent->removeChildComponent (alert.getComponent());
        }

        // Has to precede the reset below: it finds the entry in the alert's list by comparing it
        // with the pointer that customComponent still holds.
        releaseCustomComponent();
        customComponent.reset();
        callback.reset();

        // The modal manager does not delete a modal component whose parent was deleted under it: without this every
        // alert still open when its editor closes would be lost.
        if (!parentAlive && !keepAlert && alert != nullptr)
            delete alert.getComponent();
    }

    /** Takes the custom component out of a surviving alert's list before it is deleted, so that the alert keeps no
        pointer to it. */
    void releaseCustomComponent()
    {
        if (customComponent == nullptr || alert == nullptr)
            return;
        // Counts down, so that removing entry i shifts only entries already visited.
        // removeCustomComponent hands the component back without deleting it, which leaves the
        // deletion to customComponent.
        for (int i = alert->getNumCustomComponents(); --i >= 0;)
            if (alert->getCustomComponent (i) == customComponent.get())
                alert->removeCustomComponent (i);
    }
};

} // namespace

juce::AlertWindow* AlertManager::createAndInitializeAlert (juce::MessageBoxIconType icon, const juce::String& title,
                                                           const juce::String& message,
                                                           juce::Component* associatedComponent,
                                                           juce::LookAndFeel* lookAndFeel)
{
    // The associated component is dereferenced at once, so null is not allowed.
    juce::Component* topLevel = associatedComponent->getTopLevelComponent();
    auto* alert = new juce::AlertWindow (title, message, icon, topLevel);
    // AlertWindow's constructor puts the window on the desktop; adding it as a child takes it off
    // again and makes it part of the associated component's own window. It stays hidden until
    // showAlert.
    associatedComponent->addChildComponent (alert);
    // Set explicitly in both cases, so a kept alert holds the same look after it has left its
    // parent. The alert does not own the look and feel, which must outlive it.
    alert->setLookAndFeel (lookAndFeel != nullptr ? lookAndFeel : &associatedComponent->getLookAndFeel());
    alert->setDropShadowEnabled (true);
    alert->setAlwaysOnTop (true);
    alert->setOpaque (false);
    return alert;
}

// Needs an alert that already has its parent, as createAndInitializeAlert leaves it. Without one,
// finished would act as if the parent had been deleted and skip the callback.
void AlertManager::showAlert (juce::AlertWindow* alert, juce::ModalComponentManager::Callback* callback, bool keepAlert,
                              juce::Component* customComponent)
{
    juce::Component* parent = alert->getParentComponent();
    alert->centreAroundComponent (parent, alert->getWidth(), alert->getHeight());

    // Shared because the lambda below is stored in a std::function, which must be copyable, while
    // AlertCompletion with its unique_ptr members is not.
    auto completion = std::make_shared<AlertCompletion>();
    completion->callback.reset (callback);
    completion->customComponent.reset (customComponent);
    completion->parent = parent;
    completion->keepAlert = keepAlert;
    completion->alert = alert;

    // Makes the alert visible, gives it the keyboard focus and returns immediately. The last
    // argument lets the modal manager delete the alert after the callback, unless the caller keeps
    // it.
    alert->enterModalState (
        true, juce::ModalCallbackFunction::create ([completion] (int result) { completion->finished (result); }),
        !keepAlert);
}

juce::AlertWindow* AlertManager::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title,
                                                 const juce::String& message, const juce::String& buttonText,
                                                 juce::Component* associatedComponent,
                                                 juce::ModalComponentManager::Callback* callback,
                                                 juce::LookAndFeel* lookAndFeel, bool keepAlert)
{
    juce::AlertWindow* alert = createAndInitializeAlert (icon, title, message, associatedComponent, lookAndFeel);
    // Both keys press the one button, so the result is 0 however the user answers.
    alert->addButton (buttonText, 0, juce::KeyPress (juce::KeyPress::escapeKey),
                      juce::KeyPress (juce::KeyPress::returnKey));
    showAlert (alert, callback, keepAlert, nullptr);
    return alert;
}

juce::AlertWindow* AlertManager::showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title,
                                                  const juce::String& message, const juce::String& firstButtonText,
                                                  const juce::String& secondButtonText,
                                                  juce::Component* associatedComponent,
                                                  juce::ModalComponentManager::Callback* callback,
                                                  juce::LookAndFeel* lookAndFeel, bool keepAlert)
{
    juce::AlertWindow* alert = createAndInitializeAlert (icon, title, message, associatedComponent, lookAndFeel);
    // Return confirms with 1 and Escape cancels with 0, so a callback can read the result as a yes
    // or no.
    alert->addButton (firstButtonText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton (secondButtonText, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showAlert (alert, callback, keepAlert, nullptr);
    return alert;
}

juce::AlertWindow* AlertManager::showMessageBoxWithCustomComponent (
    juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
    const juce::String& buttonText, juce::Component* customComponent, juce::Component* associatedComponent,
    juce::ModalComponentManager::Callback* callback, juce::LookAndFeel* lookAndFeel, bool keepAlert)
{
    juce::AlertWindow* alert = createAndInitializeAlert (icon, title, message, associatedComponent, lookAndFeel);
    // Added before showAlert, so that the window has grown to hold the component by the time it is
    // centred.
    if (customComponent != nullptr)
        alert->addCustomComponent (customComponent);
    alert->addButton (buttonText, 0, juce::KeyPress (juce::KeyPress::escapeKey),
                      juce::KeyPress (juce::KeyPress::returnKey));
    showAlert (alert, callback, keepAlert, customComponent);
    return alert;
}

juce::AlertWindow* AlertManager::showOkCancelBoxWithCustomComponent (
    juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
    const juce::String& firstButtonText, const juce::String& secondButtonText, juce::Component* customComponent,
    juce::Component* associatedComponent, juce::ModalComponentManager::Callback* callback,
    juce::LookAndFeel* lookAndFeel, bool keepAlert)
{
    juce::AlertWindow* alert = createAndInitializeAlert (icon, title, message, associatedComponent, lookAndFeel);
    if (customComponent != nullptr)
        alert->addCustomComponent (customComponent);
    // The numbers run opposite to showOkCancelBox: the first button gives 0 here and 1 there, so a
    // callback cannot be moved from one to the other unchanged.
    alert->addButton (firstButtonText, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    alert->addButton (secondButtonText, 1);
    showAlert (alert, callback, keepAlert, customComponent);
    return alert;
}

juce::TextEditor* AlertManager::createAlertScrollableMessage (const juce::String& text, int width, int height,
                                                              juce::LookAndFeel* lookAndFeel)
{
    auto* editor = new juce::TextEditor (juce::String(), 0);
    editor->setLookAndFeel (lookAndFeel);
    editor->setMultiLine (true, true);
    editor->setSize (width, height);
    editor->setFont (lookAndFeel->getAlertWindowMessageFont());
    editor->setReadOnly (true);
    editor->setCaretVisible (false);
    editor->setPopupMenuEnabled (false);
    for (const int id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                          juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId,
                          juce::TextEditor::shadowColourId })
        editor->setColour (id, juce::Colours::transparentBlack);
    const juce::Colour labelText = lookAndFeel->findColour (juce::Label::textColourId);
    // With the highlight transparent as well, selected text looks the same as the rest.
    editor->setColour (juce::TextEditor::highlightedTextColourId, labelText);
    editor->setColour (juce::TextEditor::textColourId, labelText);
    // Comes last because a TextEditor gives inserted text the font and colour in force at that
    // moment; text set earlier would keep the old colour.
    editor->setText (text, true);
    return editor;
}

juce::Component* AlertManager::getTopLevelAudioProcessorEditor (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    juce::Component* outermost = nullptr;
    // Walks to the root and overwrites each earlier match, so the last one wins: for a component
    // inside editor B inside editor A, it meets B, then A, and returns A.
    for (juce::Component* c = component->getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::AudioProcessorEditor*> (c) != nullptr)
            outermost = c;
    return outermost;
}
