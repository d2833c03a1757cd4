"""Degree steps of the rotation matrices of Cartesian monomials (xyzrot).

M_l(p, q), row p a monomial of x' = B x, column q a monomial of x, follows
from M_(l-1) = P by p(B x) = (B x)_i p'(B x) with p = x_i p', where x_i is the
variable of largest exponent in p (the first on ties):
  F_l(P, B)(p, q) = sum over j with q_j >= 1 of B(i, j) P(p', q / x_j),
the products summed in the order x, y, z. Blocks are row-major: element
(p, q) at p n_l + q, B(i, j) at 3i + j.
"""
from .common import banner, cartlist, ncart

FAMILY = "cartesian_rotation"
LMAX = 6


def cartpos(t):
    return cartlist(sum(t)).index(tuple(t))


def step(l):
    n, nm = ncart(l), ncart(l - 1)
    cl = cartlist(l)
    lines = []
    for p, ep in enumerate(cl):
        i = max(range(3), key=lambda d: (ep[d], -d))
        pp = list(ep)
        pp[i] -= 1
        rp = cartpos(pp)
        for q, eq in enumerate(cl):
            terms = []
            for j in range(3):
                if eq[j] == 0:
                    continue
                qq = list(eq)
                qq[j] -= 1
                terms.append("B[%d] * P[%d]" % (3 * i + j, rp * nm + cartpos(qq)))
            lines.append("  out[%d] += %s;" % (p * n + q, " + ".join(terms)))
    return ("void xyzrot%02d(double* out, const double* P, const double* B) {\n" % l
            + "\n".join(lines) + "\n}\n")


def files():
    what = "Degree steps 2..6 of the Cartesian rotation matrices (cartesian_rotation.hpp)."
    cpp = banner(FAMILY, what) + """#include "integrals/auxiliary/cartesian_rotation.hpp"

namespace qv {

%s
}  // namespace qv
""" % "\n".join(step(l) for l in range(2, LMAX + 1))
    return {"src/integrals/auxiliary/gen/xyzrot_steps.cpp": cpp}
