#pragma once

#include "vantor_components/binding/ParameterBinder.h"

/* The eleven tables from a processor parameter index to the index of the module parameter it drives (forward) and
   back (reverse). Each is filled by its constructor and only read afterwards; the index sets of the tables are
   disjoint, so a processor index belongs to one table at most. */

/** 1 "Tuner Status". */
class TunerParameterBindings : public Vantor::ParameterBinder
{
public:
    TunerParameterBindings();
    ~TunerParameterBindings() override;
};

/** 2 "Noise Gate Status" and 3 "Noise Gate Threshold" onto the gate's "Status" and "Threshold". */
class NoiseGateParameterBindings : public Vantor::ParameterBinder
{
public:
    NoiseGateParameterBindings();
    ~NoiseGateParameterBindings() override;
};

/** The delay pedal (5-14) onto the delay's parameters. */
class DelayParameterBindings : public Vantor::ParameterBinder
{
public:
    DelayParameterBindings();
    ~DelayParameterBindings() override;
};

/** The reverb pedal (16-23) onto the reverb's parameters. */
class ReverbParameterBindings : public Vantor::ParameterBinder
{
public:
    ReverbParameterBindings();
    ~ReverbParameterBindings() override;
};

/** The overdrive switch, model and controls (25-26, 31-37) onto the amp simulator's overdrive parameters. */
class OverdriveParameterBindings : public Vantor::ParameterBinder
{
public:
    OverdriveParameterBindings();
    ~OverdriveParameterBindings() override;
};

/** Chain A's amp slot (27-28) and its six amplifiers (38-124) onto the amp simulator's parameters. */
class AmpSimAParameterBindings : public Vantor::ParameterBinder
{
public:
    AmpSimAParameterBindings();
    ~AmpSimAParameterBindings() override;
};

/** Chain B's amp slot (29-30) and its six amplifiers (125-211) onto the amp simulator's parameters. */
class AmpSimBParameterBindings : public Vantor::ParameterBinder
{
public:
    AmpSimBParameterBindings();
    ~AmpSimBParameterBindings() override;
};

/** Chain A's cabinets onto cabinet simulator A's parameters, and the chain-A program metadata keys onto its keys. */
class CabSimAParameterBindings : public Vantor::ParameterBinder
{
public:
    CabSimAParameterBindings();
    ~CabSimAParameterBindings() override;
};

/** Chain B's cabinets onto cabinet simulator B's parameters, and the chain-B program metadata keys onto its keys. */
class CabSimBParameterBindings : public Vantor::ParameterBinder
{
public:
    CabSimBParameterBindings();
    ~CabSimBParameterBindings() override;
};

/** The equaliser (222-234) onto the equaliser's parameters 0-12, by position. */
class EqualizerParameterBindings : public Vantor::ParameterBinder
{
public:
    EqualizerParameterBindings();
    ~EqualizerParameterBindings() override;
};

/** The fuzz pedal (277-286) onto the amp simulator's fuzz parameters. */
class FuzzParameterBindings : public Vantor::ParameterBinder
{
public:
    FuzzParameterBindings();
    ~FuzzParameterBindings() override;
};
