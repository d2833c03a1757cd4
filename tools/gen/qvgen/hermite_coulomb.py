"""Stages 1 to 8 of the Hermite Coulomb recursion, written out per stage.

With R^(n)_000 = G_n, stage s turns R^(L-s+1)_tuv (t + u + v <= s - 1) into
R^(L-s)_tuv (t + u + v <= s) in place:
  R^(n)_(t+1)uv = t R^(n+1)_(t-1)uv + X R^(n+1)_tuv   (t + 1 > 0)
  R^(n)_0(u+1)v = u R^(n+1)_0(u-1)v + Y R^(n+1)_0uv   (t = 0)
  R^(n)_00(v+1) = v R^(n+1)_00(v-1) + Z R^(n+1)_00v   (t = u = 0)
Each stage runs the planes v, the rows u and the elements t downwards, so
every old value is read before it is overwritten. Wint9 in
hermite_coulomb.cpp continues with the same expressions as loops; the two
must stay bit-identical (a zero factor is left out, a unit factor written
as a plain addition).
"""
from .common import banner

STRIDE = 41
LAST_STAGE = 8
FAMILY = "hermite_coulomb"


def offset(t, u, v):
    return t + STRIDE * u + STRIDE * STRIDE * v


def raise_expr(t, u, v):
    """Right-hand side of the update of element (t, u, v), t + u + v >= 1."""
    if t > 0:
        n, step, var = t, 1, "X"
    elif u > 0:
        n, step, var = u, STRIDE, "Y"
    else:
        n, step, var = v, STRIDE * STRIDE, "Z"
    o = offset(t, u, v)
    lead = "%s * W[%d]" % (var, o - step)
    if n == 1:
        return lead
    if n == 2:
        return "W[%d] + %s" % (o - 2 * step, lead)
    return "%d.0 * W[%d] + %s" % (n - 1, o - 2 * step, lead)


def stage(s):
    lines = ["  // Stage %d: R^(L-%d) for total degrees 1..%d." % (s, s, s)]
    for v in range(s, -1, -1):
        for u in range(s - v, -1, -1):
            for t in range(s - u - v, -1, -1):
                if t + u + v == 0:
                    continue
                lines.append("  W[%d] = %s;" % (offset(t, u, v), raise_expr(t, u, v)))
    lines.append("  W[0] = G[L - %d];" % s)
    if s < LAST_STAGE:
        lines.append("  if (L == %d) return;" % s)
    return "\n".join(lines) + "\n"


def files():
    hpp = banner(FAMILY, "The written-out first stages of Wint (hermite_coulomb.cpp).") + """#pragma once

namespace qv {

// Stages 0 to min(L, 8) of the recursion on the cube W (stride 41):
// W[0] = G_L, then stage s = 1 .. min(L, 8). PQ = (X, Y, Z).
void wint_stages_1_8(double* W, const double* G, const double* PQ, int L);

}  // namespace qv
"""
    body = "".join(stage(s) for s in range(1, LAST_STAGE + 1))
    cpp = banner(FAMILY, "The written-out first stages of Wint (hermite_coulomb.cpp).") + """#include "integrals/auxiliary/gen/hermite_coulomb_stages.hpp"

namespace qv {

void wint_stages_1_8(double* W, const double* G, const double* PQ, int L) {
  const double X = PQ[0];
  const double Y = PQ[1];
  const double Z = PQ[2];
  W[0] = G[L];
  if (L == 0) return;
""" + body + """}

}  // namespace qv
"""
    return {
        "src/integrals/auxiliary/gen/hermite_coulomb_stages.hpp": hpp,
        "src/integrals/auxiliary/gen/hermite_coulomb_stages.cpp": cpp,
    }
