/*
 * Paints the pictures of a skin from code, chosen by a kind name. drawArt looks the name up in the
 * table from drawers(), clips the canvas to the target area and calls the stored function with the
 * area, the frame index and the frame count. The drawing functions work out their sizes from the
 * area they get, either as fractions of its width or through a reference grid that is scaled to
 * it, so one function serves several output sizes. Switches and lamps read the frame as off or on,
 * while knobs turn it into an angle. The tables, plate styles and typeface are function-local
 * statics that are built on first use and then only read, and layers are painted back to front, so
 * the order of calls inside a function matters.
 */
#include "Art.h"

#include "BinaryResourcesFonts.h"

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace skins
{
namespace
{
// The theme palette.
const juce::Colour background (23, 24, 25);
const juce::Colour primary (43, 48, 44);
const juce::Colour secondary (39, 39, 39);
const juce::Colour text (255, 255, 255);

// Kept as float so that the angle arithmetic below stays in single precision, which is what the
// path and point calls take.
constexpr float pi = juce::MathConstants<float>::pi;

/** The window background: the theme background with a lighter header band (rows 0-89) and footer band (rows
    740-899 at the reference 1600 x 900), each with a bright edge towards the middle; white text reads on all three. */
void drawBackground (juce::Graphics& g, juce::Rectangle<float> a)
{
    // Band positions scale with the height alone, while their width is that of the area. An area
    // 450 high gives sy = 0.5, so the header is 45 high and the footer starts at 370.
    const float sy = a.getHeight() / 900.0f;
    g.setColour (background);
    g.fillRect (a);

    // withHeight keeps the top edge, so this is the top strip of the area. The two bands are
    // painted over the plain fill above and must come after it.
    const juce::Rectangle<float> header = a.withHeight (90.0f * sy);
    // Both gradient points share one x, which makes the blend run straight down the band.
    g.setGradientFill (juce::ColourGradient (juce::Colour (58, 62, 60), header.getX(), header.getY(),
                                             juce::Colour (44, 48, 46), header.getX(), header.getBottom(), false));
    g.fillRect (header);
    g.setColour (juce::Colour (84, 90, 86));
    // withTop moves the top edge and keeps the bottom one, which leaves a strip two reference
    // units high along the header's lower edge.
    g.fillRect (header.withTop (header.getBottom() - 2.0f * sy));

    // withTop again keeps the bottom, so the footer reaches the lower end of the area: 900 - 740 =
    // 160 reference units.
    const juce::Rectangle<float> footer = a.withTop (a.getY() + 740.0f * sy);
    g.setGradientFill (juce::ColourGradient (juce::Colour (46, 50, 48), footer.getX(), footer.getY(),
                                             juce::Colour (34, 37, 36), footer.getX(), footer.getBottom(), false));
    g.fillRect (footer);
    g.setColour (juce::Colour (84, 90, 86));
    // The footer's bright edge lies on its upper side, facing the middle, so here the height is
    // cut down instead of the top being moved.
    g.fillRect (footer.withHeight (2.0f * sy));
}

// The stroke shared by most icons: curved joints and round caps. A round cap reaches half the
// thickness past the end point, so a line that should stay inside an edge has to stop at least
// that far before it.
juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Strokes an open two-segment line, tail to tip to tail. The fractions for right mirror those for
// left around the middle: 0.36 + 0.64 = 1 and 0.62 + 0.38 = 1, so a pair of chevrons looks
// symmetrical. Change the two sets together.
void drawChevron (juce::Graphics& g, juce::Rectangle<float> a, bool left)
{
    const float w = a.getWidth(), h = a.getHeight();
    const float tip = left ? 0.36f : 0.64f, tail = left ? 0.62f : 0.38f;
    juce::Path p;
    p.startNewSubPath (a.getX() + tail * w, a.getY() + 0.22f * h);
    p.lineTo (a.getX() + tip * w, a.getY() + 0.5f * h);
    p.lineTo (a.getX() + tail * w, a.getY() + 0.78f * h);
    g.setColour (text);
    g.strokePath (p, roundStroke (0.11f * w));
}

// Collects four arrows that start at the centre into one path and fills it once. The lengths
// depend on the width alone, so the icon keeps its shape in an area that is not square.
void drawFourWayArrows (juce::Graphics& g, juce::Rectangle<float> a)
{
    const juce::Point<float> c = a.getCentre();
    // r is the length of an arrow and t the thickness of its shaft. For a width of 100 the shafts
    // are 40 long and 7 thick, with heads 22.4 wide and 21 long.
    const float r = 0.40f * a.getWidth(), t = 0.07f * a.getWidth();
    g.setColour (text);
    juce::Path p;
    for (const juce::Point<float> direction : { juce::Point<float> (1, 0), juce::Point<float> (-1, 0),
                                                juce::Point<float> (0, 1), juce::Point<float> (0, -1) })
        p.addArrow ({ c, c + direction * r }, t, 3.2f * t, 3.0f * t);
    g.fillPath (p);
    // A round hub of 1.6 shaft thicknesses covers the spot where the four square shaft ends meet.
    g.fillEllipse (juce::Rectangle<float> (1.6f * t, 1.6f * t).withCentre (c));
}

/** A padlock: frame 0 open (unlocked, the shackle raised and turned away), frame 1 closed (locked). */
void drawPadlock (juce::Graphics& g, juce::Rectangle<float> a, bool closed)
{
    const float w = a.getWidth(), h = a.getHeight();
    // The lock's body sits in the lower half of the area, from 0.46 to 0.88 of the height; the
    // space above it is for the shackle.
    const juce::Rectangle<float> body (a.getX() + 0.20f * w, a.getY() + 0.46f * h, 0.60f * w, 0.42f * h);

    juce::Path shackle;
    // The legs stand 18% of the body's width in from its sides, and the bow's radius is half their
    // distance. In a 100 x 100 area the body runs from x 20 to 80, the legs are at 30.8 and 69.2
    // and the radius is 19.2.
    const float legLeft = body.getX() + 0.18f * body.getWidth(), legRight = body.getRight() - 0.18f * body.getWidth();
    const float radius = 0.5f * (legRight - legLeft);
    const float lift = closed ? 0.0f : 0.12f * h;
    const float shift = closed ? 0.0f : 0.30f * w;
    // The highest point of the bow's centre line. In an area 100 high it is 46 - 20 = 26 when
    // closed, and 14 when open, because lift raises it by another 12.
    const float top = body.getY() - 0.20f * h - lift;
    // Closed, the left leg starts 0.02 of the height below the body's top edge, so the body
    // painted later hides its end. Open, it is a short free end that stops a tenth of the height
    // below the start of the bow.
    shackle.startNewSubPath (legLeft + shift, closed ? body.getY() + 0.02f * h : top + radius + 0.10f * h);
    shackle.lineTo (legLeft + shift, top + radius);
    // JUCE measures arc angles clockwise from the top, so -90 to +90 degrees runs from the left
    // leg over the top to the right leg. The arc continues the current sub-path, which joins it to
    // both legs without a gap.
    shackle.addCentredArc (legLeft + shift + radius, top + radius, radius, radius, 0.0f, -0.5f * pi, 0.5f * pi);
    shackle.lineTo (legRight + shift, body.getY() + 0.02f * h - lift);
    g.setColour (text);
    g.strokePath (shackle, roundStroke (0.09f * w));

    juce::Path lock;
    lock.addRoundedRectangle (body, 0.08f * w);
    const juce::Point<float> hole (body.getCentreX(), body.getY() + 0.42f * body.getHeight());
    lock.addEllipse (juce::Rectangle<float> (0.16f * w, 0.16f * w).withCentre (hole));
    lock.addRectangle (hole.x - 0.035f * w, hole.y, 0.07f * w, 0.30f * body.getHeight());
    // With the even-odd rule a point is filled when an odd number of outlines surrounds it. A spot
    // covered by the body and by one of the two keyhole shapes counts two and stays empty, so what
    // lies behind the lock shows through.
    lock.setUsingNonZeroWinding (false);
    g.fillPath (lock);
}

void drawCross (juce::Graphics& g, juce::Rectangle<float> a)
{
    const juce::Rectangle<float> r = a.reduced (0.26f * a.getWidth());
    juce::Path p;
    p.startNewSubPath (r.getTopLeft());
    p.lineTo (r.getBottomRight());
    p.startNewSubPath (r.getTopRight());
    p.lineTo (r.getBottomLeft());
    g.setColour (text);
    g.strokePath (p, roundStroke (0.10f * a.getWidth()));
}

// Walks once round the wheel clockwise, adding five corners for each tooth to a single outline,
// then cuts the axle hole out of it. Radii are fractions of the width: 0.46 for the tooth tips,
// 0.35 for the gaps and 0.15 for the hole.
void drawGear (juce::Graphics& g, juce::Rectangle<float> a)
{
    const juce::Point<float> c = a.getCentre();
    const float outer = 0.46f * a.getWidth(), inner = 0.35f * a.getWidth(), hole = 0.15f * a.getWidth();
    constexpr int teeth = 8;
    // One tooth with its gap takes 2 * pi / 8, which is 45 degrees.
    const float pitch = 2.0f * pi / teeth;
    juce::Path p;
    bool first = true;
    // Adds one corner in polar form. The first call has to open the sub-path and later calls draw
    // lines to it; the flag is captured by reference, so it carries over from tooth to tooth.
    auto point = [&] (float angle, float radius)
    {
        const juce::Point<float> q = c.getPointOnCircumference (radius, angle);
        if (first)
            p.startNewSubPath (q);
        else
            p.lineTo (q);
        first = false;
    };
    for (int i = 0; i < teeth; ++i)
    {
        // The tooth's centre angle; tooth 0 points straight up. Its corners lie at -22.5 and -10.8
        // degrees on the inner radius, at -6.75 and +6.75 on the outer one and at +10.8 back on
        // the inner one. The next tooth starts at +22.5, so the flat of the gap closes by itself.
        const float mid = i * pitch;
        point (mid - 0.50f * pitch, inner);
        point (mid - 0.24f * pitch, inner);
        point (mid - 0.15f * pitch, outer);
        point (mid + 0.15f * pitch, outer);
        point (mid + 0.24f * pitch, inner);
    }
    // Joins the last corner of tooth 7 to the first corner of tooth 0, which completes the last
    // gap. It has to happen before the hole is added as a second outline.
    p.closeSubPath();
    p.addEllipse (juce::Rectangle<float> (2.0f * hole, 2.0f * hole).withCentre (c));
    // Even-odd filling leaves the axle hole empty, because its points lie inside two outlines.
    p.setUsingNonZeroWinding (false);
    g.setColour (text);
    g.fillPath (p);
}

/** The default knob: a dark disc with a rim and a white pointer from -135 degrees (frame 0) to +135 degrees (the
    last frame), clockwise from straight up; the corners stay transparent. */
void drawKnob (juce::Graphics& g, juce::Rectangle<float> a, int frame, int frames)
{
    const juce::Point<float> c = a.getCentre();
    const float size = a.getWidth();
    // The disc stops short of the area's edge, at 0.43 of the size instead of 0.50, so that there
    // is room for the shadow around it.
    const float discRadius = 0.43f * size;

    // A soft shadow below the disc.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), c.x, c.y + 0.02f * size,
                                             juce::Colours::transparentBlack, c.x + 0.49f * size, c.y + 0.02f * size,
                                             true));
    // The shadow is painted first and the disc then covers most of it, so just a soft rim stays
    // visible, slightly stronger below because both the gradient and the ellipse are shifted down.
    g.fillEllipse (juce::Rectangle<float> (0.98f * size, 0.98f * size).withCentre (c.translated (0, 0.015f * size)));

    const juce::Rectangle<float> disc = juce::Rectangle<float> (2 * discRadius, 2 * discRadius).withCentre (c);
    // A radial blend whose centre lies up and to the left of the knob's centre, so the light seems
    // to come from there. This disc stays visible as a ring around the cap painted next.
    g.setGradientFill (juce::ColourGradient (juce::Colour (92, 98, 94), c.x - 0.5f * discRadius,
                                             c.y - 0.6f * discRadius, juce::Colour (26, 27, 28),
                                             c.x + 0.4f * discRadius, c.y + 0.8f * discRadius, true));
    g.fillEllipse (disc);
    g.setGradientFill (juce::ColourGradient (primary.brighter (0.25f), c.x, c.y - discRadius, secondary.darker (0.3f),
                                             c.x, c.y + discRadius, false));
    // The cap is 12% of the radius smaller on each side and shaded from top to bottom. None of
    // these layers depends on the frame; only the pointer below turns.
    g.fillEllipse (disc.reduced (0.12f * discRadius));
    g.setColour (juce::Colour (110, 116, 112));
    g.drawEllipse (disc.reduced (0.01f * size), 0.012f * size);

    // Spreads 270 degrees over the frames. With 101 frames, frame 0 gives -135, frame 50 gives 0
    // and frame 100 gives +135. The jmax keeps the divisor at one or more, so a single-frame
    // picture shows the pointer at -135 instead of dividing by zero.
    const float angle = juce::degreesToRadians (-135.0f + 270.0f * float (frame) / float (juce::jmax (1, frames - 1)));
    juce::Path pointer;
    // The pointer runs from 0.30 to 0.86 of the disc's radius, leaving the middle free and ending
    // before the rim, also with its round cap.
    pointer.startNewSubPath (c.getPointOnCircumference (0.30f * discRadius, angle));
    pointer.lineTo (c.getPointOnCircumference (0.86f * discRadius, angle));
    g.setColour (text);
    g.strokePath (pointer, roundStroke (0.045f * size));
}

/** A switch icon: grey when off (frame 0), lit when on (frame 1). */
juce::Colour switchColour (bool on)
{
    return on ? juce::Colour (255, 196, 92) : juce::Colour (150, 156, 152);
}

// Strokes an open ring and a vertical stem in the state's colour. Sizes come from the width alone.
// The push switch and the equaliser's power button call this with a reduced area to put the same
// sign on their caps.
void drawPower (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    juce::Path ring;
    // The arc runs clockwise from about 40 to about 320 degrees, so a gap of roughly 79 degrees
    // stays open at the top. The final true starts the arc as its own sub-path.
    ring.addCentredArc (c.x, c.y + 0.03f * w, 0.26f * w, 0.26f * w, 0.0f, 0.22f * pi, 1.78f * pi, true);
    g.setColour (switchColour (on));
    g.strokePath (ring, roundStroke (0.08f * w));
    juce::Path stem;
    // The stem goes through the middle of the gap and ends just below the area's centre. It uses
    // the ring's colour, which is still set.
    stem.startNewSubPath (c.x, c.y - 0.30f * w);
    stem.lineTo (c.x, c.y + 0.02f * w);
    g.strokePath (stem, roundStroke (0.08f * w));
}

// Strokes a circle with a slash from lower left to upper right. The slash sticks out past the
// circle: its ends are 0.26 of the width to the side and 0.30 up or down, while the circle's
// radius is 0.23.
void drawPhase (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    g.setColour (switchColour (on));
    g.drawEllipse (juce::Rectangle<float> (0.46f * w, 0.46f * w).withCentre (c), 0.07f * w);
    juce::Path slash;
    slash.startNewSubPath (c.x - 0.26f * w, c.y + 0.30f * w);
    slash.lineTo (c.x + 0.26f * w, c.y - 0.30f * w);
    g.strokePath (slash, roundStroke (0.07f * w));
}

// Draws the same rounded link twice, moved from the centre to the lower left and to the upper
// right. The state changes the colour and the distance between the two, so it can also be told
// apart without colour.
void drawLink (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    g.setColour (switchColour (on));
    for (const float side : { -1.0f, 1.0f })
    {
        // Two rounded links, tilted, overlapping in the middle; apart a little when off.
        const float gap = on ? 0.0f : 0.05f * w;
        // For a width of 100 the centres are 36.8 apart when on, less than a link's length of 40,
        // so the ends overlap. When off they are 50.9 apart, which leaves a visible gap even after
        // the stroke of 7.
        const juce::Point<float> centre (c.x + side * (0.13f * w + gap), c.y - side * (0.13f * w + gap));
        juce::Path link;
        // The link is built around the origin, so that the rotation below turns it about its own
        // middle and the translation then puts it in place. With y pointing down, -45 degrees
        // tilts it towards the upper right, along the line between the two centres.
        link.addRoundedRectangle (juce::Rectangle<float> (0.40f * w, 0.20f * w).withCentre ({ 0.0f, 0.0f }), 0.10f * w);
        link.applyTransform (juce::AffineTransform::rotation (-0.25f * pi).translated (centre));
        g.strokePath (link, roundStroke (0.07f * w));
    }
}

// Fills a triangle and puts a dark exclamation mark on it. The paint order matters, since the mark
// is simply laid over the triangle. The colours are fixed and there is no state.
void drawWarning (juce::Graphics& g, juce::Rectangle<float> a)
{
    const float w = a.getWidth(), h = a.getHeight();
    juce::Path triangle;
    triangle.addTriangle (a.getX() + 0.5f * w, a.getY() + 0.10f * h, a.getX() + 0.92f * w, a.getY() + 0.86f * h,
                          a.getX() + 0.08f * w, a.getY() + 0.86f * h);
    g.setColour (juce::Colour (236, 176, 40));
    g.fillPath (triangle);
    g.setColour (juce::Colour (30, 30, 30));
    g.fillRoundedRectangle (a.getX() + 0.46f * w, a.getY() + 0.34f * h, 0.08f * w, 0.30f * h, 0.04f * w);
    // Width and height of the dot both come from the area's width, so it stays round when the area
    // is not square. Its left edge at 0.455 plus half of 0.09 centres it at 0.5, like the bar
    // above it.
    g.fillEllipse (a.getX() + 0.455f * w, a.getY() + 0.70f * h, 0.09f * w, 0.09f * w);
}

