// Hermite pair data of two-centre lists and their normalisation.
//
// For a record of primitives a on A and b on B the three one-dimensional
// tables are built by xxcoef with the powers the form needs (raised by rA on
// A, rB on B), the centre-derivative tables from them (integrals/auxiliary),
// and the array is assembled by the matching routine of pair_expansion.cpp.
// The Coulomb self-interaction of a Hermite distribution of exponent p with
// itself is (v|v) = sum_k,i v_k (-1)^deg(i) v_i R_(k+i) at zero separation,
// with the reduced exponent p/2 and scaled Boys values F_n(0) = 1/(2n+1):
// f[n] = (-p)^n/(2n+1). Dividing by Q = max sqrt(v|v) leaves arrays of order
// one and puts the size of the pair into the prefactor.
//
// Tests: tests/integrals/shell_pairs/pair_hermite_test.cpp.
#include "integrals/shell_pairs/pair_hermite.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "integrals/auxiliary/derivative_tables.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "integrals/shell_pairs/pair_expansion.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Values index kSpec directly, so a new form must be added at the same position in both. A form
// starting with k4 or k44 holds one derivative on each centre, and a final X adds one centre
// derivative on top.
enum Form { kPlain, kX, kXY, kH, k4, k4X, k44, k44X };

struct FormSpec {
  // Raise is counted per centre while extra is the sum over both: k4 takes one derivative on A and
  // one on B, so raise is 1 and extra 2. In k4X the further derivative may fall on either centre,
  // so raise becomes 2 and extra 3.
  int raise;  // powers raised on both centres (h: on A only)
  int extra;  // degree above lA + lB
  int comps;
  int sets;  // coefficient sets in the class measure
};
// One row per Form in enum order. The comps and extra columns fix the array length, so they must
// agree with both the routine called in fill_record and the sizes with which the list was built.
constexpr FormSpec kSpec[] = {{0, 0, 1, 1}, {1, 1, 7, 1}, {2, 2, 28, 1}, {1, 1, 4, 1},
                              {1, 2, 2, 2}, {2, 3, 14, 2}, {1, 2, 5, 4}, {2, 3, 35, 4}};

// Tables of one call: E, I, J, II, JJ, IJ, IIJ, IJJ, three directions each.
enum Kind { kE, kI, kJ, kII, kJJ, kIJ, kIIJ, kIJJ, kKinds };

// Scratch space for one list call, reused for each record. The tables lie back to back in one
// arena block, kind first and direction second: kIJ (5) in y (1) is table 3 * 5 + 1 = 16. The
// destructor frees the block, which is why copying is deleted.
struct Tables {
  double* block;
  double* t[kKinds][3];
  Tables() {
    block = arena_alloc<double>(int64_t{kKinds} * 3 * kHermTable);
    for (int k = 0; k < kKinds; ++k)
      for (int d = 0; d < 3; ++d) t[k][d] = block + int64_t{3 * k + d} * kHermTable;
  }
  ~Tables() { arena_free(block); }
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;
};

// Both limits are needed, since shells within the first can still break the second. Two l = 9
// shells in form xy give degree 9 + 9 + 2 = 20 and pass at Boys order 40, but in form 4x they give
// 21 and stop.
void check_degree(const char* who, int lA, int lB, int extra) {
  if (lA > kPairMaxL || lB > kPairMaxL)
    stopf("\n %s: shell l = %d exceeds the pair kernels' limit %d\n", who, std::max(lA, lB), kPairMaxL);
  if (2 * (lA + lB + extra) > kPairMaxBoys)
    stopf("\n %s: pair degree %d exceeds %d (Boys order %d)\n", who, lA + lB + extra, kPairMaxBoys / 2,
          kPairMaxBoys);
}

