// MP4 of the benches from explicit amplitudes: t = (Fvo, R) / D first
// order, S = V t the singles and doubles of the perturbation on it, u = S / D
// second order; E(2)k = <source|t>, E(3)k = <S|t>, E(4)k = <S|u> for the
// singles and doubles, E(4)3 from the triples of V t formed on the fly,
// E(4)4 = <Q(t, t; R)|t> (or the direct quadruples sum), E(4)r = -E(2) <t|t>.
// V holds the two-electron part and the Fvo coupling: the H.T kernels run
// without their Foo and Fvv terms. Scalar products of the spin case (spin
// orbitals 1/4 on doubles, unrestricted 1/4 on the same-spin doubles,
// restricted rci_S1, rci_S2).
// Tests: tests/decks/correlation/*_bench_*_mp4*.in (peer energies; the
// three spin cases and the two quadruples forms agree).
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_energy.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/unrestricted_blocks.hpp"
#include "correlation/mo_methods/perturbation.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Flushed line by line, so the energies already found stay visible if a later and longer step
// stops the run.
void line(const char* label, double e) {
  std::printf(" %s=%14.10lf\n", label, e);
  std::fflush(stdout);
}

// The nine blocks in the order Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv.
void sizes9(int64_t* b, int No, int Nv) {
  // The dimensions are widened before they are multiplied: Nv = 216 already gives Nv^4 =
  // 2176782336, past the 32-bit range. The callers take the singles length from entry 1 and the
  // doubles length from entry 5.
  const int64_t o = No, v = Nv, L = o * o * v * v;
  const int64_t s[9] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, L, L, v * v * v * o, v * v * v * v};
  for (int k = 0; k < 9; ++k) b[k] = s[k];
}

// The energies after E(2)1 .. E(4)2 and the pieces E(4)3, E(4)4 given.
double close_fourth_order(double e2, double e3, double e41, double e42, double e43, double e44, double n) {
  // The renormalisation term has the sign opposite to E(2): with e2 = -0.2 and <t|t> = 0.05 it is
  // +0.01. It is printed as a piece of its own and is part of the E(4) line.
  line("E(4)3", e43);
  line("E(4)4", e44);
  line("E(4)r", -e2 * n);
  const double e4 = e41 + e42 + e43 + e44 - e2 * n;
  line("E(4) ", e4);
  // The returned value is the sum of the second, third and fourth orders, not the fourth alone.
  return ic_finite("MP4", e2 + e3 + e4);
}

