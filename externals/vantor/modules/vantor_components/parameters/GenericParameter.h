#pragma once

#include "vantor_components/parameters/LabeledParameterRangeSlice.h"
#include "vantor_components/parameters/NumericParameterRangeSlice.h"
#include "vantor_components/parameters/ParameterRangeSlice.h"
#include "vantor_core/containers/Array.h"
#include "vantor_core/containers/OwnedPointersArray.h"
#include "vantor_core/containers/PointersArray.h"
#include "vantor_core/text/CharactersConversion.h"
#include "vantor_core/text/String.h"

#include <cmath>

namespace Vantor
{

/** A free-standing description of how a normalised control position (0..1) reads as a plain
    value and as text, and how typed text turns back into a position.

    The position axis is cut into slices, in axis order, that tile 0..1: numeric slices map their
    stretch onto a plain range with a unit and a number format, labelled slices show a fixed text.
    A parameter is one numeric range, a list of texts (one labelled slice per text) or any mix.
    Parsing: labelled slices match their labels only; numbers go to the numeric slices, and a
    number beyond the numeric ends is clamped to the nearest end. Message thread only. */
template <typename T>
class GenericParameter
{
public:
    using Slice = ParameterRangeSlice<T>;

    /** One numeric slice over 0..1 (closed) with the range, the unit as its text and the format. */
    GenericParameter (const String& nameToUse, T valueToUse, const Range<T>& range, const String& unitToUse,
                      const String& format)
        : name (nameToUse), value (valueToUse), initialValue (valueToUse), unit (unitToUse)
    {
        slices.add (new NumericParameterRangeSlice<T> (T (0), T (1), true, range, unitToUse, format));
    }

    /** Takes the slices over, in order (they are deleted with the parameter), and closes the last
        one. At least one slice is expected. */
    GenericParameter (const String& nameToUse, T valueToUse, const PointersArray<Slice>& slicesToOwn)
        : name (nameToUse), value (valueToUse), initialValue (valueToUse), unit (String::empty)
    {
        for (Slice* slice : slicesToOwn)
            if (slice != nullptr)
                slices.add (slice);
        if (slices.getSize() > 0)
            slices[slices.getSize() - 1]->setClosed (true);
    }

    /** A list of texts: for n texts, n labelled slices in order, each starting where the previous
        ended and 1/n long (accumulated in float); the last ends at exactly 1 and is the only closed
        one. An empty list gives no slices. */
    GenericParameter (const String& nameToUse, T valueToUse, const Array<String>& texts)
        : name (nameToUse), value (valueToUse), initialValue (valueToUse), unit (String::empty), list (true)
    {
        const int count = texts.getSize();
        const float step = 1.0f / static_cast<float> (count);
        float start = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            const bool last = i == count - 1;
            const float end = last ? 1.0f : start + step;
            slices.add (new LabeledParameterRangeSlice<T> (T (start), T (end), last, texts[i]));
            start = end;
        }
    }

    /** See operator=. */
    GenericParameter (const GenericParameter& other) { *this = other; }

    /** Copies the name, the unit and the list flag; value and initial value both become the
        source's initial value; the slices are replaced by deep copies of the source's numeric and
        labelled slices (others are not copied). Assignment to itself does nothing. */
    GenericParameter& operator= (const GenericParameter& other)
    {
        if (&other == this)
            return *this;
        name = other.name;
        value = other.initialValue;
        initialValue = other.initialValue;
        unit = other.unit;
        list = other.list;
        slices.clear();
        for (const Slice* slice : other.slices)
        {
            if (const auto* numeric = dynamic_cast<const NumericParameterRangeSlice<T>*> (slice))
                slices.add (new NumericParameterRangeSlice<T> (*numeric));
            else if (const auto* labeled = dynamic_cast<const LabeledParameterRangeSlice<T>*> (slice))
                slices.add (new LabeledParameterRangeSlice<T> (*labeled));
        }
        return *this;
    }

    virtual ~GenericParameter() = default;

    //==============================================================================
    virtual T getValue() const { return getValueFor (value); }
    virtual String getValueAsString() const { return getValueAsStringFor (value); }

    /** The full text of slice i for the current position; the empty text for an index without a slice. */
    virtual String getIndexedTextValue (int index) const
    {
        if (index < 0 || index >= slices.getSize())
            return String::empty;
        return slices[index]->getFullTextValue (value);
    }

    /** Parses typed text as a plain value accepted by a numeric slice; the output is untouched on
        failure. */
    virtual bool getValueFromString (const String& text, T& plainValue) const
    {
        T number;
        if (!readNumber (prepare (text), number))
            return false;
        if (findAcceptingSlice (number) == nullptr)
            return false;
        plainValue = number;
        return true;
    }