// Draws a filled disc with the letter i made of a dot and a rounded bar, so no font is needed.
// Both parts are centred on half the width: 0.45 + 0.05 for the dot and 0.455 + 0.045 for the bar.
void drawInfo (juce::Graphics& g, juce::Rectangle<float> a)
{
    const float w = a.getWidth(), h = a.getHeight();
    g.setColour (juce::Colour (74, 144, 226));
    g.fillEllipse (a.reduced (0.08f * w));
    g.setColour (text);
    g.fillEllipse (a.getX() + 0.45f * w, a.getY() + 0.24f * h, 0.10f * w, 0.10f * w);
    g.fillRoundedRectangle (a.getX() + 0.455f * w, a.getY() + 0.42f * h, 0.09f * w, 0.34f * h, 0.04f * w);
}

/** A speaker cabinet seen from the front, soft at its edges, drawn over a whole 1600 x 900 canvas around the
    microphone pad of one slot (pad centre at x = 582 or 1018, y = 506; the pad is 400 units square); transparent
    elsewhere. */
void drawCabinet (juce::Graphics& g, juce::Rectangle<float> a, float padCentreX)
{
    // One scale for both axes, taken from the width. The reference positions therefore fit an area
    // with the sides in the ratio 16 to 9.
    const float s = a.getWidth() / 1600.0f;
    const juce::Point<float> pad (a.getX() + padCentreX * s, a.getY() + 506.0f * s);
    // The cabinet is 424 x 500 units and centred 10 above the pad. For the pad at x = 582 it
    // covers x 370 to 794 and y 246 to 746; for the one at 1018 it starts at x 806, so the two
    // boxes stay 12 units apart.
    const juce::Rectangle<float> box = juce::Rectangle<float> (424.0f * s, 500.0f * s).withCentre (pad.translated (0, -10.0f * s));

    // A blurred halo around the box, then the tolex, the piping and the grille cloth.
    for (int i = 6; i >= 1; --i)
    {
        // Six translucent layers, 4 units apart, add up towards the box. The outermost strip lies
        // under a single layer with an opacity of 0.10, while the strip next to the box lies under
        // six and reaches about 0.47. The corner radius grows with the layer, which keeps the
        // corners concentric.
        g.setColour (juce::Colours::black.withAlpha (0.10f));
        g.fillRoundedRectangle (box.expanded (float (i) * 4.0f * s), (18.0f + float (i) * 4.0f) * s);
    }
    g.setGradientFill (juce::ColourGradient (juce::Colour (52, 50, 48), box.getX(), box.getY(), juce::Colour (22, 21, 20),
                                             box.getRight(), box.getBottom(), false));
    g.fillRoundedRectangle (box, 18.0f * s);
    // The cloth is inset by 26 units on each side, giving 372 x 448. The piping is drawn 5 units
    // outside it, so it lies on the tolex.
    const juce::Rectangle<float> grille = box.reduced (26.0f * s);
    g.setColour (juce::Colour (150, 140, 118));
    g.drawRoundedRectangle (grille.expanded (5.0f * s), 10.0f * s, 3.0f * s);
    g.setGradientFill (juce::ColourGradient (juce::Colour (66, 62, 56), grille.getCentreX(), grille.getCentreY(),
                                             juce::Colour (34, 32, 30), grille.getX(), grille.getY(), true));
    g.fillRoundedRectangle (grille, 8.0f * s);
    {
        // The clip has to end with this block, because the weave lines run far past the cloth
        // while the shapes that follow are drawn with the previous clip. The saved state restores
        // it when the scope closes.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (grille.toNearestInt());
        g.setColour (juce::Colour (90, 84, 74).withAlpha (0.35f));
        // A diagonal shifts sideways by the cloth's full height, so the start has to go that far
        // to the left of the cloth to fill its lower left corner. With 372 x 448 units, d runs
        // from -448 to just below 372 in steps of 9, which gives 92 pairs of crossing lines.
        for (float d = -grille.getHeight(); d < grille.getWidth(); d += 9.0f * s)
        {
            g.drawLine (grille.getX() + d, grille.getY(), grille.getX() + d + grille.getHeight(), grille.getBottom(), 1.4f * s);
            g.drawLine (grille.getX() + d + grille.getHeight(), grille.getY(), grille.getX() + d, grille.getBottom(), 1.4f * s);
        }
    }
    // The speaker behind the cloth, under the pad.
    for (int ring = 0; ring < 4; ++ring)
    {
        // The radii are 175, 133, 91 and 49 units. The discs lie on top of each other and get more
        // opaque, so the darkness builds up in steps towards the middle.
        const float radius = (175.0f - float (ring) * 42.0f) * s;
        g.setColour (juce::Colours::black.withAlpha (0.16f + 0.05f * float (ring)));
        g.fillEllipse (juce::Rectangle<float> (2 * radius, 2 * radius).withCentre (pad));
    }
    g.setColour (juce::Colour (120, 112, 98).withAlpha (0.5f));
    // A thin ring of radius 176, just outside the largest disc, marks the edge of the speaker.
    g.drawEllipse (juce::Rectangle<float> (352.0f * s, 352.0f * s).withCentre (pad), 2.0f * s);
    // A small logo plate at the top of the cloth.
    g.setColour (juce::Colour (196, 188, 170));
    g.fillRoundedRectangle (juce::Rectangle<float> (70.0f * s, 14.0f * s).withCentre ({ pad.x, grille.getY() + 20.0f * s }), 4.0f * s);
}

/** A shadow that darkens the edges of the whole canvas and leaves its middle clear. */
void drawShadow (juce::Graphics& g, juce::Rectangle<float> a)
{
    // A radial blend from the centre whose radius reaches a corner. On 1600 x 900 the radius is
    // about 918, so the corners get the full 0.55, the middle of the left and right sides about
    // 0.48 and the middle of the top and bottom about 0.27.
    const juce::Point<float> c = a.getCentre();
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, c.x, c.y, juce::Colours::black.withAlpha (0.55f),
                                             a.getX(), a.getY(), true));
    g.fillRect (a);
}

/** The tuner popup's panel at 1000 x 331 reference units: a framed plate, a -50..+50 cent scale behind the meter
    (x 60-940, y 98-144) with longer ticks every 10 cents and a green centre, and dark plates behind the note name and
    the reference frequency. */
void drawTunerPanel (juce::Graphics& g, juce::Rectangle<float> a)
{
    // The two axes scale separately, so the panel fills an area of other proportions too. Corner
    // radii and line widths use sx.
    const float sx = a.getWidth() / 1000.0f, sy = a.getHeight() / 331.0f;
    const auto ref = [&] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (a.getX() + x * sx, a.getY() + y * sy, w * sx, h * sy); };

    g.setGradientFill (juce::ColourGradient (juce::Colour (40, 44, 42), a.getX(), a.getY(), background, a.getX(),
                                             a.getBottom(), false));
    g.fillRect (a);
    g.setColour (juce::Colour (84, 90, 86));
    g.drawRect (a, 2.0f * sx);
    // A divider 1.5 units high at y = 47 across the whole width. It uses the frame's colour, which
    // is still set.
    g.fillRect (ref (0, 47, 1000, 1.5f));

    g.setColour (juce::Colour (16, 17, 18));
    // The dark trough extends 4 units past the scale on each side (x 56 to 944 and y 94 to 148),
    // so the outer ticks do not touch its edge.
    g.fillRoundedRectangle (ref (56, 94, 888, 54), 6.0f * sx);
    // Steps through 21 ticks, one for every 5 cents.
    for (int cents = -50; cents <= 50; cents += 5)
    {
        // Maps cents to reference x with 8.8 units per cent. -50 gives 60, 0 gives 500, +10 gives
        // 588 and +50 gives 940. Anything drawn over this scale has to use the same mapping to
        // line up with it.
        const float x = 60.0f + 880.0f * float (cents + 50) / 100.0f;
        // The remainder is zero for negative multiples of ten as well, so -50 counts as major,
        // while -45 leaves -5 and does not.
        const bool major = cents % 10 == 0;
        const float length = cents == 0 ? 46.0f : (major ? 22.0f : 12.0f);
        g.setColour (cents == 0 ? juce::Colour (50, 205, 50) : juce::Colour (150, 156, 152));
        // Half the tick's width is taken off, which puts its middle on x. The y term centres it in
        // the 46 units of the scale: a major tick of 22 starts at 98 + 12 = 110 and ends at 132,
        // while the centre tick fills 98 to 144.
        g.fillRect (ref (x - (major ? 1.5f : 1.0f), 98.0f + (46.0f - length) * 0.5f, major ? 3.0f : 2.0f, length));
    }
    g.setColour (juce::Colour (50, 205, 50).withAlpha (0.18f));
    // A faint green zone of 8.8 units to each side of the centre, which is one cent at the scale's
    // 8.8 units per cent. It has to change together with the mapping above.
    g.fillRect (ref (500.0f - 8.8f, 98, 17.6f, 46));

    g.setColour (juce::Colour (12, 13, 14));
    g.fillRoundedRectangle (ref (430, 200, 140, 96), 8.0f * sx);
    g.fillRoundedRectangle (ref (826, 216, 112, 56), 6.0f * sx);
    g.setColour (juce::Colour (70, 76, 72));
    g.drawRoundedRectangle (ref (430, 200, 140, 96), 8.0f * sx, 1.5f * sx);
    g.drawRoundedRectangle (ref (826, 216, 112, 56), 6.0f * sx, 1.5f * sx);
}

/** A loudspeaker with sound waves (off) or with a cross and a red glow (on). */
void drawMuteSwitch (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    // The width is the unit for the whole icon. The disc and its rim change colour with the state,
    // the loudspeaker stays the same, and the marks to its right show the state by shape.
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    g.setColour (on ? juce::Colour (120, 24, 24) : primary);
    g.fillEllipse (a.reduced (0.06f * w));
    g.setColour (on ? juce::Colour (230, 60, 60) : juce::Colour (110, 116, 112));
    g.drawEllipse (a.reduced (0.06f * w), 0.03f * w);

    juce::Path speaker;
    // The outline goes clockwise from the upper left of the small box, out to the cone's edge on
    // the centre line and back along the bottom, so the right half of the disc stays free for the
    // marks.
    speaker.startNewSubPath (c.x - 0.26f * w, c.y - 0.09f * w);
    speaker.lineTo (c.x - 0.14f * w, c.y - 0.09f * w);
    speaker.lineTo (c.x + 0.0f * w, c.y - 0.22f * w);
    speaker.lineTo (c.x + 0.0f * w, c.y + 0.22f * w);
    speaker.lineTo (c.x - 0.14f * w, c.y + 0.09f * w);
    speaker.lineTo (c.x - 0.26f * w, c.y + 0.09f * w);
    speaker.closeSubPath();
    g.setColour (text);
    g.fillPath (speaker);

    juce::Path marks;
    if (on)
    {
        // Two separate strokes form the cross, from 0.08 to 0.26 of the width to the right of the
        // centre.
        marks.startNewSubPath (c.x + 0.08f * w, c.y - 0.10f * w);
        marks.lineTo (c.x + 0.26f * w, c.y + 0.10f * w);
        marks.startNewSubPath (c.x + 0.26f * w, c.y - 0.10f * w);
        marks.lineTo (c.x + 0.08f * w, c.y + 0.10f * w);
    }
    else
    {
        // Arc angles count clockwise from the top, so 90 degrees points right. The inner wave
        // covers 63 to 117 degrees and the outer one 54 to 126, both centred on that direction.
        // Starting each as a new sub-path keeps a line from joining them.
        marks.addCentredArc (c.x, c.y, 0.12f * w, 0.12f * w, 0.0f, 0.35f * pi, 0.65f * pi, true);
        marks.addCentredArc (c.x, c.y, 0.22f * w, 0.22f * w, 0.0f, 0.30f * pi, 0.70f * pi, true);
    }
    g.strokePath (marks, roundStroke (0.045f * w));
}

/** The guide picture of amp model n (1-6) for the model list: the amp head in the left quarter, each model with its
    own tolex, panel and knob count, and a darker right part behind the list's white text. Opaque. */
void drawAmpGuide (juce::Graphics& g, juce::Rectangle<float> a, int model)
{
    const float w = a.getWidth(), h = a.getHeight();
    // The reference grid is 3200 x 286 with a scale for each axis. The left quarter, 800 units,
    // holds the head, and the other 2400 are plain.
    const float sx = w / 3200.0f, sy = h / 286.0f;
    auto ref = [&] (float x, float y, float rw, float rh)
    { return juce::Rectangle<float> (a.getX() + x * sx, a.getY() + y * sy, rw * sx, rh * sy); };

    // Blends from left to right over the left quarter and ends almost as dark as the right part,
    // so the seam at x = 800 hardly shows.
    g.setGradientFill (juce::ColourGradient (juce::Colour (30, 32, 33), a.getX(), a.getY(), juce::Colour (14, 15, 16),
                                             a.getX() + 800.0f * sx, a.getY(), false));
    g.fillRect (ref (0, 0, 800, 286));
    g.setColour (juce::Colour (12, 13, 14));
    g.fillRect (ref (800, 0, 2400, 286));

    // Both colour tables are indexed by the model number minus one and need six entries, matching
    // the limits used below.
    static const juce::Colour tolex[6] = { juce::Colour (20, 20, 22),   juce::Colour (40, 42, 48),
                                           juce::Colour (60, 30, 26),   juce::Colour (26, 26, 30),
                                           juce::Colour (34, 34, 34),   juce::Colour (72, 40, 96) };
    static const juce::Colour panel[6] = { juce::Colour (150, 150, 156), juce::Colour (176, 160, 120),
                                           juce::Colour (40, 40, 44),    juce::Colour (120, 124, 130),
                                           juce::Colour (190, 190, 196), juce::Colour (150, 110, 190) };
    // A model number outside 1 to 6 is pulled to the nearest limit before it becomes an index, so
    // the tables are not read past their ends: 0 gives index 0 and 9 gives index 5.
    const int m = juce::jlimit (1, 6, model) - 1;
    const juce::Rectangle<float> head = ref (70, 40, 660, 206);
    g.setColour (tolex[m]);
    g.fillRoundedRectangle (head, 14.0f * sx);
    g.setColour (juce::Colour (90, 94, 92));
    g.drawRoundedRectangle (head, 14.0f * sx, 3.0f * sx);

    const juce::Rectangle<float> face = ref (100, 150, 600, 70);
    g.setColour (panel[m]);
    g.fillRoundedRectangle (face, 6.0f * sx);
    // Model 1 gets five knobs and model 6 gets ten.
    const int knobs = 5 + m;
    for (int i = 0; i < knobs; ++i)
    {
        // Splits 540 units into equal cells and puts a knob in the middle of each. Five knobs lie
        // at 184, 292, 400, 508 and 616. Ten knobs are 54 apart, which still leaves 18 units
        // between knobs that are 36 wide.
        const float cx = 130.0f + (540.0f * float (i) + 270.0f) / float (knobs);
        const juce::Rectangle<float> knob = ref (cx - 18.0f, 167.0f, 36.0f, 36.0f);
        g.setColour (juce::Colour (18, 18, 20));
        g.fillEllipse (knob);
        g.setColour (juce::Colour (230, 230, 230));
        // The pointers on this small picture point straight up; they show no setting.
        g.drawLine (knob.getCentreX(), knob.getCentreY(), knob.getCentreX(), knob.getY() + 4.0f * sy, 3.0f * sx);
    }
    // Grille cloth above the panel, with one pip per model number as a badge.
    g.setColour (tolex[m].brighter (0.35f));
    g.fillRect (ref (100, 62, 600, 74));
    g.setColour (juce::Colour (240, 236, 226));
    // The row of pips stays centred on x = 400 whatever its length. They are 26 apart and the
    // first moves left by 13 for each further pip: model 3 puts them at 374, 400 and 426. The
    // subtracted 8 is half a pip's width.
    for (int i = 0; i <= m; ++i)
        g.fillEllipse (ref (400.0f - 13.0f * float (m) + 26.0f * float (i) - 8.0f, 91.0f, 16.0f, 16.0f));
}

