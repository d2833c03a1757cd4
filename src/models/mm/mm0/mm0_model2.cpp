// MM0 sub-model 2: bonded many-body terms, charges with charge transfer
// along the transfer matrix A, the one-atom non-linear charge energy and the
// polarisation of atomic multipoles whose response depends on the charges.
//
//   q = q0 + A x, x minimising the quadratic charge energy:
//   x = -M+ A u(q0), M = A + A V A (pseudo-inverse over eigenvalues > 1e-8,
//   from the Householder eigen-solver);
//   E_pol = p.b/2 + p.Vmm p/2, p = -alpha b, b the field at the multipoles
//   (environment, charges, external), not iterated to self-consistency.
// The reported charges q' = q + A z carry the first-order response z =
// -M+ A phi to the non-quadratic terms (phi = their charge derivative); the
// gradient weights below make the gradient exact although q minimises only
// the quadratic part.
//
// Tests: tests/models/mm/mm0/mm0_model2_test.cpp (gradient and dipole
// against central differences of the energy; Hessian, dipole derivatives
// and polarisability against central differences of gradient and dipole).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_bond_sums.hpp"
#include "models/mm/mm0/mm0_charge_matrix.hpp"
#include "models/mm/mm0/mm0_charge_transfer.hpp"
#include "models/mm/mm0/mm0_dipole_maps.hpp"
#include "models/mm/mm0/mm0_four_body.hpp"
#include "models/mm/mm0/mm0_four_body_charges.hpp"
#include "models/mm/mm0/mm0_multipole_matrices.hpp"
#include "models/mm/mm0/mm0_one_atom.hpp"
#include "models/mm/mm0/mm0_polarisation.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "models/mm/mm0/mm0_response_blocks.hpp"
#include "models/mm/mm0/mm0_three_body.hpp"
#include "models/mm/mm0/mm0_three_body_charges.hpp"
#include "models/mm/mm0/mm0_two_body.hpp"
#include "models/mm/mm0/mm0_typing.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// y = S x for a packed symmetric S of order n (y overwritten or added to).
void spmv(double* y, const double* S, const double* x, int n, bool add) {
  for (int r = 0; r < n; ++r) {
    double s = 0;
    for (int c = 0; c < n; ++c) s += S[packed_index(r, c)] * x[c];
    y[r] = add ? y[r] + s : s;
  }
}


// The response of the potentials at the points to unit point charges there:
// multipoles per unit point charge Y_Q = -(1 - alpha Vmm) alpha Km^T, charge
// flow dq_Q = -A M+ A K0^T, phi_Q = Vm0 Y_Q + H2 dq_Q / 2 (no alpha'
// contractions); sym(Km Y_Q) + sym(Z_Q^T R_Q) + 2 sym(dq_Q^T phi_Q), packed.
void potential_response(double* out, const double* points, int npts, const double* xyz, const double* H2,
                        const double* al, const double* Vm0, const double* Vmm, const double* A, const double* Mp,
                        const int32_t* l, int N, int M, bool vmm) {
  const int64_t total = int64_t{npts} * (5 * int64_t{N} + 3 * int64_t{M}) + M + 1;
  double* K0 = arena_alloc<double>(total);
  std::memset(K0, 0, sizeof(double) * total);
  double* Km = K0 + int64_t{npts} * N;
  double* YQ = Km + int64_t{npts} * M;
  double* T = YQ + int64_t{npts} * M;  // npts M: -alpha Km, then alpha Vmm of it
  double* RQ = T + int64_t{npts} * M;
  double* ZQ = RQ + int64_t{npts} * N;
  double* dqQ = ZQ + int64_t{npts} * N;
  double* phiQ = dqQ + int64_t{npts} * N;
  double* w = phiQ + int64_t{npts} * N;
  auto smv = [](double* y, const double* S, const double* v, int n) {
    for (int r = 0; r < n; ++r) {
      double sum = 0;
      for (int k = 0; k < n; ++k) sum += S[packed_index(r, k)] * v[k];
      y[r] = sum;
    }
  };
  for (int k = 0; k < npts; ++k) mm0_v0r(K0 + int64_t{k} * N, Km + int64_t{k} * M, points + 3 * k, xyz, l, N);
  mm0_hmmul(const_cast<double*>(al), Km, nullptr, YQ, l, N, -1.0, 0.0, npts, 1);
  for (int k = 0; k < npts; ++k) {
    if (vmm) smv(w, Vmm, YQ + int64_t{k} * M, M);
    std::memcpy(T + int64_t{k} * M, vmm ? w : YQ + int64_t{k} * M, sizeof(double) * M);
    if (!vmm) std::memset(T + int64_t{k} * M, 0, sizeof(double) * M);
  }
  mm0_hmmul(const_cast<double*>(al), T, nullptr, YQ, l, N, -1.0, 1.0, npts, 1);
  for (int k = 0; k < npts; ++k) {
    double* phi = phiQ + int64_t{k} * N;
    for (int j = 0; j < N; ++j) phi[j] = dotseq(Vm0 + int64_t{j} * M, YQ + int64_t{k} * M, M);
    smv(RQ + int64_t{k} * N, A, K0 + int64_t{k} * N, N);
    smv(ZQ + int64_t{k} * N, Mp, RQ + int64_t{k} * N, N);
    for (int i = 0; i < N; ++i) ZQ[int64_t{k} * N + i] = -ZQ[int64_t{k} * N + i];
    smv(dqQ + int64_t{k} * N, A, ZQ + int64_t{k} * N, N);
    for (int j = 0; j < N; ++j) {
      double sum = 0;
      for (int i = 0; i < N; ++i) sum += H2[int64_t{j} * N + i] * dqQ[int64_t{k} * N + i];
      phi[j] += 0.5 * sum;
    }
  }
  for (int a = 0; a < npts; ++a)
    for (int bq = 0; bq <= a; ++bq) {
      const double ky = 0.5 * (dotseq(Km + int64_t{a} * M, YQ + int64_t{bq} * M, M) +
                               dotseq(Km + int64_t{bq} * M, YQ + int64_t{a} * M, M));
      const double zr = 0.5 * (dotseq(ZQ + int64_t{a} * N, RQ + int64_t{bq} * N, N) +
                               dotseq(ZQ + int64_t{bq} * N, RQ + int64_t{a} * N, N));
      const double qp = dotseq(dqQ + int64_t{a} * N, phiQ + int64_t{bq} * N, N) +
                        dotseq(dqQ + int64_t{bq} * N, phiQ + int64_t{a} * N, N);
      out[int64_t{a} * (a + 1) / 2 + bq] = ky + zr + qp;
    }
  arena_free(K0);
}


