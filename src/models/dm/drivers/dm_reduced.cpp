// The reduced variants of the DM model: parts of the model with no energy,
// for fitting sub-models one at a time and for inspection.
//   -32      bare pair values: F(a (r - o)) per pair (plus twice its second
//            switch for two four-orbital atoms), no state.
//   -16/-17  the simple charge model (the charge model with the interaction
//            reduced to its diagonal w): q = qn - K (u + w qn), K = A B^-1 A,
//            B = A diag(w) A + ws0 A + ws1 I; -17 gives -qn, -16 qc + q.
//   -9       those charges, then the DDb1 state under q + qc by three
//            optimisers in turn: pair values, charges, density.
//   -2/-3    the DDb1 state under the core charges (per-atom angles or the
//            per-pair-angle layout): pair values and density.
//   -10      the DDb1 state under the core charges with the Gauss-Newton
//            line model last: pair values.
//   -7       the dd1 fixed point under the core charges: pair values.
// Checked in tests/models/dm/reduced_variants_test.cpp.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/dm/dd1/dm_d1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/density_optimisation/dm_fdd1_opt.hpp"
#include "models/dm/density_optimisation/dm_ffddb1_opt.hpp"
#include "models/dm/density_optimisation/dm_ffddb1_opt1.hpp"
#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/density_optimisation/dm_tddb1.hpp"
#include "models/dm/drivers/dm_a0.hpp"
#include "models/dm/drivers/dm_charges.hpp"
#include "models/dm/drivers/dm_db1.hpp"
#include "models/dm/drivers/dm_dd.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/drivers/dm_kb.hpp"
#include "models/dm/drivers/dm_p_dd1.hpp"
#include "models/dm/drivers/dm_p_q.hpp"
#include "models/dm/drivers/dm_sites.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/electronic/dm_oij.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kThird = 1.0471975511965976;  // the start angle pi/3

// A is symmetric and stored as its lower triangle by rows, so either index order finds the same
// element: (2, 1) and (1, 2) both read A[4].
double packed(const double* A, int64_t i, int64_t j) { return i >= j ? A[i * (i + 1) / 2 + j] : A[j * (j + 1) / 2 + i]; }

// Element indices and orbital codes; the types too when asked (typing
// failures are fatal here: these variants have no status for them).
struct Atoms {
  // types and bonds stay empty unless number() is called with typed set. simple_charges reads
  // types, so its callers must ask for them.
  std::vector<int32_t> el, slots, codes, types, bonds;
  int32_t norb = 0;
  int n1 = 0;
};

// The order matters: dm_num fills the element indices that the orbital codes, the bonds and the
// types are then built from. Arrays get one spare element, so data() points to storage even for n
// = 0.
Atoms number(const int32_t* Z, const double* R, const DmData* b, int n, bool typed) {
  Atoms a;
  const size_t N = static_cast<size_t>(n);
  a.el.assign(N + 1, 0);
  a.slots.assign(2 * N + 1, 0);
  a.codes.assign(N + 1, 0);
  if (dm_num(a.el.data(), a.slots.data(), nullptr, Z, b, n) < 0)
    stopf(" DM: an atomic number has no element in '$dmdata'\n");
  dm_refuse_coincident(R, n);
  dm_Lo(a.codes.data(), &a.norb, a.el.data(), b, n);
  a.n1 = dm_n1(a.codes.data(), n);
  if (typed) {
    a.types.assign(N + 1, 0);
    // A full n by n table, filled by dm_kb from the elements and distances before dm_ka reads it
    // for the types.
    a.bonds.assign(N * N + 1, 0);
    dm_kb(a.bonds.data(), a.el.data(), R, b->rb, n);
    if (dm_ka(a.types.data(), Z, a.bonds.data(), b, n) != 0)
      stopf(" DM: the atoms listed with '!' have no typing pattern in '$dmdata'\n");
  }
  return a;
}

