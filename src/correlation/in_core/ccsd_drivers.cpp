// Closed-shell CCSD in the bench's blocks. With P = T1 T1 (P(a,b,i,j) =
// T1(a,i) T1(b,j)) the doubles of e^T on the reference are C = T2 + P; the
// residual of the projected equations, in either parametrisation, is
//   Lin(T1, C) + H1T12(T1, w) + H2T12(T1, w) + H2T22(C, C) - H2T1111(T1^4) / 12
// with w the doubles operand of the singles-doubles products (C - 2P/3, or
// T2 + P/3), less the energy times the vector. The left-hand drivers make
// the CCSD Lagrangian stationary in the amplitudes and take its derivatives
// by the blocks as the densities (the reference, linear, product and
// quadratic terms of r_E1CCSD). The Jacobi steps of the amplitudes and of the
// multipliers start from DIIS extrapolations over the last six pairs: the
// equations, the residual norm they stop on and the pass limits are those of
// plain Jacobi, which takes about twice the passes.
// Tests: tests/correlation/in_core/ground_state_drivers_test.cpp (the two
// parametrisations agree; two electrons: CCSD is the lowest CISD root;
// densities against finite differences of E), tests/decks/correlation/
// r_bench_*_ccsd.in (peer energies).
#include "correlation/in_core/ccsd_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cubic_singles_terms.hpp"
#include "correlation/amplitude_terms/density_products.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_layouts.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_products.hpp"
#include "correlation/amplitude_terms/singles_singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/in_core/amplitude_jacobi.hpp"
#include "correlation/in_core/coefficient_ccsd.hpp"
#include "correlation/in_core/doubles_diis.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Blocks, each followed by its density (empty for the amplitude drivers),
// then the vectors.
enum Slot {
  // The order is relied on: entry k of a driver's in[9] sits at slot 2k and its density at 2k + 1,
  // for k = 0 to 8. Rvvoo is k = 5, so kRvvoo is 10 and kPvvoo is 11. New vectors belong after
  // kPvvvv; a slot put between the pairs would break the loops over 2 * k + 1.
  kFoo, kDoo, kFvo, kDvo, kFvv, kDvv, kRoooo, kPoooo, kRvooo, kPvooo, kRvvoo, kPvvoo, kRvovo, kPvovo, kRvvvo,
  kPvvvo, kRvvvv, kPvvvv, kB1, kB2, kT1, kT2, kG1, kG2, kZ1, kZ2, kW2, kV2, kSlots
};

// Holds the arrays of one driver and the groups of terms the drivers are built from. The methods
// are const but write through the pointers in p, so G1, G2, W2 and V2 change under a const Ccsd.
// W2 and V2 are scratch that several methods overwrite, so nothing in them outlasts such a call
// unless the method says so. The driver frees block.
struct Ccsd {
  int No, Nv;
  int64_t n1, L;
  int64_t size[kSlots];
  double* p[kSlots];
  double* block;

