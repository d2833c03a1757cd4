// The serial MM energy assembly: forward passes (overlap sums and
// multipoles, charges, permanent multipoles), the energy terms filling the
// multipliers gn, gs, gM, gS, gT and the potentials v (charges), V
// (multipoles) and e (induced dipoles), the electrostatics and dispersion,
// the one-step induced dipoles, then the backward passes that carry the
// multipliers through the chain rule into the gradient. The quadratic
// electrostatics count once through E += (q.v + M.V)/2 before and after the
// interaction potentials are added to v and V.
// Tests: tests/models/mm/force_field/serial_energy_test.cpp.
#include "models/mm/force_field/serial_energy.hpp"

#include <cmath>
#include <cstring>

#include "models/mm/force_field/charge_electrostatics.hpp"
#include "models/mm/force_field/coordination_terms.hpp"
#include "models/mm/force_field/dispersion.hpp"
#include "models/mm/force_field/induced_dipoles.hpp"
#include "models/mm/force_field/integer_charges.hpp"
#include "models/mm/force_field/linear_terms.hpp"
#include "models/mm/force_field/many_body_terms.hpp"
#include "models/mm/force_field/molecule_setup.hpp"
#include "models/mm/force_field/multipole_charges.hpp"
#include "models/mm/force_field/multipole_electrostatics.hpp"
#include "models/mm/force_field/multipole_terms.hpp"
#include "models/mm/force_field/overlap_multipoles.hpp"
#include "models/mm/force_field/overlap_terms.hpp"
#include "models/mm/force_field/pair_charges.hpp"
#include "models/mm/force_field/pair_energy_terms.hpp"
#include "models/mm/force_field/serial_charge_setup.hpp"
#include "models/mm/force_field/three_body_terms.hpp"
#include "models/mm/force_field/triple_charges.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Evaluates one molecule and gets its derivatives by reverse accumulation. mm_energy_1p runs the
// SerialPasses methods in a fixed order on shared arrays that start at zero: forward() forms
// charges and multipoles, the middle methods add energy to E and its derivatives to the
// multipliers, and backward() pushes those multipliers down to the coordinates. The arrays v and V
// change meaning on the way: they are energy potentials until electrostatics() has counted them
// and pure derivatives afterwards, so a term moved across that point is counted wrongly.
constexpr double kSqrt3 = 1.7320508075688772;

// Degree-1 slots (z, x, y) of every atom of a set: f(first slot).
template <class F>
void dipole_slots(const int32_t* L, int N, F&& f) {
  // An atom of degree L owns (L + 1)^2 - 1 slots and an atom with L <= 0 owns none: L = {1, 0, 2}
  // calls f(0) and f(3), and the set has 3 + 8 = 11 slots.
  int o = 0;
  for (int i = 0; i < N; ++i) {
    if (L[i] <= 0) continue;
    f(o);
    o += (L[i] + 1) * (L[i] + 1) - 1;
  }
}

// dQ^T X + X^T dQ (3N x m each, by coordinates) into the packed Hessian.
void contract(double* H, const double* dQ, const double* X, int64_t K, int64_t m) {
  if (m <= 0) return;
  // Both orders are added, so a term symmetric in k and l must be stored in X at half weight,
  // while a mixed term goes in at full weight. This is where the factors 0.5 in the Hessian loops
  // below come from.
  for (int64_t k = 0; k < K; ++k)
    for (int64_t l = 0; l <= k; ++l)
      H[packed_size(k) + l] += dotseq(dQ + k * m, X + l * m, m) + dotseq(X + k * m, dQ + l * m, m);
}

// Carves consecutive double arrays out of one arena block.
struct Carver {
  double* at;
  // There is no bounds check, so the block must be at least as long as the sum of the takes. The
  // zeroing matters because the passes mostly add to their arrays.
  double* take(int64_t n) {
    double* p = at;
    for (int64_t k = 0; k < n; ++k) p[k] = 0;
    at += n;
    return p;
  }
};

