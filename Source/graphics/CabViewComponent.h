#pragma once

#include <array>
#include <utility>

#include "graphics/CabinetMicPositionerComponent.h"
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_core/containers/Array.h"
#include "vantor_core/files/File.h"
#include "vantor_core/text/String.h"
#include "vantor_gui_basics/widgets/AutoResizableLabel.h"
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"
#include "vantor_gui_basics/widgets/FilmStripIconButton.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/IconButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"
#include "vantor_gui_basics/widgets/SliderMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TessivarAudioProcessor;

/** The cabinet view of one side (0 = chain A, any other value = chain B): the two cabinet slots of its cabinet
    simulator, each with a built-in cabinet selector and an impulse-response file selector (with their source switches
    and previous and next buttons), a microphone position pad, five knobs with value readouts, a phase switch and an
    output level; a blend slider between the slots and three links (distance, high-pass, low-pass) that make an edit of
    one slot's setting on this view follow in the other slot.

    Every control is a member; the view listens to some of them and never stops listening, which is sound because the
    members go before the view's listener bases. Message thread. */
class CabViewComponent : public Vantor::juce_ext::AudioApplicationEditor,
                         public CabinetMicPositionerComponent::MicPositionListener
{
public:
    CabViewComponent (TessivarAudioProcessor& processor, int side, const juce::String& name = "CabinetView");
    ~CabViewComponent() override;

    /** The two cabinet pictures (a slot playing its impulse-response file dimmed to 0.4) and the shadow over them. */
    void paint (juce::Graphics& g) override;
    /** Copies a linked distance, high-pass or low-pass knob's value to the other slot. */
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void onIdle() override;
    /** Places every control on the 1600 x 900 reference canvas, scaled to the view's width. */
    void onResize() override;

    /** With the distance link on, the moved pad's distance into the other slot's distance. */
    void onMicPositionChanged (CabinetMicPositionerComponent* positioner) override;
    void onMicDraggingStarted (CabinetMicPositionerComponent* positioner) override;
    void onMicDraggingEnded (CabinetMicPositionerComponent* positioner) override;

    /** The processor's key of this side for a cabinet simulator key ("IRPath", "InternalCabinet", "AmpLock",
        "IRPath2", "InternalCabinet2", "CabsLinkDistance", "CabsLinkHPF", "CabsLinkLPF"); the empty text for any other.
        The result lives as long as the process; nothing is allocated. */
    const Vantor::String& getAudioProcessorMetadataKey (const Vantor::String& key) const;

    /** Fills both built-in cabinet selectors; run just before one opens. */
    void populateCabinetSelectors();
    /** Fills a slot's impulse-response file selector (0 for slot 1, 1 for slot 2) and its file list. */
    void populateIRSelector (int slot);
    /** Tells the user that the processor refused a slot's impulse-response file (modal), then rebuilds the slot's
        impulse-response menu. */
    void showIRLoadingErrorAlert (int slot);

    /** Asks the user for an impulse-response file, starting at a location; the chosen file, or the default
        juce::File when the user cancelled. Runs modally. */
    using IRFileChooser = std::function<juce::File (const juce::File& startLocation)>;
    /** The chooser "Load..." uses: chooseIRFileWithDialog unless replaced (tests). */
    static IRFileChooser irFileChooser;
    /** The system's file dialog for ".wav" files. */
    static juce::File chooseIRFileWithDialog (const juce::File& startLocation);

    int getSide() const noexcept { return side; }
    /** Idle passes and paints so far (for tests). */
    int getIdleCount() const noexcept { return idleCount; }
    int getPaintCount() const noexcept { return paintCount; }

    TessivarAudioProcessor& processor;
    const int side;

    ComboBoxWithClickCallback internalCabinet1Selector;
    ComboBoxWithClickCallback internalCabinet2Selector;
    ComboBoxWithClickCallback externalIR1Selector;
    ComboBoxWithClickCallback externalIR2Selector;

    IconButton internalCabinet1PreviousButton;
    IconButton internalCabinet1NextButton;
    IconButton internalCabinet2PreviousButton;
    IconButton internalCabinet2NextButton;
    IconButton externalIR1PreviousButton;
    IconButton externalIR1NextButton;
    IconButton externalIR2PreviousButton;
    IconButton externalIR2NextButton;

    FilmStripIconButton internalCabinet1Button;
    FilmStripIconButton internalCabinet2Button;
    FilmStripIconButton externalIR1Button;
    FilmStripIconButton externalIR2Button;
    FilmStripIconButton cabinet1PhaseButton;
    FilmStripIconButton cabinet2PhaseButton;
    FilmStripIconButton cabinet1LinkDistanceButton;
    FilmStripIconButton cabinet2LinkDistanceButton;
    FilmStripIconButton cabinet1LinkHPFButton;
    FilmStripIconButton cabinet2LinkHPFButton;
    FilmStripIconButton cabinet1LinkLPFButton;
    FilmStripIconButton cabinet2LinkLPFButton;

    AutoResizableLabel internalCabinet1NameLabel;
    AutoResizableLabel internalCabinet2NameLabel;
    AutoResizableLabel cabinet1BlendLabel;
    AutoResizableLabel cabinet2BlendLabel;
    AutoResizableLabel cabinet1LevelLabel;
    AutoResizableLabel cabinet2LevelLabel;
    AutoResizableLabel internalCabinet1Caption;
    AutoResizableLabel internalCabinet2Caption;
    AutoResizableLabel externalIR1Caption;
    AutoResizableLabel externalIR2Caption;
    AutoResizableLabel cabinet1DistanceCaption;
    AutoResizableLabel cabinet1AngleCaption;
    AutoResizableLabel cabinet1HPFCaption;
    AutoResizableLabel cabinet1LPFCaption;
    AutoResizableLabel cabinet1ResonanceCaption;
    AutoResizableLabel cabinet2DistanceCaption;
    AutoResizableLabel cabinet2AngleCaption;
    AutoResizableLabel cabinet2HPFCaption;
    AutoResizableLabel cabinet2LPFCaption;
    AutoResizableLabel cabinet2ResonanceCaption;

    CabinetMicPositionerComponent micPositioner1;
    CabinetMicPositionerComponent micPositioner2;

    FilmStripKnob cabinet1DistanceKnob;
    FilmStripKnob cabinet1AngleKnob;
    FilmStripKnob cabinet1ResonanceKnob;
    FilmStripKnob cabinet1HPFKnob;
    FilmStripKnob cabinet1LPFKnob;
    FilmStripKnob cabinet2DistanceKnob;
    FilmStripKnob cabinet2AngleKnob;
    FilmStripKnob cabinet2ResonanceKnob;
    FilmStripKnob cabinet2HPFKnob;
    FilmStripKnob cabinet2LPFKnob;

    SliderMidiAware blendSlider;
    SliderMidiAware cabinet1LevelSlider;
    SliderMidiAware cabinet2LevelSlider;

    KnobListeningValueLabel cabinet1DistanceValueLabel;
    KnobListeningValueLabel cabinet1AngleValueLabel;
    KnobListeningValueLabel cabinet1ResonanceValueLabel;
    KnobListeningValueLabel cabinet1HPFValueLabel;
    KnobListeningValueLabel cabinet1LPFValueLabel;
    KnobListeningValueLabel cabinet2DistanceValueLabel;
    KnobListeningValueLabel cabinet2AngleValueLabel;
    KnobListeningValueLabel cabinet2ResonanceValueLabel;
    KnobListeningValueLabel cabinet2HPFValueLabel;
    KnobListeningValueLabel cabinet2LPFValueLabel;

    juce::ImageComponent externalIR1ErrorIcon;
    juce::ImageComponent externalIR1InfoIcon;
    juce::ImageComponent externalIR2ErrorIcon;
    juce::ImageComponent externalIR2InfoIcon;

    /** The ".wav" files beside each slot's current impulse response, sorted. */
    Vantor::Array<Vantor::File> externalIR1Files{ 16 };
    Vantor::Array<Vantor::File> externalIR2Files{ 16 };

private:
    /** Whether a link flag of this side ("CabsLinkDistance", "CabsLinkHPF", "CabsLinkLPF") is a boolean true. */
    bool isLinkOn (const Vantor::String& linkKey);

    /** The processor parameter of this side for its side A and side B index. */
    int parameterIndex (int sideA, int sideB) const noexcept { return side == 0 ? sideA : sideB; }
    /** The ten knobs with the parameter of this side each one is bound to. */
    std::array<std::pair<FilmStripKnob*, int>, 10> knobBindings() noexcept;

    /** "Load...": asks for a file and stores it as the slot's impulse response. */
    void loadIRFileFromChooser (int slot);
    /** The text of a metadata key of this side, or the empty text when it holds anything else. */
    Vantor::String readText (const Vantor::String& cabSimulatorKey);

    int idleCount = 0;
    int paintCount = 0;
    /** The two cabinet pictures and the shadow at the view's size (null for a missing picture), made at the first paint
        after a change of size: scaling the full-size pictures at every paint took a fifth of a second. */
    juce::Image scaledPictures[3];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabViewComponent)
};