  Ccsd(const char* const in[9], int no, int nv, bool densities) : No(no), Nv(nv) {
    const int64_t o = No, v = Nv;
    n1 = v * o;
    L = n1 * n1;
    const int64_t blocks[9] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, L, L, v * v * v * o, v * v * v * v};
    // The Fock and integral blocks are only read: where the store holds
    // them in memory the drivers read them there, not a copy (Rvvvv alone
    // is Nv^4 doubles).
    const void* view[9];
    for (int k = 0; k < 9; ++k) {
      // A block with a view takes no arena space: its size is zero for the carving and is put back
      // to blocks[k] afterwards. Its slot then points into the store's own memory, so a write
      // through it would alter the record.
      view[k] = disk_view(in[k], 0, 8 * blocks[k], alignof(double));
      size[2 * k] = view[k] != nullptr ? 0 : blocks[k];
      // Without densities the odd slots have length zero; linear_densities and c_densities need a
      // Ccsd built with true.
      size[2 * k + 1] = densities ? blocks[k] : 0;
    }
    for (int k : {kB1, kT1, kG1, kZ1}) size[k] = n1;
    for (int k : {kB2, kT2, kG2, kZ2, kW2, kV2}) size[k] = L;
    block = arena_carve(p, kSlots, [&](int k) { return size[k]; });
    for (int k = 0; k < 9; ++k) {
      if (view[k] != nullptr)
        p[2 * k] = const_cast<double*>(static_cast<const double*>(view[k]));
      else
        disk_read(in[k], 0, p[2 * k], 8 * blocks[k]);
      size[2 * k] = blocks[k];
    }
  }
  double* operator[](Slot s) const { return p[s]; }
  double s1(const double* x, const double* y) const {
    double s = 0.0;
    rci_S1(x, y, &s, No, Nv);
    return s;
  }
  double s2(const double* x, const double* y) const {
    double s = 0.0;
    rci_S2(x, y, &s, No, Nv);
    return s;
  }
  // G += Lin(y1, y2), singles into g1, doubles into g2.
  void lin(double* g1, double* g2, const double* y1, const double* y2) const {
    const Ccsd& c = *this;
    // The four calls add to their targets, so callers load g1 and g2 with the sources beforehand.
    rci_H1T1(g1, y1, c[kFoo], c[kFvv], c[kRvovo], c[kRvvoo], No, Nv);
    rci_H1T2(g1, y2, c[kFvo], c[kRvooo], c[kRvvvo], No, Nv);
    rci_H2T1(g2, y1, c[kFvo], c[kRvooo], c[kRvvvo], No, Nv);
    rci_H2T2_mm(g2, y2, c[kFoo], c[kFvv], c[kRoooo], c[kRvovo], c[kRvvoo], c[kRvvvv], No, Nv);
  }
  // G += the products of T1 with the singles-doubles operand w and of the doubles d.
  void prod(const double* w, const double* d) const {
    const Ccsd& c = *this;
    // The weights come from the exponential, where P stands for T1^2 / 2. Its cubic part T1^3 / 6
    // is T1 times P / 3, which is why w holds P / 3. The quadratic term of C brings T1^4 / 8 where
    // the exponential has T1^4 / 24; the last call takes off the difference, 1/8 - 1/24 = 1/12.
    rci_H1T12(c[kG1], c[kT1], w, c[kRvvoo], 1.0, No, Nv);
    rci_H2T12(c[kG2], c[kT1], w, c[kFvo], c[kRvooo], c[kRvvvo], 1.0, No, Nv);
    rci_H2T22_mm(c[kG2], d, d, c[kRvvoo], 1.0, No, Nv);
    rci_H2T1111(c[kG2], c[kT1], c[kT1], c[kRvvoo], -1.0 / 12.0, No, Nv);
  }
  // x = y + 2 f P.
  void with_p(double* x, const double* y, double f) const {
    // f = 0.5 gives y + P, 1/6 gives y + P / 3 and -1/3 gives y - 2P / 3. Applied to C = T2 + P
    // the last is T2 + P / 3, so both parametrisations arrive at the same operand.
    copy(x, y, L);
    rci_S2T11(x, p[kT1], p[kT1], f, No, Nv);
  }
  // G += the left-hand terms of the cluster form at Z with the amplitudes
  // (T1, T2), the multipliers' doubles gathered in V2, which holds the
  // doubles sources on entry; W2 is scratch.
  void cluster_left(const double* Z1, const double* Z2) const {
    double *T1 = p[kT1], *T2 = p[kT2], *G1 = p[kG1], *G2 = p[kG2], *W2 = p[kW2], *V2 = p[kV2], *F = p[kFvo],
           *V = p[kRvvoo], *Ro = p[kRvooo], *R3 = p[kRvvvo];
    // V2 collects the derivative by C = T2 + P. It goes to G2 as it is, and once more to G1
    // through rci_S11T2 because P depends on T1. A source put in G2 instead of V2 therefore misses
    // its part in G1.
    lin(G1, V2, Z1, Z2);
    add(G2, V2, L, 1.0);
    rci_S11T2(G1, T1, V2, 1.0, No, Nv);
    clear(V2, L, 0.0);
    rci_H12T1(G1, V2, T1, T2, Z1, V, 1.0, No, Nv);
    rci_H12T2_mm(G1, V2, T1, T2, Z2, F, 1.0, Ro, R3, No, Nv);
    add(G2, V2, L, 1.0);
    // The operand of these products is T2 + P / 3, so the derivative through P carries a third.
    rci_S11T2(G1, T1, V2, 1.0 / 3.0, No, Nv);
    clear(W2, L, 0.0);
    rci_S2T11(W2, T1, T1, 1.0 / 6.0, No, Nv);
    // The same routines at P / 3 complete G1 for the whole operand. Their doubles part does not
    // depend on the operand and went to G2 with the calls at T2, so V2 is cleared next and not
    // added a second time.
    rci_H12T1(G1, V2, T1, W2, Z1, V, 1.0, No, Nv);
    rci_H12T2_mm(G1, V2, T1, W2, Z2, F, 1.0, Ro, R3, No, Nv);
    clear(V2, L, 0.0);
    rci_H2T22(V2, V, Z2, T2, 1.0, No, Nv);
    rci_H2T22(V2, Z2, V, T2, 1.0, No, Nv);
    add(G2, V2, L, 1.0);
    rci_S11T2(G1, T1, V2, 1.0, No, Nv);
    clear(W2, L, 0.0);
    rci_S2T11(W2, T1, T1, 0.5, No, Nv);
    // This completes the quadratic term from T2 to C = T2 + P in G2. The matching part of G1 holds
    // T1 three times and is left to the rci_H1111T2 calls: 1/2 from the quadratic term less 4/12
    // from the quartic correction gives their 1/6.
    rci_H2T22(G2, V, Z2, W2, 1.0, No, Nv);
    rci_H2T22(G2, Z2, V, W2, 1.0, No, Nv);
    rci_H1111T2(G1, T1, T1, Z2, V, No, 1.0 / 6.0, Nv);
    rci_H1111T2(G1, T1, T1, V, Z2, No, 1.0 / 6.0, Nv);
  }
  // G += the left-hand terms of QCISD at Z with the amplitudes (T1, T2).
  void qcisd_left(const double* Z1, const double* Z2) const {
    double *T1 = p[kT1], *T2 = p[kT2], *G1 = p[kG1], *G2 = p[kG2], *V = p[kRvvoo];
    lin(G1, G2, Z1, Z2);
    // The QCISD residual has a single product of T1 with T2, in the singles equation, so its
    // derivative needs this call alone; the doubles equation adds the two quadratic terms below
    // and nothing in P.
    rci_H12T1(G1, G2, T1, T2, Z1, V, 1.0, No, Nv);
    rci_H2T22(G2, V, Z2, T2, 1.0, No, Nv);
    rci_H2T22(G2, Z2, V, T2, 1.0, No, Nv);
  }
  // First-order vectors: x1 = b1 / D1, x2 = b2 / D2.
  void first_order(double* x1, double* x2, const double* b1, const double* b2) const {
    // rci_T1 and rci_T2 add to x, so the clearing makes this a fresh vector; step() makes the same
    // calls without it and so updates the old one.
    clear(x1, n1, 0.0);
    clear(x2, L, 0.0);
    rci_T1(x1, b1, p[kFoo], p[kFvv], 0.0, No, Nv);
    rci_T2(x2, b2, p[kFoo], p[kFvv], 0.0, No, Nv);
  }
  void step(double* x1, double* x2) const {
    rci_T1(x1, p[kG1], p[kFoo], p[kFvv], 0.0, No, Nv);
    rci_T2(x2, p[kG2], p[kFoo], p[kFvv], 0.0, No, Nv);
  }

  // The closed-shell case of the coefficient-form driver (coefficient_ccsd.hpp):
  // T2 holds C, the energy is the Rayleigh quotient over (1, T1, C).
  double* T1() const { return p[kT1]; }
  double* C() const { return p[kT2]; }
  double* G1() const { return p[kG1]; }
  double* G2() const { return p[kG2]; }
  const double* Fvo() const { return p[kFvo]; }
  const double* V() const { return p[kRvvoo]; }
  void first_order(double* x1, double* x2) const { first_order(x1, x2, p[kFvo], p[kRvvoo]); }
  void terms() const {
    // G has to hold F and V on entry if it is to be the whole residual. W2 is overwritten with C -
    // 2P / 3, while the quadratic term takes C itself.
    lin(p[kG1], p[kG2], p[kT1], p[kT2]);
    with_p(p[kW2], p[kT2], -1.0 / 3.0);
    prod(p[kW2], p[kT2]);
  }
  double energy() const {
    const double *F = p[kFvo], *V = p[kRvvoo], *T1 = p[kT1], *C = p[kT2];
    // The quotient is right only while G holds F and V plus what terms() adds, before a multiple
    // of the vector is subtracted. F and V against (T1, C) give the row of the reference, G the
    // remaining rows.
    return (s1(F, T1) + s2(V, C) + s1(p[kG1], T1) + s2(p[kG2], C)) / (1.0 + s1(T1, T1) + s2(C, C));
  }
  void symmetrise() const { rci_sym2(p[kG2], No, Nv); }
  double* Z1() const { return p[kZ1]; }
  double* Z2() const { return p[kZ2]; }
  void multiplier_sources(double zt) const {
    // G becomes B - zt (F, V). Where B is (F, V) itself, as r_E1CCSD_1 sets it, that is (1 - zt)
    // (F, V).
    copy(p[kG1], p[kB1], n1);
    copy(p[kG2], p[kB2], L);
    add(p[kG1], p[kFvo], n1, -zt);
    add(p[kG2], p[kRvvoo], L, -zt);
  }
  void multiplier_terms() const {
    double *T1 = p[kT1], *C = p[kT2], *Z1 = p[kZ1], *Z2 = p[kZ2], *G1 = p[kG1], *G2 = p[kG2], *W2 = p[kW2],
           *V2 = p[kV2], *V = p[kRvvoo];
    lin(G1, G2, Z1, Z2);
    // T1 and C are the independent variables here, and the operand is w = C - 2P / 3. V2 gathers
    // the derivative by w, which goes whole to G2 and, through P, with -2/3 to G1.
    with_p(W2, C, -1.0 / 3.0);
    clear(V2, L, 0.0);
    rci_H12T1(G1, V2, T1, W2, Z1, V, 1.0, No, Nv);
    rci_H12T2_mm(G1, V2, T1, W2, Z2, p[kFvo], 1.0, p[kRvooo], p[kRvvvo], No, Nv);
    add(G2, V2, L, 1.0);
    rci_S11T2(G1, T1, V2, -2.0 / 3.0, No, Nv);
    rci_H2T22_mm(G2, V, Z2, C, 1.0, No, Nv);
    rci_H2T22_mm(G2, Z2, V, C, 1.0, No, Nv);
    // Derivative of the -1/12 quartic correction: its four T1 factors give 4/12 = 1/3. The two
    // calls differ by the exchange of V and Z2.
    rci_H1111T2(G1, T1, T1, Z2, V, No, -1.0 / 3.0, Nv);
    rci_H1111T2(G1, T1, T1, V, Z2, No, -1.0 / 3.0, Nv);
  }
  void check_vectors(double*& O1, double*& O2) const {
    // One allocation serves both vectors: O2 points into it behind the n1 elements of O1, so only
    // O1 may be handed to arena_free.
    O1 = arena_alloc<double>(n1 + L);
    O2 = O1 + n1;
  }
  void overlaps(const double* O1, const double* O2) const {
    rci_S12T12(p[kG1], p[kG2], O1, O2, p[kT1], p[kT2], No, Nv);
  }
  void hamiltonian(const double* O1, const double* O2) const {
    rci_H12T12(p[kG1], p[kG2], O1, O2, p[kT1], p[kT2], p[kFoo], p[kFvv], p[kRoooo], p[kRvovo], p[kRvvoo], p[kRvvvv], No,
               Nv);
  }
};