// The simple charge model: q (n), qc (n) and qn (n) written; false when B
// is not positive definite.
bool simple_charges(double* q, double* qc, double* qn, const Atoms& a, const double* R, const DmData* b, int charge,
                    int n) {
  const int64_t N = n, tn = N * (N + 1) / 2;
  std::vector<double> lh(2 * N + 1), u(N + 1), w(N + 1), A(tn + 1), B(tn + 1), V(N * N + 1), h(N + 1), t(N + 1);
  dm_qc(qc, a.el.data(), b, n);
  dm_uq(lh.data(), a.types.data(), b, n);
  dm_qn(qn, lh.data(), a.slots.data(), n, charge);
  dm_u0a(u.data(), w.data(), a.el.data(), b, n);
  dm_A0(A.data(), R, a.el.data(), b, n);
  // Only the lower triangle is formed, in the same packing as A. The sum over k makes this step
  // cubic in n.
  for (int64_t i = 0; i < N; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      double s = 0;
      for (int64_t k = 0; k < N; ++k) s += packed(A.data(), i, k) * w[k] * packed(A.data(), k, j);
      B[i * (i + 1) / 2 + j] = s + b->ws[0] * packed(A.data(), i, j) + (i == j ? b->ws[1] : 0);
    }
  // jacdiag leaves the eigenvalues in h and the eigenvectors in V; it is skipped when there are no
  // atoms.
  if (N > 0) jacdiag(B.data(), V.data(), h.data(), n, 0);
  // Reading h[0] alone decides definiteness only because the lowest eigenvalue comes first. The
  // callers turn false into kDmUnconverged.
  const bool definite = N == 0 || h[0] > 0;
  // t = B^-1 A (u + w qn) from the eigenpairs (vector k at k N), then q.
  std::vector<double> r(N + 1), c(N + 1);
  // r is the bracket u + w qn, and the next loop forms c = A r, the right-hand side for B.
  for (int64_t i = 0; i < N; ++i) r[i] = u[i] + w[i] * qn[i];
  for (int64_t i = 0; i < N; ++i) {
    double s = 0;
    for (int64_t j = 0; j < N; ++j) s += packed(A.data(), i, j) * r[j];
    c[i] = s;
  }
  for (int64_t i = 0; i < N; ++i) t[i] = 0;
  // Each eigenvector adds its share of the solution: the projection of c on v, divided by the
  // eigenvalue, times v.
  for (int64_t k = 0; k < N; ++k) {
    const double* v = V.data() + k * N;
    double s = 0;
    for (int64_t i = 0; i < N; ++i) s += v[i] * c[i];
    s /= h[k];
    for (int64_t i = 0; i < N; ++i) t[i] += s * v[i];
  }
  // The outer factor A of K = A B^-1 A is applied here, which completes q = qn - K (u + w qn).
  for (int64_t i = 0; i < N; ++i) {
    double s = 0;
    for (int64_t j = 0; j < N; ++j) s += packed(A.data(), i, j) * t[j];
    q[i] = qn[i] - s;
  }
  return definite;
}

// The DDb1 vector: nt angle-and-pair values (per-atom angles pi/3 first for
// form 0, the pair amplitudes from the bond data), then the blocks, 0.
struct State {
  // x holds nt + nd values and one spare. bd, wa and wb are the bond data, atom weights and pair
  // weights that the optimisers read beside it.
  int nt = 0, nd = 0;
  std::vector<double> x, bd, wa, wb;
  // The blocks share storage with x, so writing through this pointer changes the state itself, and
  // resizing x would leave the pointer dangling.
  double* blocks() { return x.data() + nt; }
};