// The charge part of the coordinate second derivatives of sub-model 1: the
// charges follow the constrained kernel B_c, dq = -B_c (U + (dH) q).
void constrained_charge_part(const Mm0CoordinateTerms& z, double* G, double* Ux, double* DH, double* dqx, double* T2,
                             const double* dd, int64_t nN) {
  const Mm0Request& q = z.q;
  const int N = z.N, M = z.M;
  const int64_t K3 = 3 * int64_t{N};
  const unsigned char* blk = q.block;
  double* Hs = q.hessian;
  double* Ux2 = arena_alloc<double>(nN);
  std::memset(Ux2, 0, sizeof(double) * nN);
  double* vecs = arena_alloc<double>(2 * int64_t{N});
  std::memcpy(vecs, z.qq, sizeof(double) * N);
  std::memcpy(vecs + N, z.dq2, sizeof(double) * N);
  mm0_A00(nullptr, nullptr, nullptr, vecs, nullptr, nullptr, nullptr, Ux2, Ux, DH, q.xyz, z.t, q.bonds, q.bond_orders,
          nullptr, blk, q.width, N, 2, 0);
  double* Wdummy = arena_alloc<double>(int64_t{N} * (N + 1) / 2 + 1);
  mm0_V00(nullptr, nullptr, DH, Wdummy, vecs, q.xyz, z.t, q.bonds, q.bond_orders, blk, q.width, N, 2);
  if (q.field != nullptr)
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) Ux[(3 * int64_t{i} + k) * N + i] += q.field[k];
  const double* DHq = DH;
  const double* DHd = DH + nN;
  const double* H2 = z.keep;
  double* w1 = T2;
  for (int64_t xi = 0; xi < K3; ++xi) {
    double* gx = G + xi * N;
    for (int i = 0; i < N; ++i) w1[i] = Ux[xi * N + i] + DHq[xi * N + i];
    double* dq = dqx + xi * N;
    for (int r = 0; r < N; ++r) {
      double sum = 0;
      for (int k = 0; k < N; ++k) sum += z.Bc[packed_index(r, k)] * w1[k];
      dq[r] = -sum;
    }
    for (int j = 0; j < N; ++j) {
      double sum = 0;
      for (int i = 0; i < N; ++i) sum += H2[int64_t{j} * N + i] * dq[i];
      gx[j] += w1[j] + 0.5 * sum;
    }
  }
  auto symadd = [&](const double* Xm, const double* Ym, double w) {
    for (int64_t r = 0; r < K3; ++r)
      for (int64_t cc = 0; cc <= r; ++cc)
        Hs[packed_index(static_cast<int>(r), static_cast<int>(cc))] +=
            0.5 * w * (dotseq(Xm + r * N, Ym + cc * N, N) + dotseq(Xm + cc * N, Ym + r * N, N));
  };
  if (Hs != nullptr) {
    symadd(dqx, G, 2);
    symadd(dqx, DHd, 2);
  }
  if (q.dipole_x != nullptr) {
    const double* dqF = z.keep + int64_t{N} * N + 6 * N;
    const double* phiF = dqF + 3 * N;
    std::memset(q.dipole_x, 0, sizeof(double) * 3 * K3);
    mm0_u0rx(q.dipole_x, z.qp, N);
    for (int64_t xi = 0; xi < K3; ++xi)
      for (int k = 0; k < 3; ++k)
        q.dipole_x[3 * xi + k] += dotseq(z.Dm + k * M, dd + xi * M, M) + dotseq(dqF + k * N, G + xi * N, N) +
                                  dotseq(phiF + k * N, dqx + xi * N, N) + dotseq(dqF + k * N, DHd + xi * N, N);
  }
  arena_free(Ux2);
}
}  // namespace