/** A footer module key: a rounded panel with a lamp strip along its top, dark when off and lit green when on. */
void drawModuleButton (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const float w = a.getWidth(), h = a.getHeight();
    // The panel is inset by 6% of each side, so it follows the proportions of the key. The corner
    // radius and the outline depend on the width alone.
    const juce::Rectangle<float> panel = a.reduced (0.06f * w, 0.06f * h);
    g.setGradientFill (juce::ColourGradient (juce::Colour (74, 80, 76), panel.getX(), panel.getY(),
                                             juce::Colour (40, 44, 42), panel.getX(), panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 0.08f * w);
    g.setColour (juce::Colour (110, 116, 112));
    g.drawRoundedRectangle (panel, 0.08f * w, 0.02f * w);
    // The lamp is centred on the panel, which is 0.88 of the width: 0.18 + 0.52 / 2 = 0.44. In a
    // key 100 wide the panel covers 6 to 94 and the lamp 24 to 76.
    const juce::Rectangle<float> lamp (panel.getX() + 0.18f * w, panel.getY() + 0.12f * h, 0.52f * w, 0.12f * h);
    g.setColour (on ? juce::Colour (90, 230, 120) : juce::Colour (30, 34, 32));
    g.fillRoundedRectangle (lamp, 0.05f * h);
}

/** The solo switch of a mixer chain: a round button with an "S", amber when on. */
void drawSoloSwitch (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    // The button's face, its rim and the letter change together with the state: amber with a dark
    // letter when on, the theme's panel colour with a white letter when off, so the letter
    // contrasts with both faces.
    g.setColour (on ? juce::Colour (225, 170, 40) : primary);
    g.fillEllipse (a.reduced (0.08f * w));
    g.setColour (on ? juce::Colour (255, 220, 120) : juce::Colour (110, 116, 112));
    g.drawEllipse (a.reduced (0.08f * w), 0.05f * w);

    juce::Path s;
    // The letter is a stroked path of three curves from the upper right to the lower left, so its
    // look depends on no installed font. Each curve starts where the previous one ended.
    s.startNewSubPath (c.x + 0.16f * w, c.y - 0.17f * w);
    s.cubicTo (c.x + 0.06f * w, c.y - 0.26f * w, c.x - 0.20f * w, c.y - 0.22f * w, c.x - 0.16f * w, c.y - 0.07f * w);
    s.cubicTo (c.x - 0.12f * w, c.y + 0.04f * w, c.x + 0.18f * w, c.y - 0.02f * w, c.x + 0.17f * w, c.y + 0.10f * w);
    s.cubicTo (c.x + 0.16f * w, c.y + 0.25f * w, c.x - 0.10f * w, c.y + 0.26f * w, c.x - 0.17f * w, c.y + 0.16f * w);
    g.setColour (on ? juce::Colour (30, 24, 10) : text);
    g.strokePath (s, roundStroke (0.07f * w));
}

/** A stomp box's face on its 366 x 650 grid, stretched over the area: a rounded metal body in the pedal's colour with
    a darker bezel, a lighter band along the top, the jacks on both sides and a brushed plate under the footswitch.
    With a display, a dark window behind the delay's time read-out (x 236-304, y 98-124 on the grid). Opaque
    inside the body; the corners stay transparent. */
void drawPedalPlate (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour body, bool display)
{
    // Separate scales stretch the 366 x 650 grid to the area. Corner radii and line widths use sx,
    // so they keep to the horizontal scale when the proportions differ.
    const float sx = a.getWidth() / 366.0f, sy = a.getHeight() / 650.0f;
    auto ref = [&] (float x, float y, float rw, float rh)
    { return juce::Rectangle<float> (a.getX() + x * sx, a.getY() + y * sy, rw * sx, rh * sy); };

    // Jacks on both sides, behind the body.
    g.setColour (juce::Colour (70, 72, 74));
    // The jacks lie at the outer edges, x 0 to 20 and 346 to 366. The body painted next covers the
    // inner 8 units of both, since it runs from 12 to 354, and they appear to stick out of it.
    g.fillRoundedRectangle (ref (0, 150, 20, 60), 4.0f * sx);
    g.fillRoundedRectangle (ref (346, 150, 20, 60), 4.0f * sx);

    const juce::Rectangle<float> outer = ref (12, 6, 342, 638);
    // The plate's shades are derived from one body colour with darker and brighter, so a new pedal
    // needs just one colour. The bezel shows as a rim 6 units wide around the face painted on top.
    g.setColour (body.darker (0.7f));
    g.fillRoundedRectangle (outer, 26.0f * sx);
    const juce::Rectangle<float> face = ref (18, 12, 330, 626);
    g.setGradientFill (juce::ColourGradient (body.brighter (0.25f), face.getX(), face.getY(), body.darker (0.35f),
                                             face.getRight(), face.getBottom(), false));
    g.fillRoundedRectangle (face, 22.0f * sx);
    g.setColour (body.brighter (0.5f).withAlpha (0.5f));
    g.drawRoundedRectangle (face.reduced (2.0f * sx), 20.0f * sx, 2.0f * sx);

    // A band along the top with the pedal's sign: rings for the reverb, fading repeats for the delay (left of the
    // TAP key).
    g.setColour (body.darker (0.45f));
    g.fillRoundedRectangle (ref (34, 24, 298, 52), 10.0f * sx);
    g.setColour (body.brighter (0.6f));
    // The display flag picks the sign in the top band and, further down, whether the dark window
    // is drawn. A pedal with a display gets the repeats, one without gets the rings.
    if (display)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Four bars with heights of 20, 16, 12 and 8 units at x = 56, 76, 96 and 116. Half the
            // height is subtracted from y = 50, which keeps them centred on the band while they
            // shrink.
            const float h = 20.0f - 4.0f * float (i);
            g.fillRoundedRectangle (ref (56.0f + 20.0f * float (i), 50.0f - 0.5f * h, 10, h), 2.0f * sx);
        }
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            // Three circles around (183, 50), the middle of the band, with radii of 6, 13 and 20.
            // The largest covers y 30 to 70 and fits into the band's 24 to 76.
            const float r = 6.0f + 7.0f * float (i);
            g.drawEllipse (ref (183.0f - r, 50.0f - r, 2.0f * r, 2.0f * r), 2.0f * sx);
        }
    }

    // The footswitch's recess and a name plate below it, engraved with lines.
    g.setColour (body.darker (0.6f));
    // Written as centre minus radius: the recess is a circle of radius 36 around (183, 488). The
    // ring drawn after it uses the same numbers and has to move with it.
    g.fillEllipse (ref (183 - 36, 488 - 36, 72, 72));
    g.setColour (body.brighter (0.3f).withAlpha (0.6f));
    g.drawEllipse (ref (183 - 36, 488 - 36, 72, 72), 1.5f * sx);
    const juce::Rectangle<float> plate = ref (74, 548, 218, 62);
    g.setGradientFill (juce::ColourGradient (juce::Colour (188, 192, 196), plate.getX(), plate.getY(),
                                             juce::Colour (112, 116, 120), plate.getX(), plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 8.0f * sx);
    g.setColour (juce::Colour (80, 84, 88));
    g.drawRoundedRectangle (plate, 8.0f * sx, 2.0f * sx);
    // The engraved lines and the screws below use the plate outline's colour, which is still set.
    for (int i = 0; i < 3; ++i)
        g.fillRect (ref (104, 564.0f + 14.0f * float (i), 158, 3));
    for (const auto& screw : { juce::Point<float> (86, 579), juce::Point<float> (280, 579) })
        g.fillEllipse (ref (screw.x - 5, screw.y - 5, 10, 10));

    if (display)
    {
        // Covers exactly the read-out's rectangle on the grid, x 236 to 304 and y 98 to 124, and
        // is painted after the face so that it lies on top.
        const juce::Rectangle<float> window = ref (236, 98, 68, 26);
        g.setColour (juce::Colour (16, 18, 20));
        g.fillRoundedRectangle (window, 4.0f * sx);
        g.setColour (body.brighter (0.4f));
        g.drawRoundedRectangle (window, 4.0f * sx, 1.5f * sx);
    }
}

/** The stomp switch seen from above: a knurled steel ring around a domed cap; pressed in (frame 1) the cap is
    smaller and darker. Transparent corners. */
void drawFootswitch (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const juce::Point<float> c = a.getCentre();
    const float size = a.getWidth();
    const juce::Rectangle<float> ring = juce::Rectangle<float> (0.92f * size, 0.92f * size).withCentre (c);
    g.setGradientFill (juce::ColourGradient (juce::Colour (220, 222, 224), ring.getX(), ring.getY(),
                                             juce::Colour (90, 92, 96), ring.getRight(), ring.getBottom(), false));
    g.fillEllipse (ring);
    g.setColour (juce::Colour (50, 52, 54));
    g.drawEllipse (ring.reduced (0.01f * size), 0.02f * size);
    for (int i = 0; i < 24; ++i)
    {
        // 24 notches, 15 degrees apart, run from 0.36 to 0.44 of the size. The cap's radius is at
        // most 0.31, so they stay visible around it in both states.
        const float angle = 2.0f * pi * float (i) / 24.0f;
        g.setColour (juce::Colour (70, 72, 76));
        g.drawLine (juce::Line<float> (c.getPointOnCircumference (0.36f * size, angle),
                                       c.getPointOnCircumference (0.44f * size, angle)),
                    0.015f * size);
    }
    // The cap's diameter as a share of the size. At a size of 100 it shrinks from 62 to 56 when
    // pressed, and the darker gradient strengthens the effect. The ring and the notches do not
    // change between the frames.
    const float cap = on ? 0.56f : 0.62f;
    const juce::Rectangle<float> dome = juce::Rectangle<float> (cap * size, cap * size).withCentre (c);
    g.setGradientFill (juce::ColourGradient (
        on ? juce::Colour (170, 172, 176) : juce::Colour (244, 246, 248), dome.getX(), dome.getY(),
        on ? juce::Colour (70, 72, 76) : juce::Colour (120, 122, 126), dome.getRight(), dome.getBottom(), false));
    g.fillEllipse (dome);
    g.setColour (juce::Colour (40, 42, 44));
    g.drawEllipse (dome, 0.02f * size);
}

/** A round lamp in a chrome bezel: dark when off (frame 0), lit with a glow when on (frame 1). */
void drawPedalLed (juce::Graphics& g, juce::Rectangle<float> a, bool on, juce::Colour lit)
{
    const juce::Point<float> c = a.getCentre();
    const float size = a.getWidth();
    if (on)
    {
        // The glow goes under the lamp: it fades from the centre to nothing at half the size, and
        // the bezel then covers its middle, so it is seen only as a halo around the bezel.
        g.setGradientFill (
            juce::ColourGradient (lit.withAlpha (0.7f), c.x, c.y, lit.withAlpha (0.0f), c.x + 0.5f * size, c.y, true));
        g.fillEllipse (a);
    }
    const juce::Rectangle<float> bezel = juce::Rectangle<float> (0.62f * size, 0.62f * size).withCentre (c);
    g.setColour (juce::Colour (196, 198, 200));
    g.fillEllipse (bezel);
    // The bezel is 0.62 of the size, and taking 0.08 off each side leaves a lens of 0.46.
    const juce::Rectangle<float> lens = bezel.reduced (0.08f * size);
    // The blend's bright point lies up and to the left of the centre. For the unlit lens, darker
    // divides the colour channels by one plus its amount: with 2.2 a channel of 255 drops to 79,
    // so the lens keeps a trace of its colour.
    g.setGradientFill (juce::ColourGradient (on ? lit.brighter (0.6f) : lit.darker (2.2f), c.x - 0.08f * size,
                                             c.y - 0.08f * size, on ? lit : lit.darker (3.0f), c.x + 0.2f * size,
                                             c.y + 0.2f * size, true));
    g.fillEllipse (lens);
}

/** A mini toggle switch: a round nut with its bat pointing down (frame 0) or up (frame 1). */
void drawToggleSwitch (juce::Graphics& g, juce::Rectangle<float> a, bool up)
{
    const juce::Point<float> c = a.getCentre();
    const float size = a.getWidth();
    g.setColour (juce::Colour (40, 42, 44));
    g.fillEllipse (juce::Rectangle<float> (0.56f * size, 0.56f * size).withCentre (c));
    g.setGradientFill (juce::ColourGradient (juce::Colour (236, 238, 240), c.x - 0.2f * size, c.y - 0.2f * size,
                                             juce::Colour (120, 124, 128), c.x + 0.2f * size, c.y + 0.2f * size,
                                             false));
    g.fillEllipse (juce::Rectangle<float> (0.40f * size, 0.40f * size).withCentre (c));
    // y grows downwards, so a negative offset moves the tip up. The ball on the tip has a radius
    // of 0.085, so it ends at 0.485 of the size from the centre, just inside the area.
    const float tip = up ? -0.40f : 0.40f;
    juce::Path bat;
    // The bat starts at the centre and is painted over the nut, so the lever seems to come out of
    // it in both positions.
    bat.startNewSubPath (c);
    bat.lineTo (c.x, c.y + tip * size);
    g.setColour (juce::Colour (214, 216, 218));
    g.strokePath (bat, roundStroke (0.13f * size));
    g.setColour (juce::Colour (250, 250, 250));
    g.fillEllipse (juce::Rectangle<float> (0.17f * size, 0.17f * size).withCentre ({ c.x, c.y + tip * size }));
}

/** The BPM sync key: a square key with a note symbol, its lamp ring lit (frame 1) or dark. */
void drawBpmButton (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const float w = a.getWidth();
    // The inset of 12% on each side leaves room for the lamp ring, which lies outside the key.
    const juce::Rectangle<float> key = a.reduced (0.12f * w);
    g.setColour (on ? juce::Colour (255, 196, 92) : juce::Colour (40, 42, 44));
    // The ring's line runs 0.04 of the width outside the key and is 0.05 thick, so its inner edge
    // is 0.015 away from the key. The key can therefore be painted afterwards without covering it.
    g.drawRoundedRectangle (key.expanded (0.04f * w), 0.14f * w, 0.05f * w);
    g.setGradientFill (juce::ColourGradient (juce::Colour (70, 74, 72), key.getX(), key.getY(),
                                             juce::Colour (24, 26, 25), key.getX(), key.getBottom(), false));
    g.fillRoundedRectangle (key, 0.12f * w);
    // An eighth note.
    const juce::Point<float> c = key.getCentre();
    g.setColour (on ? juce::Colour (255, 214, 140) : juce::Colour (170, 174, 172));
    // The note is placed relative to the key's centre. The head's right edge reaches 0.04 of the
    // width while the stem starts at 0.02, so the two overlap and read as one shape.
    g.fillEllipse (juce::Rectangle<float> (0.20f * w, 0.15f * w).withCentre ({ c.x - 0.06f * w, c.y + 0.14f * w }));
    g.fillRect (juce::Rectangle<float> (c.x + 0.02f * w, c.y - 0.22f * w, 0.05f * w, 0.36f * w));
    juce::Path flag;
    // The flag starts at the top of the stem, in the middle of its thickness (0.02 + 0.025 =
    // 0.045), so the round cap blends into the stem.
    flag.startNewSubPath (c.x + 0.045f * w, c.y - 0.22f * w);
    flag.quadraticTo (c.x + 0.22f * w, c.y - 0.12f * w, c.x + 0.14f * w, c.y + 0.0f * w);
    g.strokePath (flag, roundStroke (0.05f * w));
}

/** Screen-printed legends in a stroke face of our own (upper-case letters and the digits the plates need) on a grid
    4 wide and 6 high, y downwards; each glyph is a list of polylines. */
