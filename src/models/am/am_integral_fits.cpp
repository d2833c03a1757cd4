// The terms "Fii" and "Fij" of task AM_INTEGRAL: the one-centre parameters
// of an element from the reference Fock matrix and two-electron array of
// the isolated atom, and the overlap, Fock and pair-energy fits of an
// element pair from reference calculations at 100 distances.
//
// Every block is reduced to its local-frame values (the pair on the z axis,
// so that the molecular frame is a turn of the pair frame about its axis,
// which the axial blocks do not see); each value of the pair is fitted as a
// radial function e^(-ar) P(r) over the points r_k = -25 ln(1 - t^3), t =
// (k+1)/101, with the weights w_k r_k^2 of that radial rule.
// Tests: tests/decks/model_energies/am_integral_fii_fij.* (the printed
// groups read back, the counts, the fits' check table).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/am/am_integral.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_radial_fits.hpp"
#include "models/am/integrals/am_two_electron.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "models/am/local_frame/four_index_blocks.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "numlib/numerics/block_transfer.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kPoints = 100;
constexpr double kScale = 25.0;  // of the radial rule
constexpr double kGridTolerance = 1e-8;
constexpr int kScanCount = 48;
constexpr double kScanStart = 0.5, kScanEnd = 4.0;
constexpr int kMaxTerms = 15;

int nset(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }

struct Sets {
  int Lo, Lv, no, nv;
};
Sets sets(AmEl e) {
  const int Lo = amd::get_i(e, amd::kL), Lv = amd::get_i(e, amd::kLv);
  return {Lo, Lv, nset(Lo), nset(Lv)};
}
bool with_df(AmEl e) { return amd::get_i(e, amd::kHeader + 4) != 0; }

// A block of the packed symmetric M (order n) at rows r0, columns c0.
void block_of(const double* M, int n, int r0, int c0, int rows, int cols, double* B) {
  submat(const_cast<double*>(M), B, n, n, 0, r0, c0, rows, cols, 1);
}

void store_list(unsigned char* one, int key, const double* values, int count) {
  amd::set_i(one, amd::kOneCentreCounts + 4 * key, count);
  for (int i = 0; i < count; ++i) amd::set_d(one, amd::kOneCentreKey[key].offset + 8 * i, values[i]);
}

// A fit whose normal matrix was singular names its key.
void report_singular(const char* key) {
  const int n = am_fit_dropped();
  if (n > 0) std::printf(" %s: %d fits on a singular normal matrix, solved by its pseudo-inverse\n", key, n);
}

}  // namespace

void am_intFii(AmEl e, unsigned char* one, const FunctionalDescriptor* xc) {
  const Sets s = sets(e);
  const int n = s.no + s.nv;
  const bool df = with_df(e) && xc != nullptr;
  const double R[3] = {0.0, 0.0, 0.0};
  const int64_t nh = packed_size(n), nv4 = packed_size(nh), big = int64_t{n} * n * n * n;
  double* F = arena_alloc<double>(nh + nv4 + 2 * big + 64);
  double* V = F + nh;
  double* block = V + nv4;
  double* values = block + big;
  am_F0nn_1p(F, R, &e, 1, 1, 1, df ? 0.0 : 1.0);
  am_Vnnnn_1p(V, R, &e, 1, 4);
  if (df) {
    double scratch = 0.0;
    am_V_df_1p(&scratch, F, nullptr, R, &e, xc, kGridTolerance, 1);
    am_V_df_1p(&scratch, nullptr, V, R, &e, xc, kGridTolerance, 1);
  }
  // One-electron lists: foo, fvo, fvv.
  const struct {
    int key, La, Lb, r0, c0;
    const char* name;
  } one_lists[3] = {{0, s.Lo, s.Lo, 0, 0, "foo"}, {1, s.Lv, s.Lo, s.no, 0, "fvo"}, {2, s.Lv, s.Lv, s.no, s.no, "fvv"}};
  for (const auto& l : one_lists) {
    int count = 0;
    if (l.La >= 0 && l.Lb >= 0) {
      block_of(F, n, l.r0, l.c0, nset(l.La), nset(l.Lb), block);
      count = am_ulli(values, block, l.La, l.Lb);
    }
    store_list(one, l.key, values, count);
    if (count > 0) {
      std::printf("%s:\n", l.name);
      prmat(values, 1, count, 0);
    }
  }
  // Two-electron classes: (set letters, flags).
  const struct {
    int key;
    bool v[4];
    int f1, f2, f3;
  } classes[6] = {{3, {0, 0, 0, 0}, 0, 0, 0}, {4, {1, 0, 0, 0}, 1, 0, 1}, {5, {1, 1, 0, 0}, 0, 0, 1},
                  {6, {1, 0, 1, 0}, 1, 1, 0}, {7, {1, 1, 1, 0}, 0, 1, 1}, {8, {1, 1, 1, 1}, 0, 0, 0}};
  for (const auto& c : classes) {
    int L[4], off[4], N[4];
    for (int i = 0; i < 4; ++i) L[i] = c.v[i] ? s.Lv : s.Lo, off[i] = c.v[i] ? s.no : 0, N[i] = nset(L[i]);
    int count = 0;
    if (*std::min_element(L, L + 4) >= 0) {
      submat4(V, block, off[0], off[1], off[2], off[3], N[0], N[1], N[2], N[3], 1);
      count = am_ulllli(values, block, L[0], L[1], L[2], L[3], c.f1, c.f2, c.f3);
      std::printf("%s:\n", amd::kOneCentreKey[c.key].name);
      prmat(values, count, 1, 0);
    }
    store_list(one, c.key, values, count);
  }
  arena_free(F);
}

