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

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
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

namespace qv {

namespace {

constexpr double kSqrt3 = 1.7320508075688772;

double dot(const double* a, const double* b, int64_t n) {
  double t = 0;
  for (int64_t k = 0; k < n; ++k) t += a[k] * b[k];
  return t;
}

// Degree-1 slots (z, x, y) of every atom of a set: f(first slot).
template <class F>
void dipole_slots(const int32_t* L, int N, F&& f) {
  int o = 0;
  for (int i = 0; i < N; ++i) {
    if (L[i] <= 0) continue;
    f(o);
    o += (L[i] + 1) * (L[i] + 1) - 1;
  }
}

// Carves consecutive double arrays out of one arena block.
struct Carver {
  double* at;
  double* take(int64_t n) {
    double* p = at;
    for (int64_t k = 0; k < n; ++k) p[k] = 0;
    at += n;
    return p;
  }
};

}  // namespace

void mm_energy_1p(const MmResults& out, const double* field, const MoleculeBlock* mol, const MmData* b, int Qtot,
                  int print) {
  if (out.hessian || out.dipole_x) not_available("the MM_1 Hessian and dipole derivatives");
  MmMolecule m{};
  mm_setup(&m, mol, b, 0);
  const MmSystem& s = m.system;
  const int N = s.N;
  const int64_t K = 3 * int64_t{N};
  const int nL = m.nL, nL1 = m.nL1, nLt = m.nLt, sLt = m.sLt;
  double* g = out.gradient;
  double E = 0;
  if (out.dipole) std::memset(out.dipole, 0, 3 * sizeof(double));
  if (g) std::memset(g, 0, K * sizeof(double));
  if (out.polarisability) std::memset(out.polarisability, 0, 6 * sizeof(double));

  const int64_t NN = int64_t{N} * (N + 1) / 2;
  const int64_t total = 16 * int64_t{N} + 4 * nLt + 6 * sLt + 4 * int64_t{nL} + 3 * int64_t{nL1} + 18 * int64_t{N} +
                        2 * NN + int64_t{N} * nL + int64_t{nL} * (nL + 1) / 2 + int64_t{N} * nL1 + int64_t{nL} * nL1 + 1;
  double* work = arena_alloc<double>(total);
  Carver c{work};
  double *n = c.take(N), *sq = c.take(N), *gn = c.take(N), *gs = c.take(N);
  double *Mt = c.take(nLt), *gM = c.take(nLt), *St = c.take(sLt), *gS = c.take(sLt), *T = c.take(sLt),
         *gT = c.take(sLt);
  double *q0 = c.take(N), *q = c.take(N), *cq = c.take(N), *uq = c.take(N), *vq = c.take(N), *zint = c.take(N),
         *qe = c.take(N);
  double *M = c.take(nL), *V = c.take(nL), *v = c.take(N), *h = c.take(N), *e = c.take(nL1), *p = c.take(nL1);
  double *w = c.take(N), *u = c.take(N), *vback = c.take(N);
  double *alpha = c.take(6 * int64_t{N}), *alpha1 = c.take(6 * int64_t{N}), *alpha2 = c.take(6 * int64_t{N});
  double *Kq = c.take(NN), *S6 = c.take(NN), *A = c.take(int64_t{N} * nL), *B = c.take(int64_t{nL} * (nL + 1) / 2),
         *A1 = c.take(int64_t{N} * nL1), *B1 = c.take(int64_t{nL} * nL1);

  // Overlap sums and multipoles.
  mm_Oa(n, s.atom_type, b, N);
  mm_Ob(n, sq, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
  mm_Omb(Mt, St, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m.Lt, s, nLt, sLt);
  mm_tt(T, nullptr, nullptr, nullptr, Mt, St, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m.Lt, N, nLt, sLt);

  // Charges.
  if (b->mq == 0) {
    mm_Q0a(q0, cq, s.atom_type, m.formal_charge, b, N);
  } else {
    mm_cq(cq, uq, vq, s.atom_type, b, N);
    mm_yqb(uq, vq, s);
    const int placed = mm_ne(q0, uq, vq, s.atom_type, b, N, Qtot);
    if (placed == 1) stopf(" mm: the molecular charge %d cannot be placed on the atoms' integer charge levels\n", Qtot);
    if (placed == 2) stopf(" mm: a \"qa\" row has mq below nq\n");
    std::memcpy(zint, q0, N * sizeof(double));
    mm_qu(qe, uq, vq, N, Qtot);
    if (out.equalised) std::memcpy(out.equalised, qe, N * sizeof(double));
  }
  mm_Q0b(q0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n, T, nullptr, nullptr, m.Lt, s);
  mm_Q0bl(q0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Mt, nullptr, m.Lt, s, nLt);
  mm_Q0c(q0, nullptr, nullptr, nullptr, nullptr, s);
  std::memcpy(q, q0, N * sizeof(double));
  mm_QQb(q, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, q0, nullptr, s);

  // Permanent multipoles.
  mm_Qmb(M, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n, nullptr, m.L, s, nL);

  // The field: every charge, multipole and induced dipole sees its potential.
  const double* x = s.coordinates;
  if (field) {
    for (int i = 0; i < N; ++i) v[i] = x[3 * i] * field[0] + x[3 * i + 1] * field[1] + x[3 * i + 2] * field[2];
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

  // Energy terms.
  mm_E0a(&E, s.atom_type, b, N);
  mm_U0c(gn, nullptr, g, nullptr, nullptr, nullptr, n, nullptr, s);
  E += dot(n, gn, N);
  mm_E0b(&E, g, nullptr, gn, nullptr, n, s);
  mm_Emb(&E, g, nullptr, gn, nullptr, gM, nullptr, n, nullptr, Mt, nullptr, m.Lt, s, nLt);
  mm_E0c(&E, g, nullptr, s);
  mm_U0b(v, g, nullptr, nullptr, q, s);
  mm_U0c(nullptr, v, g, nullptr, nullptr, nullptr, nullptr, q, s);
  mm_Umb(V, g, nullptr, nullptr, M, m.L, s, nL);

  // Electrostatic matrices.
  mm_V00(Kq, g, nullptr, nullptr, q, s);
  mm_Vm0(A, g, nullptr, nullptr, nullptr, M, q, m.L, 0, s);
  mm_Vmm(B, g, nullptr, nullptr, nullptr, M, M, m.L, m.L, 0, s);
  mm_h1(alpha, alpha1, alpha2, q, s.atom_type, m.L1, b, N);
  mm_Vm0(A1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m.L1, 1, s);
  mm_Vmm(B1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m.L1, m.L, 1, s);
  E += (dot(q, v, N) + dot(M, V, nL)) / 2;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) v[i] += Kq[i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i] * q[j];
    for (int k = 0; k < nL; ++k) {
      v[i] += A[int64_t{i} * nL + k] * M[k];
      V[k] += A[int64_t{i} * nL + k] * q[i];
    }
  }
  for (int r = 0; r < nL; ++r)
    for (int k = 0; k < nL; ++k) V[r] += B[r >= k ? int64_t{r} * (r + 1) / 2 + k : int64_t{k} * (k + 1) / 2 + r] * M[k];
  E += (dot(q, v, N) + dot(M, V, nL)) / 2;

  // Dispersion.
  for (int i = 0; i < N; ++i) w[i] = q[i] - cq[i];
  if (out.c6) mm_c6(out.c6, w, s.atom_type, b, N);
  mm_V6b(S6, g, nullptr, nullptr, w, s);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) u[i] += S6[i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i] * w[j];
  E += dot(w, u, N) / 2;
  for (int i = 0; i < N; ++i) v[i] += u[i];

