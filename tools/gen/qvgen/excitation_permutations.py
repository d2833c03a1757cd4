"""Permutations of the three and of the four indices of one class of a
triples or quadruples amplitude, with their parities: the tables by which a
canonical element (indices ascending within each class) is written on all
its 36 or 576 signed copies.

The signed pair splits are the same six splits with both pairs ascending
and the parity of (first pair, second pair) stated, checked against the
two parity counts; the single splits give one index to a singles factor
and the other three, rotated, to a triples factor.

The pair splits of a quadruple (a,b,c,d) are the six ways of giving two of
its indices to one two-index factor and the other two to another, written
as rows (first pair, second pair). They are transcribed in the order the
doubles-to-quadruples coupling sums them and checked: each row read first
pair first is an even permutation, every pair is a first pair once, and rows
x and 5 - x (from 0) are the same split with the pairs exchanged.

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


# Rows of the doubles-to-quadruples coupling, positions 0..3 standing for
# (a,b,c,d) or (i,j,k,l).
PAIR_SPLITS = [(0, 1, 2, 3), (2, 0, 1, 3), (1, 2, 0, 3), (0, 3, 1, 2), (1, 3, 2, 0), (2, 3, 0, 1)]


def pair_splits():
    firsts = set()
    for x, row in enumerate(PAIR_SPLITS):
        if sorted(row) != [0, 1, 2, 3] or inversion_sign(row) != 1:
            raise SystemExit("excitation_permutations: pair split %s is not an even permutation" % (row,))
        firsts.add(frozenset(row[:2]))
        mirror = PAIR_SPLITS[5 - x]
        if {frozenset(row[:2]), frozenset(row[2:])} != {frozenset(mirror[2:]), frozenset(mirror[:2])} or \
                frozenset(row[:2]) != frozenset(mirror[2:]):
            raise SystemExit("excitation_permutations: rows %d and %d are not mirrors" % (x, 5 - x))
    if len(firsts) != 6:
        raise SystemExit("excitation_permutations: a pair is missing from the splits")
    body = ",\n".join("    {%s}" % ", ".join(str(x) for x in row) for row in PAIR_SPLITS)
    return "inline constexpr int kPairSplits[6][4] = {\n%s,\n};\n" % body


# Rows of the triples-to-quadruples coupling: the index taken out of the
# quadruple and the order of the other three, and the pair given to the
# integral with the pair given to the triples.
REMAINDERS = [(0, 1, 2, 3), (1, 0, 3, 2), (2, 0, 1, 3), (3, 1, 0, 2)]
INTEGRAL_SPLITS = [(2, 0, 1, 3), (0, 1, 2, 3), (1, 2, 0, 3), (0, 3, 1, 2), (1, 3, 2, 0), (2, 3, 0, 1)]


def position_pairs():
    """The pairs p < q of the four positions, later position outer (colex):
    the order of the ladder sums of the quadruples-to-quadruples coupling."""
    rows = [(p, q) for q in range(4) for p in range(q)]
    if rows != [(0, 1), (0, 2), (1, 2), (0, 3), (1, 3), (2, 3)]:
        raise SystemExit("excitation_permutations: position pairs out of order")
    body = ",\n".join("    {%d, %d}" % r for r in rows)
    return "inline constexpr int kPositionPairs[6][2] = {\n%s,\n};\n" % body


# The pair splits of an ascending quadruple p1 < p2 < p3 < p4 into two
# ascending pairs, first pair in lexicographic order, with the parity of
# (first pair, second pair) as transcribed: the table of the explicit
# doubles-doubles products.
SIGNED_PAIR_SPLITS = [((0, 1, 2, 3), 1), ((0, 2, 1, 3), -1), ((0, 3, 1, 2), 1), ((1, 2, 0, 3), 1),
                      ((1, 3, 0, 2), -1), ((2, 3, 0, 1), 1)]


def signed_pair_splits():
    firsts = [row[:2] for row, _ in SIGNED_PAIR_SPLITS]
    if firsts != sorted(itertools.combinations(range(4), 2)):
        raise SystemExit("excitation_permutations: the signed pair splits are not every first pair in order")
    for row, sign in SIGNED_PAIR_SPLITS:
        if row[0] > row[1] or row[2] > row[3] or sorted(row) != [0, 1, 2, 3]:
            raise SystemExit("excitation_permutations: signed pair split %s is not two ascending pairs" % (row,))
        if inversion_sign(row) != sign or cycle_sign(row) != sign:
            raise SystemExit("excitation_permutations: the sign of pair split %s is wrong" % (row,))
    body = ",\n".join("    {{%s}, %d}" % (", ".join(str(x) for x in row), sign) for row, sign in SIGNED_PAIR_SPLITS)
    return "inline constexpr std::array<Permutation4, 6> kSignedPairSplits = {{\n%s,\n}};\n" % body


# The single splits of an ascending quadruple: the index taken out, then the
# other three in the cyclic order that follows it, with the parity of that
# ordering as transcribed: the table of the explicit singles-triples products.
SINGLE_SPLITS = [((0, 1, 2, 3), 1), ((1, 2, 3, 0), -1), ((2, 3, 0, 1), 1), ((3, 0, 1, 2), -1)]


def single_splits():
    for x, (row, sign) in enumerate(SINGLE_SPLITS):
        if row != tuple((x + q) % 4 for q in range(4)):
            raise SystemExit("excitation_permutations: single split %s is not the rotation from %d" % (row, x))
        if inversion_sign(row) != sign or cycle_sign(row) != sign:
            raise SystemExit("excitation_permutations: the sign of single split %s is wrong" % (row,))
    body = ",\n".join("    {{%s}, %d}" % (", ".join(str(x) for x in row), sign) for row, sign in SINGLE_SPLITS)
    return "inline constexpr std::array<Permutation4, 4> kSingleSplits = {{\n%s,\n}};\n" % body


def even_rows(name, rows, firsts):
    seen = set()
    for row in rows:
        if sorted(row) != [0, 1, 2, 3] or inversion_sign(row) != 1:
            raise SystemExit("excitation_permutations: %s row %s is not an even permutation" % (name, row))
        seen.add(frozenset(row[:firsts]))
    if len(seen) != len(rows):
        raise SystemExit("excitation_permutations: %s repeats a leading set" % name)
    body = ",\n".join("    {%s}" % ", ".join(str(x) for x in row) for row in rows)
    return "inline constexpr int %s[%d][4] = {\n%s,\n};\n" % (name, len(rows), body)


def emit(name, n):
    body = ",\n".join("    {{%s}, %d}" % (", ".join(str(x) for x in p), s) for p, s in table(n))
    return "inline constexpr std::array<Permutation%d, %d> %s = {{\n%s,\n}};\n" % (n, len(table(n)), name, body)


def files():
    text = banner(FAMILY, "Permutations of three and of four indices with their parities, identity first; pair splits.") + """#pragma once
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
// The splits of a quadruple into a first and a second index pair
// (positions 0..3 of a, b, c, d or i, j, k, l), rows x and 5 - x mirrored.
%s
// The triples-to-quadruples tables: the index taken out and the other three
// in the order the triples read them; the integral pair and the triples pair.
%s
%s
// The pairs of positions of a quadruple in the order of the ladder sums.
%s
// The splits of an ascending quadruple into two ascending pairs, first
// pairs in lexicographic order, with the parity of (first, second).
%s
// The splits of an ascending quadruple into one index and the other three in
// cyclic order after it, with the parity of that ordering.
%s
}  // namespace qv::amplitude
""" % (emit("kPermutations3", 3), emit("kPermutations4", 4), pair_splits(),
       even_rows("kRemainders", REMAINDERS, 1), even_rows("kIntegralSplits", INTEGRAL_SPLITS, 2), position_pairs(),
       signed_pair_splits(), single_splits())
    return {OUT: text}
