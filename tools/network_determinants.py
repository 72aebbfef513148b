"""Shared step of the coefficient generators under tools/: the determinant of a nodal admittance matrix and one of
its minors, taken fraction-free.

The matrix holds polynomials with rational coefficients in the given generators (s and the conductances of the
variable elements). It is multiplied by the common denominator L of all its coefficients and the determinants are
taken over the integer polynomial ring, which is far faster than over the rationals or symbolically; the caller
divides by L^n (the determinant) and L^(n - 1) (the minor).
"""
import sympy as sp
from sympy.polys.matrices import DomainMatrix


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
    determinant = DomainMatrix(Z, (n, n), ring).det()
    minor = DomainMatrix([[Z[r][c] for c in columns] for r in rows], (n - 1, n - 1), ring).det()
    return determinant, minor, ring, L
