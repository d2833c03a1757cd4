// CCSDSD, spin orbitals. The ground state in coefficient form: T1, T2 the
// singles and doubles coefficients of e^T|0> (T2 holding 1/2 T1^T1), its
// triples T1^T2 - 1/3 T1^T1^T1 and quadruples 1/2 T2^T2 - 1/6 (T1^T1)^2 fixed
// by them; R the singles and doubles projections of H e^T, E their quotient,
// T += (R - E T) / D, over a DIIS ring of the last 16 passes from the first pass
// whose |R| rises or falls by less than a tenth. An excited state: X = (X1, X2)
// with the coefficients of X e^T, (X1, X2 + T1^X1, T1^X2 + X1^T2, T2^L2 - 1/3
// (T1^T1)^(T1^X1)), sigma the singles and doubles projections of H X e^T less
// T <0|H|C> (C = (X1, L2)), w = <C|sigma> / <C|C>, r = sigma - w C, then DIIS
// over the last five (X, r) and X += r / D. Without the reference row's term a
// state of the ground state's symmetry would not be a state of the CCSD
// Jacobian (the states of two electrons not the full CI). The
// factorised driver reaches the triples and quadruples through the product
// kernels, the _n8 driver forms them. Inner products weigh the doubles 1/4
// (each distinct pair once).
// The unrestricted driver runs the factorised steps over alpha and beta
// blocks, its alpha-beta doubles stored once and weighted 1; where its DIIS
// steps stall at the pass limit (the water cation's fifth at 5e-4, NH2's
// eighth creeping at 1.3e-5), the state is taken by state_settled's
// subspace iteration over C, the states found held in it; both spin cases
// take it for the root of a state of mostly doubles (lower_states). The
// unrestricted subspace iterations keep their corrections on the same-spin
// pairs a < b, i < j (antisymmetric_pairs): the other elements have roots
// of their own far below the states. Their
// check that no lower state was missed also takes one joint subspace over
// the states found and the unit doubles of low pair energy they hardly hold
// (joint_states), whose roots lead to the states of mostly doubles no CIS
// root reaches (C2's pair at -0.07962 and its -0.07795, -0.05615, -0.03099);
// the unrestricted check also follows a Ritz vector of it that overlaps a
// state found but lies a quarter or more off them (split: triplet HCl's
// near-degenerate pair at 0.50990, 0.50994). Near its threshold a state's
// subspace iteration takes the refined vector (state_subspace.cpp): the
// Ritz vector of N2+'s 61st root at 1.80 A did not settle.
// The closed-shell driver solves one state on r_ECCSD's coefficients, its right
// and left vectors over the cluster doubles T2 - T1 T1, then the state's
// densities and the source of the ground state's response (r_E1CCSD); its
// check takes the joint subspace too, over the singlet unit doubles, so that
// state k is the k-th singlet with those of mostly doubles counted.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (two electrons,
// where CCSD and its excited states are the full CI; the two forms agree on
// three; the unrestricted states are those of spin orbitals at the
// reference's spin projection; the closed-shell densities are derivatives
// of the state's energy), tests/decks/correlation/[rsu]_bench_*ccsdsd*.in.
#include "correlation/in_core/ccsdsd_drivers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/cubic_singles_terms.hpp"
#include "correlation/amplitude_terms/density_products.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/diis_ring.hpp"
#include "correlation/in_core/doubles_starts.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/state_diis.hpp"
#include "correlation/in_core/state_subspace.hpp"
#include "correlation/in_core/unrestricted_blocks.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/residual_stall.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kGroundPasses = 128, kStatePasses = 128, kStore = 5;
// The ground state's DIIS ring (kStallRing, diis_ring.hpp) opens where |R|
// rises or falls by less than a tenth in a pass (residual_stalls, window 1,
// a ratio above kGroundCreep); its passes are plain Jacobi steps until then
// (the closed-shell ones, DIIS steps from the first, at their limit). At
// 0.9 a pass 128 passes take |R| down 1.4e-6 only, short of the threshold
// from a first |R| of 1e-2 or more. Over a spin-contaminated UHF the passes
// creep: SH at 2.40 A (<S^2> 1.67) at 0.985 a pass, SiH at 2.30 A at 0.94,
// triplet HNC at 1.70 A, BO at 1.70 A; a ring opened at the limit instead
// barely moves SiH (its residuals one direction, the others dropped by
// diiseq). The passes of every deck and bench molecule that converge fall
// by 0.87 a pass at most (N2+ at 1.80 A; C2 0.79, water 0.56).
constexpr double kGroundCreep = 0.9;
// The spin-orbital states' limit (H2O2's eighteenth excited state is at g
// 3.5e-6 after 128 passes; its 21 lowest all converge within 1024).
constexpr int kSpinStatePasses = 1024;
// The joint subspace of the lowest-states check (joint_states): its
// passes and the residual its Ritz vectors stop at, starts for the states'
// own iteration.
constexpr int kJointPasses = 32;
constexpr double kJointLoose = 1e-3;
// The rounds of the unrestricted states' joint subspace after states
// replaced those of the CIS roots.
constexpr int kJointRounds = 3;
// The levels of unit doubles it starts from for n states, by pair energy
// (pair_energies): max(kGuardMargin, n / 2).
int joint_levels(int n) { return std::max(kGuardMargin, n / 2); }
// The pairs a state's ring widens to when it restarts (state_diis).
constexpr int kWide = 16;
// A state's energy, a quotient of the non-symmetric Jacobian on one side,
// errs to first order in its residual: 1e-6 left the eighth decimal off by
// one or two units; 1e-7 prints what 1e-8 does at a fraction of the cost.
constexpr double kGroundConverged = 1e-8, kStateConverged = 1e-7;
// A state of the check lower than the highest asked by more than this was missed.
constexpr double kStateMissed = 1e-6;

struct Blocks {
  double *Foo, *Fvo, *Fvv, *Roooo, *Rvooo, *Rvvoo, *Rvovo, *Rvvvo, *Rvvvv;
};

// Singles then doubles, L = Ns + Nd doubles.
struct Amplitudes {
  int64_t Ns, Nd;
  double dot(const double* x, const double* y) const {
    return qv::dot(x, y, Ns) + 0.25 * qv::dot(x + Ns, y + Ns, Nd);
  }
};

// G1 += H1T1(Y1) + H1T2(Y2), G2 += H2T1(Y1) + H2T2(Y2).
void connected(const Blocks& b, double* G, const double* Y1, const double* Y2, int64_t Ns, int No, int Nv) {
  sci_H1T1(G, Y1, b.Foo, b.Fvv, b.Rvovo, No, Nv);
  sci_H1T2(G, Y2, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
  sci_H2T1(G + Ns, Y1, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
  sci_H2T2_lanes(G + Ns, Y2, b.Foo, b.Fvv, b.Roooo, b.Rvovo, b.Rvvvv, No, Nv);
}

// The orbital-energy diagonal of the corrections: e_a - e_i over the Ns
// singles, e_a + e_b - e_i - e_j over the doubles after them (L in all).
std::vector<double> orbital_diagonal(const Blocks& b, int64_t o, int64_t v, int64_t Ns, int64_t L) {
  std::vector<double> diagonal(L);
  for (int64_t i = 0; i < o; ++i)
    for (int64_t a = 0; a < v; ++a) diagonal[a + v * i] = b.Fvv[a * (v + 1)] - b.Foo[i * (o + 1)];
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t c = 0; c < v; ++c)
        for (int64_t a = 0; a < v; ++a)
          diagonal[Ns + a + v * (c + v * (i + o * j))] =
              b.Fvv[a * (v + 1)] + b.Fvv[c * (v + 1)] - b.Foo[i * (o + 1)] - b.Foo[j * (o + 1)];
  return diagonal;
}

// The same-spin doubles of a block (no occupied, nv virtual, element a +
// nv (b + nv (i + no j))) taken onto the pairs a < b, i < j: each four
// signed elements to their antisymmetric mean, a = b and i = j to zero
// (the projection in the weight 1/4 of the four).
void antisymmetric_pairs(double* x, int64_t no, int64_t nv) {
  auto at = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return a + nv * (b + nv * (i + no * j)); };
  for (int64_t j = 0; j < no; ++j)
    for (int64_t i = 0; i <= j; ++i)
      for (int64_t b = 0; b < nv; ++b)
        for (int64_t a = 0; a <= b; ++a) {
          const double m = a == b || i == j
                               ? 0.0
                               : 0.25 * (x[at(a, b, i, j)] - x[at(b, a, i, j)] - x[at(a, b, j, i)] + x[at(b, a, j, i)]);
          x[at(a, b, i, j)] = x[at(b, a, j, i)] = m;
          x[at(b, a, i, j)] = x[at(a, b, j, i)] = -m;
        }
}