// Fills the record's array for shells lA, lB in form f; returns Q.
double fill_record(PrimitivePair* r, Form f, int lA, int lB, double a, double b, const double* A, const double* B,
                   Tables& T) {
  // The E tables must come first, because the derivative tables are formed from them. Stale tables
  // from the previous record may remain in T, which does no harm as long as each form builds the
  // kinds its routine reads. The prefactor and kind of the record are left to normalise.
  const FormSpec& s = kSpec[f];
  const double p = a + b;
  const double* P = r->centre;
  // The h form multiplies by a component of r, which needs one more power on A only, so B keeps
  // its own range.
  const int rA = s.raise, rB = f == kH ? 0 : s.raise;
  // The tables refer to the product centre P, so r->centre must already be set and belong to the
  // same exponents a and b.
  for (int d = 0; d < 3; ++d) xxcoef(T.t[kE][d], lA + rA, lB + rB, A[d] - P[d], B[d] - P[d], p);
  const bool first = f == kX || f == kXY || f == k4 || f == k4X || f == k44 || f == k44X;
  for (int d = 0; d < 3 && first; ++d) {
    CxxI(T.t[kI][d], T.t[kE][d], lA, lB, a);
    CxxJ(T.t[kJ][d], T.t[kE][d], lA, lB, b);
  }
  // Two derivatives on one centre without one on the other occur in xy and in 44x. In 44x they
  // come from the cross product: differentiating (d/dAx gA)(d/dBy gB) by Ax needs II in x with J
  // in y. The scalar product in 4x pairs equal axes, so it needs IIJ but not II.
  for (int d = 0; d < 3 && (f == kXY || f == k44X); ++d) {
    CxxII(T.t[kII][d], T.t[kE][d], lA, lB, a);
    CxxJJ(T.t[kJJ][d], T.t[kE][d], lA, lB, b);
  }
  for (int d = 0; d < 3 && f != kPlain && f != kX && f != kH; ++d) CxxIJ(T.t[kIJ][d], T.t[kE][d], lA, lB, a, b);
  for (int d = 0; d < 3 && (f == k4X || f == k44X); ++d) {
    CxxIIJ(T.t[kIIJ][d], T.t[kE][d], lA, lB, a, b);
    CxxIJJ(T.t[kIJJ][d], T.t[kE][d], lA, lB, a, b);
  }
  MonomialDegrees Lx;
  const int32_t* Ixyz;
  initLxyz(&Lx, &Ixyz, nullptr);
  // From here d is the Hermite degree of the record, no longer a direction, and h is the length of
  // each component block.
  const int d = lA + lB + s.extra;
  const int h = h3(d);
  double* const* E = T.t[kE];
  double* out = r->density;
  switch (f) {
    case kPlain:
      daaij(out, E[0], E[1], E[2], Ixyz, Lx, h, lA, lB);
      break;
    case kX:
      daaxij(out, E[0], E[1], E[2], T.t[kI][0], T.t[kI][1], T.t[kI][2], T.t[kJ][0], T.t[kJ][1], T.t[kJ][2], Ixyz,
             Lx, h, lA, lB);
      break;
    case kXY:
      daaxyij(out, E[0], E[1], E[2], T.t[kI], T.t[kJ], T.t[kII], T.t[kJJ], T.t[kIJ], Ixyz, Lx, h, lA, lB);
      break;
    case kH:
      daahij(out, E[0], E[1], E[2], Ixyz, Lx, A[0], A[1], A[2], B[0], B[1], B[2], h, lA, lB);
      break;
    case k4:
      d4aaij(out, E[0], E[1], E[2], T.t[kI], T.t[kJ], T.t[kIJ], Ixyz, Lx, h, lA, lB);
      break;
    case k44:
      d44aaij(out, E[0], E[1], E[2], T.t[kI], T.t[kJ], T.t[kIJ], Ixyz, Lx, h, lA, lB);
      break;
    case k4X:
      d4aaxij(out, E[0], E[1], E[2], T.t[kI], T.t[kJ], T.t[kIJ], T.t[kIIJ], T.t[kIJJ], Ixyz, Lx, h, lA, lB);
      break;
    case k44X:
      d44aaxij(out, E[0], E[1], E[2], T.t[kI], T.t[kJ], T.t[kII], T.t[kIJ], T.t[kJJ], T.t[kIIJ], T.t[kIJJ], Ixyz,
               Lx, h, lA, lB);
      break;
  }
  // Q is the maximum over all components as well as all harmonic pairs, so one factor serves the
  // whole record and the ratios between product and companions are kept.
  return qaaij(out, d, s.comps * (2 * lA + 1) * (2 * lB + 1), p);
}