const std::map<juce::juce_wchar, std::vector<std::vector<juce::Point<float>>>>& legendGlyphs()
{
    using Line = std::vector<juce::Point<float>>;
    // Built once, at the first call. A polyline needs at least one point, because drawLegend reads
    // the first one without a check. Keys are upper case; a character without an entry, such as J,
    // Q, X, Z, 5 or 9, comes out as a blank, so a new legend may need a new glyph.
    static const std::map<juce::juce_wchar, std::vector<Line>> glyphs = {
        { 'A', { { { 0, 6 }, { 0, 2 }, { 2, 0 }, { 4, 2 }, { 4, 6 } }, { { 0, 4 }, { 4, 4 } } } },
        { 'B',
          { { { 0, 3 }, { 3, 3 }, { 4, 4 }, { 4, 5 }, { 3, 6 }, { 0, 6 }, { 0, 0 }, { 3, 0 }, { 4, 1 }, { 4, 2 }, { 3, 3 } } } },
        { 'C', { { { 4, 1 }, { 3, 0 }, { 1, 0 }, { 0, 1 }, { 0, 5 }, { 1, 6 }, { 3, 6 }, { 4, 5 } } } },
        { 'D', { { { 0, 0 }, { 0, 6 }, { 3, 6 }, { 4, 5 }, { 4, 1 }, { 3, 0 }, { 0, 0 } } } },
        { 'E', { { { 4, 0 }, { 0, 0 }, { 0, 6 }, { 4, 6 } }, { { 0, 3 }, { 3, 3 } } } },
        { 'F', { { { 4, 0 }, { 0, 0 }, { 0, 6 } }, { { 0, 3 }, { 3, 3 } } } },
        { 'G',
          { { { 4, 1 }, { 3, 0 }, { 1, 0 }, { 0, 1 }, { 0, 5 }, { 1, 6 }, { 3, 6 }, { 4, 5 }, { 4, 3 }, { 2, 3 } } } },
        { 'H', { { { 0, 0 }, { 0, 6 } }, { { 4, 0 }, { 4, 6 } }, { { 0, 3 }, { 4, 3 } } } },
        { 'I', { { { 2, 0 }, { 2, 6 } }, { { 1, 0 }, { 3, 0 } }, { { 1, 6 }, { 3, 6 } } } },
        { 'K', { { { 0, 0 }, { 0, 6 } }, { { 4, 0 }, { 0, 4 } }, { { 1, 3 }, { 4, 6 } } } },
        { 'L', { { { 0, 0 }, { 0, 6 }, { 4, 6 } } } },
        { 'M', { { { 0, 6 }, { 0, 0 }, { 2, 3 }, { 4, 0 }, { 4, 6 } } } },
        { 'N', { { { 0, 6 }, { 0, 0 }, { 4, 6 }, { 4, 0 } } } },
        { 'O', { { { 1, 0 }, { 3, 0 }, { 4, 1 }, { 4, 5 }, { 3, 6 }, { 1, 6 }, { 0, 5 }, { 0, 1 }, { 1, 0 } } } },
        { 'P', { { { 0, 6 }, { 0, 0 }, { 3, 0 }, { 4, 1 }, { 4, 2 }, { 3, 3 }, { 0, 3 } } } },
        { 'R', { { { 0, 6 }, { 0, 0 }, { 3, 0 }, { 4, 1 }, { 4, 2 }, { 3, 3 }, { 0, 3 } }, { { 2, 3 }, { 4, 6 } } } },
        { 'S',
          { { { 4, 1 },
              { 3, 0 },
              { 1, 0 },
              { 0, 1 },
              { 0, 2 },
              { 1, 3 },
              { 3, 3 },
              { 4, 4 },
              { 4, 5 },
              { 3, 6 },
              { 1, 6 },
              { 0, 5 } } } },
        { 'T', { { { 0, 0 }, { 4, 0 } }, { { 2, 0 }, { 2, 6 } } } },
        { 'U', { { { 0, 0 }, { 0, 5 }, { 1, 6 }, { 3, 6 }, { 4, 5 }, { 4, 0 } } } },
        { 'V', { { { 0, 0 }, { 2, 6 }, { 4, 0 } } } },
        { 'W', { { { 0, 0 }, { 1, 6 }, { 2, 2 }, { 3, 6 }, { 4, 0 } } } },
        { '1', { { { 1, 1 }, { 2, 0 }, { 2, 6 } }, { { 1, 6 }, { 3, 6 } } } },
        { 'Y', { { { 0, 0 }, { 2, 3 }, { 4, 0 } }, { { 2, 3 }, { 2, 6 } } } },
        { '2', { { { 0, 1 }, { 1, 0 }, { 3, 0 }, { 4, 1 }, { 4, 2 }, { 0, 6 }, { 4, 6 } } } },
        { '3',
          { { { 0, 1 },
              { 1, 0 },
              { 3, 0 },
              { 4, 1 },
              { 4, 2 },
              { 3, 3 },
              { 4, 4 },
              { 4, 5 },
              { 3, 6 },
              { 1, 6 },
              { 0, 5 } },
            { { 1, 3 }, { 3, 3 } } } },
        { '4', { { { 3, 6 }, { 3, 0 }, { 0, 4 }, { 4, 4 } } } },
        { '6',
          { { { 4, 1 },
              { 3, 0 },
              { 1, 0 },
              { 0, 1 },
              { 0, 5 },
              { 1, 6 },
              { 3, 6 },
              { 4, 5 },
              { 4, 4 },
              { 3, 3 },
              { 0, 3 } } } },
        { '7', { { { 0, 0 }, { 4, 0 }, { 1.5f, 6 } } } },
        { '8',
          { { { 1, 0 }, { 3, 0 }, { 4, 1 }, { 4, 2 }, { 3, 3 }, { 1, 3 }, { 0, 2 }, { 0, 1 }, { 1, 0 } },
            { { 1, 3 }, { 0, 4 }, { 0, 5 }, { 1, 6 }, { 3, 6 }, { 4, 5 }, { 4, 4 }, { 3, 3 } } } },
        { 'B', { { { 0, 0 }, { 0, 6 }, { 3, 6 }, { 4, 5 }, { 4, 4 }, { 3, 3 }, { 0, 3 } }, { { 0, 0 }, { 3, 0 }, { 4, 1 }, { 4, 2 }, { 3, 3 } } } },
        { 'V', { { { 0, 0 }, { 2, 6 }, { 4, 0 } } } },
        { '0', { { { 1, 0 }, { 3, 0 }, { 4, 1 }, { 4, 5 }, { 3, 6 }, { 1, 6 }, { 0, 5 }, { 0, 1 }, { 1, 0 } } } },
        { '2', { { { 0, 1 }, { 1, 0 }, { 3, 0 }, { 4, 1 }, { 4, 2 }, { 0, 6 }, { 4, 6 } } } },
        { '-', { { { 1, 3 }, { 3, 3 } } } },
        { '+', { { { 2, 1 }, { 2, 5 } }, { { 0, 3 }, { 4, 3 } } } },
    };
    // The reference stays valid for the rest of the program, so callers can keep iterators into
    // the table.
    return glyphs;
}

/** A legend centred on a point, its capitals the given height; unknown characters advance like a space. */
void drawLegend (juce::Graphics& g, const juce::String& legend, juce::Point<float> centre, float height,
                 juce::Colour colour)
{
    // The glyph grid is 6 units high, so a unit is a sixth of the height. A character moves on by
    // 5.6 units: 4 for the glyph and 1.6 for the gap.
    const float unit = height / 6.0f, advance = 5.6f * unit;
    // The gap after the last character is taken off, or the legend would sit too far left. POWER
    // at a height of 12 has a unit of 2 and an advance of 11.2, so its width is 56 - 3.2 = 52.8
    // and it starts 26.4 left of the centre.
    const float width = advance * float (legend.length()) - 1.6f * unit;
    float x = centre.x - 0.5f * width;
    const float y = centre.y - 0.5f * height;
    juce::Path p;
    for (const juce::juce_wchar c : legend)
    {
        // A character that is not in the table adds nothing to the path, but x still moves on
        // below. This is how the space in a legend of two words works.
        const auto found = legendGlyphs().find (c);
        if (found != legendGlyphs().end())
            for (const auto& line : found->second)
            {
                // Opens a new sub-path for each polyline, so strokes of one letter that are not
                // connected, like the bars of an H, are not joined by a stray line.
                p.startNewSubPath (x + line[0].x * unit, y + line[0].y * unit);
                for (std::size_t i = 1; i < line.size(); ++i)
                    p.lineTo (x + line[i].x * unit, y + line[i].y * unit);
            }
        x += advance;
    }
    g.setColour (colour);
    // The whole legend is stroked in one go, so crossing strokes do not darken each other in a
    // translucent colour. The line is 0.9 units thick and adds 0.45 units around the grid, so the
    // drawn letters are slightly higher than the given height.
    g.strokePath (p, roundStroke (0.9f * unit));
}

/** The front of amp model 1 on the 1600 x 900 canvas: the header (rows 0-89) and footer (rows 740-899) bands stay
    transparent; between them a dark stage with the black head, its grille cloth with a model badge, and the silver
    control panel whose legends name the controls at their places (knobs on the line y = 595, the tube selector and
    the power pair to the right). */
void drawAmp1Plate (juce::Graphics& g, juce::Rectangle<float> a)
{
    // Positions scale separately by axis, while corner radii, line widths and the dots around the
    // knobs use sx, which keeps the dots round.
    const float sx = a.getWidth() / 1600.0f, sy = a.getHeight() / 900.0f;
    const auto ref = [&] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (a.getX() + x * sx, a.getY() + y * sy, w * sx, h * sy); };
    // The counterpart of ref for a single point; it turns reference coordinates into canvas
    // coordinates.
    const auto at = [&] (float x, float y) { return juce::Point<float> (a.getX() + x * sx, a.getY() + y * sy); };

    // The stage behind the head.
    const juce::Rectangle<float> stage = ref (0, 90, 1600, 650);
    g.setGradientFill (juce::ColourGradient (juce::Colour (36, 38, 40), stage.getCentreX(), stage.getY(),
                                             juce::Colour (16, 17, 18), stage.getCentreX(), stage.getBottom(), false));
    g.fillRect (stage);

    // The head: black tolex with a light piping.
    const juce::Rectangle<float> head = ref (230, 190, 1140, 530);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The shadow is the head's own shape, a little larger and moved 10 units down. It has to come
    // before the head, which then covers all but its edges.
    g.fillRoundedRectangle (head.translated (0, 10.0f * sy).expanded (6.0f * sx), 26.0f * sx);
    g.setGradientFill (juce::ColourGradient (juce::Colour (34, 34, 37), head.getX(), head.getY(),
                                             juce::Colour (14, 14, 16), head.getX(), head.getBottom(), false));
    g.fillRoundedRectangle (head, 24.0f * sx);
    g.setColour (juce::Colour (150, 150, 156));
    g.drawRoundedRectangle (head.reduced (10.0f * sx), 18.0f * sx, 3.0f * sx);

    // Grille cloth with a fine weave and the model badge.
    const juce::Rectangle<float> grille = ref (290, 232, 1020, 246);
    g.setColour (juce::Colour (44, 40, 36));
    g.fillRoundedRectangle (grille, 10.0f * sx);
    g.setColour (juce::Colour (66, 60, 52));
    // 40 horizontal threads, 6 units apart, from y = 236 to 470. The limits keep them a few units
    // inside the cloth, so no clipping is needed here.
    for (float y = 236.0f; y < 474.0f; y += 6.0f)
        g.fillRect (ref (294, y, 1012, 2));
    g.setColour (juce::Colour (30, 28, 25));
    // The vertical threads are painted over the horizontal ones in a darker colour, 9 units apart
    // from x = 296 to 1304, and complete the weave.
    for (float x = 296.0f; x < 1306.0f; x += 9.0f)
        g.fillRect (ref (x, 234, 1.5f, 242));
    const juce::Rectangle<float> badge = ref (700, 320, 200, 70);
    g.setGradientFill (juce::ColourGradient (juce::Colour (214, 214, 220), badge.getX(), badge.getY(),
                                             juce::Colour (120, 122, 128), badge.getX(), badge.getBottom(), false));
    g.fillRoundedRectangle (badge, 12.0f * sx);
    g.setColour (juce::Colour (20, 20, 22));
    g.drawRoundedRectangle (badge.reduced (5.0f * sx), 9.0f * sx, 2.5f * sx);
    // The point given is the middle of the badge, which covers x 700 to 900 and y 320 to 390.
    drawLegend (g, "AMP 1", at (800, 355), 30.0f * sy, juce::Colour (20, 20, 22));

    // The control panel: brushed silver with a dark frame.
    const juce::Rectangle<float> panel = ref (385, 500, 965, 190);
    g.setGradientFill (juce::ColourGradient (juce::Colour (196, 196, 202), panel.getX(), panel.getY(),
                                             juce::Colour (136, 138, 144), panel.getX(), panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 8.0f * sx);
    g.setColour (juce::Colour (176, 176, 182));
    // 46 hairlines, 4 units apart, give the brushed look. They come before the frame and the
    // legends, which would otherwise be crossed by them.
    for (float y = 504.0f; y < 686.0f; y += 4.0f)
        g.fillRect (ref (389, y, 957, 0.8f));
    g.setColour (juce::Colour (40, 40, 44));
    g.drawRoundedRectangle (panel, 8.0f * sx, 3.0f * sx);
    g.fillRect (ref (1075, 515, 2.5f, 160)); // between the tone stack and the power section

    const juce::Colour ink (24, 24, 28);
    // The order is the order on the panel from left to right. The index sets both the position and
    // the letter size below, so inserting a name shifts the ones after it and also moves the size
    // exception.
    static const char* const knobLegends[] = { "PRE", "LOW", "MID", "HIGH", "POST", "RESONANCE", "PRESENCE", "FOCUS" };
    for (int k = 0; k < 8; ++k)
    {
        // The knobs are 81 units apart, from 463 to 1030, and the last one stays left of the
        // divider at 1075.
        const float x = 463.0f + 81.0f * float (k);
        // Two names are set smaller to fit the spacing of 81. RESONANCE at a height of 11 would be
        // about 89 units wide and run into its neighbour; at 9 it is about 73. PRESENCE drops from
        // about 79 to 65.
        drawLegend (g, knobLegends[k], at (x, 543), k == 5 || k == 6 ? 9.0f * sy : 11.0f * sy, ink);
        // The scale around each knob: eleven dots from 0 to 10.
        for (int d = 0; d <= 10; ++d)
        {
            // Ten steps of 27 degrees make the 270 degrees that the knob drawings sweep, so the
            // dots match the pointer from -135 to +135.
            const float angle = juce::degreesToRadians (-135.0f + 27.0f * float (d));
            const juce::Point<float> dot = at (x, 595).getPointOnCircumference (42.0f * sx, angle);
            g.fillEllipse (juce::Rectangle<float> (3.2f * sx, 3.2f * sx).withCentre (dot));
        }
    }
    static const char* const tubeLegends[] = { "EL34", "6L6", "KT88" };
    // The tube names are centred at x = 1111, 1165 and 1219, 54 units apart, in the section to the
    // right of the divider.
    for (int t = 0; t < 3; ++t)
        drawLegend (g, tubeLegends[t], at (1111.0f + 54.0f * float (t), 660), 11.0f * sy, ink);
    drawLegend (g, "POWER", at (1300, 640), 11.0f * sy, ink);
}

/** A tube selector's toggle switch: a chrome nut with a bat lever, down when off (frame 0), up when on (frame 1). The
    nut covers the middle in both frames. */
void drawBatSwitch (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // A shadow slightly larger than the nut and moved down by 3% of the width. The layers that
    // follow are the nut, the lever, its tip and the pivot, and each lies over the one before.
    g.fillEllipse (juce::Rectangle<float> (0.62f * w, 0.62f * w).withCentre (c.translated (0, 0.03f * w)));
    const juce::Rectangle<float> nut = juce::Rectangle<float> (0.52f * w, 0.52f * w).withCentre (c);
    g.setGradientFill (juce::ColourGradient (juce::Colour (236, 236, 240), nut.getX(), nut.getY(),
                                             juce::Colour (96, 98, 104), nut.getRight(), nut.getBottom(), false));
    g.fillEllipse (nut);
    g.setColour (juce::Colour (60, 62, 66));
    g.drawEllipse (nut, 0.02f * w);
    // Up is the smaller y. The tip is 0.40 of the width from the centre and its ball has a radius
    // of 0.095, so the lever just fits into the area.
    const float tipY = on ? c.y - 0.40f * w : c.y + 0.40f * w;
    juce::Path lever;
    lever.startNewSubPath (c);
    lever.lineTo (c.x, tipY);
    g.setColour (juce::Colour (210, 210, 216));
    g.strokePath (lever, roundStroke (0.13f * w));
    g.setColour (juce::Colour (250, 250, 252));
    g.fillEllipse (juce::Rectangle<float> (0.19f * w, 0.19f * w).withCentre ({ c.x, tipY }));
    g.setColour (juce::Colour (44, 46, 50));
    // The dark pivot comes last so that it hides the round start of the lever at the centre of the
    // nut.
    g.fillEllipse (juce::Rectangle<float> (0.16f * w, 0.16f * w).withCentre (c));
}

/** A jewel lamp in a chrome bezel: dark when off (frame 0), lit when on (frame 1). */
void drawJewelLamp (juce::Graphics& g, juce::Rectangle<float> a, bool on, juce::Colour lit)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    if (on)
    {
        // As with the pedal lamp, the halo is painted first and fades out at half the width; the
        // bezel of 0.56 then covers its middle.
        g.setGradientFill (
            juce::ColourGradient (lit.withAlpha (0.55f), c.x, c.y, lit.withAlpha (0.0f), c.x + 0.5f * w, c.y, true));
        g.fillEllipse (a);
    }
    const juce::Rectangle<float> bezel = juce::Rectangle<float> (0.56f * w, 0.56f * w).withCentre (c);
    g.setGradientFill (juce::ColourGradient (juce::Colour (230, 230, 234), bezel.getX(), bezel.getY(),
                                             juce::Colour (90, 92, 98), bezel.getRight(), bezel.getBottom(), false));
    g.fillEllipse (bezel);
    const juce::Rectangle<float> jewel = bezel.reduced (0.08f * w);
    // The unlit glass comes from the lit colour, darkened and with less saturation, so a single
    // colour argument defines both states.
    const juce::Colour glass = on ? lit : lit.darker (2.2f).withMultipliedSaturation (0.6f);
    g.setGradientFill (juce::ColourGradient (glass.brighter (on ? 0.8f : 0.3f), jewel.getCentreX() - 0.08f * w,
                                             jewel.getCentreY() - 0.08f * w, glass, jewel.getRight(), jewel.getBottom(),
                                             true));
    g.fillEllipse (jewel);
    g.setColour (juce::Colours::white.withAlpha (on ? 0.75f : 0.35f));
    // A small highlight to the upper left of the middle. It is present in both states, only weaker
    // when off, so the dark jewel still looks like glass.
    g.fillEllipse (juce::Rectangle<float> (0.08f * w, 0.06f * w)
                       .withCentre (jewel.getCentre().translated (-0.07f * w, -0.08f * w)));
}

/** The power push switch: a raised black cap in a chrome ring at rest (frame 1), pressed in and darker (frame 0). */
void drawPushSwitch (juce::Graphics& g, juce::Rectangle<float> a, bool raised)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    const juce::Rectangle<float> ring = juce::Rectangle<float> (0.86f * w, 0.86f * w).withCentre (c);
    g.setGradientFill (juce::ColourGradient (juce::Colour (236, 236, 240), ring.getX(), ring.getY(),
                                             juce::Colour (86, 88, 94), ring.getRight(), ring.getBottom(), false));
    g.fillEllipse (ring);
    // The ring is 0.86 of the width. The raised cap is inset by 0.10 and is 0.66 wide; the pressed
    // one is inset by 0.13 and is 0.60 wide, so more of the ring shows.
    const juce::Rectangle<float> cap = ring.reduced ((raised ? 0.10f : 0.13f) * w);
    g.setGradientFill (juce::ColourGradient (raised ? juce::Colour (86, 88, 92) : juce::Colour (40, 41, 44), cap.getX(),
                                             cap.getY(), juce::Colour (10, 10, 12), cap.getRight(), cap.getBottom(),
                                             false));
    g.fillEllipse (cap);
    // The sign gets its area from the cap and so shrinks with it when pressed. The raised state is
    // passed on as on, which means the sign is lit while the cap is raised.
    drawPower (g, cap.reduced (0.10f * w), raised);
}