// The state the passes of the serial energy share: the molecule, the
// arrays of the forward quantities with their multipliers and potentials,
// and, with a Hessian, their derivatives by the coordinates (K rows each).
struct SerialPasses {
  const MmResults& out;
  const double* field;
  const MmMolecule& m;
  const MmSystem& s;
  const MmData* b;
  int Qtot;
  int N;
  int64_t K;
  int nL, nL1, nLt, sLt;
  const double* x;
  double* g;
  double* H;
  double E = 0;
  double *n, *sq, *gn, *gs, *Mt, *gM, *St, *gS, *T, *gT;
  double *q0, *q, *cq, *uq, *vq, *zint, *qe, *M, *V, *v, *h, *e, *p, *w, *u, *vback;
  double *alpha, *alpha1, *alpha2, *Kq, *S6, *A, *B, *A1, *B1;
  // These stay null without a Hessian, and the passes hand them on as they are, so one call serves
  // both cases.
  double *dn = nullptr, *ds = nullptr, *dMt = nullptr, *dSt = nullptr, *dT = nullptr, *dq0 = nullptr, *X0 = nullptr,
         *dq = nullptr, *dM = nullptr, *dv = nullptr, *dV = nullptr, *Xn = nullptr, *XM = nullptr, *XS = nullptr,
         *XT = nullptr, *de = nullptr, *dp = nullptr, *dex = nullptr, *dpx = nullptr;

  SerialPasses(const MmResults& results, const double* f, const MmMolecule& molecule, const MmData* block, int charge)
      : out(results), field(f), m(molecule), s(molecule.system), b(block), Qtot(charge), N(s.N), K(3 * int64_t{N}),
        nL(m.nL), nL1(m.nL1), nLt(m.nLt), sLt(m.sLt), x(s.coordinates), g(results.gradient), H(results.hessian) {}
  void carve();
  void forward();
  void external_field();
  void energy_terms();
  void electrostatics();
  void dispersion();
  void induced_dipoles();
  void backward();
  void moments();
};

// The arrays, zeroed, out of the arena (freed with the molecule's block).
void SerialPasses::carve() {
  const int64_t NN = packed_size(N);
  // An upper bound on the takes below; a new array needs its length added here.
  const int64_t total = 16 * int64_t{N} + 4 * nLt + 6 * sLt + 4 * int64_t{nL} + 3 * int64_t{nL1} + 18 * int64_t{N} +
                        2 * NN + int64_t{N} * nL + packed_size(nL) + int64_t{N} * nL1 + int64_t{nL} * nL1 + 1;
  Carver c{arena_alloc<double>(total)};
  n = c.take(N), sq = c.take(N), gn = c.take(N), gs = c.take(N);
  Mt = c.take(nLt), gM = c.take(nLt), St = c.take(sLt), gS = c.take(sLt), T = c.take(sLt), gT = c.take(sLt);
  q0 = c.take(N), q = c.take(N), cq = c.take(N), uq = c.take(N), vq = c.take(N), zint = c.take(N), qe = c.take(N);
  M = c.take(nL), V = c.take(nL), v = c.take(N), h = c.take(N), e = c.take(nL1), p = c.take(nL1);
  w = c.take(N), u = c.take(N), vback = c.take(N);
  alpha = c.take(6 * int64_t{N}), alpha1 = c.take(6 * int64_t{N}), alpha2 = c.take(6 * int64_t{N});
  Kq = c.take(NN), S6 = c.take(NN), A = c.take(int64_t{N} * nL), B = c.take(packed_size(nL));
  A1 = c.take(int64_t{N} * nL1), B1 = c.take(int64_t{nL} * nL1);
  if (H) std::memset(H, 0, packed_size(K) * sizeof(double));
  if (out.dipole_x) std::memset(out.dipole_x, 0, 9 * int64_t{N} * sizeof(double));
  // The (H) matrices by coordinates: K rows each.
  if (H) {
    // Row k belongs to coordinate k, so dq[k * N + i] is the derivative of charge i by coordinate
    // k; k = 7 is the y coordinate of atom 2.
    Carver hc{arena_alloc<double>(K * (9 * int64_t{N} + 3 * int64_t{nLt} + 4 * int64_t{sLt} + 2 * int64_t{nL} +
                                       4 * int64_t{nL1}) + 1)};
    dn = hc.take(K * N), ds = hc.take(K * N), dq0 = hc.take(K * N), X0 = hc.take(K * N), dq = hc.take(K * N);
    dv = hc.take(K * N), Xn = hc.take(K * N);
    hc.take(2 * K * N);
    dMt = hc.take(K * nLt), XM = hc.take(K * nLt);
    hc.take(K * nLt);
    dSt = hc.take(K * sLt), dT = hc.take(K * sLt), XS = hc.take(K * sLt), XT = hc.take(K * sLt);
    dM = hc.take(K * nL), dV = hc.take(K * nL);
    de = hc.take(K * nL1), dp = hc.take(K * nL1), dex = hc.take(K * nL1), dpx = hc.take(K * nL1);
  }
}