void title(const char* t) {
  std::printf("\n %s:\n", t);
  std::fflush(stdout);
}

// Five conversions, the value and four norms, as PassLine::parts prints them. A format and its
// shape have to change together, since the format reaches printf through a pointer.
constexpr const char* kAmplitudeLine = " E=%15.12lf T=%14.12lf,%14.12lf G=%14.12lf,%14.12lf\n";
constexpr const char* kMultiplierLine = " ZT=%14.12lf Z=%14.12lf,%14.12lf G=%14.12lf,%14.12lf\n";
constexpr const char* kFirstOrderLines[3] = {" E1=%14.10lf, T1=%12.8lf\n", " E2=%14.10lf, T2=%12.8lf\n",
                                             " E =%14.10lf, T =%12.8lf\n"};

// The amplitudes' records and the energy of an amplitude driver.
void write_amplitudes(const Ccsd& c, double e, const char* Tvo, const char* Tvvoo, double* E) {
  *E = e;
  // The doubles are written as the slot holds them: the drivers that call this iterate T2 itself,
  // so their record holds T2 and not T2 + P.
  disk_write(Tvo, 0, c[kT1], 8 * c.n1);
  disk_write(Tvvoo, 0, c[kT2], 8 * c.L);
}

// The multipliers of the C parametrisation (r_E1CCSD steps 2 and 3): Z1,
// Z2 solve the left-hand equations with the sources B1, B2 and energy ec;
// returns zt = <Z|T> of the last pass.
double c_multipliers(const Ccsd& c, double ec, double thr, int flag, bool print, const char* driver) {
  // The flag chooses the starting vector: B divided by the orbital-energy differences, or the
  // amplitudes themselves. Either way B1 and B2 have to be loaded, since multiplier_sources reads
  // them.
  if (flag != 0)
    c.first_order(c[kZ1], c[kZ2], c[kB1], c[kB2]);
  else {
    copy(c[kZ1], c[kT1], c.n1);
    copy(c[kZ2], c[kT2], c.L);
  }
  const JacobiRun run{driver, 128, thr, kMultiplierLine, print ? PassLine::parts : PassLine::none};
  return coefficient_multipliers(c, run, true, kStallRing, ec);
}

// The density blocks through the terms linear in the multipliers: those of
// the state before (flag set) or of the reference, then Z, the -zt T terms
// and the singles-doubles products.
void linear_densities(const Ccsd& c, const double* T1, const double* T2, const double* Z1, const double* Z2, double zt,
                      int flag, const RciDensities& D) {
  const int No = c.No, Nv = c.Nv;
  double *Doo = c[kDoo], *Dvo = c[kDvo], *Dvv = c[kDvv], *Poooo = c[kPoooo], *Pvooo = c[kPvooo],
         *Pvvoo = c[kPvvoo], *Pvovo = c[kPvovo], *Pvvvo = c[kPvvvo], *Pvvvv = c[kPvvvv];
  // With the flag set the new terms are added to the records named in D, which therefore have to
  // exist in full length; c_densities later writes the sums back under the same names.
  if (flag != 0) {
    for (int k = 0; k < 9; ++k) disk_read(D.name[k], 0, c.p[2 * k + 1], 8 * c.size[2 * k + 1]);
  } else {
    for (int k = 0; k < 9; ++k) clear(c.p[2 * k + 1], c.size[2 * k + 1], 0.0);
    // The reference part has weight one, and the -zt terms below reduce it: zt = 0.1 leaves T1 and
    // T2 at 0.9. With the flag set only the -0.1 is added to what was read.
    rci_D10(T1, Dvo, 1.0, No, Nv);
    rci_D20(T2, Pvvoo, 1.0, No, Nv);
  }
  rci_D10(Z1, Dvo, 1.0, No, Nv);
  rci_D10(T1, Dvo, -zt, No, Nv);
  rci_D20(Z2, Pvvoo, 1.0, No, Nv);
  rci_D20(T2, Pvvoo, -zt, No, Nv);
  rci_D11(Z1, T1, Doo, Dvv, Pvovo, Pvvoo, No, Nv);
  // The coupling of singles and doubles is counted from both sides, Z1 with T2 and T1 with Z2,
  // because Z and T differ.
  rci_D12(Z1, T2, Dvo, Pvooo, Pvvvo, No, Nv);
  rci_D12(T1, Z2, Dvo, Pvooo, Pvvvo, No, Nv);
  rci_D22(Z2, T2, Doo, Dvv, Poooo, Pvovo, Pvvoo, Pvvvv, No, Nv);
}

