"""Permutations of the three and of the four indices of one class of a
triples or quadruples amplitude, with their parities: the tables by which a
canonical element (indices ascending within each class) is written on all
its 36 or 576 signed copies.

Each table lists the permutations in lexicographic order of their images, so
the identity comes first; entry n maps position q of the permuted tuple to
index to[q] of the canonical one. The parity is computed twice, from the
inversion count and from the cycle decomposition (a cycle of length m is
m - 1 transpositions), and the two must agree.
"""
import itertools

from .common import banner

FAMILY = "excitation_permutations"
OUT = "src/correlation/amplitude_terms/gen/permutation_tables.hpp"


def inversion_sign(p):
    n = sum(1 for x in range(len(p)) for y in range(x + 1, len(p)) if p[x] > p[y])
    return -1 if n % 2 else 1


def cycle_sign(p):
    seen, transpositions = set(), 0
    for start in range(len(p)):
        if start in seen:
            continue
        length, x = 0, start
        while x not in seen:
            seen.add(x)
            x = p[x]
            length += 1
        transpositions += length - 1
    return -1 if transpositions % 2 else 1


def table(n):
    rows = []
    for p in itertools.permutations(range(n)):
        s = inversion_sign(p)
        if s != cycle_sign(p):
            raise SystemExit("excitation_permutations: the two parities of %s differ" % (p,))
        rows.append((p, s))
    if rows[0][0] != tuple(range(n)) or sum(s for _, s in rows) != 0:
        raise SystemExit("excitation_permutations: table of %d is not identity-first and balanced" % n)
    return rows


def emit(name, n):
    body = ",\n".join("    {{%s}, %d}" % (", ".join(str(x) for x in p), s) for p, s in table(n))
    return "inline constexpr std::array<Permutation%d, %d> %s = {{\n%s,\n}};\n" % (n, len(table(n)), name, body)


def files():
    text = banner(FAMILY, "Permutations of three and of four indices with their parities, identity first.") + """#pragma once
#include <array>

namespace qv::amplitude {

// Position q of the permuted tuple takes index to[q] of the canonical one.
struct Permutation3 {
  std::array<int, 3> to;
  int sign;
};
struct Permutation4 {
  std::array<int, 4> to;
  int sign;
};

%s
%s
}  // namespace qv::amplitude
""" % (emit("kPermutations3", 3), emit("kPermutations4", 4))
    return {OUT: text}