// Overlap sums and multipoles, charges and permanent multipoles.
void SerialPasses::forward() {
  // The routines from mm_Ob on are called again in backward() with the forward outputs null and
  // the multipliers given, so a change to one call usually needs the matching change there.
  mm_Oa(n, s.atom_type, b, N);
  mm_Ob(n, sq, dn, ds, nullptr, nullptr, nullptr, nullptr, s);
  mm_Omb(Mt, St, dMt, dSt, nullptr, nullptr, nullptr, nullptr, m.Lt, s, nLt, sLt);
  mm_tt(T, dT, nullptr, nullptr, Mt, St, dMt, dSt, nullptr, nullptr, nullptr, nullptr, m.Lt, N, nLt, sLt);

  // Charges.
  if (b->mq == 0) {
    mm_Q0a(q0, cq, s.atom_type, m.formal_charge, b, N);
  } else {
    mm_cq(cq, uq, vq, s.atom_type, b, N);
    mm_yqb(uq, vq, s);
    const int placed = mm_ne(q0, uq, vq, s.atom_type, b, N, Qtot);
    if (placed == 1) stopf(" mm: the molecular charge %d cannot be placed on the atoms' integer charge levels\n", Qtot);
    if (placed == 2) stopf(" mm: a \"qa\" row has mq below nq\n");
    // Saved for the printed table now, because the corrections below change q0.
    std::memcpy(zint, q0, N * sizeof(double));
    // The equalised charges are only reported; the energy goes on from the integer levels in q0.
    mm_qu(qe, uq, vq, N, Qtot);
    if (out.equalised) std::memcpy(out.equalised, qe, N * sizeof(double));
  }
  mm_Q0b(q0, dq0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n, T, dn, dT, m.Lt, s);
  mm_Q0bl(q0, dq0, nullptr, nullptr, nullptr, nullptr, nullptr, Mt, dMt, m.Lt, s, nLt);
  mm_Q0c(q0, dq0, nullptr, nullptr, nullptr, s);
  // q starts as a copy because mm_QQb takes q0 as its input, and backward() needs q0 unchanged
  // later.
  std::memcpy(q, q0, N * sizeof(double));
  if (H) std::memcpy(dq, dq0, K * N * sizeof(double));
  mm_QQb(q, dq, nullptr, nullptr, nullptr, nullptr, nullptr, q0, dq0, s);

  // Permanent multipoles.
  mm_Qmb(M, dM, nullptr, nullptr, nullptr, nullptr, nullptr, n, dn, m.L, s, nL);
}

// The field: every charge, multipole and induced dipole sees its potential.
void SerialPasses::external_field() {
  if (!field) return;
  // This assigns rather than adds, so it must come before the passes that add to v. The energy is
  // plus field times dipole, which fixes the signs in moments().
  for (int i = 0; i < N; ++i) v[i] = x[3 * i] * field[0] + x[3 * i + 1] * field[1] + x[3 * i + 2] * field[2];
  // v[i] depends explicitly on the position of atom i alone, so just columns i of rows 3i to 3i +
  // 2 are touched.
  if (dv)
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) dv[(3 * i + k) * N + i] += field[k];
  dipole_slots(m.L, N, [&](int o) {
    V[o] = kSqrt3 * field[2];
    V[o + 1] = kSqrt3 * field[0];
    V[o + 2] = kSqrt3 * field[1];
  });
  dipole_slots(m.L1, N, [&](int o) {
    e[o] = kSqrt3 * field[2];
    e[o + 1] = kSqrt3 * field[0];
    e[o + 2] = kSqrt3 * field[1];
  });
}