/** The distortion's face: the stomp-box plate in its colour with a jagged wave as its sign in the top band. */
void drawDistortionPlate (juce::Graphics& g, juce::Rectangle<float> a)
{
    const juce::Colour body (196, 150, 28);
    // The shared plate prints its rings into the top band, since it is called without a display.
    // That is why the band has to be painted over before this pedal's own sign can go there.
    drawPedalPlate (g, a, body, false);
    const float sx = a.getWidth() / 366.0f, sy = a.getHeight() / 650.0f;
    auto at = [&] (float x, float y) { return juce::Point<float> (a.getX() + x * sx, a.getY() + y * sy); };
    g.setColour (body.darker (0.45f));
    // The corners (34, 24) and (332, 76) give the same 298 x 52 rectangle, with the same radius
    // and colour, as the band in drawPedalPlate. If one of the two changes, the other has to
    // follow, or the rings will show at the edges.
    g.fillRoundedRectangle (juce::Rectangle<float> (at (34, 24), at (332, 76)), 10.0f * sx);
    juce::Path wave;
    wave.startNewSubPath (at (120, 50));
    // The corners lie 20 units apart from x = 140 to 240 and swing between y = 34 and 66. Together
    // with the start at 120 and the end at 246, both on y = 50, they form the jagged line.
    for (int i = 0; i < 6; ++i)
        wave.lineTo (at (140.0f + 20.0f * float (i), i % 2 == 0 ? 34.0f : 66.0f));
    wave.lineTo (at (246, 50));
    g.setColour (body.brighter (0.6f));
    g.strokePath (wave, roundStroke (4.0f * sx));
}

/** The fuzz's face on its 500 x 500 grid, stretched over the area: a rounded body with a bezel, a dark slot for the
    impedance slider on the right (x 411-481, y 40-330), a recess for the footswitch and a ring behind the lamp.
    Opaque inside the body; the corners stay transparent. */
void drawFuzzPlate (juce::Graphics& g, juce::Rectangle<float> a)
{
    const juce::Colour body (110, 40, 120);
    // This pedal has a square grid of 500 x 500 instead of the 366 x 650 of the other stomp boxes,
    // so it does not share their plate function.
    const float sx = a.getWidth() / 500.0f, sy = a.getHeight() / 500.0f;
    auto ref = [&] (float x, float y, float rw, float rh)
    { return juce::Rectangle<float> (a.getX() + x * sx, a.getY() + y * sy, rw * sx, rh * sy); };

    g.setColour (body.darker (0.7f));
    // The bezel is 6 units wider than the face on each side and shows as a dark rim around it.
    g.fillRoundedRectangle (ref (6, 6, 488, 488), 40.0f * sx);
    const juce::Rectangle<float> face = ref (12, 12, 476, 476);
    g.setGradientFill (juce::ColourGradient (body.brighter (0.3f), face.getX(), face.getY(), body.darker (0.4f),
                                             face.getRight(), face.getBottom(), false));
    g.fillRoundedRectangle (face, 36.0f * sx);
    g.setColour (body.brighter (0.6f).withAlpha (0.5f));
    g.drawRoundedRectangle (face.reduced (2.0f * sx), 34.0f * sx, 2.0f * sx);

    // The slider's slot and the trimmers' plate.
    g.setColour (body.darker (0.6f));
    // The slot covers x 411 to 481 and y 40 to 330, and the smaller plate lies below it at y 392
    // to 466. Both stay clear of the round recess, which ends at x = 306.
    g.fillRoundedRectangle (ref (411, 40, 70, 290), 12.0f * sx);
    g.fillRoundedRectangle (ref (405, 392, 80, 74), 10.0f * sx);

    // Rings under the big knobs and the filter, the lamp's ring and the footswitch's recess.
    g.setColour (body.darker (0.35f));
    // The circles in this block are given as centre minus radius, so a control that is moved needs
    // a new centre here. The radii are 62 for the two large knobs, 44 for the knob below them and
    // 22 for the lamp.
    for (const auto& ring : { juce::Point<float> (172, 109), juce::Point<float> (328, 109) })
        g.fillEllipse (ref (ring.x - 62, ring.y - 62, 124, 124));
    g.fillEllipse (ref (250 - 44, 192 - 44, 88, 88));
    g.fillEllipse (ref (250 - 22, 67 - 22, 44, 44));
    g.setColour (body.darker (0.6f));
    g.fillEllipse (ref (250 - 56, 351 - 56, 112, 112));
    g.setColour (body.brighter (0.4f).withAlpha (0.6f));
    g.drawEllipse (ref (250 - 56, 351 - 56, 112, 112), 2.0f * sx);
}

/** A trimmer seen from above: a white plastic ring around a slotted rotor turned with the frame. Transparent
    corners. */
void drawTrimmer (juce::Graphics& g, juce::Rectangle<float> a, int frame, int frames)
{
    const juce::Point<float> c = a.getCentre();
    const float size = a.getWidth();
    g.setColour (juce::Colour (236, 236, 230));
    g.fillEllipse (juce::Rectangle<float> (0.90f * size, 0.90f * size).withCentre (c));
    g.setColour (juce::Colour (60, 60, 64));
    g.drawEllipse (juce::Rectangle<float> (0.90f * size, 0.90f * size).withCentre (c), 0.03f * size);
    g.setColour (juce::Colour (176, 178, 180));
    g.fillEllipse (juce::Rectangle<float> (0.56f * size, 0.56f * size).withCentre (c));
    // The same sweep as the knobs: -135 degrees at frame 0 and +135 at the last frame, with the
    // divisor kept at one or more for a picture of one frame.
    const float angle = juce::degreesToRadians (-135.0f + 270.0f * float (frame) / float (juce::jmax (1, frames - 1)));
    juce::Path slot;
    // Adding half a turn gives the point opposite the tip, so the slot runs through the centre and
    // is equally long on both sides.
    slot.startNewSubPath (c.getPointOnCircumference (0.25f * size, angle + juce::MathConstants<float>::pi));
    slot.lineTo (c.getPointOnCircumference (0.25f * size, angle));
    g.setColour (juce::Colour (40, 40, 44));
    g.strokePath (slot, roundStroke (0.08f * size));
}

/** The skin's legend face: the program's own bold face, so that every machine draws the same letters. */
juce::Font legendFont (float height)
{
    // The typeface is made from the font data linked into the program, once, and the static
    // pointer keeps it alive for later calls. This avoids parsing the font again for each of the
    // many legends on the panel.
    static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor (
        BinaryResourcesFonts::InterBold_ttf, (size_t) BinaryResourcesFonts::InterBold_ttfSize);
    // The height is set per call on a light Font object; the shared typeface itself is not
    // changed.
    return juce::Font (face).withHeight (height);
}

/** The equaliser's screen at 1600 x 900 reference units: a rack plate between the window's header and footer bands
    (which stay transparent, rows 0-89 and 740-899), with framed sections for the cut filters, the two shelves and the
    two mid bands, a scale of ticks around every knob and the legends of the controls; the view draws no text. */
void drawEqPanel (juce::Graphics& g, juce::Rectangle<float> a)
{
    // The width alone sets the scale of both axes, so positions fit a 16 to 9 area. In an area of
    // 1600 x 1000 the band would still run from 90 to 740.
    const float s = a.getWidth() / 1600.0f;
    const auto ref = [&] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (a.getX() + x * s, a.getY() + y * s, w * s, h * s); };
    const auto at = [&] (float x, float y) { return juce::Point<float> (a.getX() + x * s, a.getY() + y * s); };
    // Writes one line of text with its middle at (x, y) in reference units. The box is 240 wide
    // and twice the letter height, so both directions are centred on the point. Inside the lambda
    // the parameter text hides the palette colour of the same name; the calls below pass that
    // colour as an argument.
    const auto legend = [&] (const juce::String& text, float x, float y, float height, juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (legendFont (height * s));
        g.drawText (text, ref (x - 120.0f, y - height, 240.0f, 2.0f * height), juce::Justification::centred, false);
    };

    // The band between header and footer.
    const juce::Rectangle<float> band = ref (0, 90, 1600, 650);
    g.setGradientFill (juce::ColourGradient (juce::Colour (34, 37, 36), band.getX(), band.getY(), background,
                                             band.getX(), band.getBottom(), false));
    g.fillRect (band);

    // The rack plate with its screws.
    const juce::Rectangle<float> plate = ref (250, 240, 1100, 400);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The shadow is 6 units larger than the plate on each side and shifted down by 8, so it shows
    // mostly along the lower edge.
    g.fillRoundedRectangle (plate.translated (0, 8.0f * s).expanded (6.0f * s), 14.0f * s);
    g.setGradientFill (juce::ColourGradient (juce::Colour (70, 75, 72), plate.getX(), plate.getY(),
                                             juce::Colour (38, 41, 40), plate.getX(), plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 12.0f * s);
    g.setColour (juce::Colour (110, 116, 112));
    g.drawRoundedRectangle (plate, 12.0f * s, 2.0f * s);
    // The screws sit 20 units in from both edges at each corner of the plate, which covers x 250
    // to 1350 and y 240 to 640.
    for (const auto& screw : { at (270, 260), at (1330, 260), at (270, 620), at (1330, 620) })
    {
        g.setColour (juce::Colour (150, 156, 152));
        g.fillEllipse (juce::Rectangle<float> (14.0f * s, 14.0f * s).withCentre (screw));
        g.setColour (juce::Colour (60, 64, 62));
        g.drawLine (juce::Line<float> (screw.translated (-5.0f * s, 0), screw.translated (5.0f * s, 0)), 2.0f * s);
    }
    legend ("EQUALIZER", 800, 276, 24, text);

    // A vent grille at the right of the plate.
    for (int slot = 0; slot < 12; ++slot)
    {
        // Twelve slots, 22 units apart, from y = 320 to 562. The thin light line just below each
        // one makes it look cut into the metal.
        const juce::Rectangle<float> vent = ref (1190, 320.0f + 22.0f * float (slot), 120, 9);
        g.setColour (juce::Colour (18, 19, 20));
        g.fillRoundedRectangle (vent, 4.5f * s);
        g.setColour (juce::Colour (96, 102, 98).withAlpha (0.6f));
        g.drawLine (vent.getX() + 4.0f * s, vent.getBottom() + 1.0f * s, vent.getRight() - 4.0f * s,
                    vent.getBottom() + 1.0f * s, 1.0f * s);
    }

    // The sections, each with its title.
    const struct
    {
        float x, w;
        // x is the left edge and w the width, and the title is centred over the box. CUT gives 466
        // + 47 = 513, which is also the x of the two knobs in that section.
        const char* title;
    } sections[] = { { 296, 110, "POWER" },       { 466, 94, "CUT" },       { 574, 116, "LOW SHELF" },
                     { 702, 152, "LOW MID" },     { 858, 152, "HIGH MID" }, { 1024, 130, "HIGH SHELF" } };
    for (const auto& section : sections)
    {
        // The section boxes share y 306 to 596, and the title at y = 324 lies inside the top of
        // the box.
        const juce::Rectangle<float> box = ref (section.x, 306, section.w, 290);
        g.setColour (juce::Colour (28, 30, 29).withAlpha (0.55f));
        g.fillRoundedRectangle (box, 8.0f * s);
        g.setColour (juce::Colour (96, 102, 98));
        g.drawRoundedRectangle (box, 8.0f * s, 1.5f * s);
        legend (section.title, section.x + section.w / 2.0f, 324, 13, juce::Colour (255, 196, 92));
    }

    // Every knob: ticks of its scale (six for the selectors, eleven for the others) and its legend, above the top
    // row and below the bottom row.
    const struct
    {
        // The knob's centre in reference units. Ticks and legends are part of the finished
        // picture, so a knob that is moved on the screen needs its row changed here too.
        float x, y;
        // Has to be two or more, because the angle below is divided by the number of ticks minus
        // one.
        int ticks;
        const char* name;
        bool above;
    } knobs[] = {
        { 513, 397, 6, "LPF", true },        { 513, 507, 6, "HPF", false },       { 622, 397, 6, "FREQ", true },
        { 641, 504, 11, "GAIN", false },     { 741, 397, 11, "Q", true },          { 817, 397, 11, "FREQ", true },
        { 776, 504, 11, "GAIN", false },     { 893, 397, 11, "FREQ", true },       { 969, 397, 11, "Q", true },
        { 929, 504, 11, "GAIN", false },     { 1087, 397, 6, "FREQ", true },       { 1068, 504, 11, "GAIN", false },
    };
    for (const auto& knob : knobs)
    {
        const juce::Point<float> c = at (knob.x, knob.y);
        g.setColour (juce::Colour (200, 204, 200));
        for (int i = 0; i < knob.ticks; ++i)
        {
            // Six ticks are 54 degrees apart and eleven are 27 apart; both scales span the knobs'
            // sweep from -135 to +135.
            const float angle = juce::degreesToRadians (-135.0f + 270.0f * float (i) / float (knob.ticks - 1));
            // The ticks lie between radius 30 and 35 around the knob. The first and the last are
            // thicker, which marks the ends of the range.
            g.drawLine (juce::Line<float> (c.getPointOnCircumference (30.0f * s, angle),
                                           c.getPointOnCircumference (35.0f * s, angle)),
                        (i == 0 || i == knob.ticks - 1 ? 2.0f : 1.2f) * s);
        }
        // The offset is 46 units up or 48 down, outside the ticks. A top-row knob at y = 397 has
        // its name at 351, and a bottom-row knob at 504 has it at 552.
        legend (knob.name, knob.x, knob.above ? knob.y - 46.0f : knob.y + 48.0f, 12, text);
    }

    // The power switch and its lamp share one legend.
    legend ("ON / OFF", 348, 500, 12, text);
}

/** A round push switch: a dark cap with the power sign, lit when on (frame 1). Transparent corners. */
void drawEqPowerButton (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    const juce::Rectangle<float> disc = juce::Rectangle<float> (0.92f * w, 0.92f * w).withCentre (c);
    g.setGradientFill (juce::ColourGradient (juce::Colour (96, 102, 98), c.x, disc.getY(), juce::Colour (24, 26, 25),
                                             c.x, disc.getBottom(), false));
    g.fillEllipse (disc);
    // The cap lies over the outer disc and leaves a rim of 7% of the width. It gets brighter when
    // on, in step with the colour of the sign.
    g.setGradientFill (juce::ColourGradient (primary.brighter (on ? 0.35f : 0.1f), c.x, disc.getY(),
                                             secondary.darker (0.4f), c.x, disc.getBottom(), false));
    g.fillEllipse (disc.reduced (0.07f * w));
    // The sign gets 64% of the width, centred, so it stays well inside the cap.
    drawPower (g, a.reduced (0.18f * w), on);
}

/** A round lamp in a bezel: dark when off (frame 0), glowing green when on. Transparent corners. */
void drawEqLamp (juce::Graphics& g, juce::Rectangle<float> a, bool on)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    const juce::Rectangle<float> bezel = juce::Rectangle<float> (0.92f * w, 0.92f * w).withCentre (c);
    g.setColour (juce::Colour (120, 126, 122));
    g.fillEllipse (bezel);
    const juce::Rectangle<float> lens = bezel.reduced (0.12f * w);
    // The state just selects the base colour; the lens is then shaded in the same way for both,
    // from a lighter point at the upper left to a darker edge.
    const juce::Colour lit = on ? juce::Colour (90, 230, 120) : juce::Colour (30, 44, 34);
    g.setGradientFill (juce::ColourGradient (lit.brighter (0.6f), c.x - 0.1f * w, c.y - 0.12f * w, lit.darker (0.5f),
                                             c.x + 0.3f * w, c.y + 0.3f * w, true));
    g.fillEllipse (lens);
}

/** What an amp's front plate carries beside its controls: legends at reference points and thin outlines. */
struct PlateLegend
{
    // A plain pointer that is not copied into the struct, so the text has to live as long as the
    // style. The plates below use string literals, which do.
    const char* text;
    float x, y;
};

// Holds what differs between the amps drawn by drawAmpPlate. The plates below fill it by position,
// so adding or moving a field means changing their lists too, and two colours or numbers swapped
// by mistake would still compile.
struct PlateStyle
{
    juce::Colour tolex, face, faceEdge, ink;
    // The upper and lower edge of the control face and the height of the capitals, in reference
    // units. The one height applies to all the legends of a plate.
    float faceTop, faceBottom, legendHeight;
    std::vector<PlateLegend> legends;
    std::vector<juce::Rectangle<float>> outlines; // reference units
};

/** A whole amp view's plate over the 1600 x 900 reference canvas: a dark room, the amp head with its tolex, grille
    cloth and logo plate, and the control face with its legends. The header (rows 0-89) and footer (rows 740-899)
    bands stay transparent, so the editor's own bands show through. */
