/*
 * Fills the tables that link processor parameter indices to module parameter indices, with each
 * constructor adding its own bindings and nothing else. Runs of consecutive indices go through
 * bindParameterRange(), and single addBinding() calls handle the places where the module index
 * jumps. The indices are plain numbers that must agree with the row positions in
 * ParameterRegistry.cpp, so moving a row there means changing the numbers here. Rows 0, 4, 15, 24,
 * 216-221, 235 and 236 are bound in none of these tables.
 */
#include "ParameterBindings/ParameterBindings.h"

#include "Parameters/MetadataKeys.h"

namespace
{

/** Binds processor indices first..last onto module indices moduleFirst.. one by one. */
void bindParameterRange (Vantor::ParameterBinder& table, int first, int last, int moduleFirst)
{
    // Both ends are included, and a range with last below first binds nothing. For (5, 9, 0),
    // index 5 goes to 0 and index 9 to 0 + (9 - 5) = 4.
    for (int index = first; index <= last; ++index)
        table.addBinding (index, moduleFirst + (index - first));
}

} // namespace

TunerParameterBindings::TunerParameterBindings()
{
    addBinding (1, 0);
}

TunerParameterBindings::~TunerParameterBindings() = default;

NoiseGateParameterBindings::NoiseGateParameterBindings()
{
    addBinding (2, 0);
    addBinding (3, 1);
}

NoiseGateParameterBindings::~NoiseGateParameterBindings() = default;

DelayParameterBindings::DelayParameterBindings()
{
    // The module indices have gaps: 5-9 go to 0-4, 10 to 6, 11-12 to 8-9 and 13-14 to 11-12, which
    // leaves 5, 7 and 10 without a binding. One single range would shift the later controls onto
    // the wrong parameters.
    bindParameterRange (*this, 5, 9, 0);
    addBinding (10, 6);
    bindParameterRange (*this, 11, 12, 8);
    bindParameterRange (*this, 13, 14, 11);
}

DelayParameterBindings::~DelayParameterBindings() = default;

ReverbParameterBindings::ReverbParameterBindings()
{
    // Module indices 1, 4-8 and 10 are skipped, so 19 lands on 9 and 20-23 on 11-14.
    addBinding (16, 0);
    bindParameterRange (*this, 17, 18, 2);
    addBinding (19, 9);
    bindParameterRange (*this, 20, 23, 11);
}

ReverbParameterBindings::~ReverbParameterBindings() = default;

OverdriveParameterBindings::OverdriveParameterBindings()
{
    // Overdrive, fuzz and amp tables share one module index space without overlapping: overdrive
    // takes 0-1 and 6-12, fuzz 2-3 and 13-20, each amp chain 4-5 and 21-107.
    bindParameterRange (*this, 25, 26, 0);
    bindParameterRange (*this, 31, 37, 6);
}

OverdriveParameterBindings::~OverdriveParameterBindings() = default;

AmpSimAParameterBindings::AmpSimAParameterBindings()
{
    bindParameterRange (*this, 27, 28, 4);
    bindParameterRange (*this, 38, 124, 21);
}

AmpSimAParameterBindings::~AmpSimAParameterBindings() = default;

AmpSimBParameterBindings::AmpSimBParameterBindings()
{
    // Lands on the same module indices as chain A, since 125 and 38 both map to 21 and 211 and 124
    // both map to 107. The two chains therefore need separate tables.
    bindParameterRange (*this, 29, 30, 4);
    bindParameterRange (*this, 125, 211, 21);
}

AmpSimBParameterBindings::~AmpSimBParameterBindings() = default;

CabSimAParameterBindings::CabSimAParameterBindings()
{
    // The processor indices are scattered, but the module side runs from 0 to 21 without a gap:
    // 0-1, 2-8, 9-10, 11-20 and 21.
    bindParameterRange (*this, 212, 213, 0);
    bindParameterRange (*this, 237, 243, 2);
    bindParameterRange (*this, 251, 252, 9);
    bindParameterRange (*this, 255, 264, 11);
    addBinding (275, 21);

    using M = TessivarMetadata;
    // The chain letter is dropped on the module side, so both cabinet tables use the same eight
    // target keys.
    addMetadataBinding (M::InternalCabinetA, "InternalCabinet");
    addMetadataBinding (M::IRPathA, "IRPath");
    addMetadataBinding (M::AmpCabinetALocked, "AmpLock");
    addMetadataBinding (M::InternalCabinetA2, "InternalCabinet2");
    addMetadataBinding (M::IRPathA2, "IRPath2");
    addMetadataBinding (M::CabsALinkDistance, "CabsLinkDistance");
    addMetadataBinding (M::CabsALinkHPF, "CabsLinkHPF");
    addMetadataBinding (M::CabsALinkLPF, "CabsLinkLPF");
}

CabSimAParameterBindings::~CabSimAParameterBindings() = default;

CabSimBParameterBindings::CabSimBParameterBindings()
{
    // Same module layout as CabSimAParameterBindings, 0 to 21, reached from chain B's processor
    // indices. A change to one layout has to be made in both constructors.
    bindParameterRange (*this, 214, 215, 0);
    bindParameterRange (*this, 244, 250, 2);
    bindParameterRange (*this, 253, 254, 9);
    bindParameterRange (*this, 265, 274, 11);
    addBinding (276, 21);

    using M = TessivarMetadata;
    addMetadataBinding (M::InternalCabinetB, "InternalCabinet");
    addMetadataBinding (M::IRPathB, "IRPath");
    addMetadataBinding (M::AmpCabinetBLocked, "AmpLock");
    addMetadataBinding (M::InternalCabinetB2, "InternalCabinet2");
    addMetadataBinding (M::IRPathB2, "IRPath2");
    addMetadataBinding (M::CabsBLinkDistance, "CabsLinkDistance");
    addMetadataBinding (M::CabsBLinkHPF, "CabsLinkHPF");
    addMetadataBinding (M::CabsBLinkLPF, "CabsLinkLPF");
}

CabSimBParameterBindings::~CabSimBParameterBindings() = default;

EqualizerParameterBindings::EqualizerParameterBindings()
{
    bindParameterRange (*this, 222, 234, 0);
}

EqualizerParameterBindings::~EqualizerParameterBindings() = default;

FuzzParameterBindings::FuzzParameterBindings()
{
    // Module indices 4-12 between the two ranges belong to the amp and overdrive tables.
    bindParameterRange (*this, 277, 278, 2);
    bindParameterRange (*this, 279, 286, 13);
}

FuzzParameterBindings::~FuzzParameterBindings() = default;