// The energy terms of the atoms, pairs and multipoles with their multipliers.
void SerialPasses::energy_terms() {
  mm_E0a(&E, s.atom_type, b, N);
  mm_U0c(gn, nullptr, g, H, Xn, nullptr, n, nullptr, s);
  // Must directly follow mm_U0c: gn then holds just that linear potential. The next calls add
  // their own energy to E and their derivatives to gn, which would be counted twice here.
  E += dotseq(n, gn, N);
  mm_E0b(&E, g, H, gn, Xn, n, s);
  mm_Emb(&E, g, H, gn, Xn, gM, XM, n, dn, Mt, dMt, m.Lt, s, nLt);
  mm_E0c(&E, g, H, s);
  mm_U0b(v, g, H, dv, q, s);
  // The same routine as for n above, now for the charges; its energy is counted by the q.v sums in
  // electrostatics().
  mm_U0c(nullptr, v, g, H, nullptr, dv, nullptr, q, s);
  mm_Umb(V, g, H, dV, M, m.L, s, nL);
}

// Electrostatic matrices and the quadratic electrostatics.
void SerialPasses::electrostatics() {
  mm_V00(Kq, g, H, dv, q, s);
  mm_Vm0(A, g, H, dV, dv, M, q, m.L, 0, s);
  mm_Vmm(B, g, H, dV, dV, M, M, m.L, m.L, 0, s);
  mm_h1(alpha, alpha1, alpha2, q, s.atom_type, m.L1, b, N);
  // Only the matrices are formed here, since their gradient needs the induced dipoles p, which are
  // not known yet.
  mm_Vm0(A1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m.L1, 1, s);
  mm_Vmm(B1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m.L1, m.L, 1, s);
  // Linear terms get their second half below, quadratic ones just that half. If q.v is 2 here and
  // q.Kq is 6, the two sums give 2/2 + (2 + 6)/2 = 5, which is 2 + 6/2.
  E += (dotseq(q, v, N) + dotseq(M, V, nL)) / 2;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) v[i] += Kq[packed_index(i, j)] * q[j];
    for (int k = 0; k < nL; ++k) {
      v[i] += A[int64_t{i} * nL + k] * M[k];
      V[k] += A[int64_t{i} * nL + k] * q[i];
    }
  }
  for (int r = 0; r < nL; ++r)
    for (int k = 0; k < nL; ++k) V[r] += B[packed_index(r, k)] * M[k];
  E += (dotseq(q, v, N) + dotseq(M, V, nL)) / 2;
  if (H)
    for (int64_t k = 0; k < K; ++k) {
      const double* dqk = dq + k * N;
      const double* dMk = dM + k * nL;
      for (int i = 0; i < N; ++i) {
        double t = 0;
        for (int j = 0; j < N; ++j) t += Kq[packed_index(i, j)] * dqk[j];
        for (int a = 0; a < nL; ++a) {
          t += A[int64_t{i} * nL + a] * dMk[a];
          // The charge-multipole block is spread over dv and dV at half weight each; the
          // contractions with dq and dM together restore it in full.
          dV[k * nL + a] += 0.5 * A[int64_t{i} * nL + a] * dqk[i];
        }
        dv[k * N + i] += 0.5 * t;
      }
      for (int r = 0; r < nL; ++r) {
        double t = 0;
        for (int a = 0; a < nL; ++a) t += B[packed_index(r, a)] * dMk[a];
        dV[k * nL + r] += 0.5 * t;
      }
    }
}