// form sets both the length nt and the layout, so the same value must go to each later call on
// this state. The bond data has to be filled before dm_t0b1, which takes the pair amplitudes from
// it.
State start_state(const Atoms& a, const double* R, const DmData* b, int n, int form) {
  const DmDd1Sizes z = dm_dd1_sizes(a.codes.data(), n);
  State s;
  s.nt = dm_nt(n, a.n1, form);
  // One block value per atom and nine more for each four-orbital atom: n = 3 with n1 = 2 gives nd
  // = 21.
  s.nd = n + 9 * a.n1;
  s.x.assign(static_cast<size_t>(s.nt + s.nd) + 1, 0.0);
  s.bd.assign(static_cast<size_t>(z.Lb) + 1, 0.0);
  s.wa.assign(static_cast<size_t>(n + a.n1) + 1, 0.0);
  s.wb.assign(static_cast<size_t>(z.L) + 1, 0.0);
  dm_wa1(s.wa.data(), a.codes.data(), a.el.data(), b, n);
  dm_wb1(s.wb.data(), a.codes.data(), a.el.data(), b, n);
  dm_b1(s.bd.data(), R, a.codes.data(), a.el.data(), b, n);
  if (form == 0) {
    // Form 0 keeps n1 angles ahead of the pair values, hence the offset a.n1 in the next call. The
    // other form has no such leading part and is filled from the start of x.
    for (int k = 0; k < a.n1; ++k) s.x[static_cast<size_t>(k)] = kThird;
    dm_t0b1(s.x.data() + a.n1, s.bd.data(), R, a.codes.data(), n, 0, kThird);
  } else {
    dm_t0b1(s.x.data(), s.bd.data(), R, a.codes.data(), n, 1, kThird);
  }
  return s;
}

// The density of the state, halved, with the block form when asked.
void state_density(double* D, State& s, const Atoms& a, const double* R, int n, int form, bool d3, int d3flag) {
  // D must hold norb (norb + 1) / 2 values, the packed lower triangle. The halving runs over all
  // of them before dm_D3nn changes D in place, so that step works on the halved density.
  dm_Db1(D, s.x.data(), s.blocks(), R, a.codes.data(), n, form, 1);
  const int64_t nt = int64_t{a.norb} * (a.norb + 1) / 2;
  for (int64_t k = 0; k < nt; ++k) D[k] *= 0.5;
  if (d3) dm_D3nn(D, a.codes.data(), n, d3flag);
}

// Serves form 0 only, and prints the halved density without the dm_D3nn step.
void print_density(State& s, const Atoms& a, const double* R, int n) {
  std::vector<double> D(static_cast<size_t>(a.norb) * (a.norb + 1) / 2 + 1);
  state_density(D.data(), s, a, R, n, 0, false, 0);
  std::printf("D:\n");
  prmat(D.data(), a.norb, 0, 6);
}

}  // namespace

void dm_B0_1p(double* pairs, const double* R, const int32_t* Z, const DmData* b, int n, int) {
  // With no pair or no output the function returns before number(), so the element and coincidence
  // checks do not run either.
  if (n <= 1 || pairs == nullptr) return;
  const Atoms a = number(Z, R, b, n, false);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      // A nonzero orbital code marks a four-orbital atom. Two of them give two values from dm_oij,
      // and the second counts twice: 0.5 and 0.1 become 0.7. Otherwise o[1] is not used.
      const int k = a.codes[static_cast<size_t>(i)] != 0 && a.codes[static_cast<size_t>(j)] != 0 ? 2 : 1;
      double o[2] = {0, 0};
      dm_oij(o, R + 3 * j, R + 3 * i, dm_ob(b, a.el[static_cast<size_t>(i)], a.el[static_cast<size_t>(j)]), k, 0);
      // The pairs are packed without a diagonal, i > j: atoms 3 and 1 go to 3 * 2 / 2 + 1 = 4, and
      // n atoms fill n (n - 1) / 2 places.
      pairs[i * (i - 1) / 2 + j] = o[0] + (k == 2 ? 2 * o[1] : 0);
    }
}