// The nine density blocks of the C parametrisation (r_E1CCSD steps 4 to 7).
void c_densities(const Ccsd& c, double zt, int flag, const RciDensities& D) {
  const int No = c.No, Nv = c.Nv;
  double *T1 = c[kT1], *C = c[kT2], *Z1 = c[kZ1], *Z2 = c[kZ2], *G2 = c[kG2], *W2 = c[kW2];
  double *Dvo = c[kDvo], *Pvooo = c[kPvooo], *Pvvoo = c[kPvvoo], *Pvvvo = c[kPvvvo];
  linear_densities(c, T1, C, Z1, Z2, zt, flag, D);
  // W2 is rebuilt here as the iteration may have left other values in it; it has to be the operand
  // used in the residual, or the densities would not be the derivatives of that energy.
  c.with_p(W2, C, -1.0 / 3.0);
  rci_D1T12(Z1, T1, W2, Pvvoo, 1.0, No, Nv);
  rci_D2T12(Z2, T1, W2, Dvo, Pvooo, Pvvvo, 1.0, No, Nv);
  // <Z2|K(C, C; V)> is linear in V, so its derivative is the same product with Z2 in the place of
  // V. G2 is scratch for it, and the quartic correction joins before rci_D20 spreads the sum into
  // Pvvoo.
  clear(G2, c.L, 0.0);
  rci_H2T22_mm(G2, C, C, Z2, 1.0, No, Nv);
  rci_H2T1111(G2, T1, T1, Z2, -1.0 / 12.0, No, Nv);
  rci_D20(G2, Pvvoo, 1.0, No, Nv);
  for (int k = 0; k < 9; ++k) disk_write(D.name[k], 0, c.p[2 * k + 1], 8 * c.size[2 * k + 1]);
}

}  // namespace

void r_ECCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
             const char* Tvvoo, double* E, int No, int Nv) {
  title("CCSD");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  // The T2 slot holds C = T2 + P throughout this driver; r_ECCSD_1 solves the same equations with
  // T2 itself in that slot.
  const Ccsd c(in, No, Nv, false);
  const CoefficientRun run{{"r_ECCSD", 256, thr, kAmplitudeLine, PassLine::parts},
                           true,
                           kStallRing,
                           {kFirstOrderLines[0], kFirstOrderLines[1], kFirstOrderLines[2]}};
  coefficient_ccsd(c, run, Tvo, Tvvoo, E);
  arena_free(c.block);
}

void r_ECCSD_1(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
               const char* Tvo, const char* Tvvoo, double* E, int No, int Nv) {
  title("CCSD");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Ccsd c(in, No, Nv, false);
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c[kT1], *T2 = c[kT2], *G1 = c[kG1], *G2 = c[kG2], *W2 = c[kW2], *F = c[kFvo], *V = c[kRvvoo];
  c.first_order(T1, T2, F, V);
  SinglesDoublesDiis diis;
  sd_diis_open(diis, No, Nv);
  const JacobiRun run{"r_ECCSD_1", 256, thr, kAmplitudeLine, PassLine::parts};
  // W2 changes meaning within the pass: tau for the energy and the linear terms, T2 + P / 3 for
  // the products with T1, then tau again for the quadratic term. The order of the calls has to
  // follow these rebuilds.
  const double e = amplitude_jacobi(c, run, T1, T2, &diis, [&] {
    c.with_p(W2, T2, 0.5);  // tau = T2 + P
    const double e0 = c.s1(F, T1) + c.s2(V, W2);
    copy(G1, F, n1);
    add(G1, T1, n1, -e0);
    copy(G2, V, L);
    // The energy multiplies the whole doubles vector, T2 + P, and not T2 alone.
    add(G2, W2, L, -e0);
    c.lin(G1, G2, T1, W2);
    c.with_p(W2, T2, 1.0 / 6.0);  // T2 + P / 3
    rci_H1T12(G1, T1, W2, V, 1.0, No, Nv);
    rci_H2T12(G2, T1, W2, F, c[kRvooo], c[kRvvvo], 1.0, No, Nv);
    c.with_p(W2, T2, 0.5);
    rci_H2T22(G2, W2, W2, V, 1.0, No, Nv);
    rci_H2T1111(G2, T1, T1, V, -1.0 / 12.0, No, Nv);
    // Once G vanishes the returned value is e0; before that <G|T> adds a correction from the
    // residual.
    return ic_finite("r_ECCSD_1", e0 + c.s1(G1, T1) + c.s2(G2, T2));
  });
  write_amplitudes(c, e, Tvo, Tvvoo, E);
  arena_free(c.block);
}

void r_E1CCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
              const RciDensities& D, const char* Tvo, const char* Tvvoo, const char* B1, const char* B2,
              const double* ec, int No, int Nv, int flag) {
  title("E1(CCSD)");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Ccsd c(in, No, Nv, true);
  disk_read(Tvo, 0, c[kT1], 8 * c.n1);
  // The slot is taken as C here, so the record has to hold T2 + P, whereas r_E1CCSD_1 expects T2.
  // The energy in *ec has to be that of these same amplitudes, since it is held fixed in the
  // left-hand equations.
  disk_read(Tvvoo, 0, c[kT2], 8 * c.L);
  disk_read(B1, 0, c[kB1], 8 * c.n1);
  disk_read(B2, 0, c[kB2], 8 * c.L);
  const double zt = c_multipliers(c, *ec, thr, flag, true, "r_E1CCSD");
  c_densities(c, zt, flag, D);
  arena_free(c.block);
}