// Dispersion, then the charge, overlap and three-body energies.
void SerialPasses::dispersion() {
  // Since cq is constant, dw = dq, so dq can stand for dw in the Hessian loop and u is the
  // derivative by the charge itself.
  for (int i = 0; i < N; ++i) w[i] = q[i] - cq[i];
  if (out.c6) mm_c6(out.c6, w, s.atom_type, b, N);
  mm_V6b(S6, g, H, dv, w, s);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) u[i] += S6[packed_index(i, j)] * w[j];
  E += dotseq(w, u, N) / 2;
  // Added only after electrostatics() has summed q.v; earlier, the dispersion energy would enter E
  // a second time.
  for (int i = 0; i < N; ++i) v[i] += u[i];
  if (H)
    for (int64_t k = 0; k < K; ++k)
      for (int i = 0; i < N; ++i) {
        double t = 0;
        for (int j = 0; j < N; ++j) t += S6[packed_index(i, j)] * dq[k * N + j];
        dv[k * N + i] += 0.5 * t;
      }

  mm_Eq(&E, v, h, q, s.atom_type, b, N);
  mm_Es(&E, gn, gs, Xn, n, sq, dn, s.atom_type, b, N);
  mm_Et(&E, gT, gn, XT, Xn, T, n, dT, dn, s.atom_type, m.Lt, b, N, sLt);
}

// Induced dipoles, in one step.
void SerialPasses::induced_dipoles() {
  // e already holds the external field. Only charges and permanent multipoles add to it, not other
  // induced dipoles, so no iteration is needed.
  for (int a = 0; a < nL1; ++a) {
    for (int j = 0; j < N; ++j) e[a] += A1[int64_t{j} * nL1 + a] * q[j];
    for (int k = 0; k < nL; ++k) e[a] += B1[int64_t{k} * nL1 + a] * M[k];
  }
  // p = -alpha e and the energy is p.e/2: for a scalar alpha of 2 and e of 3, p = -6 and the
  // energy is -9.
  mm_h1mul(alpha, e, nullptr, p, m.L1, N, -1.0, 1, 1);
  E += dotseq(p, e, nL1) / 2;
  // alpha depends on the atom's charge, so -e alpha' e/2 joins the charge multiplier.
  mm_h1mul(alpha1, e, e, v, m.L1, N, -0.5, 1, 0);
  // The derivative of the energy by e is p itself, so the chain rule through e = A1^T q + B1^T M
  // gives these terms.
  for (int a = 0; a < nL1; ++a) {
    for (int j = 0; j < N; ++j) v[j] += A1[int64_t{j} * nL1 + a] * p[a];
    for (int k = 0; k < nL; ++k) V[k] += B1[int64_t{k} * nL1 + a] * p[a];
  }
  // With a Hessian, the later mm_Vm0 and mm_Vmm calls also add this gradient; running both would
  // double it.
  if (g && !H) {
    mm_Vm0(nullptr, g, nullptr, nullptr, nullptr, p, q, m.L1, 1, s);
    mm_Vmm(nullptr, g, nullptr, nullptr, nullptr, p, M, m.L1, m.L, 1, s);
  }
  if (H) {
    // h holds half the second derivative by the charge, because contract() doubles it: hence -0.25
    // for the energy -e alpha e/2.
    mm_h1mul(alpha2, e, e, h, m.L1, N, -0.25, 1, 0);
    for (int64_t k = 0; k < K; ++k)
      for (int i = 0; i < N; ++i) dv[k * N + i] += h[i] * dq[k * N + i];
    // de = A'^T dq + B'^T dM; dp = -alpha de.
    for (int64_t k = 0; k < K; ++k)
      for (int a = 0; a < nL1; ++a) {
        double t = 0;
        for (int j = 0; j < N; ++j) t += A1[int64_t{j} * nL1 + a] * dq[k * N + j];
        for (int r = 0; r < nL; ++r) t += B1[int64_t{r} * nL1 + a] * dM[k * nL + r];
        de[k * nL1 + a] = t;
      }
    mm_h1mul(alpha, de, nullptr, dp, m.L1, N, -1.0, static_cast<int>(K), 1);
    // A mixed term between the charge and e, so it has full weight, unlike the product of de and
    // dp below.
    mm_h1mul(alpha1, de, e, dv, m.L1, N, -1.0, static_cast<int>(K), 0);
    for (int64_t k = 0; k < K; ++k)
      for (int a = 0; a < nL1; ++a) {
        for (int j = 0; j < N; ++j) dv[k * N + j] += 0.5 * A1[int64_t{j} * nL1 + a] * dp[k * nL1 + a];
        for (int r = 0; r < nL; ++r) dV[k * nL + r] += 0.5 * B1[int64_t{r} * nL1 + a] * dp[k * nL1 + a];
      }
    // dex is the change of e with the coordinates at fixed charges and multipoles, kept apart from
    // de, which is their response. The two need different weights in the Hessian.
    mm_Vm0(nullptr, g, H, dex, dv, p, q, m.L1, 1, s);
    mm_Vmm(nullptr, g, H, dex, dV, p, M, m.L1, m.L, 1, s);
    mm_h1mul(alpha, dex, nullptr, dpx, m.L1, N, -1.0, static_cast<int>(K), 1);
    mm_h1mul(alpha1, dex, e, dv, m.L1, N, -1.0, static_cast<int>(K), 0);
    for (int64_t k = 0; k < K; ++k)
      for (int a = 0; a < nL1; ++a) {
        // Full weight, as this couples the response part de with the explicit part dpx.
        for (int j = 0; j < N; ++j) dv[k * N + j] += A1[int64_t{j} * nL1 + a] * dpx[k * nL1 + a];
        for (int r = 0; r < nL; ++r) dV[k * nL + r] += B1[int64_t{r} * nL1 + a] * dpx[k * nL1 + a];
        // dp may be completed only now: the half-weight loop above needs the part from de alone.
        // moments() reads the complete derivative.
        dp[k * nL1 + a] += dpx[k * nL1 + a];
      }
    // dp_i -= (dq_i) alpha'_i e_i.
    mm_h1mul(alpha1, e, dq, dp, m.L1, N, -1.0, static_cast<int>(K), 1);
  }
}

