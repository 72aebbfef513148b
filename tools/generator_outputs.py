"""What the coefficient generators under tools/ share: the JSON form of a network's polynomials and the step that
writes the generated files or, with --check, compares them with the committed ones."""
import json
import os
import sys
import time


def polynomials_json(polys, names):
    """{"names": names, "coefficients": {key: [[exponents, "%.17g" constant], ...]}}, keys and monomials sorted."""
    data = {key: [[list(exps), "%.17g" % float(c)] for exps, c in sorted(terms.items())]
            for key, terms in sorted(polys.items()) if terms}
    return json.dumps({"names": names, "coefficients": data}, indent=0, sort_keys=True) + "\n"


def write_or_check(outputs, start):
    """Writes every {path: text} of outputs; with --check on the command line compares instead and exits 1 when a
    committed file differs. start: time.time() when the generator began."""
    if "--check" in sys.argv:
        stale = [path for path, text in outputs.items() if not os.path.exists(path) or open(path).read() != text]
        for path in stale:
            print("differs from the generator's output:", path)
        print(f"generator ran in {time.time() - start:.1f} s")
        sys.exit(1 if stale else 0)
    for path, text in outputs.items():
        with open(path, "w") as f:
            f.write(text)
    print(f"wrote {' and '.join(outputs)} in {time.time() - start:.1f} s")