// X += r / D over singles and doubles.
void update(const Blocks& b, double* X, const double* r, int64_t Ns, int No, int Nv) {
  sci_T1(X, r, b.Foo, b.Fvv, 0.0, No, Nv);
  sci_T2(X + Ns, r + Ns, b.Foo, b.Fvv, 0.0, No, Nv);
}

// The ground state of both spin cases in coefficient form: T from first
// order, then per pass R = the source + the terms of T, E = (<source|T> +
// <T|R>) / (1 + <T|T>), R -= E T, the line of E, |T| and |R|, and the
// Jacobi step until |R| is at most kGroundConverged. From the first pass
// whose |R| rises or falls by less than a tenth the step is DIIS over the
// last kStallRing (T, R) and the Jacobi step from their extrapolation:
// the passes have left the solution's basin (the runaway grows T towards a
// lower root of the coefficient equations) or creep towards it too slowly
// to reach it within the limit. Kept in the case: the source (Fvo,
// Rvvoo), held in its own blocks (two, or five spin blocks) rather than as
// one vector, and the products of T.
struct GroundState {
  const char* driver;  // named by the not-converged and not-finite lines
  int64_t L;           // doubles of T and R
  const char* start;   // the line of the first-order energy and |T|
  const char* line;    // the line of a pass: E, |T|, |R|
  std::function<double(const double*, const double*)> product;
  std::function<double(const double* x)> source;           // <source|x>
  std::function<void(double* R)> load;                     // R = the source
  std::function<void(double* R, const double* T)> terms;   // R += the terms of T
  std::function<void(double* x, const double* r)> update;  // x += r / D
};

// Iterates T in place (R the residual's room) and returns E.
double ground_state(const GroundState& g, double* T, double* R) {
  clear(T, g.L, 0.0);
  g.load(R);
  g.update(T, R);
  std::printf(g.start, g.source(T), std::sqrt(g.product(T, T)));
  std::fflush(stdout);
  DiisRing ring{nullptr, nullptr, nullptr, nullptr, g.L, kStallRing};
  double* wring = nullptr;  // the ring's store, carved where |R| first rises
  double G = HUGE_VAL;
  std::vector<double> norms;  // |R| per pass
  for (int it = 0; it < kGroundPasses; ++it) {
    g.load(R);
    g.terms(R, T);
    const double tt = g.product(T, T);
    const double E = ic_finite(g.driver, (g.source(T) + g.product(T, R)) / (1.0 + tt));
    add(R, T, g.L, -E);
    G = std::sqrt(g.product(R, R));
    std::printf(g.line, E, std::sqrt(tt), G);
    std::fflush(stdout);
    if (G <= kGroundConverged) {
      if (wring != nullptr) arena_free(wring);
      return E;
    }
    norms.push_back(G);
    if (wring == nullptr && residual_stalls(norms.data(), static_cast<int64_t>(norms.size()), 1, kGroundCreep)) {
      const int64_t sizes[] = {kStallRing * g.L, kStallRing * g.L, packed_size(kStallRing), kStallRing};
      double* q[4];
      wring = arena_carve(q, 4, [&](int k) { return sizes[k]; });
      ring.Xs = q[0], ring.Rs = q[1], ring.B = q[2], ring.w = q[3];
      std::printf(" %s: |R| %s at pass %d: DIIS over %d passes from here\n", g.driver,
                  G > norms[norms.size() - 2] ? "rose" : "fell by less than a tenth", it + 1, kStallRing);
    }
    if (wring != nullptr) ic_diis_step(ring, T, R, nullptr, false, g.product);
    g.update(T, R);
  }
  std::printf(" %s: the ground state's |R| is %.1e after %d passes%s\n", g.driver, G, kGroundPasses,
              wring != nullptr ? " (DIIS too)" : "");
  ic_not_converged(g.driver);
}

