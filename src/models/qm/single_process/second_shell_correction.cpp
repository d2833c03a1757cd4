// The second-shell-set correction of the QM model. Over N = n + m functions:
// P, Ds from the occupied first-set orbitals, W = P - diag(pop0) (first set),
// F = F0 + J(W) + J3(W)/2, Fs = Z(Ds); closed and open orbitals made
// canonical in F, the virtual orbitals the eigenvectors of F's second-set
// block; X_ia = -Y_ia / (e_a - e_i), Y = c_a' F c_i (open: F + Fs),
// E2 = 2 sum X_c Y_c + sum X_s Y_s. Its derivatives: in the canonical
// orbital space the density D (2 X_c and X_s in the virtual-occupied block,
// the X X' products in the virtual-virtual and occupied-occupied blocks)
// and Ds (X_s), carried to the functions by the orbitals, give dE2/dF0;
// the orbital gradient is 2 F T D + 2 Fs T Ds plus the Fock response of
// the densities through the occupied orbitals.
//
// Tests: tests/models/qm/single_process/second_shell_correction_test.cpp
// (the energy against its closed form, the orbital gradient and D2 against
// central differences, the edge cases).
#include "models/qm/single_process/second_shell_correction.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "models/qm/single_process/qm_ehf_1p.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// y = A x, A packed symmetric over N.
void mvp(double* y, const double* A, const double* x, int N) {
  for (int i = 0; i < N; ++i) {
    double s = 0.0;
    for (int j = 0; j < N; ++j) s += A[packed_index(i, j)] * x[j];
    y[i] = s;
  }
}

// Canonical form of k vectors V (N each) in F: U (k x k, row i the
// combination giving canonical vector i), e ascending, V rotated in place.
void canonical(double* V, double* U, double* e, const double* F, int k, int N) {
  if (k == 0) return;
  std::vector<double> A(packed_size(k)), y(N), R(int64_t{k} * N, 0.0);
  for (int i = 0; i < k; ++i) {
    mvp(y.data(), F, V + int64_t{i} * N, N);
    for (int j = 0; j <= i; ++j) A[packed_size(i) + j] = dotseq(V + int64_t{j} * N, y.data(), N);
  }
  jacdiag(A.data(), U, e, k, 0);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j)
      for (int a = 0; a < N; ++a) R[int64_t{i} * N + a] += U[int64_t{i} * k + j] * V[int64_t{j} * N + a];
  std::copy(R.begin(), R.end(), V);
}

}  // namespace