void dm_Q0_1p(double* charges, const double* R, const int32_t* Z, int32_t* status, const DmData* b, int charge, int n,
              int print) {
  const Atoms a = number(Z, R, b, n, true);
  const size_t N = static_cast<size_t>(n) + 1;
  std::vector<double> q(N), qc(N), qn(N);
  const bool definite = simple_charges(q.data(), qc.data(), qn.data(), a, R, b, charge, n);
  // There is no iteration here: kDmUnconverged means that B was not positive definite. status and
  // charges may each be null.
  if (status != nullptr) *status = definite ? kDmGood : kDmUnconverged;
  if (print != 0) dm_p_q(nullptr, qn.data(), q.data(), nullptr, nullptr, a.el.data(), a.types.data(), b, n);
  if (charges != nullptr)
    for (int i = 0; i < n; ++i) charges[i] = b->me == -17 ? -qn[static_cast<size_t>(i)] : qc[static_cast<size_t>(i)] + q[static_cast<size_t>(i)];
}

void dm_BQ_1p(double* density, double* charges, double* pairs, const double* R, const int32_t* Z, int32_t* status,
              const DmData* b, int charge, int n, int flags, int print) {
  const Atoms a = number(Z, R, b, n, true);
  const size_t N = static_cast<size_t>(n) + 1;
  std::vector<double> q(N), qc(N), qn(N);
  // A failure in the charge model is kept to the end: the optimisers below can only set
  // kDmUnconverged, never restore kDmGood.
  int32_t state = simple_charges(q.data(), qc.data(), qn.data(), a, R, b, charge, n) ? kDmGood : kDmUnconverged;
  if (print != 0) dm_p_q(nullptr, qn.data(), q.data(), nullptr, nullptr, a.el.data(), a.types.data(), b, n);
  std::vector<double> q2(N);
  // The optimisers take the total charge q + qc and leave it fixed, so the charges can be handed
  // out before the state is optimised.
  for (int i = 0; i < n; ++i) q2[static_cast<size_t>(i)] = q[static_cast<size_t>(i)] + qc[static_cast<size_t>(i)];
  if (charges != nullptr)
    for (int i = 0; i < n; ++i) charges[i] = q2[static_cast<size_t>(i)];
  State s = start_state(a, R, b, n, 0);
  const int32_t* o = a.codes.data();
  // s is captured by reference, so each call prints the state as the last optimiser left it; with
  // print 0 it does nothing.
  auto list = [&] {
    if (print == 0) return;
    dm_b1_pt(s.x.data(), R, o, n, 0, 0);
    dm_p_d(s.blocks(), o, n);
  };
  if (print != 0) dm_b1_pt(s.x.data(), R, o, n, 0, 0);
  // The three optimisers work on the same s.x, each starting where the one before stopped, so
  // their order matters. Only the return value of the last one reaches state.
  dm_ffDDb1_opt(s.x.data(), s.bd.data(), q2.data(), R, s.wa.data(), s.wb.data(), 1, 0x1p-12, o, n, 11, 128, print);
  list();
  dm_ffDDb1_opt1(s.x.data(), s.bd.data(), q2.data(), R, s.wa.data(), s.wb.data(), 0, 1, 0x1p-16, 0x1p-6, o, n, 0, 11,
                 512, print);
  list();
  if (dm_ffDDb1_opt2(s.x.data(), s.bd.data(), q2.data(), R, s.wa.data(), s.wb.data(), 0, 1, 0x1p-24, 0x1p-6, o, n, 0,
                     11, 256, print) < 0)
    state = kDmUnconverged;
  list();
  if (print != 0) dm_Db1_test(q2.data(), s.x.data(), R, o, a.norb, n, 0, 11);
  // The block form needs both low bits of flags here: 3 asks for it, while 1 or 2 gives the plain
  // halved density.
  if (density != nullptr) state_density(density, s, a, R, n, 0, (flags & 3) == 3, 0);
  if (pairs != nullptr) dm_ob1(pairs, s.x.data(), R, o, n, 0);
  if (status != nullptr) *status = state;
}

