// Shared inner work of the Coulomb kernels (not an entry point of the folder):
// the scratch block of one call, the auxiliary sequence of the operator, and
// the contraction of packed Hermite arrays through the HermiteCube with the
// parity sign of the ket side folded in, so that no input array is changed.
//
// A Coulomb value between Hermite distributions E (bra, centre P) and F
// (ket, centre Q) is sum_t,t' E(t) (-1)^deg(t') F(t') R_(t+t')(P - Q). One
// side is contracted with the cube into rows of the other side's length
// (side_values), then dotted with that side's arrays (dot_rows).
#pragma once
#include <cmath>
#include <cstdint>

#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"
#include "molecule/molecule_basis/basis_block.hpp"

namespace qv {

// 1/(2 pi^(5/2)), pi^(-3/2), 2 pi^(5/2).
constexpr double kInvTwoPi52 = 0.028582178201868143;
constexpr double kInvPi32 = 0.17958712212516656;
constexpr double kTwoPi52 = 34.986836655249725;

// Contracted shells of angular momentum l on an atom (0 above its lmax).
inline int shell_count(const AtomicBasisBlock* b, int l) { return l >= 0 && l <= b->lmax ? b->nsl[l] : 0; }
// First-set coefficients of primitive p in the shells of l: element k is
// shell fsl[l] + k (only valid when shell_count(b, l) > 0).
inline const double* coef_row(const AtomicBasisBlock* b, int p, int l) {
  return b->c1 + int64_t{p} * b->ns + b->fsl[l];
}

// Row length of the contraction arrays for degree L: h3(L) rounded up to 4.
constexpr int hermite_ld(int L) { return (h3(L) + 3) & ~3; }

// One arena block: 41 Boys values, the HermiteCube, then work doubles
// (32-byte aligned). Released when the object goes out of scope. With an
// order below 40 only the part of the cube that values up to that total
// degree reach is taken (order 9 needs a fifth of it); quartet_cube asserts
// that it is asked for no more.
struct CoulombScratch {
  double* block;
  double* boys;
  double* cube;
  double* work;
  int order;
  explicit CoulombScratch(int64_t work_doubles, int max_order = kHermiteMaxDegree);
  ~CoulombScratch();
  CoulombScratch(const CoulombScratch&) = delete;
  CoulombScratch& operator=(const CoulombScratch&) = delete;
};

// Auxiliary sequence F[0..n] of the operator for reduced exponent alpha,
// squared distance R2 and scale s: att null, Fint; w_full != 0, F2int with
// weights s w_full and s w_erf; w_full = 0, Fint at the attenuated exponent
// alpha omega2/(alpha + omega2) times s w_erf.
void coulomb_boys(double* F, int n, double R2, double alpha, double s, const CoulombAttenuation* att);

// The cube of a bra and a ket record for the operator, up to order n (with
// Q = P_bra - P_ket); false, and nothing computed, when the quartet is
// screened: threshold >= sqrt(alpha) K_bra K_ket/(2 pi^(5/2)).
bool quartet_cube(const CoulombScratch& w, const PrimitivePair& bra, const PrimitivePair& ket, int n,
                  const CoulombAttenuation* att, Threshold threshold);

// quartet_cube in two steps, for callers with work to do between the screen
// and the cube: quartet_kept is its screen (false: screened), and kept_cube
// makes the cube of a quartet the screen kept, from the screen's reduced
// exponent and scale.
struct QuartetScale {
  double alpha, s;
};
// Inline: the class kernels test every primitive quartet, most of them cheap.
inline bool quartet_kept(const PrimitivePair& bra, const PrimitivePair& ket, Threshold threshold, QuartetScale* scale) {
  scale->alpha = bra.p * ket.p / (bra.p + ket.p);
  scale->s = kInvTwoPi52 * bra.prefactor * ket.prefactor;
  return !(threshold.value >= std::fabs(std::sqrt(scale->alpha) * scale->s));
}
void kept_cube(const CoulombScratch& w, const PrimitivePair& bra, const PrimitivePair& ket, int n,
               const CoulombAttenuation* att, const QuartetScale& scale);

// The same for two records of the pair-list kernels (no attenuation),
// whose screen keeps a tie: false, and nothing computed, when threshold >
// sqrt(alpha) K_bra K_ket/(2 pi^(5/2)).
bool record_cube(const CoulombScratch& w, const PrimitivePair& bra, const PrimitivePair& ket, int n,
                 double threshold);

// Which index carries the parity sign (-1)^deg: the source arrays or the
// destination terms.
enum class Parity { kSource, kDestination, kNone };

// The row slices of the row-block kernels (apply, weigh_add): block(t0)
// with block a template <int R, int V> callable that runs the rows, R at a
// time, over terms t0 <= t < t0 + 4 V of rows of ld terms (a multiple of 4).
// Rows of up to twenty terms are taken whole, so that each source value is
// loaded and broadcast once per row rather than once per slice: eight rows of
// four terms, four of eight or twelve, two of sixteen or twenty at a time;
// longer rows in slices of twenty and sixteen, then eight and four. Inlined
// into the callers' processor clones.
template <class Block>
[[gnu::always_inline]] inline void by_row_slices(int ld, Block&& block) {
  switch (ld) {
    case 4:
      block.template operator()<8, 1>(0);
      return;
    case 8:
      block.template operator()<4, 2>(0);
      return;
    case 12:
      block.template operator()<4, 3>(0);
      return;
    case 16:
      block.template operator()<2, 4>(0);
      return;
    case 20:
      block.template operator()<2, 5>(0);
      return;
    default:
      break;
  }
  int t = 0;
  for (; t + 20 <= ld && ld - t != 24 && ld - t != 32; t += 20) block.template operator()<2, 5>(t);
  for (; t + 16 <= ld; t += 16) block.template operator()<2, 4>(t);
  if (t + 8 <= ld) {
    block.template operator()<4, 2>(t);
    t += 8;
  }
  if (t < ld) block.template operator()<8, 1>(t);
}

// Doubles of work that side_values needs for these degrees.
int64_t side_work(int Ls, int Ld);

// A[i hermite_ld(Ld) + t] = sum over ts < h3(Ls) of sgn E_i(ts) R[Kx t + Kx ts]
// for t < h3(Ld), zero up to the padded row length; E_i = src + i stride;
// sgn the parity of ts or t as chosen. A is overwritten, or added to when
// accumulate is set (its padding stays zero).
void side_values(double* A, const double* cube, const double* src, int64_t stride, int n, int Ls, int Ld,
                 Parity parity, double* work, bool accumulate = false);

// side_values in steps, for a caller that uses one cube for both directions
// of a pair of equal degrees: gather_side fills G (side_work(Ls, Ld)
// doubles) with the matrix side_values would gather for n rows and returns
// true, or returns false (nothing done) where side_values would not gather;
// flip_parity moves G's parity sign from the source index to the
// destination index or back (exact sign flips); apply_side makes the rows
// from G as side_values does, to the bit.
bool gather_side(double* G, const double* cube, int n, int Ls, int Ld, Parity parity);
// c[t] = sgn R[Kx t] for t < h3(Ld), zero to hermite_ld(Ld): the matrix of
// gather_side for a source of degree 0, whatever the row count.
void cube_column(double* c, const double* cube, int Ld, Parity parity);
void flip_parity(double* G, int Ls, int Ld);
void apply_side(double* A, const double* G, const double* src, int64_t stride, int n, int Ls, int Ld,
                bool accumulate = false);

// A[i ld + t] = sum over k < nterm of src[i stride + k] G[k ld + t] for i < n
// and t < ld (a multiple of 4), the sum formed in increasing k; added to A
// when accumulate is set.
void combine_rows(double* A, const double* G, int ld, const double* src, int64_t stride, int n, int nterm,
                  bool accumulate = false);

// A[i ld + t] = sum over k in [beg[i], beg[i+1]) of coef[k] G[pos[k] ld + t]
// for i < n and t < ld (a multiple of 4), the sum formed in increasing k (a
// row without terms gives zero); added to A when accumulate is set.
void combine_listed(double* A, const double* G, int ld, const double* coef, const int32_t* pos, const int32_t* beg,
                    int n, bool accumulate = false);

// combine_listed's sums continued from what A holds: A[i ld + t] plus each
// coef[k] G[pos[k] ld + t] in turn, increasing k, as if A's value had been
// the first term of the sum (a second call continues the first exactly).
void continue_listed(double* A, const double* G, int ld, const double* coef, const int32_t* pos, const int32_t* beg,
                     int n);

// P[i ld + t] = v_i[t] for t < h3(L), zero to ld = hermite_ld(L); v_i = v + i stride.
void pad_rows(double* P, const double* v, int64_t stride, int n, int L);

// out[i sa + j sb] = dot of row i of A (na rows) and row j of B (nb rows), ld
// terms; added to out when accumulate is set.
void dot_rows(double* out, int64_t sa, int64_t sb, const double* A, int na, const double* B, int nb, int ld,
              bool accumulate = false);

// Y[j ld + t] = sum over k < nk of D[j + nj k] X[k ld + t] (ld terms), Y overwritten;
// with transposed != 0 the weight is D[k + nk j].
void weigh_rows(double* Y, const double* D, const double* X, int nj, int nk, int ld, int transposed);

// p[i] += sum over k < nterm of (-1)^deg(k) coef[k] cube[Kx i + Kx k], i < count;
// work holds nterm doubles. coef is only read.
void wmul_flipped(double* p, const double* cube, const double* coef, int count, int nterm, double* work);

}  // namespace qv