// Must equal the length written by fill_record, since normalise scales exactly this many doubles.
// Form x with lA = lB = 1 gives 7 * 3 * 3 = 63 blocks of h3(3).
int64_t record_length(Form f, int lA, int lB) {
  return int64_t{kSpec[f].comps} * (2 * lA + 1) * (2 * lB + 1) * h3(lA + lB + kSpec[f].extra);
}

// Normalises a filled record: scale multiplies the array, K' = K factor.
void normalise(PrimitivePair* r, Form f, int lA, int lB, double Q, double cA, double cB, bool shell_pair) {
  assert(r->kind == kPrefactorBare);
  if (!(Q > 0.0)) Q = 1.0;  // an all-zero array stays zero
  const double c = cA * cB;
  // The array takes the sign of c and the prefactor its magnitude, so their product carries the
  // coefficients. With cA = 0.5, cB = -0.4 and Q = 2 the array is multiplied by -0.5 and the
  // prefactor by 0.4, together -0.2.
  if (shell_pair) {
    scale(r->density, record_length(f, lA, lB), c / (std::fabs(c) * Q));
    r->prefactor *= std::fabs(c) * Q;
    r->kind = kPrefactorShellPair;
  } else {
    // Here c and Q cancel between array and prefactor. The product stays free of contraction
    // coefficients, and c only lets the prefactor show how large the pair can become.
    scale(r->density, record_length(f, lA, lB), 1.0 / (c * Q));
    r->prefactor *= c * Q;
    r->kind = kPrefactorClass;
  }
}

// Largest |coefficient| of primitive p over the shells of l in the first
// `sets` coefficient sets.
double class_measure(const AtomicBasisBlock* b, int p, int l, int sets) {
  const double* set[4] = {b->c1, b->c2, b->c3, b->c4};
  double c = 0.0;
  for (int k = 0; k < sets; ++k)
    for (int s = b->fsl[l]; s < b->fsl[l + 1]; ++s) c = std::max(c, std::fabs(set[k][p * b->ns + s]));
  return c;
}

void class_list(const char* who, Form f, PrimitivePair* list, const AtomicBasisBlock* first,
                const AtomicBasisBlock* second, const double* A, const double* B, int count, int lA, int lB) {
  // Tested before the degree, so an empty list never stops the program, whatever its shells.
  if (count <= 0 || list == nullptr) return;
  check_degree(who, lA, lB, kSpec[f].extra);
  Tables T;
  for (int k = 0; k < count; ++k) {
    PrimitivePair* r = list + k;
    const double Q = fill_record(r, f, lA, lB, first->exps[r->prim_a], second->exps[r->prim_b], A, B, T);
    normalise(r, f, lA, lB, Q, class_measure(first, r->prim_a, lA, kSpec[f].sets),
              class_measure(second, r->prim_b, lB, kSpec[f].sets), false);
  }
}

void class_tables(const char* who, Form f, PrimitivePair* const* table, const int32_t* counts,
                  const AtomicBasisBlock* first, const AtomicBasisBlock* second, const double* A, const double* B) {
  for (int lB = 0; lB <= std::min(second->lmax, kPairMaxL); ++lB)
    for (int lA = 0; lA <= std::min(first->lmax, kPairMaxL); ++lA) {
      // The class tables are ten wide with lA running fastest: lA = 1, lB = 2 is entry 21. The
      // factor 10 stays fixed even when a block has a smaller lmax.
      const int k = 10 * lB + lA;
      if (counts[k] > 0) class_list(who, f, table[k], first, second, A, B, counts[k], lA, lB);
    }
}

// The table holds nA * nB + 1 pointers into one contiguous run of records, and the list of pair k
// ends where that of k + 1 begins. With nA = 3, sj = 2 and si = 1 the pair is k = 5, bounded by
// table[5] and table[6].
void shell_pair_lists(const char* who, Form f, PrimitivePair* const* table, const AtomicBasisBlock* first,
                      const AtomicBasisBlock* second, const double* A, const double* B) {
  const int nA = first->ns, nB = second->ns;
  // Equal first and last pointers mean that no pair has records, so the scratch tables need not be
  // allocated.
  if (table[int64_t{nA} * nB] == table[0]) return;
  Tables T;
  for (int si = 0; si < nB; ++si)
    for (int sj = 0; sj < nA; ++sj) {
      const int lA = first->lshell[sj], lB = second->lshell[si];
      const int k = si * nA + sj;
      if (table[k + 1] == table[k]) continue;
      check_degree(who, lA, lB, kSpec[f].extra);
      for (PrimitivePair* r = table[k]; r != table[k + 1]; ++r) {
        const double Q = fill_record(r, f, lA, lB, first->exps[r->prim_a], second->exps[r->prim_b], A, B, T);
        normalise(r, f, lA, lB, Q, first->c1[r->prim_a * nA + sj], second->c1[r->prim_b * nB + si], true);
      }
    }
}