// Spin orbitals; direct: the quadruples by the direct sum.
double spin_orbital(const char* const in[9], int No, int Nv, bool direct) {
  std::printf("\n MP4:\n");
  std::fflush(stdout);
  int64_t b[9];
  sizes9(b, No, Nv);
  const int64_t n1 = b[1], L = b[5];
  // Nine integral blocks, then three pairs of singles and doubles at 9 to 14: t, S and u, each
  // pair with the singles first.
  int64_t sizes[15];
  for (int k = 0; k < 9; ++k) sizes[k] = b[k];
  for (int k = 0; k < 3; ++k) sizes[9 + 2 * k] = n1, sizes[10 + 2 * k] = L;
  double* p[15];
  double* w = arena_carve(p, 15, [&](int k) { return sizes[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * b[k]);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Ro = p[3], *Rvo = p[4], *R = p[5], *Rr = p[6], *R3 = p[7],
               *R4 = p[8];
  double *t1 = p[9], *t2 = p[10], *S1 = p[11], *S2 = p[12], *u1 = p[13], *u2 = p[14];
  // The antisymmetric doubles are stored in full, so each distinct amplitude appears four times,
  // as ab or ba with ij or ji; the factor 1/4 counts it once.
  auto d2 = [&](const double* x, const double* y) { return 0.25 * dot(x, y, L); };
  clear(t1, n1, 0.0);
  clear(t2, L, 0.0);
  sci_T1(t1, Fvo, Foo, Fvv, 0.0, No, Nv);
  sci_T2(t2, R, Foo, Fvv, 0.0, No, Nv);
  // <t|t> is taken over singles and doubles together and kept until the end, where it scales the
  // renormalisation term.
  const double n = dot(t1, t1, n1) + d2(t2, t2);
  // The singles part vanishes when Fvo is zero, since Fvo is both the source of t1 and the left
  // side of this product.
  const double e21 = dot(Fvo, t1, n1), e22 = d2(R, t2), e2 = e21 + e22;
  line("E(2)1", e21);
  line("E(2)2", e22);
  line("E(2) ", e2);
  // Each of S1 and S2 is the sum of two kernel calls, one from the singles and one from the
  // doubles of t, so both must start from zero.
  clear(S1, n1, 0.0);
  clear(S2, L, 0.0);
  // The null pointers stand for Foo and Fvv: these belong to the zeroth order, which the
  // denominators of t and u already carry, and would be counted twice in S.
  sci_H1T1(S1, t1, nullptr, nullptr, Rr, No, Nv);
  sci_H1T2(S1, t2, Fvo, Rvo, R3, No, Nv);
  sci_H2T1(S2, t1, Fvo, Rvo, R3, No, Nv);
  sci_H2T2_lanes(S2, t2, nullptr, nullptr, Ro, Rr, R4, No, Nv);
  // The split follows the left side: E(3)1 also holds what the doubles feed into the singles
  // through sci_H1T2, and E(3)2 what the singles feed into the doubles.
  const double e31 = dot(S1, t1, n1), e32 = d2(S2, t2), e3 = e31 + e32;
  line("E(3)1", e31);
  line("E(3)2", e32);
  line("E(3) ", e3);
  clear(u1, n1, 0.0);
  clear(u2, L, 0.0);
  // The step that made t from the sources now makes u from S, so E(4)1 and E(4)2 need no further
  // integrals.
  sci_T1(u1, S1, Foo, Fvv, 0.0, No, Nv);
  sci_T2(u2, S2, Foo, Fvv, 0.0, No, Nv);
  const double e41 = dot(S1, u1, n1), e42 = d2(S2, u2);
  line("E(4)1", e41);
  line("E(4)2", e42);
  double e43 = 0.0, e44 = 0.0;
  // The triples start from t, not from u or S, so this call does not depend on the second-order
  // step above.
  sci_E3(t1, t2, Fvo, Foo, Fvv, R, Rvo, R3, &e43, No, Nv);
  if (direct) {
    sci_E4(t2, R, Foo, Fvv, &e44, No, Nv);
  } else {
    // S2 is used again for the quadruples product. That is allowed only here, after E(3)2, u2 and
    // E(4)2 have taken what they need from the old contents.
    clear(S2, L, 0.0);
    sci_H2T22_lanes(S2, t2, t2, R, 1.0, No, Nv);
    e44 = d2(S2, t2);
  }
  const double ec = close_fourth_order(e2, e3, e41, e42, e43, e44, n);
  arena_free(w);
  return ec;
}

}  // namespace

// Quadruples through the product Q(t, t; R); the sum of the orders goes to the caller.
void s_E4_n7(const char* const in[9], double* E, int No, int Nv) { *E = spin_orbital(in, No, Nv, false); }

// Quadruples by the direct sum; the results are printed only and E is left as it was.
void s_E4_n8(const char* const in[9], double* /*E*/, int No, int Nv) { spin_orbital(in, No, Nv, true); }

void r_E4(const char* const in[9], const char* const D[9], double* E, int No, int Nv) {
  std::printf("\n MP4:\n");
  std::fflush(stdout);
  int64_t b[9];
  sizes9(b, No, Nv);
  const int64_t n1 = b[1], L = b[5];
  // Each block followed by its density (zero), then t, S, u.
  int64_t sizes[24];
  // Block k lies at p[2k] and its density at p[2k + 1], so the integral pointers below take the
  // even entries up to 16; t, S and u follow from 18.
  for (int k = 0; k < 9; ++k) sizes[2 * k] = sizes[2 * k + 1] = b[k];
  for (int k = 0; k < 3; ++k) sizes[18 + 2 * k] = n1, sizes[19 + 2 * k] = L;
  double* p[24];
  double* w = arena_carve(p, 24, [&](int k) { return sizes[k]; });
  for (int k = 0; k < 9; ++k) {
    disk_read(in[k], 0, p[2 * k], 8 * b[k]);
    clear(p[2 * k + 1], b[k], 0.0);
  }
  const double *Foo = p[0], *Fvo = p[2], *Fvv = p[4], *Ro = p[6], *Rvo = p[8], *R = p[10], *Rr = p[12], *R3 = p[14],
               *R4 = p[16];
  double *t1 = p[18], *t2 = p[19], *S1 = p[20], *S2 = p[21], *u1 = p[22], *u2 = p[23];
  // The closed-shell weights lie inside rci_S1 and rci_S2, so unlike the spin-orbital products
  // these carry no factor here. Energies and the norm must all go through them.
  auto d1 = [&](const double* x, const double* y) {
    double s = 0.0;
    rci_S1(x, y, &s, No, Nv);
    return s;
  };
  auto d2 = [&](const double* x, const double* y) {
    double s = 0.0;
    rci_S2(x, y, &s, No, Nv);
    return s;
  };
  clear(t1, n1, 0.0);
  clear(t2, L, 0.0);
  rci_T1(t1, Fvo, Foo, Fvv, 0.0, No, Nv);
  rci_T2(t2, R, Foo, Fvv, 0.0, No, Nv);
  const double n = d1(t1, t1) + d2(t2, t2);
  const double e21 = d1(Fvo, t1), e22 = d2(R, t2), e2 = e21 + e22;
  line("E(2)1", e21);
  line("E(2)2", e22);
  line("E(2) ", e2);
  clear(S1, n1, 0.0);
  clear(S2, L, 0.0);
  // The restricted kernels take R beside Rr, where the spin-orbital ones take Rr alone. Both
  // blocks have the same length, so exchanging them would not be caught by the compiler.
  rci_H1T1(S1, t1, nullptr, nullptr, Rr, R, No, Nv);
  rci_H1T2(S1, t2, Fvo, Rvo, R3, No, Nv);
  rci_H2T1(S2, t1, Fvo, Rvo, R3, No, Nv);
  rci_H2T2(S2, t2, nullptr, nullptr, Ro, Rr, R, R4, No, Nv);
  const double e31 = d1(S1, t1), e32 = d2(S2, t2), e3 = e31 + e32;
  line("E(3)1", e31);
  line("E(3)2", e32);
  line("E(3) ", e3);
  clear(u1, n1, 0.0);
  clear(u2, L, 0.0);
  rci_T1(u1, S1, Foo, Fvv, 0.0, No, Nv);
  rci_T2(u2, S2, Foo, Fvv, 0.0, No, Nv);
  // To be taken before S2 is cleared below for the quadruples.
  const double e41 = d1(S1, u1), e42 = d2(S2, u2);
  line("E(4)1", e41);
  line("E(4)2", e42);
  double e43 = 0.0;
  rci_E3(t1, t2, Fvo, Foo, Fvv, R, Rvo, R3, &e43, No, Nv);
  // S2 now receives the quadruples product instead of the linear one; its contraction with t2
  // gives E(4)4.
  clear(S2, L, 0.0);
  rci_H2T22(S2, t2, t2, R, 1.0, No, Nv);
  const double e44 = d2(S2, t2);
  *E = close_fourth_order(e2, e3, e41, e42, e43, e44, n);
  for (int k = 0; k < 9; ++k) disk_write(D[k], 0, p[2 * k + 1], 8 * b[k]);
  arena_free(w);
}

void u_E4(const char* const in[27], double* E, int Noa, int Nob, int Nva, int Nvb) {
  std::printf("\n MP4:\n");
  std::fflush(stdout);
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // Lengths of one amplitude set: alpha singles, beta singles, alpha-alpha, beta-beta and
  // alpha-beta doubles. t, S and u each follow this order, and the lambdas below index by it.
  const int64_t v5[5] = {va * oa, vb * ob, va * va * oa * oa, vb * vb * ob * ob, va * vb * oa * ob};
  int64_t sizes[27 + 15];
  // Gives the lengths of the 27 input blocks; the 15 amplitude arrays come after them, set v
  // starting at 27 + 5 v.
  uci_in_sizes(sizes, Noa, Nob, Nva, Nvb);
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 5; ++k) sizes[27 + 5 * v + k] = v5[k];
  double* p[42];
  double* w = arena_carve(p, 42, [&](int k) { return sizes[k]; });
  for (int k = 0; k < 27; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
  const double *Fooa = p[0], *Foob = p[1], *Fvoa = p[2], *Fvob = p[3], *Fvva = p[4], *Fvvb = p[5];
  // R skips the six Fock blocks, so R[k] is input k + 6: the doubles sources R[7], R[8] and R[9]
  // are inputs 13, 14 and 15.
  const double* const* R = p + 6;
  double* const* t = p + 27;
  double* const* S = p + 32;
  double* const* u = p + 37;
  auto d1 = [&](const double* const* x, const double* const* y) {
    return dot(x[0], y[0], v5[0]) + dot(x[1], y[1], v5[1]);
  };
  // The same-spin blocks hold each distinct amplitude four times and take 1/4. The alpha-beta
  // block holds it once and takes 1: in spin orbitals its four arrangements times 1/4 give the
  // same weight.
  auto d2 = [&](const double* const* x, const double* const* y) {
    return 0.25 * dot(x[2], y[2], v5[2]) + 0.25 * dot(x[3], y[3], v5[3]) + dot(x[4], y[4], v5[4]);
  };
  // Serves both orders: x becomes t from the sources and later u from S. All five arrays of x are
  // cleared first, so x must not be the set that supplies the right sides.
  auto update = [&](double* const* x, const double* g1a, const double* g1b, const double* g2aa, const double* g2bb,
                    const double* g2ab) {
    for (int k = 0; k < 5; ++k) clear(x[k], v5[k], 0.0);
    uci_T1(x[0], x[1], g1a, g1b, Fooa, Foob, Fvva, Fvvb, 0.0, Noa, Nob, Nva, Nvb);
    uci_T2(x[2], x[3], x[4], g2aa, g2bb, g2ab, Fooa, Foob, Fvva, Fvvb, 0.0, Noa, Nob, Nva, Nvb);
  };
  update(t, Fvoa, Fvob, R[7], R[8], R[9]);
  // The sources laid out in the order of an amplitude set, so that d1 and d2 can take them as the
  // left side.
  const double* source[5] = {Fvoa, Fvob, R[7], R[8], R[9]};
  const double n = d1(t, t) + d2(t, t);
  const double e21 = d1(source, t), e22 = d2(source, t), e2 = e21 + e22;
  line("E(2)1", e21);
  line("E(2)2", e22);
  line("E(2) ", e2);
  for (int k = 0; k < 5; ++k) clear(S[k], v5[k], 0.0);
  // Four nulls here and in uci_H2T2, for the occupied and virtual Fock blocks of the two spins,
  // left out as in the other spin cases.
  uci_H1T1(S[0], S[1], t[0], t[1], nullptr, nullptr, nullptr, nullptr, R[10], R[11], R[9], Noa, Nob, Nva, Nvb);
  uci_H1T2(S[0], S[1], t[2], t[3], t[4], Fvoa, Fvob, R[3], R[4], R[5], R[6], R[14], R[15], R[16], R[17], Noa, Nob,
           Nva, Nvb);
  uci_H2T1(S[2], S[3], S[4], t[0], t[1], Fvoa, Fvob, R[3], R[4], R[5], R[6], R[14], R[15], R[16], R[17], Noa, Nob, Nva,
           Nvb);
  uci_H2T2(S[2], S[3], S[4], t[2], t[3], t[4], nullptr, nullptr, nullptr, nullptr, R[0], R[1], R[2], R[10], R[11],
           R[12], R[13], R[9], R[18], R[19], R[20], Noa, Nob, Nva, Nvb);
  const double e31 = d1(S, t), e32 = d2(S, t), e3 = e31 + e32;
  line("E(3)1", e31);
  line("E(3)2", e32);
  line("E(3) ", e3);
  // S must still hold the linear products here; its doubles are overwritten once E(4)2 is taken.
  update(u, S[0], S[1], S[2], S[3], S[4]);
  const double e41 = d1(S, u), e42 = d2(S, u);
  line("E(4)1", e41);
  line("E(4)2", e42);
  double e43 = 0.0;
  uci_E3(t[0], t[1], t[2], t[3], t[4], Fvoa, Fvob, Fooa, Foob, Fvva, Fvvb, R[7], R[8], R[9], R[3], R[4], R[5], R[6],
         R[14], R[15], R[16], R[17], &e43, Noa, Nob, Nva, Nvb);
  // Only the doubles entries 2 to 4 are cleared and refilled. The singles of S keep their old
  // values, which does no harm because d2 does not read them.
  for (int k = 2; k < 5; ++k) clear(S[k], v5[k], 0.0);
  uci_H2T22(S[2], S[3], S[4], t[2], t[3], t[4], 1.0, t[2], t[3], t[4], R[7], R[8], R[9], Noa, Nob, Nva, Nvb);
  const double e44 = d2(S, t);
  *E = close_fourth_order(e2, e3, e41, e42, e43, e44, n);
  arena_free(w);
}

}  // namespace qv