void drawAmpPlate (juce::Graphics& g, juce::Rectangle<float> a, const PlateStyle& style, int model)
{
    // A single scale from the width, as on the other full-view plates, so the band matches rows 90
    // to 740 when the area is 16 to 9.
    const float s = a.getWidth() / 1600.0f;
    const auto ref = [&] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (a.getX() + x * s, a.getY() + y * s, w * s, h * s); };

    const juce::Rectangle<float> view = ref (0, 90, 1600, 650);
    g.setGradientFill (juce::ColourGradient (juce::Colour (34, 36, 38), view.getX(), view.getY(), juce::Colour (16, 17, 18),
                                             view.getX(), view.getBottom(), false));
    g.fillRect (view);
    g.setColour (juce::Colour (12, 12, 13));
    // A darker floor along the last 40 rows of the band. The head reaches down to y = 728, covers
    // part of it and so appears to stand on it.
    g.fillRect (ref (0, 700, 1600, 40));

    // The head: tolex with a fine weave, piping, corners.
    const juce::Rectangle<float> head = ref (130, 270, 1340, 458);
    for (int i = 5; i >= 1; --i)
    {
        // Five translucent layers, 3 units apart, build a soft shadow that gets denser towards the
        // head.
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillRoundedRectangle (head.expanded (float (i) * 3.0f * s), (16.0f + float (i) * 3.0f) * s);
    }
    g.setGradientFill (juce::ColourGradient (style.tolex.brighter (0.25f), head.getX(), head.getY(), style.tolex.darker (0.4f),
                                             head.getX(), head.getBottom(), false));
    g.fillRoundedRectangle (head, 16.0f * s);
    {
        juce::Graphics::ScopedSaveState state (g);
        // The weave lines start and end outside the head, so they are clipped to it. The saved
        // state lifts the clip when the block ends.
        g.reduceClipRegion (head.toNearestInt());
        g.setColour (juce::Colours::white.withAlpha (0.035f));
        // The lines lean to the left by the head's height on their way down, so the starting
        // points have to run past the right edge by that amount to reach the lower right corner.
        // With 1340 + 458 units in steps of 7, this makes 257 lines.
        for (float d = 0.0f; d < head.getWidth() + head.getHeight(); d += 7.0f * s)
            g.drawLine (head.getX() + d, head.getY(), head.getX() + d - head.getHeight(), head.getBottom(), 1.0f * s);
    }
    g.setColour (juce::Colour (150, 146, 136));
    g.drawRoundedRectangle (head.reduced (6.0f * s), 12.0f * s, 2.0f * s);

    // Grille cloth and the logo plate with the model's number.
    const juce::Rectangle<float> grille = ref (170, 298, 1260, 150);
    g.setGradientFill (juce::ColourGradient (juce::Colour (70, 66, 58), grille.getCentreX(), grille.getCentreY(),
                                             juce::Colour (38, 36, 32), grille.getX(), grille.getY(), true));
    g.fillRoundedRectangle (grille, 8.0f * s);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (grille.toNearestInt());
        g.setColour (juce::Colour (100, 94, 82).withAlpha (0.30f));
        // As on the cabinet, the crossing diagonals start one cloth height to the left, so that
        // the corners get their share of the weave.
        for (float d = -grille.getHeight(); d < grille.getWidth(); d += 8.0f * s)
        {
            g.drawLine (grille.getX() + d, grille.getY(), grille.getX() + d + grille.getHeight(), grille.getBottom(), 1.2f * s);
            g.drawLine (grille.getX() + d + grille.getHeight(), grille.getY(), grille.getX() + d, grille.getBottom(), 1.2f * s);
        }
    }
    const juce::Rectangle<float> logo = ref (740, 350, 120, 46);
    g.setColour (style.face);
    g.fillRoundedRectangle (logo, 6.0f * s);
    g.setColour (style.faceEdge);
    g.drawRoundedRectangle (logo, 6.0f * s, 2.0f * s);
    // The number is drawn with the stroke glyphs, so a model number needs its digits in
    // legendGlyphs. The plate behind it uses the face's colours and ties the logo to the control
    // panel.
    drawLegend (g, juce::String (model), logo.getCentre(), 26.0f * s, style.ink);

    // The control face.
    const juce::Rectangle<float> face = ref (160, style.faceTop, 1280, style.faceBottom - style.faceTop);
    g.setGradientFill (juce::ColourGradient (style.face.brighter (0.12f), face.getX(), face.getY(), style.face.darker (0.18f),
                                             face.getX(), face.getBottom(), false));
    g.fillRoundedRectangle (face, 8.0f * s);
    {
        // A brushed grain across the face.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (face.toNearestInt());
        // A row every 3 units, by turns a faint white and a faint black line half that thick. The
        // scale cancels out in the division, so the face of amp 2 gets about 72 rows at each
        // picture size.
        for (int row = 0; row < int (face.getHeight() / (3.0f * s)); ++row)
        {
            g.setColour ((row % 2 == 0 ? juce::Colours::white : juce::Colours::black).withAlpha (0.025f));
            g.fillRect (face.getX(), face.getY() + float (row) * 3.0f * s, face.getWidth(), 1.5f * s);
        }
    }
    g.setColour (style.faceEdge);
    g.drawRoundedRectangle (face, 8.0f * s, 2.5f * s);
    // The outlines are still in reference units and go through ref here. They use the face's edge
    // colour, which is still set from the frame.
    for (const auto& outline : style.outlines)
        g.drawRoundedRectangle (ref (outline.getX(), outline.getY(), outline.getWidth(), outline.getHeight()), 6.0f * s, 1.5f * s);
    // The legends come last so that the grain and the outlines do not run over them.
    for (const auto& legend : style.legends)
        drawLegend (g, legend.text, { a.getX() + legend.x * s, a.getY() + legend.y * s }, style.legendHeight * s,
                    style.ink);
}

// Built at the first call and returned by reference after that. The seven knob names are 94 units
// apart on y = 553, and the tube names are 70 apart on y = 637 inside the single outline, which
// covers x 1206 to 1426.
const PlateStyle& amp2Plate()
{
    static const PlateStyle style{ juce::Colour (40, 42, 48), juce::Colour (176, 160, 120), juce::Colour (110, 98, 70),
                                   juce::Colour (34, 30, 24), 488.0f, 704.0f, 10.0f,
                                   { { "POWER", 235.5f, 627 }, { "BASS", 518, 553 }, { "MIDDLE", 612, 553 },
                                     { "TREBLE", 706, 553 }, { "PRESENCE", 800, 553 }, { "FOCUS", 894, 553 },
                                     { "GAIN", 988, 553 }, { "VOLUME", 1082, 553 }, { "EL34", 1246, 637 },
                                     { "6L6", 1316, 637 }, { "KT88", 1386, 637 } },
                                   { { 1206, 510, 220, 146 } } };
    return style;
}

// The two channel boxes have the same size, and the knob names of the second are those of the
// first moved 231 units to the right. The letters are 8 high because the columns are just 57
// apart: at 10, PRESENCE (72 wide) and MASTER (about 53) would overlap, while at 8 they need about
// 50 from centre to centre.
const PlateStyle& amp3Plate()
{
    static const PlateStyle style{ juce::Colour (60, 30, 26), juce::Colour (26, 26, 28), juce::Colour (120, 120, 126),
                                   juce::Colour (226, 226, 230), 474.0f, 708.0f, 8.0f,
                                   { { "OUTPUT", 473, 644 }, { "POWER", 405, 569 }, { "BASS", 575, 644 },
                                     { "MID", 632, 644 }, { "TREBLE", 689, 644 }, { "PRESENCE", 575, 494 },
                                     { "MASTER", 632, 494 }, { "GAIN", 689, 494 }, { "BASS", 806, 644 },
                                     { "MID", 863, 644 }, { "TREBLE", 920, 644 }, { "PRESENCE", 806, 494 },
                                     { "MASTER", 863, 494 }, { "GAIN", 920, 494 }, { "MODE", 541, 592 },
                                     { "MODE", 769, 592 }, { "CH 1", 729, 592 }, { "CH 2", 957, 592 },
                                     { "CHANNEL", 1009, 596 }, { "EL34", 1220, 534 }, { "6L6", 1220, 569 },
                                     { "KT88", 1220, 604 } },
                                   { { 518, 480, 226, 178 }, { 749, 480, 226, 178 }, { 1100, 512, 146, 114 } } };
    return style;
}

// The names climb in slanted rows. In the first channel each one is 48 units right of the previous
// and 29 higher, from BASS at (391, 608) to GAIN at (583, 492). The second steps by 46 and 29, and
// the group from DEEP to VOLUME by 90 and 58. A new name has to keep the step of its row.
const PlateStyle& amp4Plate()
{
    static const PlateStyle style{ juce::Colour (26, 26, 30), juce::Colour (120, 124, 130), juce::Colour (70, 72, 78),
                                   juce::Colour (18, 18, 22), 474.0f, 708.0f, 10.0f,
                                   { { "GAIN", 583, 492 }, { "BASS", 391, 608 }, { "MIDDLE", 439, 579 },
                                     { "TREBLE", 487, 550 }, { "VOLUME", 535, 521 }, { "GAIN", 901, 572 },
                                     { "BASS", 717, 688 }, { "MIDDLE", 763, 659 }, { "TREBLE", 809, 630 },
                                     { "VOLUME", 855, 601 }, { "DEEP", 982, 688 }, { "PRESENCE", 1072, 630 },
                                     { "VOLUME", 1162, 572 }, { "RHYTHM", 640, 484 }, { "LEAD", 955, 484 },
                                     { "POWER", 1302, 563 }, { "EL34", 1222, 633 }, { "6L6", 1280, 633 },
                                     { "KT88", 1338, 633 }, { "KT77", 1396, 633 } },
                                   { { 1196, 584, 226, 62 } } };
    return style;
}

/** A knob of the amp panels: a ribbed skirt, a cap and a pointer from -135 degrees (frame 0) to +135 degrees (the
    last frame); opaque over the whole disc, transparent in the corners. */
void drawAmpKnob (juce::Graphics& g, juce::Rectangle<float> a, int frame, int frames, juce::Colour skirt, juce::Colour cap,
                  juce::Colour pointerColour)
{
    const juce::Point<float> c = a.getCentre();
    const float size = a.getWidth(), radius = 0.44f * size;
    // Worked out before the skirt is drawn, because the ribs use the angle as well as the pointer.
    const float angle = juce::degreesToRadians (-135.0f + 270.0f * float (frame) / float (juce::jmax (1, frames - 1)));

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), c.x, c.y + 0.02f * size,
                                             juce::Colours::transparentBlack, c.x + 0.5f * size, c.y, true));
    g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (c.translated (0, 0.02f * size)));

    juce::Path skirtPath;
    constexpr int ribs = 24;
    // Two points for each rib, one on the full radius and one at 0.95 of it, 7.5 degrees apart.
    // The frame's angle is added to each, so the ribbed edge turns together with the pointer.
    for (int i = 0; i < 2 * ribs; ++i)
    {
        const float r = i % 2 == 0 ? radius : 0.95f * radius;
        const juce::Point<float> p = c.getPointOnCircumference (r, angle + float (i) * pi / float (ribs));
        if (i == 0)
            skirtPath.startNewSubPath (p);
        else
            skirtPath.lineTo (p);
    }
    skirtPath.closeSubPath();
    g.setGradientFill (juce::ColourGradient (skirt.brighter (0.5f), c.x - radius, c.y - radius, skirt.darker (0.6f),
                                             c.x + radius, c.y + radius, false));
    g.fillPath (skirtPath);

    // The cap's diameter is 1.3 times the skirt's radius, so it covers the inner 65% and leaves
    // the ribs visible around it.
    const juce::Rectangle<float> capArea = juce::Rectangle<float> (1.3f * radius, 1.3f * radius).withCentre (c);
    g.setGradientFill (juce::ColourGradient (cap.brighter (0.6f), capArea.getX(), capArea.getY(), cap.darker (0.5f),
                                             capArea.getRight(), capArea.getBottom(), false));
    g.fillEllipse (capArea);
    g.setColour (cap.darker (0.8f));
    g.drawEllipse (capArea, 0.012f * size);

    juce::Path pointer;
    // The pointer starts near the centre and runs over the cap out to 0.93 of the skirt's radius,
    // so it crosses both parts. It has to be painted after the cap.
    pointer.startNewSubPath (c.getPointOnCircumference (0.12f * radius, angle));
    pointer.lineTo (c.getPointOnCircumference (0.93f * radius, angle));
    g.setColour (pointerColour);
    g.strokePath (pointer, roundStroke (0.05f * size));
}

/** A cabinet microphone seen from the front of the cabinet, its grille towards the speaker: frame k of n shows it
    turned k / (n - 1) of 45 degrees, the head foreshortened and the body swinging out to the right and down. A thin
    ring in the theme's highlight keeps it readable over the dark grille cloth; transparent around it. */
void drawMicrophone (juce::Graphics& g, juce::Rectangle<float> a, int frame, int frames)
{
    const float w = a.getWidth();
    const juce::Point<float> c = a.getCentre();
    // Turns the frame into 0 to 45 degrees. With 7 frames, frame 3 gives 22.5 degrees; with a
    // single frame the divisor is kept at one and the angle is zero.
    const float turn = 0.25f * pi * float (frame) / float (juce::jmax (1, frames - 1));
    const float headRadius = 0.24f * w;
    // The far end of the body, which moves out with the sine of the turn. At frame 0 it lies on
    // the centre; at 45 degrees it is about 0.35 of the width to the right and 0.14 down.
    const juce::Point<float> tail = c.translated (0.50f * w * std::sin (turn), 0.20f * w * std::sin (turn));

    // The body, from behind the head to the connector, only seen once the microphone turns.
    if (frame > 0)
    {
        juce::Path body;
        const float half = 0.13f * w;
        // The unit vector along the body. The lower limit on the distance protects the division
        // when the tail is almost at the centre; at frame 0 the two points coincide, and the block
        // is skipped.
        const juce::Point<float> dir = (tail - c) / juce::jmax (0.001f, tail.getDistanceFrom (c));
        // The body is spanned to both sides along this perpendicular. It is 0.26 of the width
        // across at the head and narrows to 80% of that at the tail.
        const juce::Point<float> normal (-dir.y, dir.x);
        body.startNewSubPath (c + normal * half);
        body.lineTo (tail + normal * (0.8f * half));
        body.lineTo (tail - normal * (0.8f * half));
        body.lineTo (c - normal * half);
        body.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (176, 178, 174), c.x, c.y - half, juce::Colour (74, 76, 74),
                                                 c.x, c.y + half, false));
        g.fillPath (body);
        g.setColour (juce::Colour (40, 41, 42));
        g.strokePath (body, juce::PathStrokeType (0.015f * w));
        g.setColour (juce::Colour (120, 122, 118));
        // The connector is an ellipse over the tail that hides the straight end of the body. Body
        // and connector are painted before the head, which then lies in front of them.
        g.fillEllipse (juce::Rectangle<float> (1.3f * half, 1.6f * half).withCentre (tail));
        g.setColour (juce::Colour (40, 41, 42));
        g.drawEllipse (juce::Rectangle<float> (1.3f * half, 1.6f * half).withCentre (tail), 0.015f * w);
    }

    // The shadow, the head's rim and the grille, squeezed across as the microphone turns.
    const float squeeze = std::cos (turn);
    const juce::Rectangle<float> head = juce::Rectangle<float> (2.0f * headRadius * squeeze, 2.0f * headRadius).withCentre (c);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (head.expanded (0.05f * w).translated (0.02f * w, 0.03f * w));
    g.setGradientFill (juce::ColourGradient (juce::Colour (210, 212, 208), head.getX(), head.getY(),
                                             juce::Colour (70, 72, 70), head.getRight(), head.getBottom(), false));
    g.fillEllipse (head);
    // The sideways inset is multiplied by the same factor, so the rim narrows in proportion with
    // the head as it turns.
    const juce::Rectangle<float> grille = head.reduced (0.16f * headRadius * squeeze, 0.16f * headRadius);
    g.setColour (juce::Colour (36, 37, 38));
    g.fillEllipse (grille);
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addEllipse (grille);
        // The clip is the grille's ellipse, not its bounding box, because the box would let the
        // weave run over the rim at the corners. It ends with the block, before the highlight ring
        // is drawn.
        g.reduceClipRegion (clip);
        g.setColour (juce::Colour (120, 122, 118).withAlpha (0.7f));
        for (float d = -grille.getHeight(); d < grille.getWidth(); d += 0.05f * w)
        {
            g.drawLine (grille.getX() + d, grille.getY(), grille.getX() + d + grille.getHeight(), grille.getBottom(), 0.012f * w);
            g.drawLine (grille.getX() + d + grille.getHeight(), grille.getY(), grille.getX() + d, grille.getBottom(), 0.012f * w);
        }
    }
    // The ring follows the squeezed head and lies just outside it. It is drawn last, so neither
    // the shadow nor the rim covers it.
    g.setColour (juce::Colour (255, 196, 92));
    g.drawEllipse (head.expanded (0.015f * w), 0.02f * w);
}

// ---- Amp 5 and Amp 6 panels ----


/** A panel knob: a coloured skirt with a grip ring, a cap and a pointer line from -135 degrees (frame 0) to +135
    degrees (the last frame); opaque in the middle, transparent corners. */