// exp and coef arrays are indexed by the primitive numbers stored in the record, not by its
// position in the list. The result has the shell-pair normalisation, with the signed coefficients
// included.
void explicit_list(const char* who, Form f, PrimitivePair* list, const double* A, const double* B,
                   const double* expA, const double* expB, const double* coefA, const double* coefB, int lA, int lB,
                   int count) {
  if (count <= 0 || list == nullptr) return;
  check_degree(who, lA, lB, kSpec[f].extra);
  Tables T;
  for (int k = 0; k < count; ++k) {
    PrimitivePair* r = list + k;
    const double Q = fill_record(r, f, lA, lB, expA[r->prim_a], expB[r->prim_b], A, B, T);
    normalise(r, f, lA, lB, Q, coefA[r->prim_a], coefB[r->prim_b], true);
  }
}

}  // namespace

void prodbbij(PrimitivePair* const* t, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A,
              const double* B) {
  shell_pair_lists("prodbbij", kPlain, t, f, s, A, B);
}
void prodbbxij(PrimitivePair* const* t, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A,
               const double* B) {
  shell_pair_lists("prodbbxij", kX, t, f, s, A, B);
}
void prodbbhij(PrimitivePair* const* t, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A,
               const double* B) {
  shell_pair_lists("prodbbhij", kH, t, f, s, A, B);
}

void prodLL(PrimitivePair* l, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A, const double* B,
            int n, int lA, int lB) {
  class_list("prodLL", kPlain, l, f, s, A, B, n, lA, lB);
}
void prodxLL(PrimitivePair* l, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A, const double* B,
             int n, int lA, int lB) {
  class_list("prodxLL", kX, l, f, s, A, B, n, lA, lB);
}
void prodxyLL(PrimitivePair* l, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A,
              const double* B, int n, int lA, int lB) {
  class_list("prodxyLL", kXY, l, f, s, A, B, n, lA, lB);
}
// Class measures for this form read c1 and c2 of both blocks.
void prod4LL(PrimitivePair* l, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A, const double* B,
             int n, int lA, int lB) {
  class_list("prod4LL", k4, l, f, s, A, B, n, lA, lB);
}
void prod4xLL(PrimitivePair* l, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A,
              const double* B, int n, int lA, int lB) {
  class_list("prod4xLL", k4X, l, f, s, A, B, n, lA, lB);
}
// Reads all four coefficient sets of both blocks, so c1 to c4 must be present.
void prod44LL(PrimitivePair* l, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A,
              const double* B, int n, int lA, int lB) {
  class_list("prod44LL", k44, l, f, s, A, B, n, lA, lB);
}
void prod44xLL(PrimitivePair* l, const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* A,
               const double* B, int n, int lA, int lB) {
  class_list("prod44xLL", k44X, l, f, s, A, B, n, lA, lB);
}

void prodbbLL(PrimitivePair* const* t, const int32_t* c, const AtomicBasisBlock* f, const AtomicBasisBlock* s,
              const double* A, const double* B) {
  class_tables("prodbbLL", kPlain, t, c, f, s, A, B);
}
void prodbbxLL(PrimitivePair* const* t, const int32_t* c, const AtomicBasisBlock* f, const AtomicBasisBlock* s,
               const double* A, const double* B) {
  class_tables("prodbbxLL", kX, t, c, f, s, A, B);
}
void prodbbhLL(PrimitivePair* const* t, const int32_t* c, const AtomicBasisBlock* f, const AtomicBasisBlock* s,
               const double* A, const double* B) {
  class_tables("prodbbhLL", kH, t, c, f, s, A, B);
}
void prod4bbLL(PrimitivePair* const* t, const int32_t* c, const AtomicBasisBlock* f, const AtomicBasisBlock* s,
               const double* A, const double* B) {
  class_tables("prod4bbLL", k4, t, c, f, s, A, B);
}
void prod4bbxLL(PrimitivePair* const* t, const int32_t* c, const AtomicBasisBlock* f, const AtomicBasisBlock* s,
                const double* A, const double* B) {
  class_tables("prod4bbxLL", k4X, t, c, f, s, A, B);
}