namespace {

// The 14 s and f keys: matrix (0 S, 1 F), the sets of rows and columns
// (0 occupied a, 1 occupied b, 2 virtual a, 3 virtual b), the L limit kind
// (-1 two-centre, else the one-centre field reduction) and the all-pairs flag.
struct Key {
  int index;
  int matrix;
  int rows, cols;
  bool one_atom;
  int all;
};
constexpr Key kKeys[14] = {{0, 0, 0, 1, false, 1}, {1, 0, 2, 1, false, 1}, {2, 0, 0, 3, false, 1},
                           {3, 0, 2, 3, false, 1}, {4, 1, 0, 1, false, 1}, {5, 1, 2, 1, false, 1},
                           {6, 1, 0, 3, false, 1}, {7, 1, 2, 3, false, 1}, {8, 1, 0, 0, true, 0},
                           {9, 1, 2, 0, true, 1},  {10, 1, 2, 2, true, 0}, {11, 1, 1, 1, true, 0},
                           {12, 1, 3, 1, true, 1}, {13, 1, 3, 3, true, 0}};
// The fitting order of the keys.
constexpr int kFitOrder[14] = {0, 4, 8, 11, 1, 2, 5, 6, 9, 12, 3, 7, 10, 13};
// The keys of the printed rows and the check table.
constexpr int kShown[4] = {0, 4, 8, 11};

}  // namespace

