#include "vantor_audio/juce_ext/ComponentResizeHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ComponentResizeHelperTestFile
{
using Vantor::juce_ext::ComponentResizeHelper;

/** An owner of a given size with a helper of a given reference size; no window. */
struct Layout
{
    Layout (int width, int height, int referenceWidth, int referenceHeight)
        : helper (&owner, referenceWidth, referenceHeight)
    {
        owner.setSize (width, height);
    }

    /** A child of the owner, sized in reference units before its first placement. */
    juce::Component& child (int width, int height)
    {
        children.push_back (std::make_unique<juce::Component>());
        owner.addChildComponent (*children.back());
        children.back()->setSize (width, height);
        return *children.back();
    }

    juce::Component owner;
    ComponentResizeHelper helper;
    std::vector<std::unique_ptr<juce::Component>> children;
};

enum class Placement
{
    position,
    centre,
    centreInParent
};

struct PlacementCase
{
    const char* what;
    int ownerWidth, ownerHeight, referenceWidth, referenceHeight;
    int childWidth, childHeight;
    Placement placement;
    int x, y;
    juce::Rectangle<int> expected;
};

TEST (ComponentResizeHelper, PlacesChildrenAtTheOwnersScaleRoundingHalvesToEven)
{
    const PlacementCase cases[] = {
        { "centre at ratio 0.5", 800, 450, 1600, 900, 36, 36, Placement::centre, 36, 54, { 9, 18, 18, 18 } },
        { "position at ratio 0.75, left and top truncated",
          1200,
          675,
          1600,
          900,
          33,
          33,
          Placement::position,
          101,
          61,
          { 75, 45, 25, 25 } },
        { "37 at ratio 0.5 rounds to even 18",
          800,
          450,
          1600,
          900,
          37,
          37,
          Placement::position,
          0,
          0,
          { 0, 0, 18, 18 } },
        { "39 at ratio 0.5 rounds to even 20",
          800,
          450,
          1600,
          900,
          39,
          39,
          Placement::position,
          0,
          0,
          { 0, 0, 20, 20 } },
        { "the top follows the height ratio, sizes the width ratio",
          800,
          900,
          1600,
          900,
          40,
          40,
          Placement::position,
          100,
          100,
          { 50, 100, 20, 20 } },
        { "centre: a centre at x.5 rounds to even",
          800,
          450,
          1600,
          900,
          20,
          20,
          Placement::centre,
          37,
          39,
          { 13, 15, 10, 10 } },
        { "centre in parent on 1600 x 900 is centre at (800, 450)",
          800,
          450,
          1600,
          900,
          36,
          36,
          Placement::centreInParent,
          0,
          0,
          { 391, 216, 18, 18 } },
        { "centre in parent on 901 x 331 halves truncated",
          901,
          331,
          901,
          331,
          10,
          10,
          Placement::centreInParent,
          3,
          4,
          { 448, 164, 10, 10 } },
        { "an owner of width 0 gives empty children",
          0,
          0,
          1600,
          900,
          36,
          36,
          Placement::centre,
          36,
          54,
          { 0, 0, 0, 0 } },
    };
    for (const PlacementCase& c : cases)
    {
        Layout layout (c.ownerWidth, c.ownerHeight, c.referenceWidth, c.referenceHeight);
        juce::Component& child = layout.child (c.childWidth, c.childHeight);
        switch (c.placement)
        {
        case Placement::position:
            layout.helper.setPosition (child, c.x, c.y);
            break;
        case Placement::centre:
            layout.helper.setCenter (child, c.x, c.y);
            break;
        case Placement::centreInParent:
            layout.helper.centerInParent (child, c.x, c.y);
            break;
        }
        EXPECT_EQ (child.getBounds(), c.expected) << c.what << ": " << child.getBounds().toString();
    }
}

TEST (ComponentResizeHelper, CentreInParentIsTheCentreOfTheReferencePlusTheOffset)
{
    Layout layout (1600, 900, 1600, 900);
    juce::Component& a = layout.child (36, 36);
    juce::Component& b = layout.child (36, 36);
    layout.helper.centerInParent (a, 0, 0);
    layout.helper.setCenter (b, 800, 450);
    EXPECT_EQ (a.getBounds(), b.getBounds());
    EXPECT_EQ (a.getBounds().getCentre(), juce::Point<int> (800, 450));

    Layout odd (901, 331, 901, 331);
    juce::Component& c = odd.child (10, 10);
    odd.helper.centerInParent (c, -7, 12);
    EXPECT_EQ (c.getBounds().getCentre(), juce::Point<int> (450 - 7, 165 + 12));
}

TEST (ComponentResizeHelper, ChildrenScaleFromTheSizeOfTheirFirstPlacementOnly)
{
    Layout layout (800, 450, 1600, 900);
    juce::Component& centred = layout.child (36, 36);
    juce::Component& positioned = layout.child (40, 30);
    layout.helper.setCenter (centred, 36, 54);
    layout.helper.setPosition (positioned, 10, 10);

    centred.setSize (300, 300);
    positioned.setSize (7, 7);
    layout.owner.setSize (1600, 900);
    layout.helper.setCenter (centred, 36, 54);
    layout.helper.setPosition (positioned, 10, 10);
    EXPECT_EQ (centred.getBounds(), juce::Rectangle<int> (18, 36, 36, 36));
    EXPECT_EQ (positioned.getBounds(), juce::Rectangle<int> (10, 10, 40, 30));

    // Only the centre moves, and the map stays untouched: the reference is taken at the first real placement.
    juce::Component& free = layout.child (40, 20);
    layout.owner.setSize (800, 450);
    layout.helper.setCenterPreservingSize (free, 100, 100);
    EXPECT_EQ (free.getBounds(), juce::Rectangle<int> (30, 40, 40, 20));
    free.setSize (60, 30);
    layout.helper.setCenter (free, 100, 100);
    EXPECT_EQ (free.getBounds(), juce::Rectangle<int> (35, 43, 30, 15));
}

TEST (ComponentResizeHelper, BackAtTheReferenceSizeEveryChildIsExactlyWhereItStarted)
{
    Layout layout (1600, 900, 1600, 900);
    struct Placed
    {
        juce::Component* child;
        bool centred;
        int x, y;
        juce::Rectangle<int> reference;
    };
    std::vector<Placed> placed;
    const int sizes[][2] = { { 33, 33 }, { 37, 19 }, { 101, 61 }, { 1, 1 }, { 799, 451 } };
    for (int i = 0; i < 5; ++i)
    {
        juce::Component& child = layout.child (sizes[i][0], sizes[i][1]);
        const bool centred = i % 2 == 0;
        const int x = 101 + 137 * i, y = 61 + 97 * i;
        if (centred)
            layout.helper.setCenter (child, x, y);
        else
            layout.helper.setPosition (child, x, y);
        placed.push_back ({ &child, centred, x, y, child.getBounds() });
    }
    for (const auto& [width, height] :
         { std::pair (592, 333), std::pair (3061, 1722), std::pair (1599, 899), std::pair (1600, 900) })
    {
        layout.owner.setSize (width, height);
        for (const Placed& p : placed)
            if (p.centred)
                layout.helper.setCenter (*p.child, p.x, p.y);
            else
                layout.helper.setPosition (*p.child, p.x, p.y);
    }
    for (const Placed& p : placed)
        EXPECT_EQ (p.child->getBounds(), p.reference);
}

TEST (ComponentResizeHelper, RatioAndLabelFontFollowTheOwnersWidth)
{
    Layout layout (1200, 100, 1600, 900);
    EXPECT_EQ (layout.helper.getRatio(), 0.75);
    EXPECT_EQ (layout.helper.getReferenceWidth(), 1600);
    EXPECT_EQ (layout.helper.getReferenceHeight(), 900);

    juce::Label label ("label", "text");
    label.setFont (juce::Font (juce::Font::getDefaultSerifFontName(), 40.0f, juce::Font::bold));
    layout.helper.resizeLabelFont (label, 20.0f);
    EXPECT_EQ (label.getFont().getHeight(), 15.0f);
    EXPECT_TRUE (label.getFont().isBold());
    EXPECT_EQ (label.getFont().getTypefaceName(), juce::Font::getDefaultSerifFontName());
}

} // namespace ComponentResizeHelperTestFile
