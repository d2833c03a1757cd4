"""Response contractions of the point evaluator's derivative blocks (response_contractions.hpp).

The blocks of GGA hold derivatives in the eight point-density variables
(0 .. 3 alpha density and gradient x, y, z; 4 .. 7 beta). The positions of
an entry follow from the layout rules of point_evaluator.hpp; each
contraction is written out term by term so that the kernels carry no
loops and no index arithmetic:
  gga_V1d1:  sum_i v1a[i] xa[i] + v1b[i] xb[i]
  gga_V2d1:  y = E2 x
  gga_V3d1:  y(P, Q) = sum_R E3(P, Q, R) x_R over the entries of v2aa, v2ab, v2bb
  gga_V3d2o: y[i] = sum_jk (E(ai,aj,ak) + E(ai,aj;bk) + E(ai,ak;bj) + E(aj,ak;bi)) X[4j + k]
  gga_V2o:   y[4i + j] = E(ai,aj) + (E(ai;bj) + E(aj;bi)) / 2
With flag 0 only the density entries take part.
"""
from .common import banner

FAMILY = "response_contractions"
PATH = "src/dft/xc/gen/response_contractions.cpp"

PAIRS = [(0, 0), (0, 1), (1, 1), (0, 2), (1, 2), (2, 2)]  # xx xy yy xz yz zz
TRIPLES = [(0, 0, 0), (0, 0, 1), (0, 1, 1), (1, 1, 1), (0, 0, 2), (0, 1, 2), (1, 1, 2), (0, 2, 2), (1, 2, 2),
           (2, 2, 2)]


def same2(i, j):
    """Position in v2aa of within-spin variables i, j (0 density, 1..3 gradient)."""
    i, j = sorted((i, j))
    if i == 0:
        return j
    return 4 + PAIRS.index((i - 1, j - 1))


def same3(i, j, k):
    i, j, k = sorted((i, j, k))
    if j == 0:
        return k
    if i == 0:
        return 4 + PAIRS.index((j - 1, k - 1))
    return 10 + TRIPLES.index((i - 1, j - 1, k - 1))


def mixed2(a, b):
    """v2ab: alpha variable a, beta variable b."""
    if a == 0:
        return b
    if b == 0:
        return 3 + a
    return 7 + (a - 1) + 3 * (b - 1)


def mixed_aab(a1, a2, b):
    a1, a2 = sorted((a1, a2))
    if a2 == 0:
        return 0 if b == 0 else 3 + b
    if a1 == 0:
        return a2 if b == 0 else 13 + (a2 - 1) + 3 * (b - 1)
    p = PAIRS.index((a1 - 1, a2 - 1))
    return 7 + p if b == 0 else 22 + p + 6 * (b - 1)


def mixed_abb(a, b1, b2):
    b1, b2 = sorted((b1, b2))
    if b2 == 0:
        return 0 if a == 0 else 3 + a
    if b1 == 0:
        return b2 if a == 0 else 13 + (b2 - 1) + 3 * (a - 1)
    p = PAIRS.index((b1 - 1, b2 - 1))
    return 7 + p if a == 0 else 22 + p + 6 * (a - 1)


def e2(u, v):
    """The second-derivative entry of variables u, v (0 .. 7) as 'block[pos]'."""
    u, v = sorted((u, v))
    if v < 4:
        return "v2aa[%d]" % same2(u, v)
    if u >= 4:
        return "v2bb[%d]" % same2(u - 4, v - 4)
    return "v2ab[%d]" % mixed2(u, v - 4)


def e3(u, v, w):
    r = sorted((u, v, w))
    na = sum(1 for x in r if x < 4)
    if na == 3:
        return "v3aaa[%d]" % same3(*r)
    if na == 0:
        return "v3bbb[%d]" % same3(*[x - 4 for x in r])
    if na == 2:
        return "v3aab[%d]" % mixed_aab(r[0], r[1], r[2] - 4)
    return "v3abb[%d]" % mixed_abb(r[0], r[1] - 4, r[2] - 4)


def x_of(v):
    return "xa[%d]" % v if v < 4 else "xb[%d]" % (v - 4)