void drawPanelKnob (juce::Graphics& g, juce::Rectangle<float> a, int frame, int frames, juce::Colour skirt,
                    juce::Colour cap, juce::Colour pointerColour)
{
    const juce::Point<float> c = a.getCentre();
    const float size = a.getWidth();
    // The skirt's radius. The 0.06 left on each side is room for the shadow, whose ellipse has the
    // full size and is shifted slightly down.
    const float r = 0.44f * size;

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), c.x, c.y + 0.03f * size,
                                             juce::Colours::transparentBlack, c.x + 0.5f * size, c.y + 0.03f * size,
                                             true));
    g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (c.translated (0, 0.02f * size)));

    const juce::Rectangle<float> outer = juce::Rectangle<float> (2 * r, 2 * r).withCentre (c);
    g.setGradientFill (juce::ColourGradient (skirt.brighter (0.5f), c.x - 0.6f * r, c.y - 0.7f * r,
                                             skirt.darker (0.6f), c.x + 0.6f * r, c.y + 0.8f * r, false));
    g.fillEllipse (outer);
    // The grip: short dark notches round the skirt.
    g.setColour (skirt.darker (0.8f).withAlpha (0.8f));
    // 36 notches, 10 degrees apart. Unlike the ribs of drawAmpKnob, their angle does not depend on
    // the frame, so the grip stays still and the pointer shows the turn.
    for (int i = 0; i < 36; ++i)
    {
        const float angle = 2.0f * pi * float (i) / 36.0f;
        g.drawLine (juce::Line<float> (c.getPointOnCircumference (0.86f * r, angle), c.getPointOnCircumference (0.99f * r, angle)),
                    0.018f * size);
    }
    // The cap is inset by 0.22 of the radius, so its edge lies at 0.78, inside the notches that
    // begin at 0.86.
    const juce::Rectangle<float> top = outer.reduced (0.22f * r);
    g.setGradientFill (juce::ColourGradient (cap.brighter (0.4f), c.x - 0.4f * r, c.y - 0.5f * r, cap.darker (0.5f),
                                             c.x + 0.5f * r, c.y + 0.6f * r, false));
    g.fillEllipse (top);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (top, 0.012f * size);

    // Frame 0 gives -135 degrees and the last frame +135. The limit on the divisor covers a
    // picture with a single frame.
    const float angle = juce::degreesToRadians (-135.0f + 270.0f * float (frame) / float (juce::jmax (1, frames - 1)));
    juce::Path pointer;
    pointer.startNewSubPath (c.getPointOnCircumference (0.18f * r, angle));
    pointer.lineTo (c.getPointOnCircumference (0.97f * r, angle));
    g.setColour (pointerColour);
    g.strokePath (pointer, roundStroke (0.055f * size));
    // A dot in the pointer's colour marks the centre; the pointer itself starts at 0.18 of the
    // radius.
    g.fillEllipse (juce::Rectangle<float> (0.10f * size, 0.10f * size).withCentre (c));
}

/** A toggle lever seen from the front: a hex nut with a chrome bat leaning up (on) or down (off); states 3 lean left,
    up and right for frames 0, 1, 2. The nut keeps the middle opaque in every frame. */
void drawLever (juce::Graphics& g, juce::Rectangle<float> a, float angleDegrees, float lengthScale)
{
    const juce::Point<float> c = a.getCentre();
    // The shorter side sets the size, so the lever is not distorted in an area that is not square.
    const float w = juce::jmin (a.getWidth(), a.getHeight());

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (juce::Rectangle<float> (0.74f * w, 0.74f * w).withCentre (c.translated (0, 0.03f * w)));
    juce::Path nut;
    // The first corner lies 30 degrees from the top and the others follow every 60, so the nut has
    // flat sides at the top and bottom and corners to the left and right.
    nut.addPolygon (c, 6, 0.33f * w, pi / 6.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (226, 228, 232), c.x - 0.3f * w, c.y - 0.3f * w,
                                             juce::Colour (96, 98, 104), c.x + 0.3f * w, c.y + 0.3f * w, false));
    g.fillPath (nut);
    g.setColour (juce::Colour (60, 62, 66));
    g.strokePath (nut, juce::PathStrokeType (0.02f * w));
    g.setColour (juce::Colour (40, 40, 44));
    g.fillEllipse (juce::Rectangle<float> (0.30f * w, 0.30f * w).withCentre (c));

    const float angle = juce::degreesToRadians (angleDegrees);
    // Angles count clockwise from straight up: 0 is up, 180 is down and negative values lean left.
    // The callers turn the frame into degrees, so this function knows nothing of positions or
    // frames.
    const juce::Point<float> tip = c.getPointOnCircumference (0.44f * w * lengthScale, angle);
    juce::Path bat;
    bat.startNewSubPath (c);
    bat.lineTo (tip);
    g.setColour (juce::Colour (70, 72, 78));
    // The bat is stroked twice, first dark and 0.16 wide, then light and 0.12 wide, which leaves a
    // dark outline of 0.02 on each side. The order of the two strokes has to stay.
    g.strokePath (bat, roundStroke (0.16f * w));
    g.setGradientFill (juce::ColourGradient (juce::Colour (250, 250, 252), tip.x - 0.05f * w, tip.y - 0.05f * w,
                                             juce::Colour (150, 152, 158), c.x + 0.08f * w, c.y + 0.08f * w, false));
    g.strokePath (bat, roundStroke (0.12f * w));
    g.fillEllipse (juce::Rectangle<float> (0.20f * w, 0.20f * w).withCentre (tip));
    // The pivot over the bat's root, in a mid grey that stands out on light and dark plates alike.
    g.setColour (juce::Colour (88, 90, 96));
    g.fillEllipse (juce::Rectangle<float> (0.13f * w, 0.13f * w).withCentre (c));
}

/** The amp view band of a full-view plate: the header (reference rows 0-89) and footer (740-899) bands stay
    transparent, the band between is filled with a dim wall. Returns the mapping from reference units. */
std::function<juce::Rectangle<float> (float, float, float, float)> plateBand (juce::Graphics& g, juce::Rectangle<float> a)
{
    // Amp 5 and Amp 6 start with this call. It fills the band from row 90 to 740 edge to edge, so
    // it has to run before the rest of the plate is drawn.
    const float s = a.getWidth() / 1600.0f;
    // The area and the scale are captured by value, because the mapping is returned and used after
    // this function has ended; references to its locals would dangle.
    auto ref = [a, s] (float x, float y, float w, float h) { return juce::Rectangle<float> (a.getX() + x * s, a.getY() + y * s, w * s, h * s); };
    const juce::Rectangle<float> band = ref (0, 90, 1600, 650);
    g.setGradientFill (juce::ColourGradient (juce::Colour (34, 35, 38), band.getCentreX(), band.getY(),
                                             juce::Colour (16, 16, 18), band.getCentreX(), band.getBottom(), false));
    g.fillRect (band);
    return ref;
}

/** A screw head on a plate. */
void drawScrew (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colour (120, 122, 126));
    g.fillEllipse (r);
    g.setColour (juce::Colour (60, 62, 64));
    // The slot is a horizontal line that leaves a fifth of the width free at each end. Its
    // thickness also follows the width, so it suits screws of different sizes.
    g.drawLine (r.getX() + 0.2f * r.getWidth(), r.getCentreY(), r.getRight() - 0.2f * r.getWidth(), r.getCentreY(), 0.12f * r.getWidth());
}

/** A grille cloth with a diagonal weave. */
void drawGrille (juce::Graphics& g, juce::Rectangle<float> grille, juce::Colour cloth, juce::Colour weave, float s)
{
    // The blend is radial and starts in the middle of the cloth, so the cloth gets darker towards
    // its corners. s is the number of canvas units for one reference unit.
    g.setGradientFill (juce::ColourGradient (cloth.brighter (0.15f), grille.getCentreX(), grille.getCentreY(),
                                             cloth.darker (0.5f), grille.getX(), grille.getY(), true));
    g.fillRoundedRectangle (grille, 6.0f * s);
    // Lasts until the function returns, so the caller gets its own clip and colour back and can go
    // on drawing beside the cloth.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (grille.toNearestInt());
    g.setColour (weave);
    // The starting points begin one cloth height to the left, because the diagonals shift by that
    // much from top to bottom.
    for (float d = -grille.getHeight(); d < grille.getWidth(); d += 7.0f * s)
    {
        g.drawLine (grille.getX() + d, grille.getY(), grille.getX() + d + grille.getHeight(), grille.getBottom(), 1.2f * s);
        g.drawLine (grille.getX() + d + grille.getHeight(), grille.getY(), grille.getX() + d, grille.getBottom(), 1.2f * s);
    }
}

/** The Amp 5 face plate over the amp view: a black head with a brushed silver control panel above the grille. The
    controls' places (reference units): knobs at y 347 (x 604 volume, 702 treble, 800 midrange, 898 bass, 996
    master), switches at y 243 (703 ultra high, 800 midrange mode, 897 ultra low), the bright and normal input jacks
    at (451, 330) and (451, 377) with their unlit lamps at x 491, the power switch (1094, 338) and its lamp. */