void dm_B1_1p(double* density, double* pairs, const double* R, const int32_t* Z, int32_t* status, const DmData* b,
              int n, int form, int flags, int print) {
  // No typing is needed, because the core charges from dm_qc depend on the elements alone.
  const Atoms a = number(Z, R, b, n, false);
  const int32_t* o = a.codes.data();
  std::vector<double> qc(static_cast<size_t>(n) + 1);
  dm_qc(qc.data(), a.el.data(), b, n);
  State s = start_state(a, R, b, n, form);
  if (print != 0) dm_b1_p0(s.x.data(), s.bd.data(), o, n);
  auto list = [&] {
    if (print == 0) return;
    dm_b1_pt(s.x.data(), R, o, n, form, 0);
    dm_p_d(s.blocks(), o, n);
  };
  list();
  // Form 0 gets its starting blocks in two steps: dm_ffDDb1_opt works on the state, then the
  // blocks are replaced by the projection dm_tcDDb1. The per-pair-angle layout starts from
  // dm_t0DDb1 instead. Both branches then go through the same two optimisers.
  if (form == 0) {
    dm_ffDDb1_opt(s.x.data(), s.bd.data(), qc.data(), R, s.wa.data(), s.wb.data(), 2, 0x1p-32, o, n, 3, 512, print);
    list();
    // The projection reads s.x, so its result goes to a separate buffer and is copied over the old
    // blocks only afterwards. It uses the atom weights with 0.5, unlike the unweighted projection
    // of the multipole routines.
    std::vector<double> B(static_cast<size_t>(s.nd) + 1);
    dm_tcDDb1(B.data(), s.x.data(), qc.data(), R, s.wa.data(), o, 0.5, n);
    std::memcpy(s.blocks(), B.data(), static_cast<size_t>(s.nd) * sizeof(double));
    list();
  } else {
    dm_t0DDb1(s.x.data(), s.bd.data(), R, o, n, 1);
    list();
  }
  dm_ffDDb1_opt1(s.x.data(), s.bd.data(), qc.data(), R, s.wa.data(), s.wb.data(), 0, 2, 0x1p-24, 0x1p-6, o, n, form,
                 3, 512, print);
  list();
  // The status rests on this last optimiser alone. The density and pair values are written even
  // when it fails.
  const int rc = dm_ffDDb1_opt2(s.x.data(), s.bd.data(), qc.data(), R, s.wa.data(), s.wb.data(), 0, 2, 0x1p-24,
                                0x1p-6, o, n, form, 3, 256, print);
  list();
  if (print != 0) dm_Db1_test(qc.data(), s.x.data(), R, o, a.norb, n, form, 3);
  // Bit 2 of flags asks for the block form and the low bit picks its kind: flags 2 passes d3flag 1
  // and flags 3 passes 0. With flags 0 or 1 the dm_D3nn step is left out.
  if (density != nullptr) state_density(density, s, a, R, n, form, (flags & 2) != 0, (flags & 3) == 2 ? 1 : 0);
  if (pairs != nullptr) dm_ob1(pairs, s.x.data(), R, o, n, form);
  if (status != nullptr) *status = rc < 0 ? kDmUnconverged : kDmGood;
}