def block2_entries(block):
    """Variable pairs of each entry of v2aa, v2ab or v2bb, in storage order."""
    if block == "ab":
        out = [(0, 4)] + [(0, 5 + k) for k in range(3)] + [(1 + j, 4) for j in range(3)]
        out += [(1 + j, 5 + k) for k in range(3) for j in range(3)]
        return out
    o = 0 if block == "aa" else 4
    return [(o, o)] + [(o, o + 1 + i) for i in range(3)] + [(o + 1 + a, o + 1 + b) for a, b in PAIRS]


def dot(terms):
    return "\n      + ".join(terms)


def v1d1():
    full = dot(["v1a[%d] * xa[%d] + v1b[%d] * xb[%d]" % (i, i, i, i) for i in range(4)])
    return ("double gga_V1d1(const double* v1a, const double* v1b, const double* xa, const double* xb, int flag) {\n"
            "  if (flag == 0) return v1a[0] * xa[0] + v1b[0] * xb[0];\n"
            "  return %s;\n}\n" % full)


def v2d1():
    lines = []
    for s, name in ((0, "ya"), (4, "yb")):
        for i in range(4):
            terms = ["%s * %s" % (e2(s + i, v), x_of(v)) for v in range(8)]
            lines.append("  %s[%d] = %s;" % (name, i, dot(terms)))
    return ("void gga_V2d1(double* ya, double* yb, const double* v2aa, const double* v2ab, const double* v2bb,\n"
            "              const double* xa, const double* xb, int flag) {\n"
            "  if (flag == 0) {\n"
            "    ya[0] = %s * xa[0] + %s * xb[0];\n"
            "    yb[0] = %s * xa[0] + %s * xb[0];\n"
            "    return;\n  }\n%s\n}\n" % (e2(0, 0), e2(0, 4), e2(4, 0), e2(4, 4), "\n".join(lines)))


def v3d1():
    lines = []
    for block in ("aa", "ab", "bb"):
        for n, (p, q) in enumerate(block2_entries(block)):
            terms = ["%s * %s" % (e3(p, q, v), x_of(v)) for v in range(8)]
            lines.append("  y%s[%d] = %s;" % (block, n, dot(terms)))
    zero = []
    for block, (p, q) in (("aa", (0, 0)), ("ab", (0, 4)), ("bb", (4, 4))):
        zero.append("    y%s[0] = %s * xa[0] + %s * xb[0];" % (block, e3(p, q, 0), e3(p, q, 4)))
    return ("void gga_V3d1(double* yaa, double* yab, double* ybb, const double* v3aaa, const double* v3aab,\n"
            "              const double* v3abb, const double* v3bbb, const double* xa, const double* xb, int flag) {\n"
            "  if (flag == 0) {\n%s\n    return;\n  }\n%s\n}\n" % ("\n".join(zero), "\n".join(lines)))


def v3d2o():
    def coef(i, j, k):
        return "(%s + %s + %s + %s)" % (e3(i, j, k), e3(i, j, 4 + k), e3(i, k, 4 + j), e3(j, k, 4 + i))
    lines = []
    for i in range(4):
        terms = ["%s * X[%d]" % (coef(i, j, k), 4 * j + k) for j in range(4) for k in range(4)]
        lines.append("  y[%d] = %s;" % (i, dot(terms)))
    return ("void gga_V3d2o(double* y, const double* v3aaa, const double* v3aab, const double* X, int flag) {\n"
            "  if (flag == 0) {\n"
            "    y[0] = (%s + 3.0 * %s) * X[0];\n"
            "    return;\n  }\n%s\n}\n" % (e3(0, 0, 0), e3(0, 0, 4), "\n".join(lines)))


def v2o():
    lines = []
    for i in range(4):
        for j in range(4):
            lines.append("  y[%d] = %s + 0.5 * (%s + %s);" % (4 * i + j, e2(i, j), e2(i, 4 + j), e2(j, 4 + i)))
    return ("void gga_V2o(double* y, const double* v2aa, const double* v2ab, int flag) {\n"
            "  if (flag == 0) {\n"
            "    y[0] = %s + %s;\n"
            "    return;\n  }\n%s\n}\n" % (e2(0, 0), e2(0, 4), "\n".join(lines)))


def files():
    text = banner(FAMILY, "Contractions of GGA's derivative blocks with point-density changes.")
    text += '#include "dft/xc/response_contractions.hpp"\n\nnamespace qv {\n\n'
    text += "\n".join([v1d1(), v2d1(), v3d1(), v3d2o(), v2o()])
    text += "\n}  // namespace qv\n"
    return {PATH: text}
