// The term "Viijj" of task AM_INTEGRAL: the two-electron parameters of an
// element pair, from the reference two-electron array of the two atoms at
// 80 distances less that of the separated atoms, each four-index block of
// the 55 index cases reduced to its local-frame values (the pair on the z
// axis) and fitted as a radial function. The cases (aa|bb) and (bb|aa)
// interact as multipoles at long range: their fits carry the largest
// multipole term as a fixed tail q/r^m.
// Tests: tests/decks/model_energies/am_integral_viijj.* (counts, the
// charge-charge tail of s shells, the groups on several processes).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "models/am/am_integral.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_radial_fits.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "models/am/integrals/am_two_electron.hpp"
#include "models/am/local_frame/four_index_blocks.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "numlib/numerics/block_transfer.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kPoints = 80;
constexpr double kScale = 10.0;  // of the radial rule
constexpr double kGridTolerance = 1e-8;
constexpr int kScanCount = 48;
constexpr double kScanStart = 0.5, kScanEnd = 4.0;
constexpr int kMaxTerms = 15;
// A multipole coefficient of at most this magnitude is treated as no tail at all.
constexpr double kNoTail = 1e-10;
// Four sets form 10 unordered pairs, and those form 10 * 11 / 2 = 55 pairs of pairs. The cases
// take consecutive keys from amd::kSfKeys on.
constexpr int kCases = 55;

int nset(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }

// A case of the key table: its four sets (0 occupied a, 1 occupied b, 2
// virtual a, 3 virtual b), flags, pattern and reduction limit.
struct Case {
  // Index into amd::kPairKey; the position in the cases array is key - amd::kSfKeys.
  int key;
  int set[4];
  int f1, f2, f3;
  bool tail;
  int limit;
  int count, at;  // parameters and their first column in the tables
};

// Decodes the key name: characters 1 to 4 give o or v and characters 5 to 8 give atom i or j.
// "gvoooiijj" becomes the sets 2, 0, 1, 1 with flags 1, 0, 1, and since each pair lies on its own
// atom it is a tail case.
Case make_case(int key, const int* L) {
  const char* name = amd::kPairKey[key].name;
  Case c{};
  c.key = key;
  for (int x = 0; x < 4; ++x) c.set[x] = (name[1 + x] == 'v' ? 2 : 0) + (name[5 + x] == 'j' ? 1 : 0);
  // A flag is 0 where two sets, or the two pairs, coincide and their exchange gives the same
  // integral, and 1 where they differ.
  c.f1 = c.set[0] == c.set[1] ? 0 : 1;
  c.f2 = c.set[2] == c.set[3] ? 0 : 1;
  c.f3 = (c.set[0] == c.set[2] && c.set[1] == c.set[3]) ? 0 : 1;
  const bool one = name[5] == name[6] && name[6] == name[7] && name[7] == name[8];
  c.tail = name[5] == name[6] && name[7] == name[8] && name[5] != name[7];
  const int sum = L[c.set[0]] + L[c.set[1]] + L[c.set[2]] + L[c.set[3]];
  // Blocks with each index pair on a single atom are limited by the sum of the four L; the rest,
  // such as ijij, pass -1.
  c.limit = one || c.tail ? sum : -1;
  return c;
}

bool present(const Case& c, const int* L) {
  return L[c.set[0]] >= 0 && L[c.set[1]] >= 0 && L[c.set[2]] >= 0 && L[c.set[3]] >= 0;
}

// Counting, multipole rows and scanned blocks all go through this one call, which is what keeps
// parameter p the same quantity in cases, poles and table.
int reduce(const Case& c, const int* L, double* values, const double* block) {
  return am_ullllij(values, block, L[c.set[0]], L[c.set[1]], L[c.set[2]], L[c.set[3]], c.limit, c.f1, c.f2, c.f3);
}