// The polarisability d mu / dF: the multipoles per unit field at fixed
// charges Y_F = -(1 - alpha Vmm) alpha D^T, the charge flow per unit field
// dq_F = -A M+ A R^T, and the charges' second derivatives H2 of the one-atom
// and polarisation energies, completed here from the change of the
// multipoles per unit charge; pol = sym(D Y_F) + sym(Z_F^T R') +
// 2 sym(dq_F^T phi_F) with phi_F = d phi/dF at fixed q + H2 dq_F / 2.
void mm0_polarisation_response(double* pol, double* H2p, const double* al, const double* al1, const double* b, const double* c,
                    const double* Vm0, const double* Vmm, const double* Dm, const double* R, const double* A,
                    const double* Mp, const int32_t* l, int N, int M, bool vmm, double* keep) {
  const int64_t NM = int64_t{N} * M;
  const int64_t work = 3 * NM + int64_t{N} * N + 4 * int64_t{M} + 12 * int64_t{M} + 12 * int64_t{N} + 1;
  double* Y0 = arena_alloc<double>(work);
  std::memset(Y0, 0, sizeof(double) * work);
  double* VY0 = Y0 + NM;
  double* Y = VY0 + NM;
  double* H2 = Y + NM;
  double* ab = H2 + int64_t{N} * N;
  double* ac = ab + M;
  double* w1 = ac + M;
  double* w2 = w1 + M;
  double* T = w2 + M;      // 3 M: -alpha D_k
  double* VT = T + 3 * M;  // 3 M: Vmm T_k
  double* YF = VT + 3 * M;
  double* w3 = YF + 3 * M;
  double* phiF = w3 + 3 * M;  // 3 N
  double* Rp = phiF + 3 * N;  // 3 N: A R_k
  double* ZF = Rp + 3 * N;
  double* dqF = ZF + 3 * N;
  auto matvec = [](double* y, const double* S, const double* x, int n) {
    for (int r = 0; r < n; ++r) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += S[packed_index(r, k)] * x[k];
      y[r] = s;
    }
  };
  // Per atom alpha'_j b_j and alpha'_j c_j.
  mm0_hmmul(const_cast<double*>(al1), b, nullptr, ab, l, N, 1.0, 0.0, 1, 1);
  mm0_hmmul(const_cast<double*>(al1), c, nullptr, ac, l, N, 1.0, 0.0, 1, 1);
  // Y0 = -alpha Vm0_i - [alpha'_i b_i]_i; Y = Y0 - alpha Vmm Y0 - [alpha'_i c_i]_i.
  mm0_hmmul(const_cast<double*>(al), Vm0, nullptr, Y0, l, N, -1.0, 0.0, N, 1);
  int64_t o = 0;
  std::vector<int64_t> start(N + 1);
  for (int i = 0; i < N; ++i) {
    start[i] = o;
    o += (l[i] + 1) * (l[i] + 1) - 1;
  }
  start[N] = o;
  for (int i = 0; i < N; ++i)
    for (int64_t a = start[i]; a < start[i + 1]; ++a) Y0[int64_t{i} * M + a] -= ab[a];
  for (int i = 0; i < N; ++i) {
    if (vmm)
      matvec(VY0 + int64_t{i} * M, Vmm, Y0 + int64_t{i} * M, M);
    else
      std::memset(VY0 + int64_t{i} * M, 0, sizeof(double) * M);
  }
  mm0_hmmul(const_cast<double*>(al), VY0, nullptr, Y, l, N, -1.0, 0.0, N, 1);
  for (int64_t k = 0; k < NM; ++k) Y[k] += Y0[k];
  for (int i = 0; i < N; ++i)
    for (int64_t a = start[i]; a < start[i + 1]; ++a) Y[int64_t{i} * M + a] -= ac[a];
  // H2 (dense): the packed part, + Vm0_j.Y_i, - the alpha' contractions.
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      double s = H2p[packed_index(j, i)];
      const double* vj = Vm0 + int64_t{j} * M;
      const double* yi = Y + int64_t{i} * M;
      for (int a = 0; a < M; ++a) s += vj[a] * yi[a];
      const double* vi = Vm0 + int64_t{i} * M;
      const double* ui = VY0 + int64_t{i} * M;
      for (int64_t a = start[j]; a < start[j + 1]; ++a) s -= vi[a] * (ab[a] + ac[a]) + ui[a] * ab[a];
      H2[int64_t{j} * N + i] = s;
    }
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < j; ++i) {
      const double m = 0.5 * (H2[int64_t{j} * N + i] + H2[int64_t{i} * N + j]);
      H2[int64_t{j} * N + i] = H2[int64_t{i} * N + j] = m;
    }
  // Field: T_k = -alpha D_k, VT_k = Vmm T_k, Y_F = T - alpha VT.
  mm0_hmmul(const_cast<double*>(al), Dm, nullptr, T, l, N, -1.0, 0.0, 3, 1);
  for (int k = 0; k < 3; ++k) {
    if (vmm)
      matvec(VT + k * M, Vmm, T + k * M, M);
    else
      std::memset(VT + k * M, 0, sizeof(double) * M);
  }
  mm0_hmmul(const_cast<double*>(al), VT, nullptr, w3, l, N, -1.0, 0.0, 3, 1);
  for (int64_t a = 0; a < 3 * int64_t{M}; ++a) YF[a] = T[a] + w3[a];
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < N; ++j) {
      double s = 0;
      const double* vj = Vm0 + int64_t{j} * M;
      for (int a = 0; a < M; ++a) s += vj[a] * YF[k * M + a];
      for (int64_t a = start[j]; a < start[j + 1]; ++a)
        s -= Dm[k * M + a] * (ab[a] + ac[a]) + VT[k * M + a] * ab[a];
      phiF[k * N + j] = s;
    }
  // Charge flow per unit field.
  for (int k = 0; k < 3; ++k) {
    matvec(Rp + k * N, A, R + k * N, N);
    matvec(ZF + k * N, Mp, Rp + k * N, N);
    for (int i = 0; i < N; ++i) ZF[k * N + i] = -ZF[k * N + i];
    matvec(dqF + k * N, A, ZF + k * N, N);
    for (int j = 0; j < N; ++j) {
      double s = 0;
      for (int i = 0; i < N; ++i) s += H2[int64_t{j} * N + i] * dqF[k * N + i];
      phiF[k * N + j] += 0.5 * s;
    }
  }
  if (keep != nullptr) {  // H2 (N x N), then R', Z_F, dq_F, phi_F (3 N each)
    std::memcpy(keep, H2, sizeof(double) * N * N);
    std::memcpy(keep + int64_t{N} * N, Rp, sizeof(double) * 3 * N);
    std::memcpy(keep + int64_t{N} * N + 3 * N, ZF, sizeof(double) * 3 * N);
    std::memcpy(keep + int64_t{N} * N + 6 * N, dqF, sizeof(double) * 3 * N);
    std::memcpy(keep + int64_t{N} * N + 9 * N, phiF, sizeof(double) * 3 * N);
  }
  for (int k = 0; k < 3 && pol != nullptr; ++k)
    for (int m = 0; m <= k; ++m) {
      const double dy = 0.5 * (dotseq(Dm + k * M, YF + m * M, M) + dotseq(Dm + m * M, YF + k * M, M));
      const double zr = 0.5 * (dotseq(ZF + k * N, Rp + m * N, N) + dotseq(ZF + m * N, Rp + k * N, N));
      const double qp = dotseq(dqF + k * N, phiF + m * N, N) + dotseq(dqF + m * N, phiF + k * N, N);
      pol[k * (k + 1) / 2 + m] = dy + zr + qp;
    }
  arena_free(Y0);
}

