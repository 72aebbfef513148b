"""Shared step of the coefficient generators under tools/: the determinant of a nodal admittance matrix and one of
its minors, taken fraction-free.

The matrix holds polynomials with rational coefficients in the given generators (s and the conductances of the
variable elements). It is multiplied by the common denominator L of all its coefficients and the determinants are
taken over the integer polynomial ring, which is far faster than over the rationals or symbolically; the caller
divides by L^n (the determinant) and L^(n - 1) (the minor).
"""
import sympy as sp


def sparse_determinant(rows, domain):
    """The determinant of a square matrix (a list of rows of elements of the domain), expanded row by row over the
    sets of columns already taken: f(S + {c}) += +-f(S) * a[k][c] for the k = |S| columns S of the rows above.

    Exact and free of division. A nodal admittance matrix has a few entries per row, so few of the 2^n column sets
    occur and each step multiplies a partial sum by a short polynomial, where elimination (Bareiss) multiplies and
    divides long polynomials by each other."""
    partial = {0: domain.one}
    for k, row in enumerate(rows):
        entries = [(c, entry) for c, entry in enumerate(row) if entry]
        following = {}
        for taken, value in partial.items():
            for c, entry in entries:
                bit = 1 << c
                if taken & bit:
                    continue
                term = value * entry
                # The sign of the permutation grows by one inversion for each column right of c already taken.
                if bin(taken >> (c + 1)).count("1") & 1:
                    term = -term
                following[taken | bit] = following[taken | bit] + term if taken | bit in following else term
        partial = {taken: value for taken, value in following.items() if value}
    return partial.get((1 << len(rows)) - 1, domain.zero)


def fraction_free_determinants(Y, gens, row, column):
    """(det(L Y), det of L Y without the given row and column, the integer polynomial ring, L); Y is a list of rows
    of elements of QQ[gens]."""
    n = len(Y)
    L = 1
    for entries in Y:
        for entry in entries:
            for c in entry.coeffs():
                L = sp.ilcm(L, sp.QQ.to_sympy(c).q)
    ring = sp.ZZ[tuple(gens)]
    Z = [[ring.ring.from_dict({m: sp.ZZ(sp.QQ.to_sympy(c * L).p) for m, c in entry.items()}) for entry in entries]
         for entries in Y]
    rows = [r for r in range(n) if r != row]
    columns = [c for c in range(n) if c != column]
    determinant = sparse_determinant(Z, ring)
    minor = sparse_determinant([[Z[r][c] for c in columns] for r in rows], ring)
    return determinant, minor, ring, L
