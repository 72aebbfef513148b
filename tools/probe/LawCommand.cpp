// probe law: the device current laws of the circuit library at given terminal voltages: the current and its partial
// derivatives from the single functions and from the combined function, or the closed-form grid solves.

#include "Commands.h"
#include "Json.h"
#include "NumberFile.h"

#include "VantorLib/devices/EbersMollBJTBaseCurrentModel.h"
#include "VantorLib/devices/EbersMollBJTCollectorCurrentModel.h"
#include "VantorLib/devices/KorenPentodePlateCurrentModel.h"
#include "VantorLib/devices/KorenPentodeScreenCurrentModel.h"
#include "VantorLib/devices/KorenTriodePlateCurrentModel.h"
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/ShockleyAsymmetricAntiparallelDiodesCurrentModel.h"
#include "VantorLib/devices/ShockleySymmetricAntiparallelDiodesCurrentModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"
#include "VantorLib/devices/ZoelzerPentodeGridCurrentModel.h"
#include "VantorLib/devices/ZoelzerTriodeGridCurrentModel.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

namespace probe
{
namespace
{
using namespace VantorLib;

/** One law behind a uniform face: outputs are the current, then its derivatives by the terminals in the order of
    the law's single functions, whatever order its combined function writes them in. */
struct Law
{
    // The laws are owned and deleted through unique_ptr<Law>, so the destructor has to be virtual
    // for the model inside to be destroyed.
    virtual ~Law() = default;
    // The caller provides out with one slot more than the law has terminals: the current first,
    // then one derivative per terminal.
    virtual void single (const double* v, double* out) const = 0;
    virtual void combined (const double* v, double* out) const = 0;
    // Asked before direct() is called; a law that overrides direct() must override this too.
    virtual bool hasDirect() const { return false; }
    // The voltage is passed by reference because an overriding solve returns two results: the
    // voltage through it and the current as the return value. This default leaves the voltage
    // alone, and runLawCommand does not reach it, since it checks hasDirect() first.
    virtual double direct (double& v, double, double, double) const { return v; }
};

// Builds a model from a flat list of numbers by copying them over its Parameters structure. The
// numbers therefore follow the order in which the fields are declared, and reordering the fields
// changes the meaning of a command line without any error. The expected count comes from the
// structure's size: 32 bytes hold 4 doubles, so 4 values are required.
template <typename Model>
Model makeModel (const std::vector<double>& values)
{
    typename Model::Parameters p;
    // The count below is a division by the size of a double, so the structure must be a whole
    // number of them. The copy also relies on each field being a double, which this check alone
    // does not prove.
    static_assert (sizeof (p) % sizeof (double) == 0);
    if (values.size() != sizeof (p) / sizeof (double))
        throw ProbeError ("this law takes " + std::to_string (sizeof (p) / sizeof (double)) + " parameters");
    // Copying raw bytes into an object is defined only for trivially copyable types, so a
    // Parameters structure that gains, say, a string member stops the build here.
    static_assert (std::is_trivially_copyable_v<typename Model::Parameters>);
    std::memcpy (static_cast<void*> (&p), values.data(), sizeof (p));
    return Model (p);
}

// Two terminals, Vi and Vo, give three outputs. Both diode models offer the same function names,
// so one template serves them.
template <typename Model>
struct DiodeLaw : Law
{
    Model m;
    explicit DiodeLaw (const std::vector<double>& p) : m (makeModel<Model> (p)) {}
    void single (const double* v, double* out) const override
    {
        out[0] = m.calculateCurrent (v[0], v[1]);
        out[1] = m.calculateCurrent1stDerivativeByVi (v[0], v[1]);
        out[2] = m.calculateCurrent1stDerivativeByVo (v[0], v[1]);
    }
    void combined (const double* v, double* out) const override
    {
        m.calculateCurrentAndDerivatives (v[0], v[1], out[0], out[1], out[2]);
    }
};

// The terminals arrive as Vg, Vk, Vs, Vp. Here the combined function is handed the inputs and
// outputs in that same order, so the indices run straight through in both methods.
struct PentodeScreenLaw : Law
{
    KorenPentodeScreenCurrentModel m;
    explicit PentodeScreenLaw (const std::vector<double>& p) : m (makeModel<KorenPentodeScreenCurrentModel> (p)) {}
    void single (const double* v, double* out) const override
    {
        out[0] = m.calculateScreenCurrent (v[0], v[1], v[2], v[3]);
        out[1] = m.calculateScreenCurrent1stDerivativeByVg (v[0], v[1], v[2], v[3]);
        out[2] = m.calculateScreenCurrent1stDerivativeByVk (v[0], v[1], v[2], v[3]);
        out[3] = m.calculateScreenCurrent1stDerivativeByVs (v[0], v[1], v[2], v[3]);
        out[4] = m.calculateScreenCurrent1stDerivativeByVp (v[0], v[1], v[2], v[3]);
    }
    void combined (const double* v, double* out) const override
    {
        m.calculateScreenCurrentAndDerivatives (v[0], v[1], v[2], v[3], out[0], out[1], out[2], out[3], out[4]);
    }
};

// The single functions take Vg, Vk, Vs, Vp, but the combined function has Vp ahead of Vs, among
// its inputs and among its derivatives. combined() therefore swaps v[2] with v[3] and out[3] with
// out[4]. Both swaps are needed: without the first the law is evaluated at the wrong voltages, and
// without the second the last two derivatives trade places in the report.
struct PentodePlateLaw : Law
{
    KorenPentodePlateCurrentModel m;
    explicit PentodePlateLaw (const std::vector<double>& p) : m (makeModel<KorenPentodePlateCurrentModel> (p)) {}
    void single (const double* v, double* out) const override
    {
        out[0] = m.calculatePlateCurrent (v[0], v[1], v[2], v[3]);
        out[1] = m.calculatePlateCurrent1stDerivativeByVg (v[0], v[1], v[2], v[3]);
        out[2] = m.calculatePlateCurrent1stDerivativeByVk (v[0], v[1], v[2], v[3]);
        out[3] = m.calculatePlateCurrent1stDerivativeByVs (v[0], v[1], v[2], v[3]);
        out[4] = m.calculatePlateCurrent1stDerivativeByVp (v[0], v[1], v[2], v[3]);
    }
    void combined (const double* v, double* out) const override
    {
        // Inputs (Vg, Vk, Vp, Vs), outputs (I, by Vg, by Vk, by Vp, by Vs).
        m.calculatePlateCurrentAndDerivatives (v[0], v[1], v[3], v[2], out[0], out[1], out[2], out[4], out[3]);
    }
};

// Unlike the plate law, the combined function is called in the order of the single functions, so
// nothing is swapped.
struct PentodeGridLaw : Law
{
    ZoelzerPentodeGridCurrentModel m;
    explicit PentodeGridLaw (const std::vector<double>& p) : m (makeModel<ZoelzerPentodeGridCurrentModel> (p)) {}
    void single (const double* v, double* out) const override
    {
        out[0] = m.calculateGridCurrent (v[0], v[1], v[2], v[3]);
        out[1] = m.calculateGridCurrent1stDerivativeByVg (v[0], v[1], v[2], v[3]);
        out[2] = m.calculateGridCurrent1stDerivativeByVk (v[0], v[1], v[2], v[3]);
        out[3] = m.calculateGridCurrent1stDerivativeByVs (v[0], v[1], v[2], v[3]);
        out[4] = m.calculateGridCurrent1stDerivativeByVp (v[0], v[1], v[2], v[3]);
    }
    void combined (const double* v, double* out) const override
    {
        m.calculateGridCurrentAndDerivatives (v[0], v[1], v[2], v[3], out[0], out[1], out[2], out[3], out[4]);
    }
};

// Three terminals in the order Vg, Vk, Vp give four outputs. A model fits this template when it
// has these five plate current functions and a Parameters structure that makeModel can fill.
template <typename Model>
struct TriodePlateLaw : Law
{
    Model m;
    explicit TriodePlateLaw (const std::vector<double>& p) : m (makeModel<Model> (p)) {}
    void single (const double* v, double* out) const override
    {
        out[0] = m.calculatePlateCurrent (v[0], v[1], v[2]);
        out[1] = m.calculatePlateCurrent1stDerivativeByVg (v[0], v[1], v[2]);
        out[2] = m.calculatePlateCurrent1stDerivativeByVk (v[0], v[1], v[2]);
        out[3] = m.calculatePlateCurrent1stDerivativeByVp (v[0], v[1], v[2]);
    }
    void combined (const double* v, double* out) const override
    {
        m.calculatePlateCurrentAndDerivatives (v[0], v[1], v[2], out[0], out[1], out[2], out[3]);
    }
};

// Serves the triode grid models, which on top of the current and its derivatives offer a
// closed-form solve. It is the one law here that answers --direct.
template <typename Model>
struct TriodeGridLaw : Law
{
    Model m;
    explicit TriodeGridLaw (const std::vector<double>& p) : m (makeModel<Model> (p)) {}
    void single (const double* v, double* out) const override
    {
        out[0] = m.calculateGridCurrent (v[0], v[1], v[2]);
        out[1] = m.calculateGridCurrent1stDerivativeByVg (v[0], v[1], v[2]);
        out[2] = m.calculateGridCurrent1stDerivativeByVk (v[0], v[1], v[2]);
        out[3] = m.calculateGridCurrent1stDerivativeByVp (v[0], v[1], v[2]);
    }
    void combined (const double* v, double* out) const override
    {
        m.calculateGridCurrentAndDerivatives (v[0], v[1], v[2], out[0], out[1], out[2], out[3]);
    }
    bool hasDirect() const override { return true; }
    // On entry v is the voltage from the input row and on return it is the solved grid voltage.
    // The caller passes both r and its reciprocal g, and the two have to agree.
    double direct (double& v, double vk, double r, double g) const override
    {
        return m.calculateGridCurrentDirect (v, vk, r, g);
    }
};

// The terminals are Vb, Ve, Vc, with the emitter ahead of the collector, so out[2] is the
// derivative by Ve and out[3] the one by Vc.
struct CollectorLaw : Law
{
    EbersMollBJTCollectorCurrentModel m;
    explicit CollectorLaw (const std::vector<double>& p) : m (makeModel<EbersMollBJTCollectorCurrentModel> (p)) {}
    void single (const double* v, double* out) const override
    {
        out[0] = m.calculateCollectorCurrent (v[0], v[1], v[2]);
        out[1] = m.calculateCollectorCurrent1stDerivativeByVb (v[0], v[1], v[2]);
        out[2] = m.calculateCollectorCurrent1stDerivativeByVe (v[0], v[1], v[2]);
        out[3] = m.calculateCollectorCurrent1stDerivativeByVc (v[0], v[1], v[2]);
    }
    void combined (const double* v, double* out) const override
    {
        m.calculateCollectorCurrentAndDerivatives (v[0], v[1], v[2], out[0], out[1], out[2], out[3]);
    }
};

// Uses the terminal order of the collector law, so one voltage file can be run through both
// transistor laws and compared row by row.
struct BaseLaw : Law
{
    EbersMollBJTBaseCurrentModel m;
    explicit BaseLaw (const std::vector<double>& p) : m (makeModel<EbersMollBJTBaseCurrentModel> (p)) {}
    void single (const double* v, double* out) const override
    {
        out[0] = m.calculateBaseCurrent (v[0], v[1], v[2]);
        out[1] = m.calculateBaseCurrent1stDerivativeByVb (v[0], v[1], v[2]);
        out[2] = m.calculateBaseCurrent1stDerivativeByVe (v[0], v[1], v[2]);
        out[3] = m.calculateBaseCurrent1stDerivativeByVc (v[0], v[1], v[2]);
    }
    void combined (const double* v, double* out) const override
    {
        m.calculateBaseCurrentAndDerivatives (v[0], v[1], v[2], out[0], out[1], out[2], out[3]);
    }
};

// One row of the table of laws. The number of terminals sets how many columns a voltage row has
// and, plus one, how many outputs the law writes, so it has to match the indices the law's methods
// use.
struct LawEntry
{
    const char* name;
    std::vector<std::string> terminals;
    // Builds the law from its parameter values; a wrong number of them throws ProbeError out of
    // makeModel.
    std::function<std::unique_ptr<Law> (const std::vector<double>&)> make;
};

// Wraps the constructor of one law type in a function of a common type, which lets a single table
// hold factories for unrelated law classes. No model is built until the returned function is
// called.
template <typename L>
std::function<std::unique_ptr<Law> (const std::vector<double>&)> maker()
{
    return [] (const std::vector<double>& p) { return std::unique_ptr<Law> (new L (p)); };
}

// The table is built on the first call and lives until the program ends, so pointers to its
// entries stay valid. To add a law, give it a row whose terminals are listed in the order its
// single() reads them; the usage and error texts pick the name up by themselves.
const std::vector<LawEntry>& laws()
{
    // The names only label the report; the order is what counts, as it tells the user which column
    // of the voltage file is which terminal.
    const std::vector<std::string> diode{ "Vi", "Vo" }, pentode{ "Vg", "Vk", "Vs", "Vp" }, triode{ "Vg", "Vk", "Vp" },
        bjt{ "Vb", "Ve", "Vc" };
    static const std::vector<LawEntry> table{
        { "ShockleySymmetricAntiparallelDiodesCurrentModel", diode,
          maker<DiodeLaw<ShockleySymmetricAntiparallelDiodesCurrentModel>>() },
        { "ShockleyAsymmetricAntiparallelDiodesCurrentModel", diode,
          maker<DiodeLaw<ShockleyAsymmetricAntiparallelDiodesCurrentModel>>() },
        { "KorenPentodeScreenCurrentModel", pentode, maker<PentodeScreenLaw>() },
        { "KorenPentodePlateCurrentModel", pentode, maker<PentodePlateLaw>() },
        { "ZoelzerPentodeGridCurrentModel", pentode, maker<PentodeGridLaw>() },
        { "KorenTriodePlateCurrentModel", triode, maker<TriodePlateLaw<KorenTriodePlateCurrentModel>>() },
        { "VantorTriodePlateCurrentModel", triode, maker<TriodePlateLaw<VantorTriodePlateCurrentModel>>() },
        { "ZoelzerTriodeGridCurrentModel", triode, maker<TriodeGridLaw<ZoelzerTriodeGridCurrentModel>>() },
        { "QuadraticToLinearTriodeGridCurrentModel", triode,
          maker<TriodeGridLaw<QuadraticToLinearTriodeGridCurrentModel>>() },
        { "EbersMollBJTCollectorCurrentModel", bjt, maker<CollectorLaw>() },
        { "EbersMollBJTBaseCurrentModel", bjt, maker<BaseLaw>() },
    };
    return table;
}

std::string lawNames()
{
    std::string names;
    for (const auto& entry : laws())
        names += std::string (names.empty() ? "" : ", ") + entry.name;
    return names;
}
} // namespace

int runLawCommand (const std::vector<std::string>& arguments)
{
    // Two arguments are needed before any option is looked at: the name, and the parameter list
    // that rest.front() reads below.
    if (arguments.size() < 2)
        throw ProbeError ("usage: probe law NAME P1,P2,... (--grid FILE | --direct FILE); laws: " + lawNames());

    // Points into the static table, so it remains valid after the loop.
    const LawEntry* entry = nullptr;
    for (const auto& candidate : laws())
        if (arguments[0] == candidate.name)
            entry = &candidate;
    if (entry == nullptr)
        throw ProbeError ("unknown law '" + arguments[0] + "'; laws: " + lawNames());

    const std::vector<std::string> rest (arguments.begin() + 1, arguments.end());
    // The parameter list is positional on the command line. It is given an option name here so
    // that Options can split and parse it like any other list of numbers.
    const Options parameters (std::vector<std::string>{ "--parameters", rest.front() }, { "parameters" }, {});
    // The law is built before the remaining options are parsed, so a wrong parameter count is
    // reported ahead of a mistake in them.
    const auto law = entry->make (parameters.numbers ("parameters"));
    const Options options (std::vector<std::string> (rest.begin() + 1, rest.end()), { "grid", "direct" }, {});

    JsonObject result;
    result.add ("law", entry->name);
    if (options.has ("grid"))
    {
        // For a pentode the width is 4: each row holds Vg, Vk, Vs, Vp and yields 5 numbers, the
        // current and 4 derivatives.
        const size_t width = entry->terminals.size();
        std::vector<std::vector<double>> single, combined;
        for (const auto& row : readNumberRows (options.text ("grid"), width))
        {
            std::vector<double> s (width + 1), c (width + 1);
            // Both ways are evaluated on the same row and stored at the same index, so the two
            // arrays can be compared element by element.
            law->single (row.data(), s.data());
            law->combined (row.data(), c.data());
            single.push_back (s);
            combined.push_back (c);
        }
        std::string terminals;
        for (size_t i = 0; i < width; ++i)
            terminals += (i == 0 ? "" : ",") + entry->terminals[i];
        // The terminals are reported as one text, such as "Vg,Vk,Vp" for a triode, which names the
        // input columns and the derivatives from the second output on.
        result.add ("terminals", terminals).add ("single", single).add ("combined", combined);
        std::printf ("%s\n", result.text().c_str());
        // When both options are given, --grid wins and --direct is not looked at.
        return 0;
    }

    if (!options.has ("direct"))
        throw ProbeError ("give --grid FILE (rows of terminal voltages) or --direct FILE (rows v, Vk, R)");
    // Without this check the base class's direct() would hand the input voltage back as if it were
    // a current.
    if (!law->hasDirect())
        throw ProbeError (std::string (entry->name) + " has no closed-form grid solve");

    // Rows (v, Vk, R): the grid voltage the solve writes into v and the current it returns.
    std::vector<std::vector<double>> solved;
    for (const auto& row : readNumberRows (options.text ("direct"), 3))
    {
        // A copy, because the solve overwrites its first argument and the row is const.
        double v = row[0];
        // The last argument is the reciprocal of the resistance: a row with R = 50000 passes
        // 0.00002.
        const double current = law->direct (v, row[1], row[2], 1.0 / row[2]);
        solved.push_back ({ v, current });
    }
    result.add ("direct", solved);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