// The backward passes of the multipliers into the gradient, then the
// Hessian contractions.
void SerialPasses::backward() {
  if (g) {
    // Runs the forward steps in reverse, so a multiplier is complete before it is passed on. These
    // calls also finish Xn, X0, XM and XS for the contractions below, so a Hessian needs the
    // gradient as well.
    mm_Qmb(nullptr, nullptr, g, H, V, gn, Xn, n, nullptr, m.L, s, nL);
    // Mirrors the copy of q0 into q: v stays the multiplier of q, while mm_QQb turns vback into
    // that of q0.
    std::memcpy(vback, v, N * sizeof(double));
    mm_QQb(nullptr, nullptr, g, H, v, vback, X0, q0, nullptr, s);
    mm_Q0bl(nullptr, nullptr, g, H, vback, gM, XM, Mt, nullptr, m.Lt, s, nLt);
    mm_Q0b(nullptr, nullptr, g, H, vback, gn, gT, Xn, XT, n, T, dn, dT, m.Lt, s);
    mm_Q0c(nullptr, nullptr, g, H, vback, s);
    // Has to wait for gT from mm_Q0b, and must precede mm_Omb, which consumes gM and gS.
    mm_tt(nullptr, nullptr, gT, XT, Mt, St, dMt, dSt, gM, gS, XM, XS, m.Lt, N, nLt, sLt);
    mm_Omb(nullptr, nullptr, nullptr, nullptr, g, H, gM, gS, m.Lt, s, nLt, sLt);
    // Last, because mm_Qmb and mm_Q0b still feed gn.
    mm_Ob(nullptr, nullptr, nullptr, nullptr, g, H, gn, gs, s);
  }
  if (H) {
    contract(H, dn, Xn, K, N);
    contract(H, dMt, XM, K, nLt);
    contract(H, dSt, XS, K, sLt);
    contract(H, dq0, X0, K, N);
    contract(H, dq, dv, K, N);
    contract(H, dM, dV, K, nL);
    // The product of dex and dpx = -alpha dex is already symmetric in k and l, so it is added
    // once, not through contract().
    for (int64_t k = 0; k < K; ++k)
      for (int64_t l = 0; l <= k; ++l) H[packed_size(k) + l] += dotseq(dex + k * nL1, dpx + l * nL1, nL1);
  }
}

