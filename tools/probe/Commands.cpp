/*
 * Maps the command names of the probe tool to their usage texts and entry functions, and runs one
 * command with its exceptions turned into an exit status. Control goes from a name to a table
 * entry through the lookup, and from that entry to its function through the run step, which is a
 * separate call so that a caller can handle an unknown name itself. The state shared here is one
 * constant table, built on first use, and the pointers that the lookup hands out point into it. A
 * command reports success or failure through its returned status or by throwing, and both leave
 * the run step as an int.
 */
#include "Commands.h"

#include <cstdio>
#include <exception>

namespace probe
{

// Gives access to the table by reference, so that every caller sees the same entries at the same
// addresses. To add a command, add an entry with a name, a usage text and a function taking the
// argument vector and returning an int status, as runClipperCommand does. The name must be a
// non-null, zero-terminated string, because findCommand compares it with a std::string and
// runCommand prints it with %s. It must also be unique: the lookup stops at the first match, so a
// second entry of the same name could not be reached through it.
const std::vector<Command>& commands()
{
    // A function-local static is built on the first call, and the language makes that safe when
    // several threads arrive at once. It also lets initialisers of other static objects call
    // commands() without depending on the order in which source files are initialised. The entries
    // hold just literals and function addresses, so building the table runs no command.
    // Neighbouring literals in a usage text join into one string, so line breaks exist only where
    // \n is written, and no text ends with one. The last three entries exist only when
    // TESSIVAR_PROBE_PROCESSOR is non-zero; an undefined macro counts as zero in #if.
    static const std::vector<Command> table{
        { "guitardi",
          "--out F [--seconds S] [--rate R] [--seed N] [--peak P]\n"
          "      the synthetic guitar DI of the tests (10 s at 44100 Hz, seed 1, peak 0.5 by default) as 32-bit\n"
          "      float mono WAV",
          runGuitarDICommand },
        { "bilinear",
          "--rate HZ --den A0,A1,... --num B0,B1,... [--order N] [--capacity M] [--lib vantorlib|vantor] "
          "[--freqs F1,F2,...]\n"
          "      digital coefficients of an analog function (ascending powers, denominator first) and the\n"
          "      frequency response of the result",
          runBilinearCommand },
        { "filter",
          "--order N --rate HZ --den ... --num ... [--form tdfii|dfi] [--lib vantorlib|vantor]\n"
          "      [--input impulse:LEN|step:LEN|noise:LEN:SEED] [--wav-in PATH [--wav-out PATH]]\n"
          "      [--blocks B1,B2,...] [--in-place] [--change-at K --den2 ... --num2 ...] [--reset-at K]\n"
          "      runs an IIR filter over a signal in blocks (cycled), optionally changing its analog\n"
          "      coefficients or resetting its memory at a sample; prints coefficients, input and output",
          runFilterCommand },
        { "impulse",
          "--order N --rate HZ --den ... --num ... --ir-rate HZ --length LEN [--form tdfii|dfi] [--lib ...]\n"
          "      the filter's impulse response at another rate, and its coefficients and response afterwards",
          runImpulseCommand },
        { "convolve",
          "[--block N] [--blocks B1,B2,...] [--threshold T] [--in-place] kernel.wav in.wav out.wav\n"
          "      every channel of in.wav through the partitioned FFT convolver with the first channel of kernel.wav\n"
          "      as its kernel (same rate), partition for block size N (default 128), in calls of the given sizes",
          runConvolveCommand },
        { "minphase",
          "[--floor DB] [--target target.wav] [--length N] in.wav out.wav\n"
          "      the minimum-phase response with the magnitudes of in.wav's first channel (floor DB, default 192,\n"
          "      below the peak for the phase; DC removed), or with --target the minimum-phase filter that turns\n"
          "      in.wav into target.wav in magnitude; N taps (default: the next power of two of the length)",
          runMinimumPhaseCommand },
        { "resample",
          "--rate R [--length L] [--ir-gain] in.wav out.wav\n"
          "      every channel converted to R Hz by the one-shot resampler, L frames (default\n"
          "      int (frames * R / rate) + 1); --ir-gain scales by rate / R so an impulse response keeps its gain",
          runResampleCommand },
        { "roots",
          "c0 c1 ... cn\n"
          "      the roots of c0 + c1 x + ... + cn x^n from the circuit library's root finder, in the order found,\n"
          "      with the count written and the coefficient array the search leaves behind",
          runRootsCommand },
        { "section",
          "JSON\n"
          "      one cascade section of the circuit library, described by one JSON object: \"section\" (zero, first\n"
          "      or biquad), \"analogNumerator\", \"analogDenominator\", \"digitalNumerator\", \"digitalDenominator\"\n"
          "      (arrays, ascending powers), \"w\" (radians per sample), \"input\" (\"noise:LEN:SEED\" or an array),\n"
          "      \"blocks\" (sizes, cycled) and \"inPlace\"; prints its gain figure, its response at each w\n"
          "      (linear and dB), its text dumps, the output and its memories",
          runSectionCommand },
        { "law",
          "NAME P1,P2,... (--grid FILE | --direct FILE)\n"
          "      a device current law with the given parameter record: per row of terminal voltages in FILE (in\n"
          "      the order of the law's single functions) the current and its derivatives by each terminal, from\n"
          "      the single functions and from the combined function; or, with --direct, per row (v, Vk, R) the\n"
          "      grid voltage and current of the closed-form grid solve",
          runLawCommand },
        { "spline",
          "[--clamped] [--at Q1,Q2,...] [--at-file FILE] x.csv y.csv\n"
          "      the spline table through the samples (end lines outside, or the end values with --clamped)\n"
          "      at the queries, with its end lines",
          runSplineCommand },
        { "clipper",
          "--diode Is,k,G --stage R,R2,C2,fs --cases FILE\n"
          "      the diode-clipping op-amp stage's symmetric solve per row (a, b, guess, y1, u1, iC2) of FILE",
          runClipperCommand },
        { "triode-stage",
          "JSON\n"
          "      a triode stage built from one JSON object: \"stage\" (fully, half or hd), \"deviceSet\" (a named\n"
          "      device set: peavey5150II.compositeModel, peavey5150II.hdModelNoCi, uberschall.compositeModel,\n"
          "      mesaTripleCrown.compositeModel), \"components\" (nine values: B+, Rg, Rp, Rk, RLp, RLk, Cx, the\n"
          "      coupling capacitance, a spare; hd reads B+, Rg, Rp, Rk and RL = RLp), \"rate\",\n"
          "      \"cathodeCapacitance\", with half \"bypassedResistance\" and \"unbypassedResistance\", with hd\n"
          "      \"couplingCapacitance\" and \"initial\" (grid, plate, cathode, output). Prints the idle and cut-off\n"
          "      statuses (Vg, Vk, Vp, Ip, Ig), slopes, gain, Cin, Zout, the DC blocker, with \"tables\": true the\n"
          "      load-line tables; \"input\" (\"sine:LEN:HZ:AMPLITUDE\", a signal description or an array) runs\n"
          "      through a fresh stage (\"trace\": true adds the status or node voltages per sample; hd adds its\n"
          "      Newton iteration count), \"wavIn\"/\"wavOut\" (\"volts\" per full scale) each channel of a WAV\n"
          "      file; \"setRates\" lists rates set in turn afterwards, with the blocker after each",
          runTriodeStageCommand },
        { "cathodyne",
          "JSON\n"
          "      a cathodyne stage built from one JSON object: \"deviceSet\" (a named device set, as for\n"
          "      triode-stage, or ampegSVT.compositeModel, diezelVH4.compositeModel), \"components\" (thirteen\n"
          "      values: B+, Rin, Rleak, Rp, Rk, RL, RLk, RLb, RLp, Cx and three unread), \"rate\", \"outputNode\"\n"
          "      (plate, cathode or junction; default cathode). Prints the idle status (Vg, Vk, Vb, Vp, Ip, Ig),\n"
          "      gain, Cin, the plate, cathode and junction impedances, the output impedance and scale, the DC\n"
          "      blocker, with \"tables\": true the output and grid-current tables; \"input\" (an array or a signal\n"
          "      description) runs through a fresh stage; \"setRates\" lists rates set in turn afterwards",
          runCathodyneCommand },
        { "follower",
          "JSON\n"
          "      a cathode-follower pair built from one JSON object: \"stage\" (bypassed or unbypassed),\n"
          "      \"deviceSet\", \"components\" (twenty values, ten per triode), \"rate\". Prints the idle and\n"
          "      current statuses (Vg1, Vk1, Vp1, Ip1, Ig1, Vg2, Vk2, Vp2, Ip2, Ig2), gains, input capacitances and\n"
          "      output impedances of both triodes, the output scale, the DC blocker, how the sweeps ended and\n"
          "      their counts (downward steps and solves, upward steps and solves, table points and solves), with\n"
          "      \"tables\": true the tables; \"input\" runs through a fresh stage (\"trace\": true adds the status\n"
          "      per sample); \"setRates\" as for cathodyne",
          runFollowerCommand },
        { "pentode-curves",
          "JSON\n"
          "      one side's pentode curve tables from the curve generator, as CSV (table,x,y; tables plate_voltage,\n"
          "      screen_current, grid_current): \"components\" (eleven values: B+, Vss, Rg, Rs, Rp, Rk, RLp, RLk, Cx,\n"
          "      two spares), \"type\" (el34, gc6l6, kt88, kt77, pentode4 .. pentode6), \"factor\" (of every law\n"
          "      constant), \"first\" and \"count\" (the plate and screen grid: first x in volts, 0.1 V steps),\n"
          "      \"gridCurrentFirst\" and \"gridCurrentCount\" (the grid-current grid)",
          runPentodeCurvesCommand },
        { "overdrive",
          "[--param NAME=VALUE ...] [--block N] in.wav out.wav\n"
          "      every channel of in.wav through its own overdrive pedal (controls Drive, Tone, Level, Mode,\n"
          "      More Gain, Clipping, Fat; values 0 .. 1, unnamed ones at their defaults), in blocks of N (default "
          "512)",
          runOverdriveCommand },
        { "fuzz-tone",
          "--knobs V,F,S,L [--rate HZ] | --grid N [--rate HZ]\n"
          "      the fuzz pedal's tone and volume filter at rate HZ (default 44100) with the knobs Voice, Filter,\n"
          "      Scoop and Loudness: its eight resistances, analog and digital numerator and denominator\n"
          "      (ascending powers) and the six poles (rad/s); or with --grid, the analog coefficients at every\n"
          "      setting of N values per knob (0 .. 1), one row p0 p1 p2 p3 a0..a6 b0..b6 each",
          runFuzzToneCommand },
        { "pitch",
          "[--alg A] [--window N] [--hop H] in.wav\n"
          "      the pitch detector (algorithm A, default 2, the tuner's) on the windows of N samples (default 4096)\n"
          "      of in.wav's first channel that end every H samples (default 1024) from sample N on: per window its\n"
          "      end, the frequency in cycles per sample and in Hz, and the clarity",
          runPitchCommand },
        { "tuner",
          "[--calibration HZ] [--block N] [--mute] in.wav\n"
          "      in.wav's first channel through the guitar tuner, switched on, at the file's rate in blocks of N\n"
          "      samples (default 512); the state after every update: pitch in Hz, position in the band, note, class",
          runTunerCommand },
        { "oversample",
          "--factor F [--inner identity|cube] [--block N] [--blocks B1,B2,...] [--freqs F1,F2,...] in.wav out.wav\n"
          "      one or two channels through the amplifier chains' polyphase IIR oversampler at factor F (raised to a\n"
          "      power of two, at most 8) with y = x or y = x^3 inside, block size N (default 512), in calls of the "
          "given\n"
          "      sizes; prints the latency, the stage coefficients, their expanded transfer functions and those\n"
          "      functions' responses at the given frequencies (normalised to each stage's high rate)",
          runOversampleCommand },
        { "gate",
          "[--param Name=value ...] [--block N] in.wav out.wav\n"
          "      every channel through its own noise gate, parameters (Status, Threshold, Attack, Decay) at their\n"
          "      defaults or at the normalised values given; prints the values applied and the gate's coefficients",
          runGateCommand },
        { "model",
          "eq [--knobs K0,...,K12] [--rate HZ] [--impulse N] [--block B] [in.wav out.wav]\n"
          "      the closing equaliser at rate HZ (default 44100) with its 13 parameters (Status .. HMF Q; default\n"
          "      the construction values): every section's knobs, switch position, pot legs, analog and digital\n"
          "      coefficients and running cascade, the bands' frequency, gain, Q and coefficients, after the\n"
          "      publications were taken up and the crossfades ran out; N samples of the impulse response from\n"
          "      there (memories cleared); every channel of in.wav through its own equaliser, blocks of B (512)\n"
          "  model fuzz [--rate HZ] [--param Name=value]... [--signal "
          "sine|square|pluck:AMP:HZ:SECONDS|silence:SECONDS]\n"
          "      [--wav-in PATH] [--block N] [--solver] [--trace trace.json] out.wav\n"
          "      a signal (default sine:0.3:220:0.1) through the wrapped fuzz pedal (or with --solver its circuit\n"
          "      solver alone) at rate HZ (default 44100) with the knobs given by name; --trace writes the input,\n"
          "      the output, every sample's Newton iterations and the samples that gave up as JSON\n"
          "  model Peavey5150II [--set i=v]... [--events F] [--block N] [--dump F] in.wav out.wav\n"
          "      the first channel of in.wav through the wrapped 5150 II amp head at the file's rate, parameter i set\n"
          "      to v first; F a JSON array of {\"sample\": n, \"index\": i, \"value\": v} applied before sample n; "
          "blocks\n"
          "      of N (512); --dump writes the built model as JSON (records, filters with their knobs, Zs and analog\n"
          "      arrays, factorizers, stages, power stage and curve tables) before the render; --dump-after F\n"
          "      the same after it\n"
          "  model BognerUberschall [--set i=v]... [--events F] [--block N] [--dump F] [--dump-after F] in.wav "
          "out.wav\n"
          "      the same through the wrapped Uberschall amp head; the dump adds the channel selector, both chains'\n"
          "      members with the stages' states and the clean knobs waiting for the next block\n"
          "  model BrannochReravuZoduzirir [--set i=v]... [--direct] [--block N] [--dump F] [--dump-after F]\n"
          "      [--trace F] in.wav out.wav\n"
          "      the first channel of in.wav through the wrapped Purple Nightmare head, built at 44100 Hz and then "
          "set\n"
          "      to the file's rate (--direct: built at the file's rate); --dump and --dump-after write the model as\n"
          "      JSON before and after the render; --trace writes a CSV line per sample (solver iterations, failures,\n"
          "      the lead core's lane hand-over)\n"
          "  model DiezelVH4 [--set i=v]... [--events F] [--block N] [--dump F] [--dump-after F] in.wav out.wav\n"
          "      the same through the wrapped VH4 amp head; the dump adds the wrapper's records, each glide's knob,\n"
          "      target, pending target, active flag, step interval and step counter, the follower pairs and\n"
          "      the channel\n"
          "  model MesaTripleCrown [--set i=v]... [--events F] [--block N] [--dump F] [--dump-after F] in.wav "
          "out.wav\n"
          "      the same through the wrapped Triple Crown amp head; the dump adds the drive and both channels'\n"
          "      interstage, tone-stack and power-amp factorizers\n"
          "  model AmpegSVT [--set i=v]... [--events F] [--block N] [--dump F] [--dump-after F] in.wav out.wav\n"
          "      the same through the wrapped SVT bass head; the dump adds the wrapper's records, the gains, the\n"
          "      soft clipper, the Ultra Low and block filters, both power-amp taps and the channel; the amp heads'\n"
          "      --raw-output F also writes the rendered samples as little-endian doubles",
          runModelCommand },
        { "factorize",
          "JSON\n"
          "      the circuit library's filter factorizer on one analog transfer function, described by one JSON\n"
          "      object: \"N\" (order, 2 .. 10), \"fs\" (Hz), \"numerator\" and \"denominator\" (arrays, constant "
          "term\n"
          "      first); prints the roots as found and as sorted, the pairing table, the section count, the section\n"
          "      polynomials, each section's analog and digital coefficients and the active count\n"
          "--script JSON\n"
          "      a factorizing wrapper (order, rate, first function as above) processing \"input\" (numbers, or a\n"
          "      signal such as \"noise:4000:7\") through the \"sample\" or \"block\" \"entry\" (calls of \"block\"\n"
          "      samples), with optional \"memoryPolicy\", \"crossfadePolicy\", \"changeThreshold\", "
          "\"crossfadeLength\"\n"
          "      and \"events\": {\"at\": sample, \"numerator\": [...], \"denominator\": [...]} publications and\n"
          "      {\"at\": sample, \"fs\": Hz} rate changes; prints the input and output, and per step (sample or\n"
          "      call) its first sample, the crossfade position, whether a crossfade runs and the active sections' "
          "orders",
          runFactorizeCommand },
        { "stagefilter",
          "--class NAME --rate HZ [--zs OHMS] [--knobs V0,V1,...] [--impulse N --via direct|factorizer\n"
          "      --impulse-out FILE]\n"
          "      (a power-amp filter: --tap T [--load default|inuse|V0,...] in place of --zs; it also reports its\n"
          "      symbols and numerator trim)\n"
          "      an amp model's stage filter by class name at a rate, a source impedance (default: the model's) and\n"
          "      its knob values: order, knobs, Zs, the analog and digital coefficients and the effective order;\n"
          "      with --impulse, N samples of its impulse response as raw little-endian float64 in FILE, through\n"
          "      its own realisation or a factorizing wrapper built with the models' settings\n"
          "--batch\n"
          "      requests one a line on standard input, each a JSON array of the arguments above; answers one a\n"
          "      line on standard output, each the object those arguments print or {\"error\": message}",
          runStageFilterCommand },
        { "batch",
          "\n"
          "      requests one a line on standard input, each a JSON array of texts: a command and its arguments;\n"
          "      runs each in this process as \"probe COMMAND ARGUMENTS...\" would and prints what that run prints,\n"
          "      errors on standard error, then a line \"#status N\" with the status it would exit with",
          runBatchCommand },
        { "boost",
          "[--rate R] [--set I=V ...] [--events F] [--block N] [--dump F] [--raw F] in.wav out.wav\n"
          "      the first channel of in.wav through the BrannochReravuZoduzirir head's TS boost, built at 44100 Hz\n"
          "      and then set to rate R (default: the file's), parameters by index (0 Status, 1 Gain, 2 Tone,\n"
          "      3 Level) at normalised values, in blocks of N (default 512); --events names a text file of lines\n"
          "      \"SAMPLE INDEX VALUE\" (a parameter change) or \"SAMPLE reset\" (a memory reset), applied before the\n"
          "      block that starts there (blocks are split at events); --dump writes the parameters, the mode, the\n"
          "      clipping stage's fields and states and each wrapper's crossfade length, rate and pending flag as\n"
          "      JSON after the render; --raw writes the output as raw little-endian float64",
          runBoostCommand },
        { "crossfade-curve",
          "--curve K --length N [--block B] [--double]\n"
          "      the blend factors of a processor crossfade of N samples along scale curve K, in blocks of B samples\n"
          "      (default 512), float or double: the output of every block until the swap, then one block after it",
          runCrossfadeCurveCommand },
        { "delay",
          "[--param NAME=VALUE ...] [--routing mono|m2s|stereo] [--bpm B] [--block N] in.wav out.wav\n"
          "      in.wav through the ping-pong delay (0.01 .. 1000 ms, made at 44100 Hz, then at the file's rate),\n"
          "      parameters by name at normalised values 0 .. 1, tempo B (default 120), in blocks of N (default 512);\n"
          "      routing by default stereo for two or more channels, else mono; prints the parameters, the delay in\n"
          "      samples, the excursion, the levels, the tail time and the filters' coefficients",
          runDelayCommand },
        { "reverb",
          "[--param NAME=VALUE ...] [--routing mono|m2s|stereo] [--block N] in.wav out.wav\n"
          "      in.wav through the plate reverb (made at 44100 Hz, then at the file's rate), parameters by name at\n"
          "      normalised values 0 .. 1, settled (crossfade run out, memory cleared) before the file, in blocks of\n"
          "      N (default 512); prints the parameters, the levels, the filters' coefficients, the pre-delay and the\n"
          "      tank's lines, taps and coefficients",
          runReverbCommand },
        { "nodal",
          "--circuit lead --rate R [--legs g12,g16] [--trace F] [--node n] [--lane k] in.wav out.wav\n"
          "      in.wav's first channel as the grid drive of the lead core's lane 0 at R Hz (default: the file's\n"
          "      rate), each lane's output handed to the next lane (as float) after every sample, as the preamp does;\n"
          "      writes lane 3's output node (or node n of lane k); --legs sets lane 0's lead-gain conductances;\n"
          "      --trace writes the iterations and failures of every sample as JSON\n"
          "  nodal --circuit clean1|clean2|clean [--slot [clean1:|clean2:]i=v ...] [--rate R] [--node n] [--trace F]\n"
          "      in.wav out.wav\n"
          "      the clean circuits over in.wav's first channel: clean1 or clean2 alone, or clean (clean1's output\n"
          "      drives clean2 in the same sample); --slot (repeatable) writes a component slot, the knob slots\n"
          "      start at the head's default records; writes the output node of the last circuit (or node n);\n"
          "      --trace adds each circuit's iterations, the failures, clean1's output and the written node\n"
          "  nodal --device-sets FILE\n"
          "      per row (Vg, Vk, Vp) of FILE the currents and derivatives of the head's triode device sets",
          runNodalCommand },
        { "ircab",
          "--kernel k.wav [--resonance A] [--delay-ms D] [--gain-db G] [--level L] [--block N] [--no-filters]\n"
          "      in.wav out.wav\n"
          "      every channel of in.wav through its own IR cabinet processor with the first channel of k.wav (same\n"
          "      rate) as its impulse response: resonance amount A (0 .. 1), distance delay D ms (0 .. 20), input\n"
          "      gain G dB, output level L, blocks of N samples (default 128); --no-filters sets the wet amounts of\n"
          "      the high-pass and the low-pass to 0",
          runIRCabCommand },
        { "radialcab",
          "[--rate R] [--x X] [--y Y] [--z Z] [--w W] [--worker] pack-folder kernel.wav\n"
          "      the radial cabinet over the cabinet pack's responses in pack-folder (the built-in pack's grid: 7 "
          "radii,\n"
          "      sides R and L, 3 x 3 Z and W, 2048 samples at 44100 Hz) renders at R Hz (default 44100) with the\n"
          "      microphone at X, Y (-1 .. 1, Y up), Z and W (0 .. 1); writes the kernel the cabinet plays and prints\n"
          "      the index pairs, coordinates, weights, input gain and delay mix; --worker renders on the render "
          "thread",
          runRadialCabCommand },
        { "daziv",
          "--ir FILE [--param Name=value ...] [--block N] in.wav out.wav\n"
          "      in.wav (mono, or stereo through the stereo routing) through the user impulse-response convolver with\n"
          "      FILE as its impulse response, its program replayed, then the parameters given by their registered\n"
          "      names (\"Resonance0\", \"Consolidate\") at normalised values; a refused file prints the message\n"
          "      and exits with status 1",
          runDazivCommand },
        { "rodivi4",
          "[--param Name=value ...] [--pack FILE] [--block N] [--worker] in.wav out.wav\n"
          "      the first channel of in.wav through the mic-positioned cabinet model (mono in, stereo out) on the\n"
          "      generated cabinet pack or the pack FILE, the parameters set by name (\"X\", \"Level\", ...) at\n"
          "      normalised values and their crossfade finished before the file starts; blocks of N samples (default\n"
          "      128); --worker renders on the cabinets' render thread; a pack that cannot be read prints its\n"
          "      message and exits with status 1",
          runRodivi4Command },
        { "cabinet",
          "--key KEY [--response r.wav] [--filter f.wav] [--kernel k.wav]\n"
          "      the built-in cabinet response KEY (\"Cab 1\" .. \"Cab 105\") of the cabinet handler: its\n"
          "      samples, its matching filter (the pack's IR length) and the kernel the mic-positioned cabinet\n"
          "      plays with that filter at the default microphone position (X 0.3, Y 0.5, Z 0, W 0), at the pack's\n"
          "      rate, each as a mono WAV file; prints the record and the time the handler took to build",
          runCabinetCommand },
        { "ampsim",
          "[--set INDEX=VALUE ...] [--block N] [--placeholders] in.wav out.wav\n"
          "      the first channel of in.wav through the amp simulator, built at 44100 Hz and then set to the file's\n"
          "      rate, with its parameters set by index (0 .. 107, normalised values) before the render; blocks of N\n"
          "      samples (default 512); --placeholders puts a pass-through amp model in every slot; prints the\n"
          "      current slot, the pedals' modes and every slot's voicing stages",
          runAmpSimCommand },
        { "cabsim",
          "[--meta KEY=JSON ...] [--set INDEX=VALUE ...] [--block N] [--routing mono|stereo] in.wav out.wav\n"
          "      in.wav through the cabinet simulator, built at 44100 Hz and then set to the file's rate and the\n"
          "      block size N (default 512), with its metadata set (each answer printed) and then its parameters by\n"
          "      index (0 .. 21, normalised values); the engines' renders finish before the file starts",
          runCabSimCommand },
#if TESSIVAR_PROBE_PROCESSOR
        { "registry",
          "[--out F]\n"
          "      the processor's 287 parameters (identifier, display name, default, version hint, descriptor and\n"
          "      the host parameter's identifier, name and default), its program and session metadata keys with\n"
          "      their defaults, as one JSON object",
          runRegistryCommand },
        { "banks",
          "--dump F\n"
          "      the processor's bank list after the start-up install, scan and upgrade (banks folder, default bank,\n"
          "      every bank's name, version, flags and default program, every program's flags, bank reference,\n"
          "      values and metadata) as one JSON object in F",
          runBanksCommand },
        { "render",
          "--in IN.wav --out OUT.wav [--rate R] [--block N] [--inputs 1|2] [--outputs 1|2] [--tail S]\n"
          "      [--state F] [--bank F --program N] [--session key=json]... [--meta key=json]... [--set i=v]...\n"
          "      [--midi F] [--dump F] [--save-state F] [--as-standalone]\n"
          "      IN.wav through the whole processor as the plug-in holder and the player run it: constructed, state\n"
          "      restored, bank program selected, settings applied in order, prepared, then blocks of N (512);\n"
          "      writes 32-bit float OUT.wav (one frame per input frame plus S seconds of tail), with --dump the\n"
          "      processor's state after the last block as JSON; --midi F is a JSON array of\n"
          "      {\"sample\": frame, \"bytes\": [...]}; --save-state F writes the state after the options and the\n"
          "      render as the settings file's base-64 text (without --in and --out nothing is rendered)",
          runRenderCommand },
#endif
    };
    // Returns the static object itself and not a copy. findCommand depends on this: it returns the
    // address of an element, which would dangle as soon as a temporary vector was destroyed. As
    // the vector is const and is not changed after construction, its elements do not move, and
    // references and pointers to them hold until static objects are destroyed at program exit.
    return table;
}

// Searches the table from the front and returns a pointer to the first entry whose name equals the
// given one, or null. The match is exact and case-sensitive, with no prefixes or abbreviations:
// "fuzz" does not find "fuzz-tone", "Gate" does not find "gate", and an empty name finds nothing.
// The caller does not own the result and must not delete it; it may keep it, as the table outlives
// the call. A form such as "model eq" is not a name in the table: the lookup needs "model" alone,
// and "eq" belongs with the arguments.
const Command* findCommand (const std::string& name)
{
    // The loop variable has to be a reference. With a copy, the address returned below would be
    // that of a local object that is gone once the function returns. For "clipper" the loop passes
    // eleven entries that differ and returns the address of the twelfth. The scan is linear, which
    // costs little for a few dozen short names looked up once per command.
    for (const auto& command : commands())
        if (name == command.name)
            return &command;
    // Null means that no entry carries the name, and nothing is printed or thrown for it here.
    // Callers must test for it before going on, since runCommand takes a reference and a null
    // pointer must not be dereferenced to make one. The names "registry", "banks" and "render"
    // also end here in a build where TESSIVAR_PROBE_PROCESSOR is zero or undefined, because their
    // entries are then left out of the table.
    return nullptr;
}

// Runs one command and returns the status it ends with: the command's own return value, or 2 if it
// threw something derived from std::exception. The entry normally comes from findCommand after its
// null check. The arguments reach the command unchanged, so checking them is the command's task;
// runClipperCommand, for example, throws when --diode does not have three numbers or --stage does
// not have four. The function returns and does not end the process, so a caller can run several
// commands one after another, the way the "batch" usage text describes.
int runCommand (const Command& command, const std::vector<std::string>& arguments)
{
    // Commands may throw from any depth, so the handler sits here, in one place, and the commands
    // need no error printing of their own. By the time the handler runs, stack unwinding has
    // destroyed the command's local objects, which releases whatever their destructors own. Only
    // types derived from std::exception are caught. Anything else, such as a thrown int, passes on
    // to the caller, so an error type meant to become a status and a message here has to derive
    // from std::exception.
    try
    {
        // The command's status is passed on as it is, without being checked or mapped. Zero is
        // what runClipperCommand returns after printing its result, and the usage texts of "daziv"
        // and "rodivi4" give 1 for a file or pack that is refused. The call must stay inside the
        // try block, since an exception thrown outside it would skip the message and the status
        // below. What a command printed or wrote before throwing is not undone; runClipperCommand
        // prints its JSON in one piece after the last row, so a throw while reading or solving
        // rows leaves no partial object.
        return command.run (arguments);
    }
    catch (const std::exception& e)
    {
        // The message goes to standard error so that it does not mix with results on standard
        // output, where runClipperCommand prints a JSON object that a script may parse. Catching
        // by const reference keeps the thrown object's real type, so what() gives the derived
        // class's text; catching by value would slice it to std::exception. The text is used while
        // the exception object is still alive, as the pointer from what() need not stay valid
        // after that. With the command "clipper" and a what() text of "bad row", the line reads
        // "probe clipper: error: bad row".
        std::fprintf (stderr, "probe %s: error: %s\n", command.name, e.what());
        // Every exception caught here gives the same status, whatever its type, so the cause can
        // be read only from the message. The value 2 differs from the 0 of a normal end and from
        // the 1 that some usage texts promise for a refused input, so a script can tell a command
        // that threw from one that finished and reported a refusal. Changing it would affect
        // callers that test the number.
        return 2;
    }
}

} // namespace probe