void r_E1CCSD_1(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
                const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                const RciDensities& D, const char* Tvo, const char* Tvvoo, const char* B1, const char* B2, int No,
                int Nv, int flag) {
  title("E1(CCSD)");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Ccsd c(in, No, Nv, true);
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c[kT1], *T2 = c[kT2], *Z1 = c[kZ1], *Z2 = c[kZ2], *G1 = c[kG1], *G2 = c[kG2], *W2 = c[kW2],
         *V2 = c[kV2], *F = c[kFvo], *V = c[kRvvoo], *b1 = c[kB1], *b2 = c[kB2];
  disk_read(Tvo, 0, T1, 8 * n1);
  disk_read(Tvvoo, 0, T2, 8 * L);
  // The records B1 and B2 serve only the starting vector in this driver, and are read only with
  // the flag set; b1 and b2 are refilled with the real sources just after.
  if (flag != 0) {
    disk_read(B1, 0, b1, 8 * n1);
    disk_read(B2, 0, b2, 8 * L);
    c.first_order(Z1, Z2, b1, b2);
  } else {
    copy(Z1, T1, n1);
    copy(Z2, T2, L);
  }
  // The sources of the cluster-amplitude parametrisation.
  copy(b1, F, n1);
  copy(b2, V, L);
  // The energy <F|T1> + <V|T2 + P> depends on T1 through P also; this adds that part, so b1 is the
  // full derivative by T1 and b2, equal to V, the one by T2.
  rci_S11T2(b1, T1, b2, 1.0, No, Nv);
  SinglesDoublesDiis diis;
  double* stacks = sd_diis_open(diis, No, Nv);
  double e0 = 0.0;
  const JacobiRun run{"r_E1CCSD_1", 128, thr, kMultiplierLine, PassLine::parts};
  amplitude_jacobi(c, run, Z1, Z2, &diis, [&] {
    c.with_p(W2, T2, 0.5);
    // T does not change in this loop, so e0 is the same in each pass. It is declared outside
    // because c_multipliers needs it afterwards.
    e0 = c.s1(F, T1) + c.s2(V, W2);
    const double zt = c.s1(Z1, T1) + c.s2(Z2, W2);
    copy(G1, b1, n1);
    copy(G2, b2, L);
    clear(V2, L, 0.0);
    add(G1, F, n1, -zt);
    // The -zt V and -e0 Z2 terms go into V2, not G2: cluster_left passes V2 on to G1 through P as
    // well. The source b2 stays in G2 because its part in G1 was already added to b1.
    add(V2, V, L, -zt);
    add(G1, Z1, n1, -e0);
    add(V2, Z2, L, -e0);
    c.cluster_left(Z1, Z2);
    rci_sym2(G2, No, Nv);
    return zt;
  });
  arena_free(stacks);
  // The densities do not depend on the parametrisation: those of the same
  // state in C = T2 + P, whose multipliers solve the left-hand equations of
  // that form (no lines printed).
  c.with_p(W2, T2, 0.5);
  // From here the T2 slot holds C, formed in W2 first. The sources go back to plain F and V, as C
  // is an independent variable in that form and no term through P belongs in b1.
  copy(T2, W2, L);
  copy(b1, F, n1);
  copy(b2, V, L);
  // The 0 makes the multipliers start from (T1, C) whatever the caller's flag; that flag still
  // decides below whether the densities add to earlier records.
  const double zt = c_multipliers(c, e0, thr, 0, false, "r_E1CCSD_1");
  c_densities(c, zt, flag, D);
  arena_free(c.block);
}

void r_ECC2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
            const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
            const char* Tvvoo, double* E, int No, int Nv) {
  title("CC2");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Ccsd c(in, No, Nv, false);
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c[kT1], *T2 = c[kT2], *G1 = c[kG1], *G2 = c[kG2], *S = c[kZ1], *tau = c[kW2], *F = c[kFvo],
         *V = c[kRvvoo];
  c.first_order(T1, T2, F, V);
  first_order_lines(c, kFirstOrderLines, T1, T2);
  const JacobiRun run{"r_ECC2", 256, thr, " E=%14.10lf T=%10.8lf,%10.8lf G=%10.8lf,%10.8lf\n", PassLine::parts};
  // The null DIIS pointer makes these plain Jacobi steps. S borrows the unused Z1 slot, and tau is
  // P alone, not T2 + P as in the CCSD drivers.
  const double e = amplitude_jacobi(c, run, T1, T2, nullptr, [&] {
    clear(tau, L, 0.0);
    rci_S2T11(tau, T1, T1, 0.5, No, Nv);
    // The energy is kept in three parts because the doubles equation below needs that of e^(T1)
    // alone, e1 + et, without the T2 part e2.
    const double e1 = c.s1(F, T1), e2 = c.s2(V, T2), et = c.s2(V, tau);
    const double e = ic_finite("r_ECC2", (e1 + e2) + et);
    // Singles: the singles projection of H e^T less E T1; S that of H e^(T1).
    copy(G1, F, n1);
    rci_H1T1(G1, T1, c[kFoo], c[kFvv], c[kRvovo], V, No, Nv);
    rci_H1T2(G1, tau, F, c[kRvooo], c[kRvvvo], No, Nv);
    // With tau = T1^2 / 2 the cubic term T1^3 / 6 is T1 tau / 3, hence the factor.
    rci_H1T12(G1, T1, tau, V, 1.0 / 3.0, No, Nv);
    // S has to be copied at this point, after the terms in T1 and before those in T2.
    copy(S, G1, n1);
    rci_H1T2(G1, T2, F, c[kRvooo], c[kRvvvo], No, Nv);
    rci_H1T12(G1, T1, T2, V, 1.0, No, Nv);
    add(G1, T1, n1, -e);
    // Doubles: e^(-T1) H e^(T1) projected, then the Fock operator on T2.
    copy(G2, V, L);
    rci_H2T1(G2, T1, F, c[kRvooo], c[kRvvvo], No, Nv);
    rci_H2T2(G2, tau, c[kFoo], c[kFvv], c[kRoooo], c[kRvovo], V, c[kRvvvv], No, Nv);
    rci_H2T12(G2, T1, tau, F, c[kRvooo], c[kRvvvo], 1.0 / 3.0, No, Nv);
    // No quadratic term is formed from tau here, so the quartic term carries its full weight 1/4!
    // = 1/24; the CCSD drivers get 1/8 from the quadratic term and correct it by -1/12.
    rci_H2T1111(G2, T1, T1, V, 1.0 / 24.0, No, Nv);
    // Multiplying by e^(-T1) from the left brings two corrections to the doubles: minus T1 times
    // the singles projection S, and plus P times the energy of e^(T1), which is the next line.
    rci_S2T11(G2, T1, S, -1.0, No, Nv);
    add(G2, tau, L, e1 + et);
    // T2 meets only the Fock blocks in the doubles equation; this is what separates CC2 from CCSD,
    // and why T2 stays out of tau above.
    rci_F2T2(G2, T2, c[kFoo], c[kFvv], 1.0, No, Nv);
    return e;
  });
  write_amplitudes(c, e, Tvo, Tvvoo, E);
  arena_free(c.block);
}

