// The root finder of the circuit library on one polynomial.

#include "Commands.h"
#include "Json.h"

#include "VantorLib/math/PolynomialRootFinder.h"

#include <cstdio>

namespace probe
{

// Takes the coefficients from the command line, constant term first, hands them to the root finder
// and prints the roots as JSON. The arguments 2 -3 1 mean x^2 - 3x + 2, of degree 2 with roots 1
// and 2.
int runRootsCommand (const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        throw ProbeError ("give the coefficients c0 c1 ... cn, constant term first");

    std::vector<double> coefficients;
    for (const auto& argument : arguments)
        coefficients.push_back (parseNumber (argument, "the coefficients"));
    const int degree = static_cast<int> (coefficients.size()) - 1;

    // Two doubles per root. Sized by the coefficient count, one more than the degree, so the
    // buffer is not empty even for a lone constant.
    std::vector<double> roots (2 * coefficients.size(), 0.0);
    const int count = VantorLib::PolynomialRootFinder::findroot (coefficients.data(), roots.data(), degree);

    std::vector<std::vector<double>> found;
    for (int i = 0; i < count; ++i)
        found.push_back ({ roots[2 * static_cast<size_t> (i)], roots[2 * static_cast<size_t> (i) + 1] });

    JsonObject result;
    result.add ("degree", degree)
        .add ("trueDegree", VantorLib::PolynomialRootFinder::trueDegree (coefficients.data(), degree))
        .add ("count", count)
        .add ("roots", found)
        .add ("coefficients", coefficients);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