void qm_E2HF_1p(double* E, double* Gc, double* D2, double* D2s, const double* C, const double* F0, const double* jst,
                const double* zst, const double* r3st, const double* pop0, const int32_t* AtomOffsets, int* counter,
                int nalpha, int nbeta, int n, int m, int natm, int tflags, int print) {
  const int N = n + m, nc = std::min(nalpha, nbeta), ns = std::abs(nalpha - nbeta), no = nc + ns;
  const int64_t np = packed_size(N);
  const int32_t* off = AtomOffsets;
  std::vector<double> P(np, 0.0), Ds(np, 0.0), W, F(np, 0.0), Fs(np, 0.0), J3(np, 0.0);
  // 1.-2. The occupied orbitals over N functions and their densities.
  std::vector<double> Co(int64_t{no} * N, 0.0), eo(no + 1), Uv(int64_t{m} * m + 1), ev(m + 1);
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < n; ++a) Co[int64_t{i} * N + a] = C[int64_t{i} * n + a];
  for (int i = 0; i < no; ++i) {
    const double wp = i < nc ? 2.0 : 1.0;
    const double* c = &Co[int64_t{i} * N];
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b) {
        P[packed_size(a) + b] += wp * c[a] * c[b];
        if (i >= nc) Ds[packed_size(a) + b] += c[a] * c[b];
      }
  }
  W = P;
  for (int i = 0; i < n; ++i) W[packed_size(i) + i] -= pop0[i];
  // 3.-5. The Fock pair over both sets.
  qm_FJ_1p(F.data(), W.data(), jst, off, natm, tflags, 1);
  for (int64_t k = 0; k < np; ++k) F[k] += F0[k];
  if (zst) qm_FZ_1p(Fs.data(), Ds.data(), zst, off, natm, 1);
  qm_FJ3_1p(J3.data(), W.data(), nullptr, r3st, off, natm);
  for (int64_t k = 0; k < np; ++k) F[k] += 0.5 * J3[k];
  // 6.-7. Canonical occupied orbitals; the virtual ones of the second-set block.
  std::vector<double> Cc(Co), Uc(int64_t{nc} * nc + 1), Us(int64_t{ns} * ns + 1);
  canonical(Co.data(), Uc.data(), eo.data(), F.data(), nc, N);
  canonical(Co.data() + int64_t{nc} * N, Us.data(), eo.data() + nc, F.data(), ns, N);
  if (m > 0) {
    std::vector<double> A(packed_size(m));
    for (int a = 0; a < m; ++a)
      for (int b = 0; b <= a; ++b) A[packed_size(a) + b] = F[packed_size(n + a) + n + b];
    jacdiag(A.data(), Uv.data(), ev.data(), m, 0);
  }
  if (print) {
    if (nc > 0) std::printf(" eo=%11.8lf\n", eo[nc - 1]);
    if (ns > 0) std::printf(" es=%11.8lf\n", eo[no - 1]);
    if (m > 0) std::printf(" ev=%11.8lf %11.8lf\n", ev[0], ev[m - 1]);
  }
  if (counter && m > 0 && ((nc > 0 && ev[0] <= eo[nc - 1]) || (ns > 0 && ev[0] <= eo[no - 1]))) *counter += 2;
  // 8. The amplitudes and the energy. A virtual orbital a over N functions
  // is row a of Uv on the second-set positions.
  std::vector<double> X(int64_t{no} * m + 1, 0.0), y(N), ys(N);
  double Eo = 0.0, Es = 0.0;
  int64_t skipped = 0;
  for (int i = 0; i < no; ++i) {
    const double* c = &Co[int64_t{i} * N];
    mvp(y.data(), F.data(), c, N);
    if (i >= nc) {
      mvp(ys.data(), Fs.data(), c, N);
      for (int a = 0; a < N; ++a) y[a] += ys[a];
    }
    for (int a = 0; a < m; ++a) {
      const double Y = dotseq(&Uv[int64_t{a} * m], &y[n], m);
      const double d = ev[a] - eo[i];
      if (d == 0.0) {
        ++skipped;
        continue;
      }
      const double x = -Y / d;
      X[int64_t{i} * m + a] = x;
      (i < nc ? Eo : Es) += x * Y;
    }
  }
  if (skipped > 0)
    std::printf(" qm_E2HF_1p: %lld excitations between equal levels skipped\n", static_cast<long long>(skipped));
  *E += 2.0 * Eo + Es;
  if (print) {
    std::printf(" Eo=%16.10lf\n Es=%16.10lf\n E =%16.10lf\n", 2.0 * Eo, Es, *E);
    std::fflush(stdout);
  }
  if (!Gc) return;

  // Derivatives. Q: column p the function-space vector of canonical
  // position p (closed, open at 0 .. no - 1, virtual at n .. N - 1).
  const int64_t NN = int64_t{N} * N;
  std::vector<double> Dc(NN, 0.0), Dsc(NN, 0.0), Q(NN, 0.0);
  auto at = [N](std::vector<double>& M, int p, int q) -> double& { return M[int64_t{p} * N + q]; };
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < N; ++a) at(Q, a, i) = Co[int64_t{i} * N + a];
  for (int a = 0; a < m; ++a)
    for (int k = 0; k < m; ++k) at(Q, n + k, n + a) = Uv[int64_t{a} * m + k];
  auto xs = [&](int i, int a) { return X[int64_t{i} * m + a]; };
  for (int a = 0; a < m; ++a) {
    for (int i = 0; i < no; ++i) {
      const double v = (i < nc ? 2.0 : 1.0) * xs(i, a);
      at(Dc, n + a, i) = at(Dc, i, n + a) = v;
      if (i >= nc) at(Dsc, n + a, i) = at(Dsc, i, n + a) = xs(i, a);
    }
    for (int b = 0; b < m; ++b) {
      double s = 0.0;
      for (int i = 0; i < no; ++i) s += (i < nc ? 2.0 : 1.0) * xs(i, a) * xs(i, b);
      at(Dc, n + a, n + b) = s;
    }
  }
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j) {
      if ((i < nc) != (j < nc)) continue;
      double s = 0.0;
      for (int a = 0; a < m; ++a) s += xs(i, a) * xs(j, a);
      at(Dc, i, j) = (i < nc ? -2.0 : -1.0) * s;
    }
  // D2 = Q Dc Q', D2s = Q Dsc Q' (the canonical rotations and the orbitals
  // at once); T D, D in the given orbitals, is Q Dc R.
  std::vector<double> QD(NN, 0.0), QDs(NN, 0.0);
  for (int a = 0; a < N; ++a)
    for (int p = 0; p < N; ++p) {
      const double qa = at(Q, a, p);
      if (qa == 0.0) continue;
      for (int q = 0; q < N; ++q) at(QD, a, q) += qa * at(Dc, p, q), at(QDs, a, q) += qa * at(Dsc, p, q);
    }
  for (int a = 0; a < N; ++a)
    for (int b = 0; b <= a; ++b) {
      double s = 0.0, t = 0.0;
      for (int q = 0; q < N; ++q) s += at(QD, a, q) * at(Q, b, q), t += at(QDs, a, q) * at(Q, b, q);
      D2[packed_size(a) + b] = s, D2s[packed_size(a) + b] = t;
    }
  // The rotation from the given occupied orbitals to the canonical ones
  // (canonical i = sum_j R[i][j] given j, within closed and within open).
  std::vector<double> R(int64_t{no} * no, 0.0);
  for (int i = 0; i < nc; ++i)
    for (int j = 0; j < nc; ++j) R[int64_t{i} * no + j] = Uc[int64_t{i} * nc + j];
  for (int i = 0; i < ns; ++i)
    for (int j = 0; j < ns; ++j) R[int64_t{nc + i} * no + nc + j] = Us[int64_t{i} * ns + j];
  // (T D)[:, j] for given orbital j = sum_i R[i][j] (Q Dc)[:, i].
  std::fill_n(Gc, int64_t{n} * n, 0.0);
  std::vector<double> TD(int64_t{no} * N, 0.0), TDs(int64_t{no} * N, 0.0);
  for (int j = 0; j < no; ++j)
    for (int i = 0; i < no; ++i) {
      const double r = R[int64_t{i} * no + j];
      if (r == 0.0) continue;
      for (int a = 0; a < N; ++a)
        TD[int64_t{j} * N + a] += r * at(QD, a, i), TDs[int64_t{j} * N + a] += r * at(QDs, a, i);
    }
  for (int j = 0; j < no; ++j) {
    mvp(y.data(), F.data(), &TD[int64_t{j} * N], N);
    mvp(ys.data(), Fs.data(), &TDs[int64_t{j} * N], N);
    for (int a = 0; a < n; ++a) Gc[int64_t{j} * n + a] = 2.0 * y[a] + 2.0 * ys[a];
  }
  // The Fock response of the second-order densities through the occupied
  // orbitals.
  std::vector<double> Fr(np, 0.0), Frs(np, 0.0);
  qm_FJ_1p(Fr.data(), D2, jst, off, natm, tflags, 1);
  qm_FJ3_1p(Fr.data(), D2, W.data(), r3st, off, natm);
  if (zst) qm_FZ_1p(Frs.data(), D2s, zst, off, natm, 1);
  for (int i = 0; i < no; ++i) {
    const double* c = &Cc[int64_t{i} * N];
    mvp(y.data(), Fr.data(), c, N);
    mvp(ys.data(), Frs.data(), c, N);
    for (int a = 0; a < n; ++a) Gc[int64_t{i} * n + a] += i < nc ? 4.0 * y[a] : 2.0 * (y[a] + ys[a]);
  }
}