void prodccij(PrimitivePair* list, const double* A, const double* B, const double* expA, const double* expB,
              const double* coefA, const double* coefB, int lA, int lB, int count) {
  explicit_list("prodccij", kPlain, list, A, B, expA, expB, coefA, coefB, lA, lB, count);
}
void prodccxij(PrimitivePair* list, const double* A, const double* B, const double* expA, const double* expB,
               const double* coefA, const double* coefB, int lA, int lB, int count) {
  explicit_list("prodccxij", kX, list, A, B, expA, expB, coefA, coefB, lA, lB, count);
}

// The interaction matrix depends only on p and d, so it is built once and applied to each of the n
// vectors. The input array is not changed.
double qaaij(const double* array, int d, int n, double p) {
  if (n < 1) return 0.0;
  assert(d >= 0 && 2 * d <= kPairMaxBoys);
  const int h = h3(d);
  double* work = arena_alloc<double>(kCubeStride + kCubeSize + 2 * kPairMaxHermite);
  double* f = work;
  double* W = f + kCubeStride;
  double* v = W + kCubeSize;
  double* y = v + kPairMaxHermite;
  double t = 1.0;
  // Orders run to 2d because the matrix element of k and i needs R at the summed index. For p = 2
  // the values start 1, -2/3, 4/5.
  for (int k = 0; k <= 2 * d; ++k) {
    f[k] = t / (2 * k + 1);
    t *= -p;
  }
  const double origin[3] = {0.0, 0.0, 0.0};
  Wint(W, f, origin, 2 * d);
  const int32_t* Kx = cube_offsets();
  double s = 0.0;
  for (int k = 0; k < n; ++k) {
    const double* a = array + int64_t{k} * h;
    copy(v, a, h);
    // The sign (-1)^deg belongs to one side of the form only, so it is applied to the copy v while
    // the final dot product uses the untouched vector.
    wneg(v, d);
    clear(y, h, 0.0);
    Wmul(y, W, v, Kx, h, h);
    // Starting from zero also discards a slightly negative value from rounding, so the square root
    // stays real.
    s = std::max(s, dot(a, y, h));
  }
  arena_free(work);
  return std::sqrt(s);
}