// Dipole, polarisability and dipole derivatives.
void SerialPasses::moments() {
  if (out.dipole) {
    double* d = out.dipole;
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) d[k] += q[i] * x[3 * i + k];
    mm_qm1r(d, M, m.L, N);
    mm_qm1r(d, p, m.L1, N);
  }
  if (out.polarisability) {
    // -D_p alpha D_p^T: slots (z, x, y) of each induced dipole to (x, y, z).
    constexpr int kSlot[3] = {1, 2, 0};
    constexpr int kPacked[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
    int at = 0;
    for (int i = 0; i < N; ++i) {
      if (m.L1[i] <= 0) continue;
      // alpha has six values per atom with an induced dipole, not per atom, so at advances only
      // past the skip above.
      const double* a = alpha + 6 * at++;
      for (int r = 0; r < 3; ++r)
        for (int c2 = 0; c2 <= r; ++c2) out.polarisability[kPacked[r][c2]] -= 3 * a[kPacked[kSlot[r]][kSlot[c2]]];
    }
  }
  // Only the explicit part, at fixed charge; the response of the charges to the geometry went
  // through v in backward().
  if (g && field)
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) g[3 * i + k] += q[i] * field[k];
  if (out.dipole_x) {
    double* X = out.dipole_x;
    for (int64_t k = 0; k < K; ++k) {
      double* d = X + 3 * k;
      for (int i = 0; i < N; ++i)
        for (int c2 = 0; c2 < 3; ++c2) d[c2] += x[3 * i + c2] * dq[k * N + i];
      mm_qm1r(d, dM + k * nL, m.L, N);
      mm_qm1r(d, dp + k * nL1, m.L1, N);
    }
    // The explicit part of q x: moving atom i along an axis changes that component by q[i]. For
    // atom 1 and z, k = 5 and the element is X[17].
    for (int i = 0; i < N; ++i)
      for (int c2 = 0; c2 < 3; ++c2) X[3 * (3 * i + c2) + c2] += q[i];
  }
}

}  // namespace

void mm_energy_1p(const MmResults& out, const double* field, const MoleculeBlock* mol, const MmData* b, int Qtot,
                  int print) {
  // The dipole derivatives are built from dq, dM and dp, which carve() allocates only with a
  // Hessian.
  if (out.dipole_x && !out.hessian) stopf(" mm: the dipole derivatives need the Hessian\n");
  MmMolecule m{};
  mm_setup(&m, mol, b, 0);
  // P keeps references to out and m, so both must outlive it.
  SerialPasses P(out, field, m, b, Qtot);
  const int N = P.N;
  if (out.dipole) std::memset(out.dipole, 0, 3 * sizeof(double));
  if (P.g) std::memset(P.g, 0, P.K * sizeof(double));
  if (out.polarisability) std::memset(out.polarisability, 0, 6 * sizeof(double));
  // Clears the Hessian and the dipole derivatives too, so no pass may write to them before this
  // call.
  P.carve();
  P.forward();
  P.external_field();
  P.energy_terms();
  P.electrostatics();
  P.dispersion();
  P.induced_dipoles();
  P.backward();
  P.moments();
  if (print)
    mm_print_ql(mol->atomtype, mol->z, P.q, P.M, P.p, b->mq ? P.zint : nullptr, b->mq ? P.qe : nullptr, P.n, P.sq, P.Mt,
                P.St, m.L, m.L1, m.Lt, N, mol->labellen);
  if (out.energy) *out.energy = P.E;
  // Releases the arrays of P along with the molecule, so printing has to come first.
  arena_free(m.arena);
}

}  // namespace qv