void states(bool explicit_n8, const char* const in[9], int No, int Nv, int NE) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns, L = Ns + Nd;
  const int64_t Nt = explicit_n8 ? Nd * Ns : 0, Nq = explicit_n8 ? Nd * Nd : 0;
  const char* driver = explicit_n8 ? "s_ECCSDSD_n8" : "s_ECCSDSD";
  // The product kernels index the quadruples in 32 bits.
  if (explicit_n8 && Nq >= (int64_t{1} << 31))
    stop_together(" %s: %lld quadruples elements for No=%d, Nv=%d, limit 2^31\n", driver, static_cast<long long>(Nq),
                  No, Nv);
  const Amplitudes A{Ns, Nd};
  std::printf("\n CCSDSD:\n");
  if (explicit_n8)
    std::printf(" N1=%2d, N2=%4d, N3=%6lld, N4=%8lld\n", static_cast<int>(Ns), static_cast<int>(Nd),
                static_cast<long long>(Nt), static_cast<long long>(Nq));
  else
    std::printf(" N1=%2d, N2=%4d\n", static_cast<int>(Ns), static_cast<int>(Nd));
  std::fflush(stdout);

  // Main block: the nine inputs, T, X, the scratch W, R; the explicit form
  // adds the state sigma, the pair scratch P and Y1 to Y4.
  const int64_t sizes[] = {oo,  Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, L, L, L, L,
                           explicit_n8 ? L : 0, explicit_n8 ? Nd : 0, explicit_n8 ? L + Nt + Nq : 0};
  double* p[16];
  double* wmain = arena_carve(p, 16, [&](int k) { return sizes[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
  const Blocks b{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]};
  double *T = p[9], *X = p[10], *W = p[11], *R = p[12];
  double *Sg = explicit_n8 ? p[13] : R, *P = p[14], *Y = p[15];
  double *T1 = T, *T2 = T + Ns;

  // Ground state.
  auto pair_energy = [&](const double* x) { return dot(b.Fvo, x, Ns) + 0.25 * dot(b.Rvvoo, x + Ns, Nd); };
  // R += the terms of T (T1, T2 are its blocks).
  auto terms = [&](double* R, const double*) {
    connected(b, R, T1, T2, Ns, No, Nv);
    if (explicit_n8) {
      double *C2 = Sg + Ns, *C3 = Y + L, *C4 = Y + L + Nt;
      clear(C2, Nd, 0.0);
      sci_S2T11(C2, T1, T1, 0.5, No, Nv);
      clear(C3, Nt, 0.0);
      sci_T12(C3, T1, T2, 1.0, No, Nv);
      sci_T12(C3, T1, C2, -2.0 / 3.0, No, Nv);
      clear(C4, Nq, 0.0);
      sci_T22(C4, T2, T2, 0.5, No, Nv);
      sci_T22(C4, C2, C2, -1.0 / 3.0, No, Nv);
      sci_H1T3(R, C3, b.Rvvoo, No, Nv);
      sci_H2T3(R + Ns, C3, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
      sci_H2T4(R + Ns, C4, b.Rvvoo, No, Nv);
    } else {
      double* S = W + Ns;
      clear(S, Nd, 0.0);
      sci_S2T11(S, T1, T1, 1.0, No, Nv);
      sci_H1T12_lanes(R, T1, T2, b.Rvvoo, 1.0, No, Nv);
      sci_H1T12_lanes(R, T1, S, b.Rvvoo, -1.0 / 3.0, No, Nv);
      sci_H2T12_lanes(R + Ns, T1, T2, b.Fvo, b.Rvooo, b.Rvvvo, 1.0, No, Nv);
      sci_H2T12_lanes(R + Ns, T1, S, b.Fvo, b.Rvooo, b.Rvvvo, -1.0 / 3.0, No, Nv);
      sci_H2T22_lanes(R + Ns, T2, T2, b.Rvvoo, 1.0, No, Nv);
      sci_H2T22_lanes(R + Ns, S, S, b.Rvvoo, -1.0 / 6.0, No, Nv);
    }
  };
  const GroundState ground{driver,
                           L,
                           " E2=%12.8lf, T2=%12.8lf\n",
                           " E =%12.8lf, T =%12.8lf, G =%12.8lf\n",
                           [&](const double* x, const double* y) { return A.dot(x, y); },
                           pair_energy,
                           [&](double* R) {
                             copy(R, b.Fvo, Ns);
                             copy(R + Ns, b.Rvvoo, Nd);
                           },
                           terms,
                           [&](double* x, const double* r) { update(b, x, r, Ns, No, Nv); }};
  const double E0 = ground_state(ground, T, R);

  // The CIS guess.
  const int64_t cis[] = {Ns * Ns, Ns, packed_size(Ns)};
  double* c[3];
  double* wcis = arena_carve(c, 3, [&](int k) { return cis[k]; });
  double *V = c[0], *e = c[1], *H = c[2];
  sci_H11(H, b.Foo, b.Fvv, b.Rvovo, No, Nv);
  state_guess(H, V, e, static_cast<int>(Ns), NE - 1, true);

  // The DIIS store: 5 vectors, 5 residuals, the packed matrix, coefficients.
  const int64_t store[] = {kWide * L, kWide * L, kWide * kWide, kWide};
  double* d[4];
  double* wdiis = arena_carve(d, 4, [&](int k) { return store[k]; });
  double *Xs = d[0], *Rs = d[1], *B = d[2], *w = d[3];

  const double *X1 = X, *X2 = X + Ns;
  // The sigma's products beside the ground state's T1 or T2 keep what that
  // amplitude makes alone, formed once for every state (the same bits).
  KeptProduct by_t1, by_t2, by_t2_22, by_t1_1111, by_t1_1, by_t2_1;
  if (!explicit_n8) {
    sci_H1T12_keep(by_t1_1, 1, T1, b.Rvvoo, No, Nv);
    sci_H1T12_keep(by_t2_1, 2, T2, b.Rvvoo, No, Nv);
    sci_H2T12_keep(by_t1, 1, T1, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
    sci_H2T12_keep(by_t2, 2, T2, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
    sci_H2T22_keep(by_t2_22, 1, T2, b.Rvvoo, No, Nv);
    sci_H2T1111_keep(by_t1_1111, T1, b.Rvvoo, No, Nv);
  }
  int k = 0;
  bool quiet = false;  // the check's states print nothing
  auto sigma = [&](const double*, double*) -> const double* {
    // C = (X1, L2), L2 = X2 + T1^X1: in W, or in Y1, Y2 of the explicit form.
    double* C = explicit_n8 ? Y : W;
    copy(C, X1, Ns);
    copy(C + Ns, X2, Nd);
    sci_S2T11(C + Ns, T1, X1, 1.0, No, Nv);
    clear(Sg, L, 0.0);
    if (explicit_n8) {
      double *Y3 = Y + L, *Y4 = Y + L + Nt;
      clear(Y3, Nt, 0.0);
      sci_T12(Y3, T1, X2, 1.0, No, Nv);
      sci_T12(Y3, X1, T2, 1.0, No, Nv);
      clear(Y4, Nq, 0.0);
      sci_T22(Y4, T2, C + Ns, 1.0, No, Nv);
      sci_S2T11(Sg + Ns, T1, T1, 1.0, No, Nv);
      clear(P, Nd, 0.0);
      sci_S2T11(P, T1, X1, 1.0, No, Nv);
      sci_T22(Y4, Sg + Ns, P, -1.0 / 3.0, No, Nv);
      const double x1 = dot(Y, Y, Ns), x2 = 0.25 * dot(Y + Ns, Y + Ns, Nd), x3 = dot(Y3, Y3, Nt) / 36.0,
                   x4 = dot(Y4, Y4, Nq) / 576.0;
      if (!quiet) {
        std::printf("n=%2d: X1=%8.6lf,X2=%8.6lf,X3=%8.6lf,X4=%8.6lf\n", k, std::sqrt(x1), std::sqrt(x2),
                    std::sqrt(x3), std::sqrt(x4));
        std::printf("x=%10.8lf\n", std::sqrt(x1 + x2 + x3 + x4));
      }
      clear(Sg, L, 0.0);
      connected(b, Sg, Y, Y + Ns, Ns, No, Nv);
      sci_H1T3(Sg, Y3, b.Rvvoo, No, Nv);
      sci_H2T3(Sg + Ns, Y3, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
      sci_H2T4(Sg + Ns, Y4, b.Rvvoo, No, Nv);
    } else {
      double* L2 = W + Ns;
      connected(b, Sg, X1, L2, Ns, No, Nv);
      sci_H1T12_kept(Sg, by_t1_1, T1, X2, b.Rvvoo, 1.0);
      sci_H1T12_kept(Sg, by_t2_1, X1, T2, b.Rvvoo, 1.0);
      double* S2 = Sg + Ns;
      sci_H2T12_kept(S2, by_t1, T1, X2, b.Fvo, b.Rvooo, b.Rvvvo, 1.0);
      sci_H2T12_kept(S2, by_t2, X1, T2, b.Fvo, b.Rvooo, b.Rvvvo, 1.0);
      sci_H2T22_kept(S2, by_t2_22, T2, L2, b.Rvvoo, 1.0);
      sci_H2T22_lanes(S2, L2, T2, b.Rvvoo, 1.0, No, Nv);
      sci_H2T1111_kept(S2, by_t1_1111, T1, X1, -1.0 / 3.0);
    }
    // The reference row of H on X e^T couples a state of the ground
    // state's symmetry to e^T itself: without h0 T the residual would
    // not be that of the CCSD Jacobian (the states of two electrons not
    // those of the full CI).
    add(Sg, T, L, -(dot(b.Fvo, C, Ns) + 0.25 * dot(b.Rvvoo, C + Ns, Nd)));
    return C;
  };
  auto correct = [&](double* x, const double* r) {
    update(b, x, r, Ns, No, Nv);
    if (!explicit_n8) scale(x, L, 1.0 / std::sqrt(A.dot(x, x)));
  };
  auto product = [&](const double* x, const double* y) { return A.dot(x, y); };
  const StateDiis it{driver, L, kSpinStatePasses, kStateConverged, "w:\n", explicit_n8, product, sigma, correct};
  auto now = [&](double omega) {
    return FoundState{omega, std::sqrt(dot(X, X, Ns)), std::sqrt(0.25 * dot(X + Ns, X + Ns, Nd)),
                      std::vector<double>(X, X + L)};
  };
  auto print = [&](int k, const FoundState& f) {
    if (explicit_n8)
      std::printf(" St. %2d: E=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", k, f.E, f.t1, f.t2);
    else
      std::printf(" St. %2d: E=%11.8lf,E-E0=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", k, f.E, f.E - E0, f.t1, f.t2);
    std::fflush(stdout);
  };
  const DiisRing ring{Xs, Rs, B, w, L, kStore, 0, 0, kWide};
  std::vector<FoundState> found;
  auto seen = [&] { return seen_state(product, X, found); };
  for (k = 1; k < NE; ++k) {
    std::printf(" State %2d:\n", k);
    double omega = state_from(it, ring, X, Sg, V + Ns * (k - 1), Ns, nullptr);
    // Each state is solved alone, without deflation: a CIS root may lead to
    // a state found from another (H2O2's roots 8 to 10 to the triplet of
    // roots 4 to 6), which would be printed twice. It is solved again from
    // its part orthogonal to the states found.
    if (seen()) {
      std::printf(" CIS root %d leads to a state found: from its part orthogonal to the %d found\n", k,
                  static_cast<int>(found.size()));
      const std::vector<double> kept(X, X + L);
      const double again = state_from(it, ring, X, Sg, V + Ns * (k - 1), Ns, &found);
      if (std::isfinite(again))
        omega = again;
      else
        copy(X, kept.data(), L);
    }
    found.push_back(now(omega));
    print(k, found.back());
  }
  // The check's roots keep 128 passes: the states past the asked that
  // stall would take all 1024 for nothing (CO's 30 states, 11 s to 35 s).
  StateDiis check = it;
  check.quiet = true;
  check.passes = kStatePasses;
  auto follow = [&](int j, const std::vector<FoundState>* off) {
    quiet = true;
    const double omega = state_from(check, ring, X, Sg, V + Ns * j, Ns, off);
    quiet = false;
    return omega;
  };
  // The held follow of lower_states by the unrestricted states' subspace
  // iteration over C = (X1, X2 + T1^X1): its diagonal ev_a - eo_i and
  // ev_a + ev_b - eo_i - eo_j, X = C less T1^C1, H C the sigma of that X.
  const std::vector<double> diagonal = orbital_diagonal(b, o, v, Ns, L);
  StateDiis held_check = check;
  held_check.diagonal = diagonal.data();
  held_check.sigma = [&](const double* x, double* g) -> const double* {
    if (x != X) copy(X, x, L);
    const double* C = sigma(nullptr, nullptr);
    if (g != Sg) copy(g, Sg, L);
    return C;
  };
  held_check.unmap = [&](const double* C, double* x) {
    copy(x, C, L);
    sci_S2T11(x + Ns, T1, C, -1.0, No, Nv);
  };
  auto follow_held = [&](int j, const std::vector<FoundState>& held) {
    quiet = true;
    clear(X, L, 0.0);
    copy(X, V + Ns * j, Ns);
    double weight[2];
    const double omega = state_subspace(held_check, X, Sg, diagonal.data(), weight, &held);
    quiet = false;
    return omega;
  };
  // One subspace over the states found and the unit doubles of low pair
  // energy that they hardly hold.
  const std::vector<DoublesBlock> blocks{{Ns, o, v, true}};
  const std::vector<double> pairs = pair_diagonal(blocks, diagonal.data(), L);
  std::vector<double> rank = diagonal;
  pair_energies({b.Foo, b.Foo, b.Fvv, b.Fvv, b.Roooo, b.Rvvvv, b.Rvovo, b.Rvovo, b.Rvovo, b.Rvovo, o, o, v, v},
                rank.data() + Ns);
  StateDiis paired = held_check;
  paired.diagonal = pairs.data();
  auto joint = [&](const std::vector<FoundState>& states, int* starts) {
    const std::vector<std::vector<double>> doubles =
        unit_doubles(blocks, diagonal.data(), rank.data(), L, Ns, states, joint_levels(NE - 1), product);
    *starts = static_cast<int>(doubles.size());
    quiet = true;
    std::vector<FoundState> added =
        joint_states(paired, states, doubles, rank.data(), NE - 1, kJointPasses, kJointLoose, X, Sg, now);
    quiet = false;
    return added;
  };
  if (NE > 1 && lower_states(driver, e, static_cast<int>(Ns), NE - 1, kStateMissed, "CIS roots", product, follow, X,
                             now, found, follow_held, joint))
    for (k = 1; k < NE; ++k) print(k, found[k - 1]);
  arena_free(wdiis);
  arena_free(wcis);
  arena_free(wmain);
}

// The unrestricted states: the same steps over the blocks 1a, 1b, 2aa,
// 2bb, 2ab of one vector (the alpha-beta doubles stored once, weight 1).
void unrestricted_states(const char* const in[27], double* E, int Noa, int Nob, int Nva, int Nvb, int NE, int IE) {
  int64_t size[27];
  uci_in_sizes(size, Noa, Nob, Nva, Nvb);
  const int64_t s1a = size[2], s1b = size[3], Ns = s1a + s1b, daa = size[13], dbb = size[14], dab = size[15];
  const int64_t L = Ns + daa + dbb + dab;
  // Offsets of 1a, 1b, 2aa, 2bb, 2ab in a vector.
  const int64_t o[5] = {0, s1a, Ns, Ns + daa, Ns + daa + dbb};
  auto product = [&](const double* x, const double* y) {
    return dot(x, y, Ns) + 0.25 * dot(x + o[2], y + o[2], daa) + 0.25 * dot(x + o[3], y + o[3], dbb) +
           dot(x + o[4], y + o[4], dab);
  };
  std::printf("\n CCSDSD:\n");
  std::fflush(stdout);
  // Main block: the 27 inputs, T, X, the scratch W, R, then the pair
  // products S and P (whole vectors, of which the doubles are used).
  double* p[33];
  double* wmain = arena_carve(p, 33, [&](int k) { return k < 27 ? size[k] : L; });
  for (int k = 0; k < 27; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  const double *Fooa = p[0], *Foob = p[1], *Fvoa = p[2], *Fvob = p[3], *Fvva = p[4], *Fvvb = p[5];
  const double* const* R = p + 6;  // the 21 integral blocks in their order
  double *T = p[27], *X = p[28], *W = p[29], *Sg = p[30], *S = p[31], *P = p[32];
  // The source (Fvo, Rvvoo) as a vector, for the reference row.
  auto source = [&](const double* x) {
    return dot(Fvoa, x, s1a) + dot(Fvob, x + o[1], s1b) + 0.25 * dot(R[7], x + o[2], daa) +
           0.25 * dot(R[8], x + o[3], dbb) + dot(R[9], x + o[4], dab);
  };
  auto update = [&](double* x, const double* r) {
    uci_T1(x, x + o[1], r, r + o[1], Fooa, Foob, Fvva, Fvvb, 0.0, Noa, Nob, Nva, Nvb);
    uci_T2(x + o[2], x + o[3], x + o[4], r + o[2], r + o[3], r + o[4], Fooa, Foob, Fvva, Fvvb, 0.0, Noa, Nob, Nva,
           Nvb);
  };
  // G1 += H1T1(Y1) + H1T2(Y2), G2 += H2T1(Y1) + H2T2(Y2).
  auto connected = [&](double* G, const double* Y1, const double* Y2) {
    uci_H1T1(G, G + o[1], Y1, Y1 + o[1], Fooa, Foob, Fvva, Fvvb, R[10], R[11], R[9], Noa, Nob, Nva, Nvb);
    uci_H1T2(G, G + o[1], Y2 + o[2], Y2 + o[3], Y2 + o[4], Fvoa, Fvob, R[3], R[4], R[5], R[6], R[14], R[15], R[16],
             R[17], Noa, Nob, Nva, Nvb);
    uci_H2T1(G + o[2], G + o[3], G + o[4], Y1, Y1 + o[1], Fvoa, Fvob, R[3], R[4], R[5], R[6], R[14], R[15], R[16],
             R[17], Noa, Nob, Nva, Nvb);
    uci_H2T2(G + o[2], G + o[3], G + o[4], Y2 + o[2], Y2 + o[3], Y2 + o[4], Fooa, Foob, Fvva, Fvvb, R[0], R[1], R[2],
             R[10], R[11], R[12], R[13], R[9], R[18], R[19], R[20], Noa, Nob, Nva, Nvb);
  };
  // Y1 += x H1 (U1 V2), Y2 += x H2 (U1 V2) over whole vectors U, V.
  auto h12 = [&](double* G, const double* U, const double* V, double x) {
    uci_H1T12(G, G + o[1], U, U + o[1], V + o[2], V + o[3], V + o[4], R[7], R[8], R[9], x, Noa, Nob, Nva, Nvb);
    uci_H2T12(G + o[2], G + o[3], G + o[4], U, U + o[1], V + o[2], V + o[3], V + o[4], Fvoa, Fvob, R[3], R[4], R[5],
              R[6], R[14], R[15], R[16], R[17], x, Noa, Nob, Nva, Nvb);
  };
  auto h22 = [&](double* G, const double* U, const double* V, double x) {
    uci_H2T22(G + o[2], G + o[3], G + o[4], U + o[2], U + o[3], U + o[4], x, V + o[2], V + o[3], V + o[4], R[7], R[8],
              R[9], Noa, Nob, Nva, Nvb);
  };
  auto pair = [&](double* Z, const double* U, const double* V) {
    clear(Z + Ns, L - Ns, 0.0);
    uci_S2T11(Z + o[2], Z + o[3], Z + o[4], U, U + o[1], V, 1.0, V + o[1], Noa, Nob, Nva, Nvb);
  };

  const GroundState ground{"u_ECCSDSD",
                           L,
                           " E2=%12.8lf, T2=%10.8lf\n",
                           " E =%12.8lf, T =%10.8lf, G =%10.8lf\n",
                           product,
                           source,
                           [&](double* G) {
                             copy(G, Fvoa, s1a);
                             copy(G + o[1], Fvob, s1b);
                             copy(G + o[2], R[7], daa);
                             copy(G + o[3], R[8], dbb);
                             copy(G + o[4], R[9], dab);
                           },
                           [&](double* G, const double* T) {
                             connected(G, T, T);
                             pair(S, T, T);
                             h12(G, T, T, 1.0);
                             h12(G, T, S, -1.0 / 3.0);
                             h22(G, T, T, 1.0);
                             h22(G, S, S, -1.0 / 6.0);
                           },
                           update};
  const double E0 = ground_state(ground, T, Sg);

  const int64_t cis[] = {Ns * Ns, Ns, packed_size(Ns)};
  double* c[3];
  double* wcis = arena_carve(c, 3, [&](int k) { return cis[k]; });
  double *V = c[0], *e = c[1], *H = c[2];
  uci_H11(H, Fooa, Foob, Fvva, Fvvb, R[10], R[11], R[9], Noa, Nob, Nva, Nvb);
  state_guess(H, V, e, static_cast<int>(Ns), NE - 1, true);

  const int64_t store[] = {kWide * L, kWide * L, kWide * kWide, kWide};
  double* d[4];
  double* wdiis = arena_carve(d, 4, [&](int k) { return store[k]; });
  double *Xs = d[0], *Rs = d[1], *B = d[2], *w = d[3];
  auto sigma = [&](const double* x, double* g) -> const double* {
    // W = (X1, L2), L2 = X2 + T1^X1.
    copy(W, x, L);
    uci_S2T11(W + o[2], W + o[3], W + o[4], T, T + o[1], x, 1.0, x + o[1], Noa, Nob, Nva, Nvb);
    clear(g, L, 0.0);
    connected(g, x, W);
    h12(g, T, x, 1.0);
    h12(g, x, T, 1.0);
    h22(g, T, W, 1.0);
    h22(g, W, T, 1.0);
    pair(S, T, T);
    pair(P, T, x);
    h22(g, S, P, -1.0 / 3.0);
    h22(g, P, S, -1.0 / 3.0);
    // The reference row, as in the spin-orbital states.
    add(g, T, L, -source(W));
    return W;
  };
  auto correct = [&](double* x, const double* r) {
    update(x, r);
    scale(x, L, 1.0 / std::sqrt(product(x, x)));
  };
  StateDiis it{"u_ECCSDSD", L, kStatePasses, kStateConverged, "w:\n", false, product, sigma, correct};
  // The subspace where DIIS stalls (state_settled) iterates over W: its
  // diagonal ev_a - eo_i and ev_a + ev_b - eo_i - eo_j, and X = W less T1^W1.
  std::vector<double> diagonal(L);
  auto singles = [&](int64_t from, const double* Fo, const double* Fv, int64_t no, int64_t nv) {
    for (int64_t i = 0; i < no; ++i)
      for (int64_t a = 0; a < nv; ++a) diagonal[from + a + nv * i] = Fv[a * (nv + 1)] - Fo[i * (no + 1)];
  };
  auto doubles = [&](int64_t from, const double* Fo1, const double* Fo2, const double* Fv1, const double* Fv2,
                     int64_t no1, int64_t no2, int64_t nv1, int64_t nv2) {
    for (int64_t j = 0; j < no2; ++j)
      for (int64_t i = 0; i < no1; ++i)
        for (int64_t b = 0; b < nv2; ++b)
          for (int64_t a = 0; a < nv1; ++a)
            diagonal[from + a + nv1 * (b + nv2 * (i + no1 * j))] =
                Fv1[a * (nv1 + 1)] + Fv2[b * (nv2 + 1)] - Fo1[i * (no1 + 1)] - Fo2[j * (no2 + 1)];
  };
  singles(o[0], Fooa, Fvva, Noa, Nva);
  singles(o[1], Foob, Fvvb, Nob, Nvb);
  doubles(o[2], Fooa, Fooa, Fvva, Fvva, Noa, Noa, Nva, Nva);
  doubles(o[3], Foob, Foob, Fvvb, Fvvb, Nob, Nob, Nvb, Nvb);
  doubles(o[4], Fooa, Foob, Fvva, Fvvb, Noa, Nob, Nva, Nvb);
  it.diagonal = diagonal.data();
  it.physical = [&](double* x) {
    antisymmetric_pairs(x + o[2], Noa, Nva);
    antisymmetric_pairs(x + o[3], Nob, Nvb);
  };
  it.unmap = [&](const double* c, double* x) {
    copy(x, c, L);
    uci_S2T11(x + o[2], x + o[3], x + o[4], T, T + o[1], c, -1.0, c + o[1], Noa, Nob, Nva, Nvb);
  };
  auto now = [&](double omega) {
    const double t2 = 0.25 * dot(X + o[2], X + o[2], daa) + 0.25 * dot(X + o[3], X + o[3], dbb) +
                      dot(X + o[4], X + o[4], dab);
    return FoundState{omega, std::sqrt(dot(X, X, Ns)), std::sqrt(t2), std::vector<double>(X, X + L)};
  };
  auto print = [&](int k, const FoundState& f) {
    if (k == IE) *E = f.E;
    std::printf(" St. %2d: E=%11.8lf,E-E0=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", k, f.E, f.E - E0, f.t1, f.t2);
    std::fflush(stdout);
  };
  const DiisRing ring{Xs, Rs, B, w, L, kStore, 0, 0, kWide};
  std::vector<FoundState> found;
  for (int k = 1; k < NE; ++k) {
    std::printf(" State %2d:\n", k);
    found.push_back(now(state_settled(it, ring, X, Sg, V + Ns * (k - 1), Ns, nullptr, found)));
    print(k, found.back());
  }
  StateDiis check = it;
  check.quiet = true;
  const std::vector<FoundState> none;
  auto follow = [&](int j, const std::vector<FoundState>* off) {
    return state_settled(check, ring, X, Sg, V + Ns * j, Ns, off, off != nullptr ? *off : none);
  };
  auto follow_held = [&](int j, const std::vector<FoundState>& held) {
    clear(X, L, 0.0);
    copy(X, V + Ns * j, Ns);
    double weight[2];
    return state_subspace(check, X, Sg, diagonal.data(), weight, &held);
  };
  // One subspace over the states found and the unit doubles of low pair
  // energy, same-spin and opposite-spin, that they hardly hold.
  const std::vector<DoublesBlock> blocks{{o[2], Noa, Nva, true}, {o[3], Nob, Nvb, true}, {o[4], 1, dab, false}};
  const std::vector<double> pairs = pair_diagonal(blocks, diagonal.data(), L);
  std::vector<double> rank = diagonal;
  pair_energies({Fooa, Fooa, Fvva, Fvva, R[0], R[18], R[10], R[10], R[10], R[10], Noa, Noa, Nva, Nva},
                rank.data() + o[2]);
  pair_energies({Foob, Foob, Fvvb, Fvvb, R[1], R[19], R[11], R[11], R[11], R[11], Nob, Nob, Nvb, Nvb},
                rank.data() + o[3]);
  pair_energies({Fooa, Foob, Fvva, Fvvb, R[2], R[20], R[10], R[11], R[12], R[13], Noa, Nob, Nva, Nvb},
                rank.data() + o[4]);
  StateDiis paired = check;
  paired.diagonal = pairs.data();
  auto joint = [&](const std::vector<FoundState>& states, int* starts) {
    const std::vector<std::vector<double>> doubles =
        unit_doubles(blocks, diagonal.data(), rank.data(), L, Ns, states, joint_levels(NE - 1), product);
    *starts = static_cast<int>(doubles.size());
    return joint_states(paired, states, doubles, rank.data(), NE - 1, kJointPasses, kJointLoose, X, Sg, now, true);
  };
  bool again = NE > 1 && lower_states("u_ECCSDSD", e, static_cast<int>(Ns), NE - 1, kStateMissed, "CIS roots",
                                      product, follow, X, now, found, follow_held, joint, E0);
  // The states that replaced some give the joint subspace other starts
  // (the doubles they hardly hold, their own vectors): it is solved again
  // until it finds none below the highest asked (N2+ at 1.60 A, 8 states:
  // the 0.13192 of singles 0.82 came in only after the 0.12248 of doubles
  // alone had replaced the 0.08019).
  for (int round = 0; again && round < kJointRounds; ++round) {
    std::stable_sort(found.begin(), found.end(), [](const FoundState& a, const FoundState& c) { return a.E < c.E; });
    int starts = 0;
    bool lower = false;
    for (FoundState& f : joint(found, &starts))
      if (f.E < found.back().E - kStateMissed) {
        found.push_back(std::move(f));
        lower = true;
      }
    if (!lower) break;
    std::stable_sort(found.begin(), found.end(), [](const FoundState& a, const FoundState& c) { return a.E < c.E; });
    found.resize(NE - 1);
    std::printf(" The states found and the lowest %d doubles hold states below them again: the lowest %d in energy "
                "order\n",
                starts, NE - 1);
  }
  if (again)
    for (int k = 1; k < NE; ++k) print(k, found[k - 1]);
  arena_free(wdiis);
  arena_free(wcis);
  arena_free(wmain);
}

// The restricted state IE on stored CCSD coefficients (T1, T2 = C): right
// and left vectors over the cluster form S = T2 - T1 T1, the state's
// densities and the source of the ground state's response.
void restricted_state(const char* const in[9], double thr, const char* Tvo, const char* Tvvoo, const char* const D[9],
                      const char* Yvo, const char* Yvvoo, double* E, int No, int Nv, int NE, int IE) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns, L = Ns + Nd;
  // The threshold is reached, but slowly for mixed states: HNO's fourth to
  // seventh singlets take 200 to 850 passes (residuals 1e-8 at 128, falling).
  constexpr int kRing = 16, kPasses = 1024;
  std::printf("\n CCSDSD:\n");
  std::fflush(stdout);
  const int64_t shape[9] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv};
  // Each input followed by its density, then Z, T, X, Y, sigma and S.
  double* p[24];
  double* wmain = arena_carve(p, 24, [&](int k) { return k < 18 ? shape[k / 2] : k < 23 ? L : Nd; });
  double *in_[9], *d[9];
  for (int k = 0; k < 9; ++k) {
    in_[k] = p[2 * k];
    d[k] = p[2 * k + 1];
    disk_read(in[k], 0, in_[k], 8 * shape[k]);
  }
  const Blocks b{in_[0], in_[1], in_[2], in_[3], in_[4], in_[5], in_[6], in_[7], in_[8]};
  double *Z = p[18], *T = p[19], *X = p[20], *Y = p[21], *Sg = p[22], *S = p[23];
  double *T1 = T, *T2 = T + Ns;
  disk_read(Tvo, 0, T1, 8 * Ns);
  disk_read(Tvvoo, 0, T2, 8 * Nd);
  auto s1 = [&](const double* x, const double* y) {
    double r = 0.0;
    rci_S1(x, y, &r, No, Nv);
    return r;
  };
  auto s2 = [&](const double* x, const double* y) {
    double r = 0.0;
    rci_S2(x, y, &r, No, Nv);
    return r;
  };
  auto product = [&](const double* x, const double* y) { return s1(x, y) + s2(x + Ns, y + Ns); };
  auto update = [&](double* x, const double* r) {
    rci_T1(x, r, b.Foo, b.Fvv, 0.0, No, Nv);
    rci_T2(x + Ns, r + Ns, b.Foo, b.Fvv, 0.0, No, Nv);
  };
  auto cluster = [&] {
    copy(S, T2, Nd);
    rci_S2T11(S, T1, T1, -1.0, No, Nv);
  };
  // <0|H|C> for a vector C of singles and doubles coefficients; of T the
  // CCSD energy. A state of the ground state's symmetry couples to e^T
  // through it: the sigma vectors carry -T <0|H|X> (and its transpose the
  // left ones), or the states would not be those of the CCSD Jacobian.
  auto reference_row = [&](const double* x) { return s1(b.Fvo, x) + s2(b.Rvvoo, x + Ns); };
  const double E0 = reference_row(T);

  // The singlet CIS guess: column IE - 1, to a restricted norm of 1. The
  // CIS roots stay for the check of the state's place.
  std::vector<double> cisv, ecis;
  {
    const int64_t cis[] = {Ns * Ns, Ns, packed_size(Ns)};
    double* c[3];
    double* wcis = arena_carve(c, 3, [&](int k) { return cis[k]; });
    rci_H11(c[2], b.Foo, b.Fvv, b.Rvovo, b.Rvvoo, No, Nv, 0);
    // One state is solved: its guess vector alone matters.
    state_guess(c[2], c[0], c[1], static_cast<int>(Ns), NE - 1, false);
    std::printf(" State %2d:\n", IE);
    std::fflush(stdout);
    cisv.assign(c[0], c[0] + Ns * Ns);
    ecis.assign(c[1], c[1] + Ns);
    arena_free(wcis);
  }
  // CIS root j with its first-order doubles, normalised, into X; with
  // states `off` its singles made orthogonal to theirs first (false when
  // too little is left).
  auto start = [&](int j, const std::vector<FoundState>* off = nullptr) {
    clear(X, L, 0.0);
    add(X, cisv.data() + Ns * j, Ns, 0.7071067811865476);
    if (off != nullptr && !start_off(X, Ns, *off)) return false;
    clear(Sg, L, 0.0);
    rci_H2T1(Sg + Ns, X, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
    rci_T2(X + Ns, Sg + Ns, b.Foo, b.Fvv, 0.0, No, Nv);
    scale(X, L, 1.0 / std::sqrt(product(X, X)));
    return true;
  };
  start(IE - 1);

  const int64_t store[] = {kRing * L, kRing * L, kRing * kRing, kRing};
  double* q[4];
  double* wdiis = arena_carve(q, 4, [&](int k) { return store[k]; });
  double *Xs = q[0], *Rs = q[1], *B = q[2], *w = q[3];
  // One DIIS step over the ring for vector V with residual r (in Sg).
  DiisRing ring{Xs, Rs, B, w, L, kRing};
  auto diis = [&](double* V) {
    ic_diis_step(ring, V, Sg, "w: ", false, [&](const double* p, const double* q) { return product(p, q); });
    update(V, Sg);
  };

  // The right vector.
  const double *X1 = X, *X2 = X + Ns;
  auto sigma = [&](const double*, double*) -> const double* {
    clear(Sg, L, 0.0);
    cluster();
    double *g1 = Sg, *g2 = Sg + Ns;
    rci_H1T1(g1, X1, b.Foo, b.Fvv, b.Rvovo, b.Rvvoo, No, Nv);
    rci_H1T2(g1, X2, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
    rci_H2T1(g2, X1, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
    rci_H2T2(g2, X2, b.Foo, b.Fvv, b.Roooo, b.Rvovo, b.Rvvoo, b.Rvvvv, No, Nv);
    rci_H1T12(g1, X1, S, b.Rvvoo, 1.0, No, Nv);
    rci_H1T12(g1, T1, X2, b.Rvvoo, 1.0, No, Nv);
    rci_H2T12(g2, X1, S, b.Fvo, b.Rvooo, b.Rvvvo, 1.0, No, Nv);
    rci_H2T12(g2, T1, X2, b.Fvo, b.Rvooo, b.Rvvvo, 1.0, No, Nv);
    rci_H2T22(g2, T2, X2, b.Rvvoo, 1.0, No, Nv);
    rci_H2T22(g2, X2, T2, b.Rvvoo, 1.0, No, Nv);
    rci_H2T1111(g2, T1, X1, b.Rvvoo, -1.0 / 3.0, No, Nv);
    add(Sg, T, L, -reference_row(X));
    return X;
  };
  auto correct = [&](double* x, const double* r) {
    update(x, r);
    scale(x, L, 1.0 / std::sqrt(product(x, x)));
  };
  const StateDiis right{"r_ECCSDSD", L, kPasses, thr, "w: ", false, product, sigma, correct};
  // The energy goes on to the result block: at the limit there is none.
  // The state of CIS root IE may be left open at the limit (H2O2's seventh
  // root heads for a root at 0.58423, g 5e-5 after 1024 passes) when the
  // check finds the IE-th singlet well below it (0.41285, the peer's
  // seventh, once the joint subspace counts the 0.37194 of mostly doubles;
  // 0.46818 from root 8, the eighth, before).
  double open = 0.0;
  StateDiis first = right;
  first.open = &open;
  double omega = state_diis(first, ring, X, Sg);
  auto report = [&] {
    *E = omega;
    std::printf(" St. %2d: E=%11.8lf,E-E0=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", IE, omega, omega - E0,
                std::sqrt(s1(X1, X1)), std::sqrt(s2(X2, X2)));
    std::fflush(stdout);
  };
  if (open > 0.0)
    std::printf(" CIS root %d: its state not converged at the pass limit (E=%11.8lf, g=%10.8lf)\n", IE, omega, open);
  else
    report();
  // The state of CIS root IE need not be the IE-th singlet: when the IE-th
  // lowest of the states the next CIS roots lead to starts from another
  // root, the state is solved again from that one. Mixed CIS roots may lead
  // to one state (HNO's second and third, to its second singlet) and hide
  // the next: a root that leads to a state found is followed again from its
  // part orthogonal to those found.
  {
    StateDiis check = right;
    check.quiet = true;
    const auto follow = [&](int j) {
      start(j);
      ring.n = ring.slot = 0;
      return state_diis(check, ring, X, Sg);
    };
    const auto follow_off = [&](int j, const std::vector<FoundState>& off) {
      if (!start(j, &off)) return std::nan("");
      ring.n = ring.slot = 0;
      return state_diis(check, ring, X, Sg);
    };
    const std::vector<double> unsettled = open > 0.0 ? std::vector<double>(X, X + L) : std::vector<double>();
    const KthState kth = kth_state(ecis.data(), Ns, IE, omega, X, L, kStateMissed, product, follow, follow_off);
    ring.n = ring.slot = 0;
    // A singlet led by doubles comes from no CIS root (planar HNO's
    // 0.22315, (7a')^2 -> (2a'')^2, T2 0.93): one joint subspace over the
    // states followed and the singlet unit doubles of low pair energy they
    // hardly hold (joint_states), as the spin-orbital states take it. When
    // the IE-th lowest of all is not the IE-th of those followed, the state
    // is solved again from its vector.
    std::vector<double> led;
    int joined = 0, below = 0;  // the unit doubles starts; the joint subspace's states up to the IE-th
    {
      const std::vector<double> kept(X, X + L);
      std::vector<FoundState> states = kth.states;
      // The state of CIS root IE left open is no eigenvector: held in the
      // joint subspace, its roots past the held states are no states either
      // (planar HNO's eighth singlet, 0.54341, came from none while the open
      // state of root 8 was held; without it, from the joint subspace).
      if (!unsettled.empty()) std::erase_if(states, [&](const FoundState& f) { return f.x == unsettled; });
      for (FoundState& f : states) {
        f.t1 = std::sqrt(s1(f.x.data(), f.x.data()));
        f.t2 = std::sqrt(s2(f.x.data() + Ns, f.x.data() + Ns));
      }
      // The diagonal e_a - e_i, e_a + e_b - e_i - e_j of the corrections.
      const std::vector<double> diagonal = orbital_diagonal(b, o, v, Ns, L);
      // The pair energies of the alpha-beta pair (a i alpha, b j beta): the
      // same-spin rings <ai||ai> = (aa|ii) - (ai|ia), the others (aa|jj).
      std::vector<double> same(Nd, 0.0);
      for (int64_t i = 0; i < o; ++i)
        for (int64_t a = 0; a < v; ++a) {
          const int64_t p = a + v * (i + o * (a + v * i));
          same[p] = b.Rvovo[p] - b.Rvvoo[a + v * (a + v * (i + o * i))];
        }
      std::vector<double> rank = diagonal;
      pair_energies({b.Foo, b.Foo, b.Fvv, b.Fvv, b.Roooo, b.Rvvvv, same.data(), same.data(), b.Rvovo, b.Rvovo, o, o,
                     v, v},
                    rank.data() + Ns);
      StateDiis paired = right;
      paired.quiet = true;
      paired.passes = kStatePasses;
      paired.diagonal = diagonal.data();
      paired.sigma = [&](const double* x, double* g) -> const double* {
        if (x != X) copy(X, x, L);
        sigma(nullptr, nullptr);
        if (g != Sg) copy(g, Sg, L);
        return X;
      };
      auto now = [&](double E) {
        return FoundState{E, std::sqrt(s1(X1, X1)), std::sqrt(s2(X2, X2)), std::vector<double>(X, X + L)};
      };
      const std::vector<DoublesBlock> blocks{{Ns, o, v, false, true}};
      const std::vector<std::vector<double>> doubles =
          unit_doubles(blocks, diagonal.data(), rank.data(), L, Ns, states, joint_levels(IE), product);
      joined = static_cast<int>(doubles.size());
      std::vector<FoundState> added;
      if (!doubles.empty())
        added = joint_states(paired, states, doubles, rank.data(), IE, kJointPasses, kJointLoose, X, Sg, now);
      std::vector<FoundState> all = states;
      all.insert(all.end(), added.begin(), added.end());
      std::stable_sort(all.begin(), all.end(), [](const FoundState& a, const FoundState& c) { return a.E < c.E; });
      if (!added.empty() && static_cast<int>(all.size()) >= IE &&
          (static_cast<int>(states.size()) < IE || std::abs(all[IE - 1].E - states[IE - 1].E) > kStateMissed)) {
        led = all[IE - 1].x;
        for (const FoundState& f : added) below += f.E < all[IE - 1].E + kStateMissed;
      }
      copy(X, kept.data(), L);
    }
    const bool again = !led.empty() || kth.root != IE - 1 || !kth.off.empty();
    if (open > 0.0 && !again) ic_not_converged("r_ECCSDSD");
    if (!led.empty()) {
      std::printf(" CIS roots 1 to %d and %d unit doubles: the singlet %d in energy order, %d of their joint "
                  "subspace at or below it\n",
                  kth.wide, joined, IE, below);
      std::printf(" State %2d:\n", IE);
      std::fflush(stdout);
      copy(X, led.data(), L);
      const double left_open = omega;
      omega = state_diis(right, ring, X, Sg);
      report();
      if (open > 0.0 && !(omega < left_open - 10.0 * open - kStateMissed)) ic_not_converged("r_ECCSDSD");
      ring.n = ring.slot = 0;
    } else if (again) {
      if (kth.off.empty())
        std::printf(" CIS roots 1 to %d: the singlet %d in energy order starts from CIS root %d\n", kth.wide, IE,
                    kth.root + 1);
      else
        std::printf(" CIS roots 1 to %d: the singlet %d in energy order starts from CIS root %d, orthogonal to %d "
                    "states found\n",
                    kth.wide, IE, kth.root + 1, static_cast<int>(kth.off.size()));
      std::printf(" State %2d:\n", IE);
      std::fflush(stdout);
      start(kth.root, kth.off.empty() ? nullptr : &kth.off);
      const double left_open = omega;
      omega = state_diis(right, ring, X, Sg);
      report();
      // The open state's energy lies within some g of a root: ten g below
      // it, the singlet found is below that root too.
      if (open > 0.0 && !(omega < left_open - 10.0 * open - kStateMissed)) ic_not_converged("r_ECCSDSD");
      ring.n = ring.slot = 0;
    }
  }

  // The left vector, normalised to <X|Y> = 1.
  copy(Y, X, L);
  const double *Y1 = Y, *Y2 = Y + Ns;
  // The left vector's quotient is <X|sigma> and its residual sigma - omega Y
  // with the right vector's omega: not the pass of state_diis.
  ring.n = ring.slot = 0;
  bool converged = false;
  for (int it = 0; it < kPasses; ++it) {
    clear(Sg, L, 0.0);
    cluster();
    double *g1 = Sg, *g2 = Sg + Ns;
    rci_H1T1(g1, Y1, b.Foo, b.Fvv, b.Rvovo, b.Rvvoo, No, Nv);
    rci_H1T2(g1, Y2, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
    rci_H2T1(g2, Y1, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
    rci_H2T2(g2, Y2, b.Foo, b.Fvv, b.Roooo, b.Rvovo, b.Rvvoo, b.Rvvvv, No, Nv);
    rci_H12T1(g1, g2, T1, S, Y1, b.Rvvoo, 1.0, No, Nv);
    rci_H12T2(g1, g2, T1, S, Y2, b.Fvo, 1.0, b.Rvooo, b.Rvvvo, No, Nv);
    rci_H2T22(g2, b.Rvvoo, Y2, T2, 1.0, No, Nv);
    rci_H2T22(g2, Y2, b.Rvvoo, T2, 1.0, No, Nv);
    rci_H1111T2(g1, T1, T1, Y2, b.Rvvoo, No, -1.0 / 3.0, Nv);
    rci_H1111T2(g1, T1, T1, b.Rvvoo, Y2, No, -1.0 / 3.0, Nv);
    // The transpose of the reference row's term T <F|X>.
    const double ty = product(T, Y);
    add(g1, b.Fvo, Ns, -ty);
    add(g2, b.Rvvoo, Nd, -ty);
    const double e = product(X, Sg);
    add(Sg, Y, L, -omega);
    const double g = std::sqrt(product(Sg, Sg));
    std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf\n", it, e, g);
    std::fflush(stdout);
    converged = g <= thr;
    if (converged) break;
    diis(Y);
    scale(Y, L, 1.0 / product(X, Y));
  }
  if (!converged) ic_not_converged("r_ECCSDSD");

  // The state's densities.
  for (int k = 0; k < 9; ++k) clear(d[k], shape[k], 0.0);
  cluster();
  rci_D11(Y1, X1, d[0], d[2], d[6], d[5], No, Nv);
  rci_D12(Y1, X2, d[1], d[4], d[7], No, Nv);
  rci_D12(X1, Y2, d[1], d[4], d[7], No, Nv);
  rci_D22(Y2, X2, d[0], d[2], d[3], d[6], d[5], d[8], No, Nv);
  rci_D1T12(Y1, X1, S, d[5], 1.0, No, Nv);
  rci_D1T12(Y1, T1, X2, d[5], 1.0, No, Nv);
  rci_D2T12(Y2, X1, S, d[1], d[4], d[7], 1.0, No, Nv);
  rci_D2T12(Y2, T1, X2, d[1], d[4], d[7], 1.0, No, Nv);
  double* W = Sg + Ns;
  clear(W, Nd, 0.0);
  rci_H2T22(W, X2, T2, Y2, 1.0, No, Nv);
  rci_H2T22(W, T2, X2, Y2, 1.0, No, Nv);
  rci_H2T1111(W, T1, X1, Y2, -1.0 / 3.0, No, Nv);
  rci_D20(W, d[5], 1.0, No, Nv);
  // The reference row's term -<Y|T> <F|X>, F = (Fvo, Rvvoo).
  const double ty = product(T, Y);
  rci_D10(X1, d[1], -ty, No, Nv);
  rci_D20(X2, d[5], -ty, No, Nv);

  // The source of the ground state's response.
  clear(Z, L, 0.0);
  double *Z1 = Z, *Z2 = Z + Ns;
  rci_H12T1(Z1, Z2, X1, X2, Y1, b.Rvvoo, 1.0, No, Nv);
  rci_H12T2(Z1, Z2, X1, X2, Y2, b.Fvo, 1.0, b.Rvooo, b.Rvvvo, No, Nv);
  rci_S11T2(Z1, T1, Z2, -2.0, No, Nv);
  rci_H2T22(Z2, b.Rvvoo, Y2, X2, 1.0, No, Nv);
  rci_H2T22(Z2, Y2, b.Rvvoo, X2, 1.0, No, Nv);
  rci_H1111T2(Z1, T1, X1, Y2, b.Rvvoo, No, -1.0, Nv);
  rci_H1111T2(Z1, T1, X1, b.Rvvoo, Y2, No, -1.0, Nv);
  add(Z, Y, L, -reference_row(X));

  for (int k = 0; k < 9; ++k) disk_write(D[k], 0, d[k], 8 * shape[k]);
  disk_write(Yvo, 0, Z1, 8 * Ns);
  disk_write(Yvvoo, 0, Z2, 8 * Nd);
  arena_free(wdiis);
  arena_free(wmain);
}

}  // namespace

void s_ECCSDSD(const char* const in[9], int No, int Nv, int NE, int) { states(false, in, No, Nv, NE); }
void s_ECCSDSD_n8(const char* const in[9], int No, int Nv, int NE, int) { states(true, in, No, Nv, NE); }
void u_ECCSDSD(const char* const in[27], double* E, int Noa, int Nob, int Nva, int Nvb, int NE, int IE) {
  unrestricted_states(in, E, Noa, Nob, Nva, Nvb, NE, IE);
}
void r_ECCSDSD(const char* const in[9], double thr, const char* Tvo, const char* Tvvoo, const char* const D[9],
               const char* Yvo, const char* Yvvoo, double* E, int No, int Nv, int NE, int IE) {
  restricted_state(in, thr, Tvo, Tvvoo, D, Yvo, Yvvoo, E, No, Nv, NE, IE);
}

}  // namespace qv