// Works in two passes: the first screens the pairs and writes the records, the second fills the
// arrays once their total length is known. A nonempty result consists of two arena blocks, one
// starting at *list and the other at the density of its first record.
void prodbb(PrimitivePair** list, int32_t* count, const double* A, const double* B, const AtomicBasisBlock* first,
            const AtomicBasisBlock* second, double eps) {
  const double R2 = (A[0] - B[0]) * (A[0] - B[0]) + (A[1] - B[1]) * (A[1] - B[1]) + (A[2] - B[2]) * (A[2] - B[2]);
  // The exponential exp(-mu) falls below eps exactly when mu exceeds -log(eps), about 23 for eps =
  // 1e-10. Without a positive eps the cutoff is a fixed 50.
  const double L0 = eps > 0.0 ? -std::log(eps) : 50.0;
  auto signed_max = [](const AtomicBasisBlock* b, int p) {
    double c = 0.0;
    for (int s = 0; s < b->ns; ++s)
      if (std::fabs(b->c1[p * b->ns + s]) > std::fabs(c)) c = b->c1[p * b->ns + s];
    return c;
  };
  // The branch for a primitive with llow 0 uses the sum of 2l + 1 over degrees 0 to l: for l = 2
  // it is 1 + 3 + 5 = 9, against 5 for a single d shell.
  auto nfun = [](const AtomicBasisBlock* b, int p) {
    const int l = b->lhigh[p];
    return b->llow[p] != 0 || l == 0 ? 2 * l + 1 : (l + 1) * (l + 1);
  };
  // One record more than the largest possible count leaves room for the end marker.
  PrimitivePair* rec = arena_alloc<PrimitivePair>(int64_t{first->np} * second->np + 1);
  int64_t n = 0;
  for (int q = 0; q < second->np; ++q) {
    const double cB = signed_max(second, q);
    for (int pa = 0; pa < first->np; ++pa) {
      const double a = first->exps[pa], b = second->exps[q], p = a + b;
      const double mu = a * b * R2 / p;
      if (mu > L0) continue;
      const double K = 2.0 * 17.493418327624862 * std::exp(-mu) / (p * std::sqrt(p));
      const double cA = signed_max(first, pa);
      // A zero product must go even when eps is zero, because the scaling below divides by it.
      if (cA * cB == 0.0 || std::fabs(cA * cB * K) < eps) continue;
      PrimitivePair* r = rec + n++;
      r->p = p;
      r->prefactor = K;
      for (int k = 0; k < 3; ++k) r->centre[k] = (a * A[k] + b * B[k]) / p;
      r->density_max = 1.0;
      r->L = first->lhigh[pa] + second->lhigh[q];
      r->prim_a = pa;
      r->prim_b = q;
      r->kind = kPrefactorBare;
    }
  }
  *count = static_cast<int32_t>(n);
  if (n == 0) {
    arena_free(rec);
    *list = nullptr;
    return;
  }
  *list = rec;
  int64_t total = 0;
  for (int64_t k = 0; k < n; ++k)
    total += int64_t{nfun(first, rec[k].prim_a)} * nfun(second, rec[k].prim_b) * h3(rec[k].L);
  double* h = arena_alloc<double>(total);
  double* at = h;
  for (int64_t k = 0; k < n; ++k) {
    // Density and potential start out sharing the same storage, so writing through one changes the
    // other.
    rec[k].density = rec[k].potential = at;
    at += int64_t{nfun(first, rec[k].prim_a)} * nfun(second, rec[k].prim_b) * h3(rec[k].L);
  }
  // The extra record marks the end of the arrays, so the length of any record is the difference
  // between the next density pointer and its own.
  rec[n].density = at;
  Tables T;
  MonomialDegrees Lx;
  const int32_t* Ixyz;
  initLxyz(&Lx, &Ixyz, nullptr);
  for (int64_t k = 0; k < n; ++k) {
    PrimitivePair* r = rec + k;
    const int pa = r->prim_a, q = r->prim_b;
    const int la1 = first->lhigh[pa], lb1 = second->lhigh[q];
    check_degree("prodbb", la1, lb1, 0);
    // These lower limits must follow the same rule as nfun, or the blocks written would not fill
    // the space reserved for the record.
    const int la0 = first->llow[pa] != 0 || la1 == 0 ? la1 : 0;
    const int lb0 = second->llow[q] != 0 || lb1 == 0 ? lb1 : 0;
    const double a = first->exps[pa], b = second->exps[q];
    // Tables built for the highest degrees contain all lower powers too, so one set serves every
    // lA, lB block of the record.
    for (int d = 0; d < 3; ++d) xxcoef(T.t[kE][d], la1, lb1, A[d] - r->centre[d], B[d] - r->centre[d], a + b);
    // Each block has the length for the record's full degree, even where lA + lB is smaller. With
    // degrees up to 2 and 1 the s-s block still takes h3(3) doubles, and the unused ones remain
    // zero because daaij clears its output.
    const int hd = h3(r->L);
    double* out = r->density;
    for (int lB = lb0; lB <= lb1; ++lB)
      for (int lA = la0; lA <= la1; ++lA) {
        daaij(out, T.t[kE][0], T.t[kE][1], T.t[kE][2], Ixyz, Lx, hd, lA, lB);
        out += int64_t{2 * lA + 1} * (2 * lB + 1) * hd;
      }
    const int nvec = nfun(first, pa) * nfun(second, q);
    // One Q covers all blocks of the record, so the relative sizes of the different lA, lB blocks
    // survive the scaling.
    double Q = qaaij(r->density, r->L, nvec, a + b);
    if (!(Q > 0.0)) Q = 1.0;
    const double c = signed_max(first, pa) * signed_max(second, q);
    scale(r->density, int64_t{nvec} * hd, 1.0 / (c * Q));
    r->prefactor *= c * Q;
    r->kind = kPrefactorClass;
  }
}

}  // namespace qv