namespace {

// The QCISD residual at (T1, T2) less eL T, unsymmetrised; returns eL.
double qcisd_residual(const Ccsd& c) {
  const int No = c.No, Nv = c.Nv;
  double *T1 = c[kT1], *T2 = c[kT2], *G1 = c[kG1], *G2 = c[kG2], *F = c[kFvo], *V = c[kRvvoo];
  copy(G1, F, c.n1);
  copy(G2, V, c.L);
  c.lin(G1, G2, T1, T2);
  // QCISD keeps T1 T2 in the singles and T2 T2 in the doubles, with no P anywhere, so T2 enters
  // bare and the energy below has no T1^2 part.
  rci_H1T12(G1, T1, T2, V, 1.0, No, Nv);
  rci_H2T22(G2, T2, T2, V, 1.0, No, Nv);
  const double e = c.s1(F, T1) + c.s2(V, T2);
  add(G1, T1, c.n1, -e);
  add(G2, T2, c.L, -e);
  return e;
}

}  // namespace

void r_EQCISD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
              const char* Tvvoo, double* E, int No, int Nv) {
  title("CCSD");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Ccsd c(in, No, Nv, false);
  double *T1 = c[kT1], *T2 = c[kT2], *G2 = c[kG2];
  c.first_order(T1, T2, c[kFvo], c[kRvvoo]);
  const JacobiRun run{"r_EQCISD", 256, thr, kAmplitudeLine, PassLine::parts};
  const double e = amplitude_jacobi(c, run, T1, T2, nullptr, [&] {
    const double e = ic_finite("r_EQCISD", qcisd_residual(c));
    // qcisd_residual leaves G2 unsymmetrised; this has to come before the return, since
    // amplitude_jacobi takes the norm and the step from G2 directly.
    rci_sym2(G2, No, Nv);
    return e;
  });
  write_amplitudes(c, e, Tvo, Tvvoo, E);
  arena_free(c.block);
}

void r_EVQCISD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
               const char* Tvo, const char* Tvvoo, double* E, int No, int Nv) {
  title("CCSD");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Ccsd c(in, No, Nv, false);
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c[kT1], *T2 = c[kT2], *G1 = c[kG1], *G2 = c[kG2], *F = c[kFvo], *V = c[kRvvoo];
  c.first_order(T1, T2, F, V);
  const JacobiRun run{"r_EVQCISD", 256, thr, kAmplitudeLine, PassLine::parts};
  const double e = amplitude_jacobi(c, run, T1, T2, nullptr, [&] {
    const double el = qcisd_residual(c);
    // The value is taken while G is still the QCISD residual, before the left-hand terms are added
    // to it.
    const double e = ic_finite("r_EVQCISD", el + c.s1(G1, T1) + c.s2(G2, T2));
    const double n = c.s1(T1, T1) + c.s2(T2, T2);
    // F and V are added once and taken off n times, a net 1 - n: n = 0.1 leaves 0.9. With the
    // residual's own share the halved sum then has weight 0.95.
    add(G1, F, n1, 1.0);
    add(G1, F, n1, -n);
    add(G2, V, L, 1.0);
    add(G2, V, L, -n);
    add(G1, T1, n1, -el);
    add(G2, T2, L, -el);
    // The left-hand residual at Z = T goes onto the amplitude residual. Their sum is the
    // derivative of the symmetric functional, and halving it keeps a single linear term for the
    // orbital-energy step.
    c.qcisd_left(T1, T2);
    scale(G1, n1, 0.5);
    scale(G2, L, 0.5);
    rci_sym2(G2, No, Nv);
    return e;
  });
  write_amplitudes(c, e, Tvo, Tvvoo, E);
  arena_free(c.block);
}

void r_E1QCISD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
               const RciDensities& D, const char* Tvo, const char* Tvvoo, const char* B1, const char* B2, int No,
               int Nv, int flag) {
  title("E1(CCSD)");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Ccsd c(in, No, Nv, true);
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c[kT1], *T2 = c[kT2], *Z1 = c[kZ1], *Z2 = c[kZ2], *G1 = c[kG1], *G2 = c[kG2], *F = c[kFvo],
         *V = c[kRvvoo], *b1 = c[kB1], *b2 = c[kB2];
  disk_read(Tvo, 0, T1, 8 * n1);
  disk_read(Tvvoo, 0, T2, 8 * L);
  // B is read whatever the flag, because it is the source in each pass here; the flag only chooses
  // the starting vector and whether the densities add to existing records.
  disk_read(B1, 0, b1, 8 * n1);
  disk_read(B2, 0, b2, 8 * L);
  if (flag != 0)
    c.first_order(Z1, Z2, b1, b2);
  else {
    copy(Z1, T1, n1);
    copy(Z2, T2, L);
  }
  // The amplitudes are fixed, so their energy is computed once; only zt has to follow Z from pass
  // to pass.
  const double e = c.s1(F, T1) + c.s2(V, T2);
  const JacobiRun run{"r_E1QCISD", 128, thr, kMultiplierLine, PassLine::parts};
  const double zt = amplitude_jacobi(c, run, Z1, Z2, nullptr, [&] {
    copy(G1, b1, n1);
    copy(G2, b2, L);
    const double zt = c.s1(Z1, T1) + c.s2(Z2, T2);
    add(G1, F, n1, -zt);
    add(G2, V, L, -zt);
    add(G1, Z1, n1, -e);
    add(G2, Z2, L, -e);
    c.qcisd_left(Z1, Z2);
    rci_sym2(G2, No, Nv);
    return zt;
  });
  double* Pvvoo = c[kPvvoo];
  linear_densities(c, T1, T2, Z1, Z2, zt, flag, D);
  // The bare T2 stands where c_densities passes C - 2P / 3, and there is no rci_D2T12 call, since
  // the QCISD doubles equation has no product of T1 with T2.
  rci_D1T12(Z1, T1, T2, Pvvoo, 1.0, No, Nv);
  clear(G2, L, 0.0);
  rci_H2T22(G2, T2, T2, Z2, 1.0, No, Nv);
  rci_D20(G2, Pvvoo, 1.0, No, Nv);
  for (int k = 0; k < 9; ++k) disk_write(D.name[k], 0, c.p[2 * k + 1], 8 * c.size[2 * k + 1]);
  arena_free(c.block);
}

