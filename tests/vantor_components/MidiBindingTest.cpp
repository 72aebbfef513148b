/*
 * Checks MidiBinding as a plain value, without a handler or MIDI input. The tests cover the lookup
 * between special function names and their ids in both directions, the state of a blank binding,
 * equality, and the arithmetic that turns controller values, toggles and tap intervals into
 * parameter values. Bindings are built on the spot, so the tests share no state and can run in any
 * order.
 */
#include "vantor_components/midi/MidiBinding.h"
#include "vantor_components/midi/MidiLearnRequest.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace MidiBindingTestFile
{

using Vantor::MidiBinding;
using Vantor::MidiMessageType;
using Vantor::String;

TEST (MidiBinding, SpecialNamesAndIds)
{
    const struct
    {
        const char* name;
        int id;
    } specials[] = { { "Preset - Next", 0x10000 },
                     { "Preset - Previous", 0x10001 },
                     { "Preset - User selected", 0x10002 },
                     { "Tuner - Show/Hide", 0x10003 },
                     { "Tap Tempo", 0x10004 } };
    for (const auto& s : specials)
    {
        EXPECT_EQ (MidiBinding::getIndex (s.name), s.id) << s.name;
        EXPECT_EQ (MidiBinding::getSpecialParameterName (s.id).toStdString(), s.name);
        EXPECT_TRUE (MidiBinding::isSpecialParameter (s.id));
    }
    // Names must match exactly: a different case, a trailing space or an ordinary parameter name
    // gives -1, just like an empty name.
    for (const char* other : { "Tap tempo", "Preset - Next ", "", "Gain" })
        EXPECT_EQ (MidiBinding::getIndex (other), -1) << other;
    EXPECT_EQ (MidiBinding::getIndex (String()), -1);
    // 0xFFFF and 0x10005 lie directly outside the id range 0x10000 to 0x10004, so these two lines
    // pin both of its ends.
    EXPECT_FALSE (MidiBinding::isSpecialParameter (0xFFFF));
    EXPECT_FALSE (MidiBinding::isSpecialParameter (0x10005));
    EXPECT_TRUE (MidiBinding::getSpecialParameterName (3).isNull());
}

TEST (MidiBinding, BlankAndEquality)
{
    const MidiBinding blank;
    EXPECT_EQ (blank.type, MidiBinding::Type::preset);
    EXPECT_EQ (blank.target, -1);
    EXPECT_EQ (blank.messageType, MidiMessageType::notLearnt);
    EXPECT_EQ (blank.number, -1);
    EXPECT_EQ (blank.min, 0.0f);
    EXPECT_EQ (blank.max, 1.0f);
    EXPECT_TRUE (blank.data.isNull());
    EXPECT_FALSE (blank.tap);

    // Equal by target only.
    const MidiBinding a (MidiBinding::Type::preset, 3, MidiMessageType::controllerChange, 20, 0.1f, 0.9f, 5, false);
    // Differs from a in every field but the target, while c differs in the target alone.
    const MidiBinding b (MidiBinding::Type::global, 3, MidiMessageType::programChange, 7, 0.5f, 0.2f, "x", true);
    const MidiBinding c (MidiBinding::Type::preset, 4, MidiMessageType::controllerChange, 20, 0.1f, 0.9f, 5, false);
    EXPECT_TRUE (a == b);
    EXPECT_TRUE (a != c);

    const MidiLearnRequest request;
    EXPECT_EQ (request.data.target, -1);
    EXPECT_EQ (request.data.min, 0.0f);
    EXPECT_EQ (request.data.max, 1.0f);
}

TEST (MidiBinding, ControllerProgramAndTapMappings)
{
    const auto binding = [] (float min, float max)
    { return MidiBinding (MidiBinding::Type::preset, 0, MidiMessageType::controllerChange, 1, min, max, {}, false); };

    const float v = 64.0f / 127.0f;
    // The value moves linearly from min to max. With min above max the slope turns negative, so
    // 0.8 to 0.2 runs downwards and input 0 still gives min.
    EXPECT_FLOAT_EQ (binding (0.2f, 0.8f).mapControllerValue (v), 0.2f + 0.6f * v);
    EXPECT_FLOAT_EQ (binding (0.8f, 0.2f).mapControllerValue (v), 0.8f - 0.6f * v);
    EXPECT_FLOAT_EQ (binding (0.8f, 0.2f).mapControllerValue (0.0f), 0.8f);
    EXPECT_FLOAT_EQ (binding (0.8f, 0.2f).mapControllerValue (1.0f), 0.2f);
    EXPECT_EQ (binding (0.0f, 1.0f).mapControllerValue (1.0f), 1.0f);

    // A value at max goes to min, and the other values tried here go to max. With 0.9 to 0.3, max
    // is the lower number, so 0.3 gives 0.9 and 0.95 gives 0.3.
    EXPECT_EQ (binding (0.0f, 1.0f).toggleValue (0.4f), 1.0f);
    EXPECT_EQ (binding (0.0f, 1.0f).toggleValue (1.0f), 0.0f);
    EXPECT_EQ (binding (0.9f, 0.3f).toggleValue (0.3f), 0.9f);
    EXPECT_EQ (binding (0.9f, 0.3f).toggleValue (0.95f), 0.3f);

    const MidiBinding tap = binding (200.0f, 2000.0f);
    // (500 - 200) / (2000 - 200) is about 0.167. Intervals outside the limits are held at 0 or 1.
    EXPECT_FLOAT_EQ (tap.mapTapInterval (500.0), 300.0f / 1800.0f);
    EXPECT_EQ (tap.mapTapInterval (2500.0), 1.0f);
    EXPECT_EQ (tap.mapTapInterval (100.0), 0.0f);
    EXPECT_EQ (tap.mapTapInterval (200.0), 0.0f);
    EXPECT_EQ (tap.mapTapInterval (2000.0), 1.0f);

    // No span between the ends: never a division by zero, always 0 or 1.
    const struct
    {
        float min, max;
        double interval;
        float expected;
    } degenerate[] = { { 0.0f, 1.0f, 500.0, 1.0f },
                       { 1.0f, 1.0f, 1.0, 1.0f },
                       { 1.0f, 1.0f, 0.5, 0.0f },
                       { 500.0f, 100.0f, 300.0, 1.0f },
                       { 500.0f, 100.0f, 50.0, 0.0f } };
    // Where min is not below max, the expected results switch at max: for 500 to 100, an interval
    // of 300 gives 1 and 50 gives 0.
    for (const auto& d : degenerate)
        EXPECT_EQ (binding (d.min, d.max).mapTapInterval (d.interval), d.expected) << d.min << " " << d.max;
}

} // namespace MidiBindingTestFile