// The nine multipole blocks: classes of a's and of b's index pairs (0 o,
// 1 v), whether the served case has b's pair first, and the case it serves.
struct Multipole {
  const char* name;
  int a1, a2, b1, b2;
  bool transposed;
  const char* serves;
};
// Each atom contributes the pair classes oo, vo and vv, hence 3 * 3 = 9 blocks. am_Qiijj is called
// with a's pair first, so cases named jjii need the transposition.
constexpr Multipole kMultipoles[9] = {
    {"oooo", 0, 0, 0, 0, false, "gooooiijj"}, {"vooo", 1, 0, 0, 0, false, "gvoooiijj"},
    {"oovo", 0, 0, 1, 0, true, "gvooojjii"},  {"vvoo", 1, 1, 0, 0, false, "gvvooiijj"},
    {"oovv", 0, 0, 1, 1, true, "gvvoojjii"},  {"vovo", 1, 0, 1, 0, false, "gvovoiijj"},
    {"vvvo", 1, 1, 1, 0, false, "gvvvoiijj"}, {"vovv", 1, 0, 1, 1, true, "gvvvojjii"},
    {"vvvv", 1, 1, 1, 1, false, "gvvvviijj"}};

// Returns -1 for an unknown name. The caller uses the result as an index without testing it, so
// every serves entry must be spelled exactly as in the key table.
int find_key(const char* name) {
  for (int k = amd::kSfKeys; k < amd::kPairKeys; ++k)
    if (std::string_view(amd::kPairKey[k].name) == name) return k;
  return -1;
}

}  // namespace