    /** Parses typed text into a position: a label gives the midpoint of its slice; a number the
        position of the first numeric slice that accepts it, or the nearest numeric end when it lies
        beyond them. A number in a gap between slices, text that is neither, or a list parameter
        without a matching label fail; the output is untouched then. */
    virtual bool getNormalizedValueFromString (const String& text, T& position) const
    {
        const String prepared = prepare (text);

        for (const Slice* slice : slices)
        {
            if (dynamic_cast<const LabeledParameterRangeSlice<T>*> (slice) != nullptr &&
                slice->getText().trim (L' ').toLowerCase().equals (prepared))
            {
                position = slice->getStart() + (slice->getEnd() - slice->getStart()) * T (0.5);
                return true;
            }
        }
        if (list)
            return false;

        T number;
        if (!readNumber (prepared, number))
            return false;
        if (const Slice* slice = findAcceptingSlice (number))
        {
            position = slice->getPosition (number);
            return true;
        }

        const Slice* first = nullptr;
        const Slice* last = nullptr;
        for (const Slice* slice : slices)
        {
            if (!isNumeric (slice))
                continue;
            if (first == nullptr)
                first = slice;
            last = slice;
        }
        if (first == nullptr)
            return false;
        if (number < first->getRange().minimum)
        {
            position = first->getStart();
            return true;
        }
        if (number > last->getRange().maximum)
        {
            position = last->getEnd();
            return true;
        }
        return false; // between two slices, or an excluded end
    }

    virtual String getFullTextValue() const { return getFullTextValueFor (value); }

    /** Stores the position; possible on a const parameter. */
    virtual void setNormalizedValue (T position) const { value = position; }

    /** The plain value of a position: its slice's range minimum + span * curve of the position's
        place within the slice. The position itself when no slice covers it. */
    virtual T getValueFor (T position) const
    {
        const Slice* slice = findSlice (position);
        return slice != nullptr ? slice->getPlainValue (position) : position;
    }

    virtual String getValueAsStringFor (T position) const
    {
        const Slice* slice = findSlice (position);
        return slice != nullptr ? slice->getValueAsString (position) : String::empty;
    }

    virtual String getFullTextValueFor (T position) const
    {
        const Slice* slice = findSlice (position);
        return slice != nullptr ? slice->getFullTextValue (position) : String::empty;
    }

    //==============================================================================
    const String& getName() const noexcept { return name; }
    T getNormalizedValue() const noexcept { return value; }
    T getInitialValue() const noexcept { return initialValue; }
    const String& getUnit() const noexcept { return unit; }
    bool isList() const noexcept { return list; }
    int getNumSlices() const noexcept { return slices.getSize(); }
    const Slice& getSlice (int index) const { return *slices[index]; }

    /** The first slice that covers the position (see ParameterRangeSlice::covers); null when none
        does (a position outside 0..1, not a number, or in a gap). */
    const Slice* findSlice (T position) const noexcept
    {
        for (const Slice* slice : slices)
            if (slice->covers (position))
                return slice;
        return nullptr;
    }

protected:
    /** Trimmed, lower-cased, and without a trailing unit (cut at the unit's first occurrence). */
    String prepare (const String& text) const
    {
        String prepared = text.isNull() ? String::empty : text.trim (L' ').toLowerCase();
        const String lowerUnit = unit.isNull() ? String::empty : unit.toLowerCase();
        if (!lowerUnit.isEmpty() && prepared.endsWith (lowerUnit))
            prepared = prepared.substring (0, prepared.indexOf (lowerUnit)).trim (L' ');
        return prepared;
    }

    /** Text that a standard stream reads completely as a double. */
    static bool readNumber (const String& text, T& number)
    {
        if (text.isNullOrEmpty() || !Characters::Conversion::isNumber (text.getCharPointer()))
            return false;
        number = static_cast<T> (text.toDouble());
        return true;
    }

    static bool isNumeric (const Slice* slice) noexcept
    {
        return dynamic_cast<const NumericParameterRangeSlice<T>*> (slice) != nullptr;
    }

    /** The first numeric slice whose range accepts the plain value. */
    const Slice* findAcceptingSlice (T number) const noexcept
    {
        for (const Slice* slice : slices)
            if (isNumeric (slice) && slice->accepts (number))
                return slice;
        return nullptr;
    }

    String name;
    mutable T value = T (0);
    T initialValue = T (0);
    String unit;
    OwnedPointersArray<Slice> slices;
    bool list = false;
};

} // namespace Vantor