void drawAmp5Plate (juce::Graphics& g, juce::Rectangle<float> a)
{
    const float s = a.getWidth() / 1600.0f;
    // Paints the wall and supplies the mapping for rectangles; at does the same for points with
    // the same origin and scale.
    const auto ref = plateBand (g, a);
    auto at = [&] (float x, float y) { return juce::Point<float> (a.getX() + x * s, a.getY() + y * s); };

    // The head.
    const juce::Rectangle<float> head = ref (330, 160, 940, 545);
    for (int i = 5; i >= 1; --i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillRoundedRectangle (head.expanded (float (i) * 4.0f * s), (16.0f + float (i) * 4.0f) * s);
    }
    g.setGradientFill (juce::ColourGradient (juce::Colour (40, 40, 42), head.getX(), head.getY(), juce::Colour (14, 14, 15),
                                             head.getX(), head.getBottom(), false));
    g.fillRoundedRectangle (head, 16.0f * s);
    g.setColour (juce::Colour (70, 72, 74));
    g.drawRoundedRectangle (head, 16.0f * s, 2.0f * s);
    // The corner pieces are squares centred on the head's corners and then pushed inside it. The
    // one at the upper left ends up at x 330 to 364 and y 160 to 194.
    for (const juce::Point<float> corner : { head.getTopLeft(), head.getTopRight(), head.getBottomLeft(), head.getBottomRight() })
    {
        g.setColour (juce::Colour (150, 152, 156));
        g.fillRoundedRectangle (juce::Rectangle<float> (34.0f * s, 34.0f * s).withCentre (corner).constrainedWithin (head), 5.0f * s);
    }

    // The silver control panel with a blue lower edge.
    const juce::Rectangle<float> panel = ref (370, 182, 860, 258);
    g.setGradientFill (juce::ColourGradient (juce::Colour (214, 216, 222), panel.getX(), panel.getY(),
                                             juce::Colour (158, 161, 168), panel.getX(), panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 5.0f * s);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    // The rows are 4 reference units apart but are rounded down to whole coordinates, as
    // drawHorizontalLine takes an integer row. The lines keep a thickness of one whatever the
    // scale.
    for (float y = panel.getY() + 3.0f * s; y < panel.getBottom(); y += 4.0f * s)
        g.drawHorizontalLine (int (y), panel.getX(), panel.getRight());
    g.setColour (juce::Colour (34, 48, 88));
    // Covers the lowest 12 units of the panel, which ends at y = 440. It comes after the brushed
    // lines so that they do not cross it.
    g.fillRect (ref (370, 428, 860, 12));
    g.setColour (juce::Colour (60, 62, 66));
    g.drawRoundedRectangle (panel, 5.0f * s, 2.0f * s);
    // The screws lie 14 units from the left, right and top edges of the panel, and the lower pair
    // 14 above the blue strip, which begins at 428.
    for (const float x : { 384.0f, 1216.0f })
        for (const float y : { 196.0f, 414.0f })
            drawScrew (g, ref (x - 6, y - 6, 12, 12));

    // One dark colour for the printing on the silver panel; the tick marks around the knobs use it
    // as well.
    const juce::Colour ink (26, 28, 34);
    // Switch legends above the switches, their positions around them.
    drawLegend (g, "ULTRA HI", at (703, 196), 11.0f * s, ink);
    drawLegend (g, "MIDRANGE", at (800, 196), 11.0f * s, ink);
    drawLegend (g, "ULTRA LO", at (897, 196), 11.0f * s, ink);
    drawLegend (g, "ON", at (742, 224), 8.0f * s, ink);
    drawLegend (g, "OFF", at (744, 262), 8.0f * s, ink);
    drawLegend (g, "1", at (768, 288), 8.0f * s, ink);
    drawLegend (g, "2", at (800, 290), 8.0f * s, ink);
    drawLegend (g, "3", at (832, 288), 8.0f * s, ink);
    drawLegend (g, "-", at (865, 288), 8.0f * s, ink);
    drawLegend (g, "0", at (897, 290), 8.0f * s, ink);
    drawLegend (g, "+", at (929, 288), 8.0f * s, ink);

    // Knob legends below the knobs, with a scale of ticks round each knob.
    const std::pair<float, const char*> knobs[] = { { 604.0f, "VOLUME" }, { 702.0f, "TREBLE" }, { 800.0f, "MIDRANGE" },
                                                    { 898.0f, "BASS" },   { 996.0f, "MASTER" } };
    for (const auto& [x, legend] : knobs)
    {
        drawLegend (g, legend, at (x, 420), 11.0f * s, ink);
        const juce::Point<float> c = at (x, 347);
        g.setColour (ink);
        for (int i = 0; i <= 10; ++i)
        {
            // Eleven ticks, 27 degrees apart, match the sweep of the knob drawing. Those at 0, 5
            // and 10 reach out to radius 48 and the others to 46.
            const float angle = juce::degreesToRadians (-135.0f + 27.0f * float (i));
            g.drawLine (juce::Line<float> (c.getPointOnCircumference (42.0f * s, angle), c.getPointOnCircumference ((i % 5 == 0 ? 48.0f : 46.0f) * s, angle)),
                        1.6f * s);
        }
    }

    // The input jacks, their legends and their unlit lamps.
    drawLegend (g, "INPUTS", at (451, 296), 10.0f * s, ink);
    // Both rows share the x positions: the name at 402, the jack at 451 and the lamp at 491. Only
    // y changes, so the loop draws them in the same way.
    for (const auto& [y, legend] : { std::pair<float, const char*> (330.0f, "BRIGHT"), std::pair<float, const char*> (377.0f, "NORMAL") })
    {
        drawLegend (g, legend, at (402, y), 9.0f * s, ink);
        const juce::Point<float> jack = at (451, y);
        g.setColour (juce::Colour (120, 122, 128));
        g.fillEllipse (juce::Rectangle<float> (34.0f * s, 34.0f * s).withCentre (jack));
        g.setColour (juce::Colour (40, 42, 46));
        g.drawEllipse (juce::Rectangle<float> (34.0f * s, 34.0f * s).withCentre (jack), 1.5f * s);
        g.setColour (juce::Colour (12, 12, 14));
        g.fillEllipse (juce::Rectangle<float> (16.0f * s, 16.0f * s).withCentre (jack));
        // The dark lamp is part of the plate. drawAmp5InputLamp paints the lit one over it, so the
        // position and the lens diameter of 12 have to stay equal in both functions.
        const juce::Point<float> lamp = at (491, y);
        g.setColour (juce::Colour (90, 92, 96));
        g.fillEllipse (juce::Rectangle<float> (18.0f * s, 18.0f * s).withCentre (lamp));
        g.setColour (juce::Colour (72, 24, 22));
        g.fillEllipse (juce::Rectangle<float> (12.0f * s, 12.0f * s).withCentre (lamp));
    }
    drawLegend (g, "POWER", at (1110, 392), 10.0f * s, ink);

    // The grille with the badge.
    const juce::Rectangle<float> grille = ref (370, 460, 860, 222);
    drawGrille (g, grille, juce::Colour (40, 40, 44), juce::Colour (70, 70, 76).withAlpha (0.35f), s);
    // The badge is centred on x = 800 and y = 571, which is also the middle of the cloth (370 to
    // 1230 and 460 to 682) and the point given to the legend.
    const juce::Rectangle<float> badge = ref (730, 546, 140, 50);
    g.setColour (juce::Colour (200, 202, 208));
    g.fillRoundedRectangle (badge.expanded (3.0f * s), 9.0f * s);
    g.setColour (juce::Colour (34, 48, 88));
    g.fillRoundedRectangle (badge, 7.0f * s);
    drawLegend (g, "SVT", at (800, 571), 26.0f * s, juce::Colour (236, 238, 242));
}

/** A lit input lamp of the Amp 5 plate on a transparent full-panel overlay: the lamp beside the jack at reference y. */
void drawAmp5InputLamp (juce::Graphics& g, juce::Rectangle<float> a, float y)
{
    const float s = a.getWidth() / 1600.0f;
    // x is fixed at 491, the lamp column of the plate; y selects the row, 330 for the bright input
    // and 377 for the normal one.
    const juce::Point<float> lamp (a.getX() + 491.0f * s, a.getY() + y * s);
    // The glow fades to nothing at a radius of 22 units, which is exactly the edge of the ellipse
    // of 44 filled next, so no hard border shows.
    g.setGradientFill (juce::ColourGradient (juce::Colour (255, 80, 50).withAlpha (0.75f), lamp.x, lamp.y,
                                             juce::Colour (255, 80, 50).withAlpha (0.0f), lamp.x + 22.0f * s, lamp.y, true));
    g.fillEllipse (juce::Rectangle<float> (44.0f * s, 44.0f * s).withCentre (lamp));
    g.setGradientFill (juce::ColourGradient (juce::Colour (255, 210, 170), lamp.x - 2.0f * s, lamp.y - 2.0f * s,
                                             juce::Colour (230, 40, 30), lamp.x + 6.0f * s, lamp.y + 6.0f * s, true));
    // This disc is as large as the plate's unlit lens and covers it. The surrounding bezel stays
    // visible through the translucent glow.
    g.fillEllipse (juce::Rectangle<float> (12.0f * s, 12.0f * s).withCentre (lamp));
}

/** The Amp 6 face plate over the amp view: a black head with a grille and badge above a dark control panel with
    purple piping. The controls' places (reference units) are those of the panel's layout: the overdrive section at
    x 273-437, the channel switch and its lamps at x 590, the channel 1 knobs at y 530 and channel 2 at y 618 (x 647
    to 975), bright and vintage/modern at x 1032-1063, master, presence and depth at y 574 (x 1126-1290) under the
    shape switch, and the power switch and lamp at (1350, 574) and (1410, 574). */
void drawAmp6Plate (juce::Graphics& g, juce::Rectangle<float> a)
{
    const float s = a.getWidth() / 1600.0f;
    // As on Amp 5, the wall goes first; the head, cloth, panel and legends are then laid over it.
    const auto ref = plateBand (g, a);
    auto at = [&] (float x, float y) { return juce::Point<float> (a.getX() + x * s, a.getY() + y * s); };
    // One purple is used for the piping, the badge, the panel's edge and the dividers, so a change
    // here recolours them together.
    const juce::Colour piping (150, 110, 190);

    const juce::Rectangle<float> head = ref (190, 190, 1290, 538);
    for (int i = 5; i >= 1; --i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillRoundedRectangle (head.expanded (float (i) * 4.0f * s), (18.0f + float (i) * 4.0f) * s);
    }
    g.setGradientFill (juce::ColourGradient (juce::Colour (36, 32, 40), head.getX(), head.getY(), juce::Colour (12, 11, 14),
                                             head.getX(), head.getBottom(), false));
    g.fillRoundedRectangle (head, 18.0f * s);
    g.setColour (piping);
    g.drawRoundedRectangle (head.reduced (8.0f * s), 12.0f * s, 2.5f * s);

    const juce::Rectangle<float> grille = ref (220, 216, 1230, 196);
    drawGrille (g, grille, juce::Colour (44, 38, 50), juce::Colour (96, 80, 110).withAlpha (0.35f), s);
    const juce::Rectangle<float> badge = ref (735, 290, 200, 48);
    g.setColour (piping);
    g.fillRoundedRectangle (badge.expanded (3.0f * s), 8.0f * s);
    g.setColour (juce::Colour (24, 20, 28));
    g.fillRoundedRectangle (badge, 6.0f * s);
    // Six squares, 28 units apart, get more opaque from left to right, from 0.5 to 0.9. They cover
    // x 755 to 915 and leave 20 units free at both ends of the badge.
    for (int i = 0; i < 6; ++i)
    {
        g.setColour (piping.withAlpha (0.5f + 0.08f * float (i)));
        g.fillRoundedRectangle (ref (755.0f + 28.0f * float (i), 304, 20, 20), 4.0f * s);
    }

    const juce::Rectangle<float> panel = ref (220, 432, 1230, 268);
    g.setGradientFill (juce::ColourGradient (juce::Colour (54, 50, 60), panel.getX(), panel.getY(), juce::Colour (30, 28, 34),
                                             panel.getX(), panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 6.0f * s);
    // This colour stays set for the three divider lines below as well as for the outline.
    g.setColour (piping.withAlpha (0.8f));
    g.drawRoundedRectangle (panel, 6.0f * s, 2.0f * s);
    // Section dividers.
    for (const float x : { 515.0f, 1093.0f, 1322.0f })
        g.drawLine (a.getX() + x * s, a.getY() + 462.0f * s, a.getX() + x * s, a.getY() + 676.0f * s, 1.5f * s);
    // The screws lie 16 units in from the panel's edges, which are at x 220 and 1450 and y 432 and
    // 700.
    for (const float x : { 236.0f, 1434.0f })
        for (const float y : { 448.0f, 684.0f })
            drawScrew (g, ref (x - 5, y - 5, 10, 10));

    // Two strengths of lettering: the bright one for the section titles and the softer one for the
    // names of the controls.
    const juce::Colour ink (226, 218, 236), dim (170, 160, 186);
    drawLegend (g, "OVERDRIVE", at (355, 468), 11.0f * s, ink);
    drawLegend (g, "OD", at (276, 530), 10.0f * s, dim);
    for (const auto& [x, legend] : { std::pair<float, const char*> (273.0f, "DRIVE"), std::pair<float, const char*> (355.0f, "TONE"),
                                     std::pair<float, const char*> (437.0f, "LEVEL") })
        drawLegend (g, legend, at (x, 612), 9.0f * s, dim);

    drawLegend (g, "CHANNEL", at (590, 468), 11.0f * s, ink);
    drawLegend (g, "CH1", at (549, 530), 9.0f * s, dim);
    drawLegend (g, "CH2", at (549, 618), 9.0f * s, dim);
    drawLegend (g, "1", at (625, 496), 8.0f * s, dim);
    drawLegend (g, "2", at (625, 652), 8.0f * s, dim);
    // One row of names serves both channels. It is at y = 574, halfway between the knob rows at
    // 530 and 618, with the columns 82 units apart.
    for (const auto& [x, legend] : { std::pair<float, const char*> (647.0f, "GAIN"), std::pair<float, const char*> (729.0f, "BASS"),
                                     std::pair<float, const char*> (811.0f, "MIDS"), std::pair<float, const char*> (893.0f, "TREBLE"),
                                     std::pair<float, const char*> (975.0f, "VOLUME") })
        drawLegend (g, legend, at (x, 574), 9.0f * s, dim);
    drawLegend (g, "SHIFT", at (851, 640), 7.0f * s, dim);

    drawLegend (g, "BRIGHT", at (1047, 500), 9.0f * s, dim);
    drawLegend (g, "VINTAGE", at (1047, 568), 8.0f * s, dim);
    drawLegend (g, "MODERN", at (1047, 668), 8.0f * s, dim);

    drawLegend (g, "SHAPE", at (1262, 530), 9.0f * s, dim);
    // These knobs have the same spacing of 82 and their names 38 units below the centres at y =
    // 574, level with the names in the overdrive section.
    for (const auto& [x, legend] : { std::pair<float, const char*> (1126.0f, "MASTER"), std::pair<float, const char*> (1208.0f, "PRESENCE"),
                                     std::pair<float, const char*> (1290.0f, "DEPTH") })
        drawLegend (g, legend, at (x, 612), 9.0f * s, dim);
    drawLegend (g, "OUTPUT", at (1208, 468), 11.0f * s, ink);
    drawLegend (g, "POWER", at (1380, 612), 9.0f * s, dim);
}

using Drawer = std::function<void (juce::Graphics&, juce::Rectangle<float>, int, int)>;

// Maps each kind name to a function with one common signature: graphics, area, frame and frame
// count. Still pictures ignore the last two, two-state art treats frame 1 as one state and other
// values as the other, and knobs, the trimmer and the microphone use both numbers. drawArt and
// isArtKind share this table, so adding an entry makes a kind known to both.
const std::map<juce::String, Drawer>& drawers()
{
    // Some entries differ just by their arguments. The cabinets pass pad centres of 582 and 1018,
    // the pedals their colour, and the lamps their lit colour. The levers turn frames into
    // degrees: lever-3 gives -55, 0 and +55 for frames 0, 1 and 2, and lever-2-reversed swaps up
    // and down compared with lever-2.
    static const std::map<juce::String, Drawer> table = {
        { "background", [] (auto& g, auto a, int, int) { drawBackground (g, a); } },
        { "chevron-left", [] (auto& g, auto a, int, int) { drawChevron (g, a, true); } },
        { "chevron-right", [] (auto& g, auto a, int, int) { drawChevron (g, a, false); } },
        { "arrows-four", [] (auto& g, auto a, int, int) { drawFourWayArrows (g, a); } },
        { "padlock", [] (auto& g, auto a, int frame, int) { drawPadlock (g, a, frame == 1); } },
        { "cross", [] (auto& g, auto a, int, int) { drawCross (g, a); } },
        { "gear", [] (auto& g, auto a, int, int) { drawGear (g, a); } },
        { "knob", [] (auto& g, auto a, int frame, int frames) { drawKnob (g, a, frame, frames); } },
        { "power", [] (auto& g, auto a, int frame, int) { drawPower (g, a, frame == 1); } },
        { "phase", [] (auto& g, auto a, int frame, int) { drawPhase (g, a, frame == 1); } },
        { "link", [] (auto& g, auto a, int frame, int) { drawLink (g, a, frame == 1); } },
        { "warning", [] (auto& g, auto a, int, int) { drawWarning (g, a); } },
        { "info", [] (auto& g, auto a, int, int) { drawInfo (g, a); } },
        { "cabinet-left", [] (auto& g, auto a, int, int) { drawCabinet (g, a, 582.0f); } },
        { "cabinet-right", [] (auto& g, auto a, int, int) { drawCabinet (g, a, 1018.0f); } },
        { "shadow", [] (auto& g, auto a, int, int) { drawShadow (g, a); } },
        { "tuner-panel", [] (auto& g, auto a, int, int) { drawTunerPanel (g, a); } },
        { "amp-guide-1", [] (auto& g, auto a, int, int) { drawAmpGuide (g, a, 1); } },
        { "amp-guide-2", [] (auto& g, auto a, int, int) { drawAmpGuide (g, a, 2); } },
        { "amp-guide-3", [] (auto& g, auto a, int, int) { drawAmpGuide (g, a, 3); } },
        { "amp-guide-4", [] (auto& g, auto a, int, int) { drawAmpGuide (g, a, 4); } },
        { "amp-guide-5", [] (auto& g, auto a, int, int) { drawAmpGuide (g, a, 5); } },
        { "amp-guide-6", [] (auto& g, auto a, int, int) { drawAmpGuide (g, a, 6); } },
        { "module-button", [] (auto& g, auto a, int frame, int) { drawModuleButton (g, a, frame == 1); } },
        { "mute-switch", [] (auto& g, auto a, int frame, int) { drawMuteSwitch (g, a, frame == 1); } },
        { "solo-switch", [] (auto& g, auto a, int frame, int) { drawSoloSwitch (g, a, frame == 1); } },
        { "reverb-plate",
          [] (auto& g, auto a, int, int) { drawPedalPlate (g, a, juce::Colour (44, 86, 140), false); } },
        { "delay-plate", [] (auto& g, auto a, int, int) { drawPedalPlate (g, a, juce::Colour (150, 96, 38), true); } },
        { "footswitch", [] (auto& g, auto a, int frame, int) { drawFootswitch (g, a, frame == 1); } },
        { "power-led",
          [] (auto& g, auto a, int frame, int) { drawPedalLed (g, a, frame == 1, juce::Colour (255, 40, 30)); } },
        { "position-led",
          [] (auto& g, auto a, int frame, int) { drawPedalLed (g, a, frame == 1, juce::Colour (60, 230, 90)); } },
        { "toggle-switch", [] (auto& g, auto a, int frame, int) { drawToggleSwitch (g, a, frame == 1); } },
        { "bpm-button", [] (auto& g, auto a, int frame, int) { drawBpmButton (g, a, frame == 1); } },
        { "amp1-plate", [] (auto& g, auto a, int, int) { drawAmp1Plate (g, a); } },
        { "bat-switch", [] (auto& g, auto a, int frame, int) { drawBatSwitch (g, a, frame == 1); } },
        { "lamp-amber",
          [] (auto& g, auto a, int frame, int) { drawJewelLamp (g, a, frame == 1, juce::Colour (255, 170, 40)); } },
        { "lamp-red",
          [] (auto& g, auto a, int frame, int) { drawJewelLamp (g, a, frame == 1, juce::Colour (255, 40, 30)); } },
        { "push-switch", [] (auto& g, auto a, int frame, int) { drawPushSwitch (g, a, frame == 1); } },
        { "amp-plate-2", [] (auto& g, auto a, int, int) { drawAmpPlate (g, a, amp2Plate(), 2); } },
        { "amp-plate-3", [] (auto& g, auto a, int, int) { drawAmpPlate (g, a, amp3Plate(), 3); } },
        { "amp-plate-4", [] (auto& g, auto a, int, int) { drawAmpPlate (g, a, amp4Plate(), 4); } },
        { "knob-amp2", [] (auto& g, auto a, int frame, int frames)
          { drawAmpKnob (g, a, frame, frames, juce::Colour (26, 26, 28), juce::Colour (196, 180, 140), juce::Colour (24, 22, 20)); } },
        { "knob-amp3", [] (auto& g, auto a, int frame, int frames)
          { drawAmpKnob (g, a, frame, frames, juce::Colour (22, 22, 24), juce::Colour (64, 64, 70), juce::Colour (240, 240, 240)); } },
        { "knob-amp4", [] (auto& g, auto a, int frame, int frames)
          { drawAmpKnob (g, a, frame, frames, juce::Colour (176, 178, 184), juce::Colour (36, 36, 40), juce::Colour (240, 240, 240)); } },
        { "lamp-green",
          [] (auto& g, auto a, int frame, int) { drawJewelLamp (g, a, frame == 1, juce::Colour (64, 236, 96)); } },
        { "distortion-plate", [] (auto& g, auto a, int, int) { drawDistortionPlate (g, a); } },
        { "fuzz-plate", [] (auto& g, auto a, int, int) { drawFuzzPlate (g, a); } },
        { "trimmer", [] (auto& g, auto a, int frame, int frames) { drawTrimmer (g, a, frame, frames); } },
        { "eq-panel", [] (auto& g, auto a, int, int) { drawEqPanel (g, a); } },
        { "eq-power", [] (auto& g, auto a, int frame, int) { drawEqPowerButton (g, a, frame == 1); } },
        { "eq-lamp", [] (auto& g, auto a, int frame, int) { drawEqLamp (g, a, frame == 1); } },
        { "microphone", [] (auto& g, auto a, int frame, int frames) { drawMicrophone (g, a, frame, frames); } },
        { "amp5-plate", [] (auto& g, auto a, int, int) { drawAmp5Plate (g, a); } },
        { "amp5-lamp-bright", [] (auto& g, auto a, int, int) { drawAmp5InputLamp (g, a, 330.0f); } },
        { "amp5-lamp-normal", [] (auto& g, auto a, int, int) { drawAmp5InputLamp (g, a, 377.0f); } },
        { "knob-amp5", [] (auto& g, auto a, int frame, int frames)
          { drawPanelKnob (g, a, frame, frames, juce::Colour (30, 30, 33), juce::Colour (196, 198, 204), juce::Colour (20, 20, 22)); } },
        { "knob-amp6", [] (auto& g, auto a, int frame, int frames)
          { drawPanelKnob (g, a, frame, frames, juce::Colour (26, 24, 30), juce::Colour (44, 40, 50), juce::Colour (236, 228, 244)); } },
        { "lever-2", [] (auto& g, auto a, int frame, int) { drawLever (g, a, frame == 1 ? 0.0f : 180.0f, 1.0f); } },
        { "lever-2-reversed", [] (auto& g, auto a, int frame, int) { drawLever (g, a, frame == 0 ? 0.0f : 180.0f, 1.0f); } },
        { "lever-3", [] (auto& g, auto a, int frame, int) { drawLever (g, a, -55.0f + 55.0f * float (frame), 1.0f); } },
        { "lamp-green", [] (auto& g, auto a, int frame, int) { drawJewelLamp (g, a, frame == 1, juce::Colour (80, 240, 90)); } },
        { "lamp-blue", [] (auto& g, auto a, int frame, int) { drawJewelLamp (g, a, frame == 1, juce::Colour (90, 160, 255)); } },
        { "amp6-plate", [] (auto& g, auto a, int, int) { drawAmp6Plate (g, a); } },
    };
    return table;
}
} // namespace

// Tells whether drawArt would accept this name, without drawing. The comparison is exact,
// including case.
bool isArtKind (const juce::String& kind)
{
    return drawers().count (kind) != 0;
}

// Draws one frame of a kind into the area and returns true, or returns false for an unknown name
// and leaves the graphics untouched. The frame is handed on unchecked: callers have to keep it
// between 0 and frames - 1, since the knobs calculate their angle straight from it and a larger
// value would turn the pointer past +135 degrees.
bool drawArt (const juce::String& kind, juce::Graphics& g, juce::Rectangle<float> area, int frame, int frames)
{
    const auto found = drawers().find (kind);
    // The check has to come before the state is saved and the iterator is used, because an unknown
    // name gives the end iterator, which must not be dereferenced.
    if (found == drawers().end())
        return false;
    // The drawing functions change the colour, the gradient, the font and the clip freely. This
    // object restores the caller's state when the function returns, so they need not clean up
    // after themselves.
    juce::Graphics::ScopedSaveState state (g);
    // Limits the drawing to the area, rounded to whole coordinates. Soft shadows, round line caps
    // and levers that reach past the edge are cut off there and cannot spill onto whatever lies
    // next to the area.
    g.reduceClipRegion (area.toNearestInt());
    found->second (g, area, frame, frames);
    return true;
}

} // namespace skins