void am_intViijj(double tol, AmEl a, AmEl b, unsigned char* pair, const FunctionalDescriptor* xc) {
  const int Lo_a = amd::get_i(a, amd::kL), Lv_a = amd::get_i(a, amd::kLv);
  const int Lo_b = amd::get_i(b, amd::kL), Lv_b = amd::get_i(b, amd::kLv);
  // The order makes a set's number 2 * (virtual) + (atom), which make_case relies on and which
  // lets L[atom] and L[atom + 2] pick one atom's two sets.
  const int L[4] = {Lo_a, Lo_b, Lv_a, Lv_b};
  const int m = nset(Lo_a) + nset(Lo_b), n = m + nset(Lv_a) + nset(Lv_b);
  const int off[4] = {0, nset(Lo_a), m, m + nset(Lv_a)};
  const bool df = amd::get_i(a, amd::kHeader + 4) != 0 && xc != nullptr;
  std::printf("(%d|%d)\n", amd::get_i(a, amd::kZ), amd::get_i(b, amd::kZ));
  // Counts.
  Case cases[kCases];
  int total = 0, maxblock = 1;
  {
    // The reductions are run on zeros just for their return values; the running total then gives
    // each case its first column.
    double* zero = arena_alloc<double>(2 * 65536);
    for (int i = 0; i < 2 * 65536; ++i) zero[i] = 0.0;
    for (int k = 0; k < kCases; ++k) {
      Case& c = cases[k];
      c = make_case(amd::kSfKeys + k, L);
      c.count = present(c, L) ? reduce(c, L, zero, zero) : 0;
      c.at = total;
      total += c.count;
      if (present(c, L))
        maxblock = std::max(maxblock, nset(L[c.set[0]]) * nset(L[c.set[1]]) * nset(L[c.set[2]]) * nset(L[c.set[3]]));
      std::printf(" N%s=%4d\n", amd::kPairKey[c.key].name + 1, c.count);
    }
    arena_free(zero);
  }
  // Multipole tables of the tail cases: K rows per parameter.
  const int K = 4 * amd::kMaxL + 1;
  const int64_t P4 = packed_size(packed_size(n));
  // All arrays share this allocation and are freed through Vref, so the size must follow any
  // change to the pointers below.
  double* Vref = arena_alloc<double>(3 * P4 + int64_t{kPoints} * (total + 3) + int64_t{K} * total + 3 * maxblock +
                                     int64_t{K} * maxblock + 65536);
  double* V = Vref + P4;
  double* Va = V + P4;
  double* table = Va + P4;
  double* r = table + int64_t{kPoints} * total;
  double* w = r + kPoints;
  double* y = w + kPoints;
  double* poles = y + kPoints;
  double* block = poles + int64_t{K} * total;
  double* oriented = block + maxblock;
  double* Q = oriented + maxblock;
  double* values = Q + int64_t{K} * maxblock;
  for (const Multipole& mp : kMultipoles) {
    const int key = find_key(mp.serves);
    const Case& c = cases[key - amd::kSfKeys];
    if (c.count == 0) continue;
    const int La1 = mp.a1 ? Lv_a : Lo_a, La2 = mp.a2 ? Lv_a : Lo_a, Lb1 = mp.b1 ? Lv_b : Lo_b,
              Lb2 = mp.b2 ? Lv_b : Lo_b;
    const int n1 = nset(La1), n2 = nset(La2), n3 = nset(Lb1), n4 = nset(Lb2), G = La1 + La2 + Lb1 + Lb2 + 1;
    am_Qiijj(Q, a, b, mp.a1, mp.a2, mp.b1, mp.b2);
    for (int k = 0; k < G; ++k) {
      for (int p4 = 0; p4 < n4; ++p4)
        for (int p3 = 0; p3 < n3; ++p3)
          for (int p2 = 0; p2 < n2; ++p2)
            for (int p1 = 0; p1 < n1; ++p1) {
              // Q is stored with the power k running fastest, at stride G rather than K.
              const double v = Q[k + G * (p1 + n1 * (p2 + n2 * (p3 + n3 * p4)))];
              // For a jjii case b's pair must come first: "oovo" serves gvoojjii, so the element
              // at (p1, p2, p3, p4) moves to (p3, p4, p1, p2). Without this the reduction would
              // read a's indices as b's.
              if (mp.transposed)
                oriented[p3 + n3 * (p4 + n4 * (p1 + n1 * p2))] = v;
              else
                oriented[p1 + n1 * (p2 + n2 * (p3 + n3 * p4))] = v;
            }
      reduce(c, L, values, oriented);
      for (int p = 0; p < c.count; ++p) poles[int64_t{K} * (c.at + p) + k] = values[p];
      // On the last power the remaining rows up to K are zeroed, because the later search for the
      // largest term reads all K rows.
      for (int k2 = G; k2 < K && k == G - 1; ++k2)
        for (int p = 0; p < c.count; ++p) poles[int64_t{K} * (c.at + p) + k2] = 0.0;
      if (k == 0) std::printf("%s:\n", mp.name);
      std::printf("nr=%d  ", k + 1);
      prmat(values, 1, c.count, 0);
    }
  }
  // The separated atoms.
  for (int64_t i = 0; i < P4; ++i) Vref[i] = 0.0;
  const double origin[3] = {0.0, 0.0, 0.0};
  for (int atom = 0; atom < 2; ++atom) {
    AmEl el = atom == 0 ? a : b;
    const int no = nset(L[atom]), na = no + nset(L[atom + 2]);
    am_Vnnnn_1p(Va, origin, &el, 1, 4);
    if (df) {
      double scratch = 0.0;
      am_V_df_1p(&scratch, nullptr, Va, origin, &el, xc, kGridTolerance, 1);
    }
    // Sends an atom's own index, occupied functions first and then virtual, to its place in the
    // pair order, where the other atom's functions lie in between.
    const auto map = [&](int i) { return i < no ? off[atom] + i : off[atom + 2] + i - no; };
    // Visits each distinct integral once: j <= i, and the pair (k, l) never beyond (i, j). For k =
    // i this means l stops at j. Elements that mix the atoms keep their zero reference.
    for (int i = 0; i < na; ++i)
      for (int j = 0; j <= i; ++j)
        for (int k = 0; k <= i; ++k)
          for (int l = 0; l <= (k == i ? j : k); ++l)
            Vref[packed_index(packed_index(map(i), map(j)), packed_index(map(k), map(l)))] =
                Va[packed_index(packed_index(i, j), packed_index(k, l))];
  }
  // The pair at the radial points.
  const AmEl atoms[2] = {a, b};
  for (int k = 0; k < kPoints; ++k) {
    // t stays strictly between 0 and 1, so both the logarithm and the weight are finite. Unlike
    // the EFVij scan, the distance itself starts near 0, at about 0.00002, and ends near 33.1.
    const double t = (k + 1.0) / (kPoints + 1.0);
    r[k] = -kScale * std::log(1.0 - t * t * t);
    w[k] = kScale / (kPoints + 1.0) * 3.0 * t * t / (1.0 - t * t * t) * r[k] * r[k];
    const double R[6] = {0.0, 0.0, r[k] / 2, 0.0, 0.0, -r[k] / 2};
    am_Vnnnn_1p(V, R, atoms, 2, 4);
    if (df) {
      double scratch = 0.0;
      am_V_df_1p(&scratch, nullptr, V, R, atoms, xc, kGridTolerance, 2);
    }
    // One-atom blocks are left with just the change caused by the other atom, while blocks with
    // functions of both atoms are unaffected.
    for (int64_t i = 0; i < P4; ++i) V[i] -= Vref[i];
    for (const Case& c : cases) {
      if (c.count == 0) continue;
      const int N[4] = {nset(L[c.set[0]]), nset(L[c.set[1]]), nset(L[c.set[2]]), nset(L[c.set[3]])};
      submat4(V, block, off[c.set[0]], off[c.set[1]], off[c.set[2]], off[c.set[3]], N[0], N[1], N[2], N[3], 1);
      reduce(c, L, values, block);
      for (int p = 0; p < c.count; ++p) table[k + kPoints * (c.at + p)] = values[p];
    }
  }
  // The fits.
  double err, coef[kMaxTerms];
  for (const Case& c : cases) {
    // The count is stored for empty cases too, so the record states 0 for them.
    amd::set_i(pair, amd::kPairCounts + 4 * c.key, c.count);
    for (int p = 0; p < c.count; ++p) {
      unsigned char* rec = pair + amd::region(c.key) + amd::kFitBytes * p;
      // Zero initialisation matters: a parameter that is not fitted is stored with n = 0, and
      // coefficients beyond n stay zero.
      AmPairFit fit{};
      const double* data = table + kPoints * (c.at + p);
      if (c.tail) {
        const double* pole = poles + int64_t{K} * (c.at + p);
        int best = 0;
        for (int k = 1; k < K; ++k)
          if (std::abs(pole[k]) > std::abs(pole[best])) best = k;
        // A negligible tail becomes q = 0 with power 1. Otherwise the power is best + 1, so a
        // dominant charge-charge term (best = 0) gives q/r.
        double q = pole[best];
        if (std::abs(q) <= kNoTail) q = 0.0;
        fit.m = q == 0.0 ? 1 : best + 1;
        fit.q = q;
        std::printf("%4d: m=%d cm=%13.10lf\n", p, best, q);
        double alpha = 0.0;
        fit.n = am_ranfit(&err, &alpha, coef, data, r, w, 0.0, q, kScanStart, kScanEnd, tol, fit.m, kScanCount, kPoints,
                          1, kMaxTerms, 1);
        fit.a = alpha;
      } else {
        std::printf("%4d:\n", p);
        double big = 0.0;
        for (int k = 0; k < kPoints; ++k) big = std::max(big, std::abs(data[k]));
        // Data that nowhere exceed tol are not fitted, and their record keeps zero terms.
        if (big > tol) {
          double alpha = 0.0;
          fit.n = am_ranfit(&err, &alpha, coef, data, r, w, 0.0, 0.0, kScanStart, kScanEnd, tol, 0, kScanCount, kPoints,
                            1, kMaxTerms, 1);
          fit.a = alpha;
        }
      }
      for (int i = 0; i < fit.n; ++i) fit.c[i] = coef[i];
      am_store_pair_fit(rec, fit);
    }
    // Queried once after all fits of a case, so the message names the key and not a single
    // parameter.
    const int dropped = am_fit_dropped();
    if (dropped > 0)
      std::printf(" %s: %d fits on a singular normal matrix, solved by its pseudo-inverse\n", amd::kPairKey[c.key].name,
                  dropped);
  }
  arena_free(Vref);
}

}  // namespace qv