void am_intFij(double tol, AmEl a, AmEl b, unsigned char* pair, const FunctionalDescriptor* xc) {
  const Sets sa = sets(a), sb = sets(b);
  const bool df = with_df(a) && xc != nullptr;
  const double x = df ? 0.0 : 1.0;
  std::printf("(%d,%d)\n", amd::get_i(a, amd::kZ), amd::get_i(b, amd::kZ));
  const int L[4] = {sa.Lo, sb.Lo, sa.Lv, sb.Lv};
  const int m = sa.no + sb.no, n = m + sa.nv + sb.nv, off[4] = {0, sa.no, m, m + sa.nv};
  const auto limit = [&](const Key& k) { return k.one_atom ? L[k.rows] + L[k.cols] : -1; };
  // Parameter counts of every key.
  int count[14];
  {
    double* zero = arena_alloc<double>(256);
    for (int i = 0; i < 256; ++i) zero[i] = 0.0;
    for (const Key& k : kKeys)
      count[k.index] =
          L[k.rows] < 0 || L[k.cols] < 0 ? 0 : am_ullij(zero, zero, nullptr, L[k.rows], L[k.cols], limit(k), k.all);
    arena_free(zero);
  }
  std::printf(" Nooii=%d Noojj=%d Nooij=%d\n", count[8], count[11], count[0]);
  std::printf(" Nvoii=%d Nvojj=%d Nvoij=%d Novij=%d\n", count[9], count[12], count[1], count[2]);
  std::printf(" Nvvii=%d Nvvjj=%d Nvvij=%d\n", count[10], count[13], count[3]);
  int total = 0, at[14];
  for (int k = 0; k < 14; ++k) at[k] = total, total += count[k];
  const int64_t nh = packed_size(n);
  double* Fref = arena_alloc<double>(3 * nh + 4 * nh + int64_t{kPoints} * (total + 4) + 256 + 64);
  double* S = Fref + nh;
  double* F = S + nh;
  double* Fa = F + nh;  // one atom's packed matrix (at most nh)
  double* table = Fa + 4 * nh;
  double* r = table + int64_t{kPoints} * total;
  double* w = r + kPoints;
  double* e = w + kPoints;
  double* y = e + kPoints;
  double* block = y + kPoints;
  double* values = block + 256;
  // The separated atoms.
  for (int64_t i = 0; i < nh; ++i) Fref[i] = 0.0;
  double Eref = 0.0;
  const double origin[3] = {0.0, 0.0, 0.0};
  for (int atom = 0; atom < 2; ++atom) {
    AmEl el = atom == 0 ? a : b;
    const Sets s = atom == 0 ? sa : sb;
    const int na = s.no + s.nv, oo = off[atom], vv = off[atom + 2];
    am_F0nn_1p(Fa, origin, &el, 0, 1, 1, x);
    if (df) am_V_df_1p(&Eref, Fa, nullptr, origin, &el, xc, kGridTolerance, 1);
    for (int i = 0; i < na; ++i)
      for (int j = 0; j <= i; ++j) {
        const int I = i < s.no ? oo + i : vv + i - s.no, J = j < s.no ? oo + j : vv + j - s.no;
        Fref[packed_index(I, J)] = Fa[packed_index(i, j)];
      }
  }
  // The reference pair at the radial points.
  const AmEl atoms[2] = {a, b};
  for (int k = 0; k < kPoints; ++k) {
    const double t = (k + 1.0) / (kPoints + 1.0);
    r[k] = -kScale * std::log(1.0 - t * t * t);
    w[k] = kScale / (kPoints + 1.0) * 3.0 * t * t / (1.0 - t * t * t) * r[k] * r[k];
    const double R[6] = {0.0, 0.0, r[k] / 2, 0.0, 0.0, -r[k] / 2};
    double v00 = 0.0;
    am_V00(&v00, R, R + 3, a, b, 0, x);
    double E = -v00;
    am_Snn_1p(S, R, atoms, 2, 1);
    am_F0nn_1p(F, R, atoms, 0, 2, 1, x);
    if (df) am_V_df_1p(&E, F, nullptr, R, atoms, xc, kGridTolerance, 2);
    e[k] = E - Eref;
    for (int64_t i = 0; i < nh; ++i) F[i] -= Fref[i];
    for (const Key& key : kKeys) {
      if (count[key.index] == 0) continue;
      block_of(key.matrix == 0 ? S : F, n, off[key.rows], off[key.cols], nset(L[key.rows]), nset(L[key.cols]), block);
      am_ullij(values, block, nullptr, L[key.rows], L[key.cols], limit(key), key.all);
      for (int p = 0; p < count[key.index]; ++p) table[k + kPoints * (at[key.index] + p)] = values[p];
    }
    std::printf("%13.10lf", r[k]);
    for (int key : kShown)
      for (int p = 0; p < count[key]; ++p) std::printf(" %13.10lf", table[k + kPoints * (at[key] + p)]);
    std::printf("\n");
  }
  // The fits: the pair energy with its point-charge tail, then every value.
  double err, c[kMaxTerms];
  {
    double alpha = 0.0;
    const double q = -double(amd::get_i(a, amd::kNeTot)) * amd::get_i(b, amd::kNeTot);
    const int nt =
        am_ranfit(&err, &alpha, c, e, r, w, 0.0, q, kScanStart, kScanEnd, tol, 1, kScanCount, kPoints, 1, kMaxTerms, 1);
    AmPairFit fit = am_pair_fit(pair + amd::kEij);
    fit.n = nt;
    fit.a = alpha;
    for (int i = 0; i < kMaxTerms; ++i) fit.c[i] = i < nt ? c[i] : 0.0;
    am_store_pair_fit(pair + amd::kEij, fit);
    report_singular("eij");
  }
  for (int key : kFitOrder) {
    amd::set_i(pair, amd::kPairCounts + 4 * key, count[key]);
    for (int p = 0; p < count[key]; ++p) {
      double alpha = 0.0;
      const int nt = am_ranfit(&err, &alpha, c, table + kPoints * (at[key] + p), r, w, 0.0, 0.0, kScanStart, kScanEnd,
                               tol, 0, kScanCount, kPoints, 1, kMaxTerms, 1);
      unsigned char* rec = pair + amd::region(key) + amd::kFitBytes * p;
      AmPairFit fit = am_pair_fit(rec);
      fit.n = nt;
      fit.a = alpha;
      for (int i = 0; i < kMaxTerms; ++i) fit.c[i] = i < nt ? c[i] : 0.0;
      am_store_pair_fit(rec, fit);
    }
    report_singular(amd::kPairKey[key].name);
  }
  // Check table: data minus fits of the shown keys.
  for (int k = 0; k < kPoints; ++k) {
    std::printf("%13.10lf", r[k]);
    for (int key : kShown)
      for (int p = 0; p < count[key]; ++p) {
        double f;
        am_ufij(&f, nullptr, am_pair_fit(pair + amd::region(key) + amd::kFitBytes * p), r[k]);
        std::printf(" %13.10lf", table[k + kPoints * (at[key] + p)] - f);
      }
    std::printf("\n");
  }
  arena_free(Fref);
}

}  // namespace qv
