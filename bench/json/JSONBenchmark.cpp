// Reading and writing large JSON texts: strings made of escapes and objects with many members.
// Each case runs at two sizes, 16 times apart (64 KB and 1 MB of escapes, 6 250 and 100 000
// members); the time per byte or per member shows whether the work grows linearly.
//
//   build/release/bench/json/json_bench --benchmark_counters_tabular=true

#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

constexpr long long small = 64 * 1024;
constexpr long long large = 1024 * 1024;
constexpr long long fewMembers = 100000 / 16;
constexpr long long manyMembers = 100000;

/** A document holding one string value of bytes / 2 escapes: kind 0 escaped backslashes, kind 1
    escaped double quotes. */
Vantor::String stringDocument (long long bytes, long long kind)
{
    std::string text = "[\"";
    for (long long i = 0; i < bytes / 2; ++i)
        text += kind == 0 ? "\\\\" : "\\\"";
    return Vantor::String (text + "\"]");
}

/** A string value of bytes characters that all need an escape (kinds as above). */
Vantor::Variant escapedString (long long bytes, long long kind)
{
    return Vantor::Variant (Vantor::String (std::string (static_cast<size_t> (bytes), kind == 0 ? '\\' : '"')));
}

Vantor::String objectDocument (long long members)
{
    std::string text = "{ ";
    for (long long i = 0; i < members; ++i)
        text += (i > 0 ? ", \"Member " : "\"Member ") + std::to_string (i) + "\" : " + std::to_string (i);
    return Vantor::String (text + " }");
}

Vantor::Variant object (long long members)
{
    Vantor::Variant value;
    Vantor::JSONParser::parse (objectDocument (members), value);
    return value;
}

/** Seconds per unit of work, shown per byte or per member. */
benchmark::Counter perUnit (long long units)
{
    return benchmark::Counter (static_cast<double> (units),
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** Reads the text on every iteration; the time per unit (byte or member) is the counter. */
void timeReading (benchmark::State& state, const Vantor::String& text, long long units, const char* counter)
{
    for (auto _ : state)
    {
        Vantor::Variant value;
        const Vantor::Result result = Vantor::JSONParser::parse (text, value);
        if (!result.isOk())
            state.SkipWithError (result.getMessage().getCharPointer());
        benchmark::DoNotOptimize (value);
    }
    state.counters[counter] = perUnit (units);
}

/** Writes the value on every iteration; the time per unit (byte or member) is the counter. */
void timeWriting (benchmark::State& state, const Vantor::Variant& value, long long units, const char* counter)
{
    for (auto _ : state)
    {
        Vantor::String text = Vantor::JSONSerializer::serialize (value);
        benchmark::DoNotOptimize (text);
    }
    state.counters[counter] = perUnit (units);
}

void readEscapedString (benchmark::State& state)
{
    timeReading (state, stringDocument (state.range (0), state.range (1)), state.range (0), "per_byte");
}

void writeEscapedString (benchmark::State& state)
{
    timeWriting (state, escapedString (state.range (0), state.range (1)), state.range (0), "per_byte");
}

void readObject (benchmark::State& state)
{
    timeReading (state, objectDocument (state.range (0)), state.range (0), "per_member");
}

void writeObject (benchmark::State& state)
{
    timeWriting (state, object (state.range (0)), state.range (0), "per_member");
}

} // namespace

BENCHMARK (readEscapedString)->ArgsProduct ({ { small, large }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (writeEscapedString)->ArgsProduct ({ { small, large }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (readObject)->Arg (fewMembers)->Arg (manyMembers)->Unit (benchmark::kMillisecond);
BENCHMARK (writeObject)->Arg (fewMembers)->Arg (manyMembers)->Unit (benchmark::kMillisecond);