void r_EVCCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
              const char* Tvvoo, double* E, int No, int Nv) {
  title("CCSD");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Ccsd c(in, No, Nv, false);
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c[kT1], *T2 = c[kT2], *G1 = c[kG1], *G2 = c[kG2], *W2 = c[kW2], *V2 = c[kV2], *F = c[kFvo],
         *V = c[kRvvoo], *Ro = c[kRvooo], *R3 = c[kRvvvo];
  c.first_order(T1, T2, F, V);
  std::printf(" E2=%16.12lf T2=%16.12lf\n", c.s1(F, T1) + c.s2(V, T2), std::sqrt(c.s1(T1, T1) + c.s2(T2, T2)));
  std::fflush(stdout);
  const JacobiRun run{"r_EVCCSD", 256, thr, " E =%16.12lf T =%16.12lf,%16.12lf G =%16.12lf\n", PassLine::total};
  const double e = amplitude_jacobi(c, run, T1, T2, nullptr, [&] {
    // The CCSD residual of the cluster amplitudes, tau = T2 + P.
    c.with_p(W2, T2, 0.5);
    const double e0 = c.s1(F, T1) + c.s2(V, W2);
    copy(G1, F, n1);
    copy(G2, V, L);
    c.lin(G1, G2, T1, W2);
    add(G1, T1, n1, -e0);
    add(G2, W2, L, -e0);
    // W2 is about to become T2 + P / 3, so tau moves to V2, where the quadratic term and the norm
    // n below still read it.
    c.with_p(V2, T2, 0.5);  // tau again, for its products
    c.with_p(W2, T2, 1.0 / 6.0);
    rci_H1T12(G1, T1, W2, V, 1.0, No, Nv);
    rci_H2T12(G2, T1, W2, F, Ro, R3, 1.0, No, Nv);
    rci_H2T22(G2, V2, V2, V, 1.0, No, Nv);
    rci_H2T1111(G2, T1, T1, V, -1.0 / 12.0, No, Nv);
    const double e = ic_finite("r_EVCCSD", e0 + c.s1(G1, T1) + c.s2(G2, T2));
    // This is <Z|C> at Z = T, so the second factor of the doubles is tau. V2 is overwritten right
    // after, which fixes the place of this line.
    const double n = c.s1(T1, T1) + c.s2(T2, V2);
    // The left-hand residual at Z = T, onto the same G.
    add(G1, F, n1, 1.0 - n);
    // The doubles sources (1 - n) V and -e0 T2 are gathered in V2 as cluster_left requires, so
    // that their parts through P reach G1; G2 still holds the amplitude residual, to which
    // cluster_left adds.
    copy(V2, V, L);
    scale(V2, L, 1.0 - n);
    add(G1, T1, n1, -e0);
    add(V2, T2, L, -e0);
    c.cluster_left(T1, T2);
    // G is now the amplitude residual plus the left-hand one at Z = T; half of it has the scale of
    // either alone.
    scale(G1, n1, 0.5);
    scale(G2, L, 0.5);
    rci_sym2(G2, No, Nv);
    return e;
  });
  write_amplitudes(c, e, Tvo, Tvvoo, E);
  arena_free(c.block);
}

