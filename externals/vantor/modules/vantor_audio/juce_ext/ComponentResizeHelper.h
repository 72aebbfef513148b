#pragma once

#include "vantor_core/containers/HashMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vantor::juce_ext
{

/** Places an owner's children given in the owner's reference units at the owner's current scale.

    The ratio is the owner's current width over its reference width, computed at each call. A child's reference size is
    its size the first time it is placed by setPosition or setCenter; later placements scale from that size, whatever
    the child's size is by then, so repeated resizing never accumulates rounding. The record is keyed by the child's
    address and never forgets a child: place only components that live as long as the owner (a new component at the
    address of a freed one would inherit its size).

    Rounding is to the nearest integer with an exact half going to the even neighbour (juce::roundToInt). Message
    thread only, like the components it places. */
class ComponentResizeHelper
{
public:
    /** A child's reference size, in reference units. */
    struct Dimensions
    {
        int width = 0;
        int height = 0;
    };

    /** The owner is not owned and must outlive the helper; the reference size must be positive. */
    ComponentResizeHelper (juce::Component* owner, int referenceWidth, int referenceHeight);
    ~ComponentResizeHelper();

    ComponentResizeHelper (const ComponentResizeHelper&) = delete;
    ComponentResizeHelper& operator= (const ComponentResizeHelper&) = delete;

    int getReferenceWidth() const noexcept { return referenceWidth; }
    int getReferenceHeight() const noexcept { return referenceHeight; }

    /** The owner's current width over the reference width. */
    double getRatio() const;

    /** Left and top from integer products and divisions, truncated (the top by the height ratio); the reference size
        scaled by the width ratio, rounded. */
    void setPosition (juce::Component& child, int x, int y) const;

    /** The reference size scaled and rounded, then the centre at (x, y) scaled and rounded (through JUCE's
        setCentrePosition, which goes through the inverse of a child's transform). */
    void setCenter (juce::Component& child, int x, int y) const;

    /** Only the centre, scaled and rounded; the child's size is kept and nothing is recorded. */
    void setCenterPreservingSize (juce::Component& child, int x, int y) const;

    /** setCenter at the centre of the reference size (halves truncated) moved by (dx, dy). */
    void centerInParent (juce::Component& child, int dx, int dy) const;

    /** The label's font at height × the ratio (in single precision). */
    void resizeLabelFont (juce::Label& label, float height) const;

private:
    /** The child's recorded reference size, recorded now when it is placed for the first time. */
    Dimensions referenceSizeOf (juce::Component& child) const;

    juce::Component* owner;
    int referenceWidth;
    int referenceHeight;
    mutable HashMap<const void*, Dimensions> referenceDimensions;
};

} // namespace Vantor::juce_ext