void dm_Bf2_1p(double* pairs, const double* R, const int32_t* Z, int32_t* status, const DmData* b, int n, int print) {
  const Atoms a = number(Z, R, b, n, false);
  const int32_t* o = a.codes.data();
  if (print != 0) std::printf(" Na = %d Nt = %d Nd = %d\n", a.n1, dm_nt(n, a.n1, 0), n + 9 * a.n1);
  std::vector<double> qc(static_cast<size_t>(n) + 1);
  dm_qc(qc.data(), a.el.data(), b, n);
  State s = start_state(a, R, b, n, 0);
  auto list = [&] {
    if (print == 0) return;
    dm_b1_pt(s.x.data(), R, o, n, 0, 0x1p-24);
    dm_p_d(s.blocks(), o, n);
  };
  // Either optimiser can mark the result unconverged. The second one runs even if the first
  // failed, and success there does not clear the mark.
  int32_t state = kDmGood;
  if (dm_ffDDb1_opt(s.x.data(), s.bd.data(), qc.data(), R, s.wa.data(), s.wb.data(), 0, 0x1p-36, o, n, 11, 128,
                    print) < 0)
    state = kDmUnconverged;
  list();
  // This one starts from the vector the first optimiser left in s.x, and also takes the model's
  // b->aw.
  if (dm_ffoDDb1_opt(s.x.data(), s.bd.data(), qc.data(), R, s.wa.data(), s.wb.data(), 0x1p-36, b->aw, o, n, 128,
                     print) < 0)
    state = kDmUnconverged;
  list();
  if (print != 0) print_density(s, a, R, n);
  if (pairs != nullptr) dm_ob1(pairs, s.x.data(), R, o, n, 0);
  if (status != nullptr) *status = state;
}

// This variant does not use State: the dd1 vectors d, cs and P are separate arrays with lengths
// from dm_dd1_sizes, and the dd1 routines work on them.
void dm_Bf_1p(double* pairs, const double* R, const int32_t* Z, int32_t* status, const DmData* b, int n, int print) {
  const Atoms a = number(Z, R, b, n, false);
  const int32_t* o = a.codes.data();
  const DmDd1Sizes z = dm_dd1_sizes(o, n);
  if (print != 0) std::printf(" Na = %d Nt = %d Nd = %d\n", z.n1, z.L, z.h);
  // Gives k zeros and one spare element, so data() stays usable for an empty part, such as the
  // angles when no atom has four orbitals.
  auto sized = [](int64_t k) { return std::vector<double>(static_cast<size_t>(k) + 1, 0.0); };
  std::vector<double> qc = sized(n), atomw = sized(z.weights), pairw = sized(z.Lb), bond = sized(z.Lb),
                      axes = sized(z.axes), cs = sized(z.angles), d = sized(z.L), P = sized(z.h);
  dm_qc(qc.data(), a.el.data(), b, n);
  dm_wa(atomw.data(), o, a.el.data(), b, n);
  dm_wb(pairw.data(), o, a.el.data(), b, n);
  // The bond data must come before dm_t0x, which builds the starting d from it. The axes and the
  // angle values are also set before the optimiser; P starts at zero.
  dm_b1(bond.data(), R, o, a.el.data(), b, n);
  dm_x0b1(axes.data(), R, o, n);
  dm_c0a(cs.data(), z.n1, -0.5);
  dm_t0x(d.data(), bond.data(), o, n);
  if (print != 0) dm_ptx(d.data(), cs.data(), o, n, 0x1p-24);
  const int rc = dm_fdd1_opt(d.data(), cs.data(), P.data(), bond.data(), qc.data(), axes.data(), 0x1p-36, R,
                             atomw.data(), pairw.data(), b->aw, o, n, 128, print);
  if (print != 0) {
    dm_ptx(d.data(), cs.data(), o, n, 0x1p-24);
    dm_p_d(P.data(), o, n);
    // The density is built only for printing, with the same halving as in state_density, and is
    // not returned.
    std::vector<double> D = sized(int64_t{a.norb} * (a.norb + 1) / 2);
    dm_D1(D.data(), d.data(), P.data(), cs.data(), axes.data(), R, o, n);
    for (double& v : D) v *= 0.5;
    std::printf("D:\n");
    prmat(D.data(), a.norb, 0, 6);
  }
  // The pair values of the dd1 state, as the dd1 variant gives them.
  if (pairs != nullptr) dm_o1(pairs, d.data(), o, n);
  // The pair values above are written whether or not the optimiser succeeded, so a caller has to
  // read status to tell the two cases apart.
  if (status != nullptr) *status = rc < 0 ? kDmUnconverged : kDmGood;
}

}  // namespace qv