// Hessian and dipole derivatives: the multipoles' change at fixed charges
// (B the field at the multipoles, P = (dVmm) p, Sb, Sc = -(d alpha) b, c),
// the charges' change through the transfer variables, and their products.
void mm0_coordinate_second_derivatives(const Mm0CoordinateTerms& z) {
  const Mm0Request& q = z.q;
  const int N = z.N, M = z.M;
  const int64_t K3 = 3 * int64_t{N};
  const unsigned char* blk = q.block;
  // Matrices with one row per coordinate: M-rows B P Sb Sc Y dd T1; N-rows
  // G Qx Ux DA(4) DH(2) dqd dw rhs dx dqx T2.
  const int64_t nM = K3 * M, nN = K3 * N;
  const int64_t total = 7 * nM + 2 * nM + 17 * nN + 2 * int64_t{M} + 4 * int64_t{N} + 1;
  double* B = arena_alloc<double>(total);
  std::memset(B, 0, sizeof(double) * total);
  double *P = B + nM, *Sb = P + nM, *Sc = Sb + nM, *Y = Sc + nM, *dd = Y + nM, *T1 = dd + nM, *SbSc = T1 + nM;
  double *G = SbSc + 2 * nM, *Qx = G + nN, *Ux = Qx + nN, *DA = Ux + nN, *DH = DA + 4 * nN, *dqd = DH + 2 * nN;
  double *dw = dqd + nN, *rhs = dw + nN, *dx = rhs + nN, *dqx = dx + nN, *T2 = dqx + nN, *T3 = T2 + nN;
  double *ab = T3 + nN, *ac = ab + M;
  double* Hs = q.hessian;
  // Multipole part at fixed charges.
  mm0_Vmo(nullptr, nullptr, B, nullptr, z.d, q.xyz, z.t, z.l, q.bonds, q.bond_orders, blk, q.width, N);
  {
    double* Wq = arena_alloc<double>(int64_t{N} * M);
    for (int j = 0; j < N; ++j)
      for (int m = 0; m < M; ++m) Wq[int64_t{j} * M + m] = z.qq[j] * z.d[m];
    mm0_Vm0(nullptr, nullptr, B, G, Wq, z.d, z.qq, q.xyz, z.t, z.l, blk, N);
    arena_free(Wq);
  }
  if (z.vmm) {
    double* Wp = arena_alloc<double>(int64_t{M} * (M + 1) / 2 + 1);
    mm0_Vmm(nullptr, nullptr, P, Wp, z.p, q.xyz, z.t, z.l, blk, N);
    arena_free(Wp);
  }
  {
    double* mu2 = arena_alloc<double>(2 * int64_t{M} + 1);
    std::memcpy(mu2, z.b, sizeof(double) * M);
    std::memcpy(mu2 + M, z.c, sizeof(double) * M);
    // X gets the mixed traces tr(W d alpha'/dx) into G; D the derivatives of alpha b, alpha c.
    mm0_hmm(nullptr, nullptr, G, SbSc, const_cast<double*>(z.Wb), nullptr, nullptr, z.qq, mu2, q.xyz, z.t, z.l, blk,
            N, 2);
    arena_free(mu2);
  }
  for (int64_t e = 0; e < nM; ++e) {
    Sb[e] = -SbSc[e];
    Sc[e] = -SbSc[nM + e];
  }
  mm0_hmmul(const_cast<double*>(z.al1), z.b, nullptr, ab, z.l, N, 1.0, 0.0, 1, 1);
  mm0_hmmul(const_cast<double*>(z.al1), z.c, nullptr, ac, z.l, N, 1.0, 0.0, 1, 1);
  std::vector<int64_t> start(N + 1);
  int64_t o = 0;
  for (int i = 0; i < N; ++i) {
    start[i] = o;
    o += (z.l[i] + 1) * (z.l[i] + 1) - 1;
  }
  start[N] = o;
  auto smv = [&](double* y, const double* S, const double* v, int n) {
    for (int r = 0; r < n; ++r) {
      double sum = 0;
      for (int k = 0; k < n; ++k) sum += S[packed_index(r, k)] * v[k];
      y[r] = sum;
    }
  };
  // Y = -alpha B; dd = (Y + Sb) - alpha (Vmm (Y + Sb) + P) + Sc. T1 keeps Vmm (Y + Sb) + P.
  mm0_hmmul(const_cast<double*>(z.al), B, nullptr, Y, z.l, N, -1.0, 0.0, static_cast<int>(K3), 1);
  double* VSb = arena_alloc<double>(nM + 1);
  std::memset(VSb, 0, sizeof(double) * nM);
  for (int64_t xi = 0; xi < K3; ++xi) {
    double* ysb = dd + xi * M;
    for (int a = 0; a < M; ++a) ysb[a] = Y[xi * M + a] + Sb[xi * M + a];
    if (z.vmm) {
      smv(T1 + xi * M, z.Vmm, ysb, M);
      smv(VSb + xi * M, z.Vmm, Sb + xi * M, M);
    }
    for (int a = 0; a < M; ++a) T1[xi * M + a] += P[xi * M + a];
  }
  mm0_hmmul(const_cast<double*>(z.al), T1, nullptr, dd, z.l, N, -1.0, 1.0, static_cast<int>(K3), 1);
  for (int64_t e = 0; e < nM; ++e) dd[e] += Sc[e];
  // G gains: -alpha' contractions of B with b and c, Vm0 dd, -alpha' contraction of T1 with b.
  for (int64_t xi = 0; xi < K3; ++xi)
    for (int j = 0; j < N; ++j) {
      double sum = dotseq(z.Vm0 + int64_t{j} * M, dd + xi * M, M);
      for (int64_t a = start[j]; a < start[j + 1]; ++a)
        sum -= B[xi * M + a] * (ab[a] + ac[a]) + T1[xi * M + a] * ab[a];
      G[xi * N + j] += sum;
    }
  auto symadd = [&](const double* Xm, const double* Ym, int width, double w) {  // Hs += w sym(X^T Y)
    for (int64_t r = 0; r < K3; ++r)
      for (int64_t cc = 0; cc <= r; ++cc)
        Hs[packed_index(static_cast<int>(r), static_cast<int>(cc))] +=
            0.5 * w * (dotseq(Xm + r * width, Ym + cc * width, width) + dotseq(Xm + cc * width, Ym + r * width, width));
  };
  if (Hs != nullptr) {
    symadd(Y, P, M, 1);
    symadd(Sb, P, M, 2);
    symadd(Sb, B, M, 1);
    symadd(Sc, B, M, 1);
    symadd(Sb, VSb, M, 1);
    symadd(Y, VSb, M, 1);
    symadd(B, dd, M, 1);
  }
  if (z.Bc != nullptr) {
    constrained_charge_part(z, G, Ux, DH, dqx, T2, dd, nN);
    arena_free(VSb);
    arena_free(B);
    return;
  }
  // Charge part.
  mm0_A00(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Qx, Ux, nullptr, q.xyz, z.t, q.bonds,
          q.bond_orders, z.K, blk, q.width, N, 0, 0);
  mm0_Q0r3(nullptr, nullptr, nullptr, nullptr, Qx, q.xyz, z.t, z.nb, z.codes, z.K, blk, z.W, N);
  mm0_U0r3(nullptr, nullptr, nullptr, nullptr, Ux, nullptr, q.xyz, z.t, z.nb, z.codes, blk, z.W, N, 0, 0);
  mm0_U0r4(nullptr, nullptr, nullptr, nullptr, Ux, q.xyz, z.t, z.nb, z.codes, blk, z.W, N);
  if (q.field != nullptr)
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) Ux[(3 * int64_t{i} + k) * N + i] += q.field[k];
  {
    double* vecs = arena_alloc<double>(6 * int64_t{N});
    std::memcpy(vecs, z.u, sizeof(double) * N);
    std::memcpy(vecs + N, z.x, sizeof(double) * N);
    std::memcpy(vecs + 2 * N, z.phi, sizeof(double) * N);
    std::memcpy(vecs + 3 * N, z.Vdq2, sizeof(double) * N);
    std::memcpy(vecs + 4 * N, z.qq, sizeof(double) * N);
    std::memcpy(vecs + 5 * N, z.dq2, sizeof(double) * N);
    double* Ux2 = arena_alloc<double>(nN);
    mm0_A00(nullptr, nullptr, nullptr, vecs + 4 * N, vecs, nullptr, DA, T2, Ux2, DH, q.xyz, z.t, q.bonds,
            q.bond_orders, z.K, blk, q.width, N, 2, 4);
    arena_free(Ux2);
    double* Wdummy = arena_alloc<double>(int64_t{N} * (N + 1) / 2 + 1);
    mm0_V00(nullptr, nullptr, DH, Wdummy, vecs + 4 * N, q.xyz, z.t, q.bonds, q.bond_orders, blk, q.width, N, 2);
    arena_free(Wdummy);
    double* Av = arena_alloc<double>(2 * int64_t{N});
    std::memcpy(Av, vecs + 4 * N, sizeof(double) * 2 * N);
    mm0_U0r3(nullptr, nullptr, nullptr, nullptr, DH, Av, q.xyz, z.t, z.nb, z.codes, blk, z.W, N, 2, 1);
    arena_free(Av);
    arena_free(vecs);
  }
  double* DAu = DA;
  double* DAx = DA + nN;
  double* DAphi = DA + 2 * nN;
  double* DAv = DA + 3 * nN;
  double* DHq = DH;
  double* DHd = DH + nN;
  double* w1 = T3;  // scratch N
  for (int64_t xi = 0; xi < K3; ++xi) {
    double* qd = dqd + xi * N;
    for (int i = 0; i < N; ++i) qd[i] = Qx[xi * N + i] + DAx[xi * N + i];
    double* ww = dw + xi * N;
    smv(w1, z.V, qd, N);
    for (int i = 0; i < N; ++i) ww[i] = Ux[xi * N + i] + DHq[xi * N + i] + w1[i];
    double* rr = rhs + xi * N;
    smv(w1, z.A, ww, N);
    for (int i = 0; i < N; ++i) rr[i] = DAu[xi * N + i] + DAx[xi * N + i] + w1[i];
    double* xx = dx + xi * N;
    smv(xx, z.Mp, rr, N);
    for (int i = 0; i < N; ++i) xx[i] = -xx[i];
    double* dqq = dqx + xi * N;
    smv(w1, z.A, xx, N);
    for (int i = 0; i < N; ++i) dqq[i] = qd[i] + w1[i];
  }
  const double* H2 = z.keep;
  for (int64_t xi = 0; xi < K3; ++xi)
    for (int j = 0; j < N; ++j) {
      double sum = 0;
      for (int i = 0; i < N; ++i) sum += H2[int64_t{j} * N + i] * dqx[xi * N + i];
      G[xi * N + j] += 0.5 * sum;
    }
  if (Hs != nullptr) {
    for (int64_t xi = 0; xi < K3; ++xi) smv(T2 + xi * N, z.V, dqd + xi * N, N);  // V dq_dir
    for (int64_t e = 0; e < nN; ++e) T3[e] = DAphi[e] + DAv[e];
    symadd(dw, dqd, N, 2);
    symadd(T2, dqd, N, -1);
    symadd(dx, rhs, N, 1);
    symadd(DHd, dqx, N, 2);
    symadd(dx, T3, N, 2);
    symadd(dqx, G, N, 2);
  }
  if (q.dipole_x != nullptr) {
    const double* Rp = z.keep + int64_t{N} * N;
    const double* ZF = Rp + 3 * N;
    const double* dqF = ZF + 3 * N;
    const double* phiF = dqF + 3 * N;
    if (Hs == nullptr)
      for (int64_t e = 0; e < nN; ++e) T3[e] = DAphi[e] + DAv[e];
    std::memset(q.dipole_x, 0, sizeof(double) * 3 * K3);
    mm0_u0rx(q.dipole_x, z.qp, N);
    for (int64_t xi = 0; xi < K3; ++xi)
      for (int k = 0; k < 3; ++k) {
        double sum = dotseq(z.Dm + k * M, dd + xi * M, M) + dotseq(z.R + k * N, dqd + xi * N, N) +
                     0.5 * dotseq(ZF + k * N, rhs + xi * N, N) + 0.5 * dotseq(Rp + k * N, dx + xi * N, N) +
                     dotseq(dqF + k * N, DHd + xi * N, N) + dotseq(ZF + k * N, T3 + xi * N, N) +
                     dotseq(dqF + k * N, G + xi * N, N) + dotseq(phiF + k * N, dqx + xi * N, N);
        q.dipole_x[3 * xi + k] += sum;
      }
  }
  arena_free(VSb);
  arena_free(B);
}

