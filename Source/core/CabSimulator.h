#pragma once

#include "vantor_core/containers/DefaultHashGenerator.h"
#include "vantor_core/containers/LinkedHashMap.h"
#include "vantor_core/containers/Set.h"
#include "vantor_core/memory/Singleton.h"
#include "vantor_core/memory/Uncopyable.h"
#include "vantor_core/text/String.h"
#include "vantor_dsp/cabinet/Rodivi4CabinetHandler.h"

#include <cstdint>

/** The speaker-cabinet stage at the end of each amp chain.

    Declared here so far: the process-wide store of what every cabinet simulator shares and never
    changes (CabinetHandler) and its records of the built-in cabinet responses (BuiltInIR). */
class CabSimulator
{
public:
    /** One built-in cabinet response: display name, category (empty for none), and its mono samples,
        a heap copy owned by the record. */
    class BuiltInIR : public Vantor::Uncopyable
    {
    public:
        /** Copies numSamples samples from source. */
        BuiltInIR (const Vantor::String& name, const Vantor::String& category, const float* source,
                   std::int32_t numSamples, float sampleRate);
        /** Frees the samples. */
        virtual ~BuiltInIR();

        Vantor::String name;
        Vantor::String category;
        float* samples;
        std::int32_t numSamples;
        float sampleRate;
    };

    /** The process-wide store of the compiled-in cabinet pack, the 105 built-in responses keyed "Cab 1"
        to "Cab 105" (key order is insertion order; display names are not unique and are never looked up)
        and, per key, the post-processing filter (the pack's IR length of taps) that makes a Vantor::Rodivi4
        on the pack at the default microphone position (X 0.3, Y 0.5, Z 0, W 0) sound like that response.

        Built on the first getInstance() (concurrent first callers wait for that one construction), then
        read-only and read without locks. A compiled-in pack that cannot be read is a build defect: the
        construction reports it on standard error and aborts. */
    class CabinetHandler : public Vantor::Singleton<CabinetHandler>
    {
    public:
        using BuiltInIrMap = Vantor::LinkedHashMap<Vantor::String, BuiltInIR*, Vantor::DefaultHashGenerator>;
        using FilterMap = Vantor::LinkedHashMap<Vantor::String, float*, Vantor::DefaultHashGenerator>;

        /** Frees every record and filter array, then the set, both maps and the pack. */
        virtual ~CabinetHandler();

        const BuiltInIrMap& getBuiltInIrs() const noexcept { return builtInIrs; }
        const Vantor::Set<Vantor::String>& getCategories() const noexcept { return categories; }

    private:
        friend class Vantor::Singleton<CabinetHandler>;
        CabinetHandler();

    public:
        /** The pack every cabinet engine is built on. */
        Vantor::Rodivi4CabinetHandler cabinetPack;

    private:
        BuiltInIrMap builtInIrs;

    public:
        /** The filter of each key: the pack's IR length of taps, owned here. */
        FilterMap postProcessingFilters;

    private:
        Vantor::Set<Vantor::String> categories;
    };
};
