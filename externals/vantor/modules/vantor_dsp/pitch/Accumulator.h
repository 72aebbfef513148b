#pragma once

#include <cstdint>

namespace Vantor
{

/** Something that consumes a stream of input samples in blocks and now and then derives one output
    value from what it has seen (the pitch of a sliding window, for example).

    accumulate() feeds samples and runs update() whenever enough have arrived; getCurrentValue()
    reports the latest result. reset() forgets everything, onReset() lets a derived class clear its
    own result. */
template <typename Input, typename Output>
class Accumulator
{
public:
    virtual ~Accumulator() = default;

    virtual void reset() = 0;

    /** The number of input samples the results so far stand for. */
    virtual std::int64_t getNumAccumulatedSamples() const = 0;

    /** Feeds n samples (nothing for n below 1). */
    virtual void accumulate (const Input* samples, int n) = 0;

    virtual void getCurrentValue (Output& value) const = 0;

protected:
    /** Derives the result from n samples. */
    virtual void update (const Input* samples, int n) = 0;

    virtual void onReset() {}
};

} // namespace Vantor