void qm_scf_e2_1p(const Qm1pCall& c, const int32_t* off, int n, int m, int nalpha, int nbeta, const Qm1pLimits& lim) {
  const char* qd = c.qd;
  const int natm = c.natm, N = n + m;
  const int64_t np = packed_size(N), nn = int64_t{n} * n;
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  const int kmode = qmp::geti(qd, qmp::kKOption), kcpl = qmp::geti(qd, qmp::kKOption2);
  int32_t nR0 = 0, nR1 = 0, nZ0 = 0, nZ1 = 0, nR3 = 0;
  qm_numR(&nR0, &nR1, off, natm, tflags, 4);
  qm_numZ(&nZ0, &nZ1, off, natm);
  if (qmp::geti(qd, qmp::kSixLabel) != 0) qm_numR3(&nR3, off, natm);
  if (c.iprint != 0) std::printf(" NR=%d+%d,%d+%d,%d\n", nR0, nR1, nZ0, nZ1, nR3);
  const int sets = c.restricted ? 1 : 2;
  const int64_t nR = int64_t{nR0} + nR1;
  std::vector<double> H(np), F(np), Fs(np), P(np), Ds(np), pop0(N), R(nR), Zs(nZ0 + nZ1), R3(nR3 + 1), dj(nR);
  std::vector<double> C(sets * nn, 0.0), e(sets * int64_t{n}), D2(np), D2s(np);
  const double* X = c.xyz;
  qm_E0_1p(c.Eout, X, c.Zat, qd, natm, 0);
  qm_d0(pop0.data(), c.Zat, qd, natm);
  qm_Hn_1p(H.data(), X, c.Zat, qd, natm, 0);
  qm_Rn_1p(R.data(), X, c.Zat, qd, natm, 4, 0);
  qm_Zn_1p(Zs.data(), X, c.Zat, qd, natm);
  if (nR3 > 0) qm_R3n_1p(R3.data(), X, c.Zat, qd, natm);
  // Start: the caller's orbitals, else the eigenvectors of the first-set
  // block of H (the leading triangle of the packed whole-model matrix).
  if (c.Cstart) {
    std::copy_n(c.Cstart, sets * nn, C.begin());
  } else {
    std::vector<double> S(H.begin(), H.begin() + packed_size(n));
    for (int i = 0; i < n; ++i) C[i + int64_t{n} * i] = 1.0;
    jacdiag(S.data(), C.data(), e.data(), n, n);
    ordev(C.data(), e.data(), n, n, 1);
    if (sets == 2) std::copy_n(C.begin(), nn, C.begin() + nn);
  }
  QmScfCall a;
  a.Etot = c.Eout, a.Cmo = C.data(), a.eorb = e.data(), a.Fmo = F.data(), a.Fspin = Fs.data(), a.Pdens = P.data();
  a.Dspin = Ds.data(), a.djst = dj.data(), a.Hcore = H.data(), a.jst = R.data(), a.zst = Zs.data();
  a.r3st = nR3 > 0 ? R3.data() : nullptr, a.pop0 = pop0.data(), a.notconv = c.notconv, a.AtomOffsets = off;
  a.nalpha = nalpha, a.nbeta = nbeta, a.nfun = n, a.nfun1 = 0, a.nterm1 = 0, a.natm = natm, a.tflags = tflags;
  a.kmode = kmode, a.kcpl = kcpl, a.rhf = c.restricted, a.cplform = 0, a.nocanon = 0;
  a.nsub = lim.nsub, a.maxit = lim.maxit, a.iprint = c.iprint, a.shift11 = 0.0, a.kfac = 1.0, a.kfac1 = 1.0;
  a.wpen = 0.0, a.convthr = lim.convthr;
  qm_EHF_1p(a);
  if (c.notconv && *c.notconv != 0) return;
  if (c.iprint >= 2) {
    if (c.restricted) {
      qm_ceprint(C.data(), e.data(), off, n, n, std::min(nalpha, nbeta), std::abs(nalpha - nbeta), natm);
    } else {
      qm_ceprint(C.data(), e.data(), off, n, n, nalpha, 0, natm);
      qm_ceprint(C.data() + nn, e.data() + n, off, n, n, nbeta, 0, natm);
    }
  }
  // The correction of the restricted orbital set (unrestricted: the alpha
  // set, whose first nbeta orbitals stand for the closed ones).
  qm_E2HF_1p(c.Eout, nullptr, D2.data(), D2s.data(), C.data(), H.data(), R.data(), Zs.data(),
             nR3 > 0 ? R3.data() : nullptr, pop0.data(), off, nullptr, nalpha, nbeta, n, m, natm, tflags, c.iprint);
}

