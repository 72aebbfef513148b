#pragma once

#include "vantor_core/containers/HashMap.h"
#include "vantor_core/text/String.h"

namespace Vantor
{

/** A two-way table between two parameter index spaces, and another between two metadata-name
    spaces. A binding is a pair (a, b): a looked up forwards gives b, b looked up in reverse gives a.

    Binding one a to a second b re-points the forward entry of a and adds a reverse entry for the
    second b; the reverse entry of the first b stays (it is not searched for). Tables are filled on
    the message thread, normally in a subclass's constructor, and only read afterwards, from any
    thread. Names compare exactly. */
class ParameterBinder
{
public:
    ParameterBinder() = default;
    virtual ~ParameterBinder() = default;

    /** forward[a] = b and reverse[b] = a, replacing entries under the same keys. */
    virtual void addBinding (int a, int b);

    /** Removes the forward entry of a and the reverse entry of b, each when present and
        independently of each other. */
    virtual void removeBinding (int a, int b);

    /** The bound index; a must be bound (ask hasForwardBinding first). */
    virtual int getForwardBinding (int a);

    /** The bound index; b must be bound (ask hasReverseBinding first). */
    virtual int getReverseBinding (int b);

    virtual bool hasForwardBinding (int a);
    virtual bool hasReverseBinding (int b);

    /** The bound index, or the default when a is not bound. */
    virtual int getForwardBinding (int a, int defaultValue);

    /** The bound index, or the default when b is not bound. */
    virtual int getReverseBinding (int b, int defaultValue);

    /** The number of forward entries. */
    virtual int size();

    virtual void addMetadataBinding (const String& a, const String& b);
    virtual void removeMetadataBinding (const String& a, const String& b);
    virtual const String& getMetadataForwardBinding (const String& a);
    virtual const String& getMetadataReverseBinding (const String& b);

    /** The stored name, or the caller's default when a is not bound. */
    virtual const String& getMetadataForwardBinding (const String& a, const String& defaultValue);
    virtual const String& getMetadataReverseBinding (const String& b, const String& defaultValue);
    virtual bool hasMetadataForwardBinding (const String& a);
    virtual bool hasMetadataReverseBinding (const String& b);

    /** The number of forward metadata entries. */
    virtual int sizeOfMetadata();

private:
    HashMap<int, int> forward;
    HashMap<int, int> reverse;
    HashMap<String, String> metadataForward;
    HashMap<String, String> metadataReverse;
};

} // namespace Vantor