void r_ESCCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
              const char* Tvvoo, double* E, int No, int Nv) {
  title("CCSD");
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Ccsd c(in, No, Nv, false);
  const int64_t n1 = c.n1, L = c.L;
  // The Z1 and B1 slots have no other use in this driver, so they lend two scratch vectors of
  // length n1.
  double *T1 = c[kT1], *T2 = c[kT2], *G1 = c[kG1], *G2 = c[kG2], *W1 = c[kZ1], *V1 = c[kB1], *W2 = c[kW2],
         *V2 = c[kV2], *F = c[kFvo], *V = c[kRvvoo], *Ro = c[kRvooo], *R3 = c[kRvvvo];
  c.first_order(T1, T2, F, V);
  auto zero1 = [&](double* x) { clear(x, n1, 0.0); };
  auto zero2 = [&](double* x) { clear(x, L, 0.0); };
  const JacobiRun run{"r_ESCCSD", 256, thr, kAmplitudeLine, PassLine::parts};
  // The functional is summed in numbered terms. Each adds its value to e and half its derivative
  // to G, so G is the gradient of e / 2. A term changed in one of the two places has to be changed
  // in the other, or the iteration would stop where e is not stationary.
  const double energy = amplitude_jacobi(c, run, T1, T2, nullptr, [&] {
    double e = 0.0;
    zero1(G1);
    zero2(G2);
    // The four scalars are reused by the product terms 7, 9, 12, 15 and 18; they stay valid
    // because T1 and T2 do not change within a pass.
    const double u = c.s1(F, T1), w = c.s2(V, T2), t = c.s1(T1, T1), q = c.s2(T2, T2);
    // 1, 2: the linear energies.
    e += 2 * u + 2 * w;
    add(G1, F, n1, 1.0);
    add(G2, V, L, 1.0);
    // 3: <R|P>.
    zero2(V2);
    rci_S2T11(V2, T1, T1, 0.5, No, Nv);
    const double v = c.s2(V, V2);
    e += v;
    // <V|P> is quadratic in T1 and this is half its derivative, hence 0.5.
    rci_S11T2(G1, T1, V, 0.5, No, Nv);
    // 4: singles with singles.
    zero1(W1);
    rci_H1T1(W1, T1, c[kFoo], c[kFvv], c[kRvovo], V, No, Nv);
    e += c.s1(W1, T1);
    add(G1, W1, n1, 1.0);
    // 5: the integral couplings of singles and doubles.
    zero1(W1);
    zero2(W2);
    // These two calls take no Fvo, unlike rci_H1T2 and rci_H2T1; the terms in Fvo with the doubles
    // come in 8.
    rci_H1T2c(W1, T2, Ro, R3, No, Nv);
    rci_H2T1c(W2, T1, Ro, R3, No, Nv);
    e += c.s1(W1, T1) + c.s2(W2, T2);
    add(G1, W1, n1, 1.0);
    add(G2, W2, L, 1.0);
    // 6: doubles with doubles.
    zero2(W2);
    rci_H2T2(W2, T2, c[kFoo], c[kFvv], c[kRoooo], c[kRvovo], V, c[kRvvvv], No, Nv);
    e += c.s2(W2, T2);
    add(G2, W2, L, 1.0);
    // 7
    e -= u * t;
    // Half the derivative of -u t: t = <T1|T1> gives -u T1, and u = <F|T1> gives -t F / 2. Terms
    // 9, 12, 15 and 18 follow the same pattern.
    add(G1, T1, n1, -u);
    add(G1, F, n1, -0.5 * t);
    // 8
    zero1(W1);
    zero2(W2);
    zero2(V2);
    rci_S2T11(V2, T1, T1, 0.5, No, Nv);
    rci_H1T2(W1, V2, F, Ro, R3, No, Nv);
    rci_H2T1(W2, T1, F, Ro, R3, No, Nv);
    e += 0.5 * c.s1(W1, T1) + 0.5 * c.s2(W2, V2);
    add(G1, W1, n1, 0.5);
    rci_S11T2(G1, T1, W2, 0.5, No, Nv);
    // 9
    e -= w * t;
    add(G1, T1, n1, -w);
    add(G2, V, L, -0.5 * t);
    // 10
    zero1(W1);
    zero2(W2);
    rci_H1T12(W1, T1, T2, V, 1.0, No, Nv);
    rci_H12T1(W1, W2, T1, T2, T1, V, 1.0, No, Nv);
    // The term is quadratic in T1 and linear in T2. W1 is its full derivative by T1, so <W1|T1>
    // counts it twice and <W2|T2> once: 0.25 * 2 + 0.5 * 1 = 1.
    e += 0.25 * c.s1(W1, T1) + 0.5 * c.s2(W2, T2);
    add(G1, W1, n1, 0.5);
    add(G2, W2, L, 0.5);
    // 11
    zero1(W1);
    zero2(W2);
    zero1(V1);
    rci_S11T2(V1, T1, T2, 1.0, No, Nv);
    rci_S11T2(W1, V1, V, -1.0, No, Nv);
    zero1(V1);
    rci_S11T2(V1, T1, V, 1.0, No, Nv);
    rci_S11T2(W1, V1, T2, -1.0, No, Nv);
    // V1 still holds the contraction of T1 with V from two lines above; W1 needed it with T2, and
    // W2 needs it with T1.
    rci_S2T11(W2, T1, V1, -1.0, No, Nv);
    e += 0.25 * c.s1(W1, T1) + 0.5 * c.s2(W2, T2);
    add(G1, W1, n1, 0.5);
    add(G2, W2, L, 0.5);
    // 12
    e -= u * q;
    add(G1, F, n1, -0.5 * q);
    add(G2, T2, L, -u);
    // 13
    zero1(W1);
    zero2(W2);
    rci_H2T12(W2, T1, T2, F, Ro, R3, 1.0, No, Nv);
    rci_H12T2_mm(W1, W2, T1, T2, T2, F, 1.0, Ro, R3, No, Nv);
    // Here the term is linear in T1 and quadratic in T2, so the weights of 10 change places: 0.5 *
    // 1 + 0.25 * 2 = 1.
    e += 0.5 * c.s1(W1, T1) + 0.25 * c.s2(W2, T2);
    add(G1, W1, n1, 0.5);
    add(G2, W2, L, 0.5);
    // 14
    zero1(W1);
    zero2(W2);
    zero1(V1);
    rci_S11T2(V1, T1, T2, -1.0, No, Nv);
    rci_H2T1(W2, V1, F, Ro, R3, No, Nv);
    zero1(V1);
    rci_H1T2(V1, T2, F, Ro, R3, No, Nv);
    rci_S11T2(W1, V1, T2, -1.0, No, Nv);
    rci_S2T11(W2, T1, V1, -1.0, No, Nv);
    e += 0.5 * c.s1(W1, T1) + 0.25 * c.s2(W2, T2);
    add(G1, W1, n1, 0.5);
    add(G2, W2, L, 0.5);
    // 15
    e -= w * q;
    add(G2, T2, L, -w);
    add(G2, V, L, -0.5 * q);
    // 16
    zero2(W2);
    rci_H2T22(W2, T2, T2, V, 0.5, No, Nv);
    // Terms 16 and 17 share one quadratic product: the halved form with V as integrals gives half
    // its value here, and the two halved forms with V among the factors give the other half below.
    e += c.s2(W2, T2);
    add(G2, W2, L, 1.0);
    // 17
    zero2(W2);
    rci_H2T22(W2, V, T2, T2, 0.5, No, Nv);
    rci_H2T22(W2, T2, V, T2, 0.5, No, Nv);
    e += 0.5 * c.s2(W2, T2);
    add(G2, W2, L, 1.0);
    // 18
    e -= v * t;
    add(G1, T1, n1, -v);
    rci_S11T2(G1, T1, V, -0.5 * t, No, Nv);
    // 19
    zero1(W1);
    zero2(W2);
    zero2(V2);
    rci_S2T11(V2, T1, T1, 1.0, No, Nv);
    // V2 is 2P, so 1/6 gives T1 P / 3, the cubic part of the exponential.
    rci_H1T12(W1, T1, V2, V, 1.0 / 6.0, No, Nv);
    rci_H12T1(W1, W2, T1, V2, T1, V, 0.5, No, Nv);
    // The term is quartic in T1 alone, so <W1|T1> counts it four times and 0.25 restores it. The
    // W2 that rci_H12T1 fills is not used, as P is no variable of its own.
    e += 0.25 * c.s1(W1, T1);
    add(G1, W1, n1, 0.5);
    // 20
    zero1(W1);
    zero2(W2);
    rci_H112T2c(W1, W2, T1, T2, V, 1.0, No, Nv);
    e += 0.5 * c.s1(W1, T1) + 0.5 * c.s2(W2, T2);
    add(G1, W1, n1, 1.0);
    add(G2, W2, L, 1.0);
    // Symmetrised once, after the last term has gone into G2 and before the driver takes its norm
    // and step.
    rci_sym2(G2, No, Nv);
    return ic_finite("r_ESCCSD", e);
  });
  write_amplitudes(c, energy, Tvo, Tvvoo, E);
  arena_free(c.block);
}

}  // namespace qv