void mm0_model2_1p(const Mm0Request& q) {
  const int N = q.n;
  const unsigned char* blk = q.block;
  const double* rows = mm0_atom_rows(blk);
  const Mm0Header* hd = mm0_header(blk);
  // Set-up: types, sub-indices, orders, neighbour rows, bond sums.
  int32_t* t = arena_alloc<int32_t>(3 * int64_t{N} + 1);
  int32_t* s = t + N;
  int32_t* l = s + N;
  mm0_str(t, s, q.z, q.labels, blk, N);
  int M = 0, Pm = 0;
  mm0_lm(l, &M, &Pm, t, rows, N);
  Mm0View view;
  mm0_view(&view, blk);
  const int W = mm0_Krr(nullptr, nullptr, q.bonds, q.bond_orders, q.xyz, t, &view.data, 0, q.width, N);
  int32_t* nb = arena_alloc<int32_t>(2 * int64_t{N} * (W > 0 ? W : 1));
  int32_t* codes = nb + int64_t{N} * (W > 0 ? W : 1);
  if (W > 0) mm0_Krr(nb, codes, q.bonds, q.bond_orders, q.xyz, t, &view.data, W, q.width, N);
  const int64_t P = int64_t{N} * (N + 1) / 2, PM = int64_t{M} * (M + 1) / 2;
  // Dense work: K q0 u h phi x dq qq z dq2 qp up Vdq2 tmp (14 N), A V Mm Mp Wv X (6 P), C (N N), e (N),
  // R (3N), D (3M), b p c d tmp2 (5M), Vm0 (N M), Vmm (PM), alpha alpha' W (3 Pm), kernels (N + M).
  const int64_t total = 14 * int64_t{N} + 6 * P + int64_t{N} * N + N + 3 * int64_t{N} + 3 * int64_t{M} +
                        5 * int64_t{M} + int64_t{N} * M + PM + 3 * int64_t{Pm} + N + M + 1;
  double* K = arena_alloc<double>(total);
  std::memset(K, 0, sizeof(double) * total);
  double* cur = K + N;
  auto take = [&](int64_t n) {
    double* p = cur;
    cur += n;
    return p;
  };
  double *q0 = take(N), *u = take(N), *h = take(N), *phi = take(N), *x = take(N), *dq = take(N), *qq = take(N);
  double *z = take(N), *dq2 = take(N), *qp = take(N), *up = take(N), *Vdq2 = take(N), *tmp = take(N);
  double *A = take(P), *V = take(P), *Mm = take(P), *Mp = take(P), *Wv = take(P), *X = take(P);
  double *C = take(int64_t{N} * N), *ev = take(N), *R = take(3 * int64_t{N}), *Dm = take(3 * int64_t{M});
  double *b = take(M), *p = take(M), *c = take(M), *d = take(M), *tm = take(M);
  double *Vm0 = take(int64_t{N} * M), *Vmm = take(PM), *al = take(Pm), *al1 = take(Pm), *Wb = take(Pm);
  double *K0 = take(N), *Km = take(M);
  mm_coK(K, t, q.bonds, q.bond_orders, blk, q.width, N);
  double E = 0;
  const bool coords = q.hessian != nullptr || q.dipole_x != nullptr;
  double* g = q.gradient != nullptr ? q.gradient : coords ? arena_alloc<double>(3 * int64_t{N}) : nullptr;
  if (g != nullptr) std::memset(g, 0, sizeof(double) * 3 * int64_t{N});
  double* Hs = q.hessian;
  if (Hs != nullptr) std::memset(Hs, 0, sizeof(double) * 3 * int64_t{N} * (3 * int64_t{N} + 1) / 2);
  // Bonded and many-body energy.
  mm0_E0r1(&E, t, rows, N);
  mm0_E0r2(&E, g, Hs, q.xyz, t, q.bonds, q.bond_orders, blk, q.width, N);
  mm0_E0r3(&E, g, Hs, q.xyz, t, nb, codes, blk, W, N);
  mm0_E0r4(&E, g, Hs, q.xyz, t, nb, codes, blk, W, N);
  // Charge model.
  mm0_Q0r1(q0, u, h, t, s, rows, N);
  mm0_A00(nullptr, nullptr, A, q0, u, h, nullptr, nullptr, nullptr, nullptr, q.xyz, t, q.bonds, q.bond_orders, K, blk,
          q.width, N, 0, 0);
  mm0_U0r3(nullptr, nullptr, nullptr, u, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N, 0, 0);
  mm0_Q0r3(nullptr, nullptr, nullptr, q0, nullptr, q.xyz, t, nb, codes, K, blk, W, N);
  mm0_U0r4(nullptr, nullptr, nullptr, u, nullptr, q.xyz, t, nb, codes, blk, W, N);
  mm0_V00(nullptr, nullptr, nullptr, V, nullptr, q.xyz, t, q.bonds, q.bond_orders, blk, q.width, N, 0);
  mm0_U0r3(nullptr, nullptr, nullptr, h, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N, 0, 1);
  for (int i = 0; i < N; ++i) V[packed_index(i, i)] += h[i];
  mm0_u0r(R, q.xyz, N);
  mm0_umr(Dm, l, M, N);
  if (q.field != nullptr) {
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) u[i] += R[int64_t{k} * N + i] * q.field[k];
    for (int m = 0; m < M; ++m)
      for (int k = 0; k < 3; ++k) b[m] += Dm[int64_t{k} * M + m] * q.field[k];
  }
  mm0_Vmo(nullptr, nullptr, nullptr, b, nullptr, q.xyz, t, l, q.bonds, q.bond_orders, blk, q.width, N);
  mm0_Vm0(nullptr, nullptr, nullptr, nullptr, Vm0, nullptr, nullptr, q.xyz, t, l, blk, N);
  if (hd->vmm >= 1) mm0_Vmm(nullptr, nullptr, nullptr, Vmm, nullptr, q.xyz, t, l, blk, N);
  // Reference-charge energy: q0.u + q0 V q0 / 2; u becomes the potential at q0.
  E += 0.5 * dotseq(q0, u, N);
  spmv(u, V, q0, N, true);
  E += 0.5 * dotseq(q0, u, N);
  // Charge transfer through the pseudo-inverse of M = A + A V A.
  // M = A + (A V) A over dense copies (C holds A V until the eigenvectors
  // overwrite it); its eigen-decomposition by Householder reduction.
  {
    double* Af = arena_alloc<double>(2 * int64_t{N} * N + 1);
    double* Vf = Af + int64_t{N} * N;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) {
        Af[int64_t{i} * N + j] = A[packed_index(i, j)];
        Vf[int64_t{i} * N + j] = V[packed_index(i, j)];
      }
    std::memset(C, 0, sizeof(double) * N * N);
    for (int i = 0; i < N; ++i)
      for (int m = 0; m < N; ++m) {
        const double a = Af[int64_t{i} * N + m];
        if (a == 0) continue;
        const double* vm = Vf + int64_t{m} * N;
        double* ci = C + int64_t{i} * N;
        for (int k = 0; k < N; ++k) ci[k] += a * vm[k];
      }
    for (int i = 0; i < N; ++i) {
      const double* ci = C + int64_t{i} * N;
      for (int j = 0; j <= i; ++j) {
        const double* aj = Af + int64_t{j} * N;  // A symmetric: column j is row j
        double sum = 0;
        for (int k = 0; k < N; ++k) sum += ci[k] * aj[k];
        Mm[packed_index(i, j)] = A[packed_index(i, j)] + sum;
      }
    }
    arena_free(Af);
  }
  diagm(Mm, C, ev, N);
  for (int k = 0; k < N; ++k) {
    if (ev[k] <= 1e-8) continue;
    const double* v = C + int64_t{k} * N;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) Mp[packed_index(i, j)] += v[i] * v[j] / ev[k];
  }
  auto transfer = [&](double* out_x, double* out_dq, const double* w) {  // x = -M+ A w, dq = A x
    spmv(tmp, A, w, N, false);
    spmv(out_x, Mp, tmp, N, false);
    for (int i = 0; i < N; ++i) out_x[i] = -out_x[i];
    spmv(out_dq, A, out_x, N, false);
  };
  transfer(x, dq, u);
  E += 0.5 * dotseq(dq, u, N);
  spmv(u, V, dq, N, true);
  for (int i = 0; i < N; ++i) qq[i] = q0[i] + dq[i];
  // One-atom charge energy and the multipoles.
  // Second derivatives in the charges (packed H2) when the polarisability is asked.
  const bool second =
      q.polarisability != nullptr || q.hessian != nullptr || q.dipole_x != nullptr || q.potential_matrix != nullptr;
  double* H2 = second ? arena_alloc<double>(P + Pm + 1) : nullptr;
  double* al2 = second ? H2 + P : nullptr;
  if (second) std::memset(H2, 0, sizeof(double) * (P + Pm));
  mm0_Eq(&E, phi, H2, qq, t, rows, N);
  mm0_hmm(nullptr, nullptr, nullptr, nullptr, al, al1, al2, qq, nullptr, q.xyz, t, l, blk, N, 0);
  for (int j = 0; j < N; ++j)
    for (int m = 0; m < M; ++m) b[m] += Vm0[int64_t{j} * M + m] * qq[j];
  mm0_hmmul(al, b, nullptr, p, l, N, -1.0, 0.0, 1, 1);
  E += 0.5 * dotseq(p, b, M);
  if (hd->vmm >= 1) spmv(c, Vmm, p, M, false);
  E += 0.5 * dotseq(p, c, M);
  mm0_hmmul(al, c, nullptr, tm, l, N, 1.0, 0.0, 1, 1);
  for (int m = 0; m < M; ++m) d[m] = p[m] - tm[m];
  for (int j = 0; j < N; ++j) phi[j] += dotseq(Vm0 + int64_t{j} * M, d, M);
  // W_i = -b b^T/2 - (b c^T + c b^T)/2 per atom; phi_i += alpha'_i : W_i.
  mm0_hmmul(Wb, b, b, nullptr, l, N, -0.5, 0.0, -1, -1);
  mm0_hmmul(Wb, b, c, nullptr, l, N, -1.0, 1.0, -1, -1);
  mm0_hmmul(al1, Wb, nullptr, phi, l, N, 1.0, 1.0, 0, 0);
  if (second) {
    mm0_hmmul(al2, Wb, nullptr, tmp, l, N, 1.0, 0.0, 0, 0);
    for (int i = 0; i < N; ++i) H2[packed_index(i, i)] += tmp[i];
  }
  // Reported charges: the first-order response to the non-quadratic terms.
  transfer(z, dq2, phi);
  for (int i = 0; i < N; ++i) qp[i] = qq[i] + dq2[i];
  *q.energy = E;
  if (q.dipole != nullptr)
    for (int k = 0; k < 3; ++k)
      q.dipole[k] = dotseq(R + int64_t{k} * N, qp, N) + dotseq(Dm + int64_t{k} * M, d, M);
  if (q.multipoles != nullptr) mm_cqm(q.multipoles, qp, d, l, N);
  for (int k = 0; k < q.npts; ++k) {
    mm0_v0r(K0, Km, q.points + 3 * int64_t{k}, q.xyz, l, N);
    q.potentials[k] = dotseq(K0, qp, N) + dotseq(Km, d, M);
  }
  if (q.c6 != nullptr) mm0_c6(q.c6, t, blk, N);
  if (g != nullptr) {
    // Multipole terms at fixed charges: through b (environment and charges),
    // the response blocks and Vmm.
    mm0_Vmo(g, Hs, nullptr, nullptr, d, q.xyz, t, l, q.bonds, q.bond_orders, blk, q.width, N);
    mm0_hmm(g, Hs, nullptr, nullptr, Wb, nullptr, nullptr, qq, nullptr, q.xyz, t, l, blk, N, 0);
    double* Wq = arena_alloc<double>(int64_t{N} * M + PM + 1);
    for (int j = 0; j < N; ++j)
      for (int m = 0; m < M; ++m) Wq[int64_t{j} * M + m] = qq[j] * d[m];
    mm0_Vm0(g, Hs, nullptr, nullptr, Wq, nullptr, nullptr, q.xyz, t, l, blk, N);
    if (hd->vmm >= 1) {
      double* Wp = Wq;
      for (int r = 0; r < M; ++r)
        for (int cc = 0; cc <= r; ++cc) Wp[packed_index(r, cc)] = p[r] * p[cc];
      mm0_Vmm(g, Hs, nullptr, Wp, nullptr, q.xyz, t, l, blk, N);
    }
    arena_free(Wq);
    // Charge-model terms: u' = u + phi + V dq2 on the reference charges.
    spmv(Vdq2, V, dq2, N, false);
    for (int i = 0; i < N; ++i) up[i] = u[i] + phi[i] + Vdq2[i];
    auto sym = [&](double* S, const double* a, const double* bb, double w) {  // S += w sym(a b^T)
      for (int i = 0; i < N; ++i)
        for (int j = 0; j <= i; ++j) S[packed_index(i, j)] += 0.5 * w * (a[i] * bb[j] + bb[i] * a[j]);
    };
    sym(X, u, z, 1);
    sym(X, x, phi, 1);
    sym(X, x, u, 1);
    sym(X, x, z, 1);
    sym(X, x, Vdq2, 1);
    sym(X, x, x, 0.5);
    sym(Wv, qq, qq, 1);
    sym(Wv, dq2, qq, 2);
    for (int i = 0; i < N; ++i) tmp[i] = 0.5 * Wv[packed_index(i, i)];
    mm0_A00(g, Hs, X, up, qp, tmp, nullptr, nullptr, nullptr, nullptr, q.xyz, t, q.bonds, q.bond_orders, K, blk,
            q.width, N, 0, 0);
    mm0_U0r3(g, Hs, qp, nullptr, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N, 0, 0);
    mm0_Q0r3(g, Hs, up, nullptr, nullptr, q.xyz, t, nb, codes, K, blk, W, N);
    mm0_U0r4(g, Hs, qp, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N);
    mm0_V00(g, Hs, nullptr, Wv, nullptr, q.xyz, t, q.bonds, q.bond_orders, blk, q.width, N, 0);
    mm0_U0r3(g, Hs, tmp, nullptr, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N, 0, 1);
    if (q.field != nullptr) mm0_ux0r(g, qp, q.field, N);
  }
  if (second) {
    const bool kept = coords || q.potential_matrix != nullptr;
    double* keep = kept ? arena_alloc<double>(int64_t{N} * N + 12 * int64_t{N}) : nullptr;
    mm0_polarisation_response(q.polarisability, H2, al, al1, b, c, Vm0, Vmm, Dm, R, A, Mp, l, N, M, hd->vmm >= 1, keep);
    if (q.potential_matrix != nullptr)
      potential_response(q.potential_matrix, q.points, q.npts, q.xyz, keep, al, Vm0, Vmm, A, Mp, l, N, M, hd->vmm >= 1);
    if (coords) {
      Mm0CoordinateTerms ct{q, t, l, nb, codes, W, K, N, M, hd->vmm >= 1, al, al1, Wb, b, c, p, d, qq, qp, u, x, phi,
                            dq2, Vdq2, up, X, Wv, tmp, A, V, Mp, Vm0, Vmm, Dm, R, keep, nullptr};
      mm0_coordinate_second_derivatives(ct);
    }
  }
  if (q.print != 0) {
    std::printf(" E=%13.10lf\n", E);
    mm_prn(stdout, qp, d, t, l, blk, N);
  }
  arena_free(t);
}

}  // namespace qv