void qm_E2HF_test_1p(const double* C, const double* F0, const double* jst, const double* zst, const double* r3st,
                     const double* pop0, const int32_t* AtomOffsets, int nalpha, int nbeta, int n, int m, int natm,
                     int tflags) {
  const int N = n + m;
  const int64_t np = packed_size(N), nn = int64_t{n} * n;
  std::vector<double> Gc(nn), D2(np), D2s(np), Cw(C, C + nn), Fw(F0, F0 + np);
  double E = 0.0;
  qm_E2HF_1p(&E, Gc.data(), D2.data(), D2s.data(), C, F0, jst, zst, r3st, pop0, AtomOffsets, nullptr, nalpha, nbeta, n,
             m, natm, tflags, 1);
  auto energy = [&]() {
    double e = 0.0;
    qm_E2HF_1p(&e, nullptr, nullptr, nullptr, Cw.data(), Fw.data(), jst, zst, r3st, pop0, AtomOffsets, nullptr, nalpha,
               nbeta, n, m, natm, tflags, 0);
    return e;
  };
  const double h = 1e-4;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double& x = Cw[int64_t{j} * n + i];
      const double x0 = x;
      x = x0 + h;
      const double ep = energy();
      x = x0 - h;
      const double em = energy();
      x = x0;
      const double g = Gc[int64_t{j} * n + i];
      std::printf("i,j=%2d,%2d Y=%12.8lf (%11.8lf)\n", i, j, g, g - (ep - em) / 2e-4);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      double& x = Fw[packed_size(j) + i];
      const double x0 = x;
      x = x0 + h;
      const double ep = energy();
      x = x0 - h;
      const double em = energy();
      x = x0;
      const double d = D2[packed_size(j) + i];
      std::printf("i,j=%2d,%2d D=%12.8lf (%11.8lf)\n", i, j, d, d - (ep - em) / 2e-4 * (i == j ? 1.0 : 0.5));
    }
}

}  // namespace qv