  mm_Eq(&E, v, h, q, s.atom_type, b, N);
  mm_Es(&E, gn, gs, nullptr, n, sq, nullptr, s.atom_type, b, N);
  mm_Et(&E, gT, gn, nullptr, nullptr, T, n, nullptr, nullptr, s.atom_type, m.Lt, b, N, sLt);

  // Induced dipoles, in one step.
  for (int a = 0; a < nL1; ++a) {
    for (int j = 0; j < N; ++j) e[a] += A1[int64_t{j} * nL1 + a] * q[j];
    for (int k = 0; k < nL; ++k) e[a] += B1[int64_t{k} * nL1 + a] * M[k];
  }
  mm_h1mul(alpha, e, nullptr, p, m.L1, N, -1.0, 1, 1);
  E += dot(p, e, nL1) / 2;
  mm_h1mul(alpha1, e, e, v, m.L1, N, -0.5, 1, 0);
  for (int a = 0; a < nL1; ++a) {
    for (int j = 0; j < N; ++j) v[j] += A1[int64_t{j} * nL1 + a] * p[a];
    for (int k = 0; k < nL; ++k) V[k] += B1[int64_t{k} * nL1 + a] * p[a];
  }
  if (g) {
    mm_Vm0(nullptr, g, nullptr, nullptr, nullptr, p, q, m.L1, 1, s);
    mm_Vmm(nullptr, g, nullptr, nullptr, nullptr, p, M, m.L1, m.L, 1, s);
  }

  // Backward passes.
  if (g) {
    mm_Qmb(nullptr, nullptr, g, nullptr, V, gn, nullptr, n, nullptr, m.L, s, nL);
    std::memcpy(vback, v, N * sizeof(double));
    mm_QQb(nullptr, nullptr, g, nullptr, v, vback, nullptr, q0, nullptr, s);
    mm_Q0bl(nullptr, nullptr, g, nullptr, vback, gM, nullptr, Mt, nullptr, m.Lt, s, nLt);
    mm_Q0b(nullptr, nullptr, g, nullptr, vback, gn, gT, nullptr, nullptr, n, T, nullptr, nullptr, m.Lt, s);
    mm_Q0c(nullptr, nullptr, g, nullptr, vback, s);
    mm_tt(nullptr, nullptr, gT, nullptr, Mt, St, nullptr, nullptr, gM, gS, nullptr, nullptr, m.Lt, N, nLt, sLt);
    mm_Omb(nullptr, nullptr, nullptr, nullptr, g, nullptr, gM, gS, m.Lt, s, nLt, sLt);
    mm_Ob(nullptr, nullptr, nullptr, nullptr, g, nullptr, gn, gs, s);
  }

  // Dipole and polarisability.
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
      const double* a = alpha + 6 * at++;
      for (int r = 0; r < 3; ++r)
        for (int c2 = 0; c2 <= r; ++c2) out.polarisability[kPacked[r][c2]] -= 3 * a[kPacked[kSlot[r]][kSlot[c2]]];
    }
  }
  if (g && field)
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) g[3 * i + k] += q[i] * field[k];

  if (print)
    mm_print_ql(mol->atomtype, mol->z, q, M, p, b->mq ? zint : nullptr, b->mq ? qe : nullptr, n, sq, Mt, St, m.L, m.L1,
                m.Lt, N, mol->labellen);
  if (out.energy) *out.energy = E;
  arena_free(m.arena);
}

}  // namespace qv
