// The four-component Kohn-Sham step with spin-orbit coupling over large and
// small components. A spinor is four groups of n complex coefficients (La,
// Sa, Lb, Sb); the Fock operator is
//   (F psi)_L,s = V psi_L,s + T psi_S,s,
//   (F psi)_S,s = T^T psi_L,s + (W0 - 2c^2 S_S) psi_S,s - i [sigma . W psi_S]_s,
// with the metric S_L on the large and S_S on the small groups. It is solved
// in two steps: the real problem of dimension 2n per spin without W^x, W^y,
// W^z, then the complex problem of dimension 4n in the basis of its 2n
// solutions, where the spin-orbit operator is eps (x) 1 - i sigma . Z with
// Z^k = C_S^T W^k C_S. No vector is dropped, so the second step is exact.
// Overlap or metric eigenvalues below zero enter through their absolute
// values (canonical orthogonalisation), with one warning line.
// Tests: tests/dft/ks4/spin_orbit_step_test.cpp (the spinors against the
// operator above applied directly, Kramers pairs, the spin-free limit, the
// densities against the expectation values of the potential blocks).
#include "dft/ks4/spin_orbit_step.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/ks4/records.hpp"
#include "dft/xc/functional_names.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

constexpr int kBlocks = 5;  // V, W0, W^z, W^x, W^y
constexpr int kFunctionalBytes = 480;

// Element (i, j) of a packed symmetric or (anti != 0) antisymmetric matrix.
double at(const double* A, int i, int j, bool anti) {
  if (!anti) return A[packed_index(i, j)];
  if (i == j) return 0.0;
  return i < j ? A[packed_size(j) + i] : -A[packed_size(i) + j];
}

// Packed (anti: antisymmetric, code 2) X^T A Y over the n x m X and Y
// (columns of length n), of order m.
std::vector<double> sandwich(const double* A, bool anti, const double* X, int n, int m) {
  std::vector<double> AX(int64_t{n} * m, 0.0);
  for (int k = 0; k < m; ++k)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int j = 0; j < n; ++j) s += at(A, i, j, anti) * X[int64_t{k} * n + j];
      AX[int64_t{k} * n + i] = s;
    }
  std::vector<double> out(packed_size(m), 0.0);
  for (int b = 0; b < m; ++b)
    for (int a = 0; a <= b; ++a) {
      if (anti && a == b) continue;
      double s = 0.0;
      for (int i = 0; i < n; ++i) s += X[int64_t{a} * n + i] * AX[int64_t{b} * n + i];
      out[packed_size(b) + a] = s;
    }
  return out;
}

// Canonical orthogonaliser of the packed S (order n): its eigenvectors
// scaled by 1/sqrt(|lambda|), column by column. Collective; master result.
std::vector<double> canonical(const double* S, int n, const char* what) {
  std::vector<double> A(S, S + packed_size(n)), X(int64_t{n} * n, 0.0), w(n, 0.0);
  diagonalize(A.data(), X.data(), w.data(), n);
  if (master) {
    if (n > 0 && w[0] < 0.0)
      std::printf(" diagF4nn: the %s has a negative eigenvalue %.6e (its absolute value is used)\n", what, w[0]);
    normv(X.data(), w.data(), n, n, 1);
  }
  return X;
}

// Swaps the first and the second half of 2h vectors of length len (and their
// values): the upper (electronic) solutions first.
void upper_first(double* vectors, double* values, int h, int64_t len) {
  for (int k = 0; k < h; ++k) {
    std::swap(values[k], values[h + k]);
    std::swap_ranges(vectors + k * len, vectors + (k + 1) * len, vectors + (h + k) * len);
  }
}

// The integral drivers keep element (row, column), row > column, of the
// antisymmetric blocks 2 .. 4 in the slot where storage code 2 keeps
// (column, row): the same slots with the opposite sign, both ways.
void to_integral_triangle(double* blocks, int64_t e) {
  for (int64_t k = 2 * e; k < kBlocks * e; ++k) blocks[k] = -blocks[k];
}

}  // namespace

void setF4so(double* H, const double* eps, const double* Zz, const double* Zx, const double* Zy, int m) {
  const int m2 = 2 * m;
  std::fill(H, H + 2 * packed_size(m2), 0.0);
  auto put_h = [&](int i, int j, double re, double im) {  // i <= j
    double* h = H + 2 * (packed_size(j) + i);
    h[0] = re;
    h[1] = im;
  };
  for (int k = 0; k < m; ++k) {
    put_h(k, k, eps[k], 0.0);
    put_h(m + k, m + k, eps[k], 0.0);
  }
  for (int b = 0; b < m; ++b)
    for (int k = 0; k < b; ++k) {
      const double z = at(Zz, k, b, true);
      put_h(k, b, 0.0, -z);
      put_h(m + k, m + b, 0.0, z);
    }
  for (int k = 0; k < m; ++k)
    for (int b = 0; b < m; ++b) {
      if (k == b) continue;
      put_h(k, m + b, -at(Zy, k, b, true), -at(Zx, k, b, true));
    }
}

void VDF4so(const char* V, const char* T, const char* S, const char* D, const char* metric, const char* fit,
            double cut, const char* /*molecule*/, const char* /*basis*/, const char* /*fitbasis*/, const char* grid,
            const char* weights) {
  MoleculeBlock* mol = rdmol(1, ks4::kMolecule);
  BasisBlock* basis = rdbas(1, ks4::kBasis, mol);
  BasisBlock* fitb = rdbas(1, ks4::kFitBasis, mol);
  const int n = basis->nbf, nf = fitb->nbf;
  const int64_t e = packed_size(n);
  std::vector<double> b(nf, 0.0);
  if (D != nullptr) {
    std::vector<double> dens(kBlocks * e, 0.0), a(nf, 0.0);
    if (master) {
      read_doubles(D, 0, dens.data(), kBlocks * e);
      to_integral_triangle(dens.data(), e);
    }
    V4abbNN(dens.data(), b.data(), basis, fitb, 1, kBlocks, cut);
    std::vector<double> factor;
    FunctionalDescriptor functional{};
    static_assert(sizeof functional <= kFunctionalBytes);
    std::vector<unsigned char> bytes(kFunctionalBytes, 0);
    if (master) {
      factor.assign(packed_size(nf), 0.0);
      read_doubles(metric, 0, factor.data(), packed_size(nf));
      trislv(factor.data(), a.data(), b.data(), nf, 1);
      for (double& x : a) x *= 0.5;  // one spin's share: alpha = beta
      disk_read(ks4::kFunctional, 0, bytes.data(), kFunctionalBytes);
    }
    mpi_message(bytes.data(), kFunctionalBytes, kMsgChar, 0, 'b');
    std::copy(bytes.data(), bytes.data() + sizeof functional, reinterpret_cast<unsigned char*>(&functional));
    GridBlock* g = rdgrid(1, grid);
    std::vector<double> W(std::max(g->ngrid[0], 1), 0.0);
    if (master) read_doubles(weights, 0, W.data(), g->ngrid[0]);
    std::vector<double> va(nf, 0.0), vb(nf, 0.0);
    double ee[3] = {0.0, 0.0, 0.0};
    gridVa(mol, fitb, g, W.data(), a.data(), a.data(), va.data(), vb.data(), ee, functional, 1, 0, 1);
    arena_free(g);
    if (master) {
      trislv(factor.data(), b.data(), va.data(), nf, 1);
      for (int p = 0; p < nf; ++p) b[p] += 2.0 * a[p];
    }
  } else if (master) {
    read_doubles(fit, 0, b.data(), nf);
  }
  std::vector<double> SS(2 * e, 0.0), TT(int64_t{n} * n, 0.0);
  S4bbNN(SS.data(), basis, 2, cut);
  T4bbNN(TT.data(), basis, 2, cut);
  if (master) {
    write_doubles(S, 0, SS.data(), 2 * e);
    write_doubles(T, 0, TT.data(), int64_t{n} * n);
  }
  std::vector<double> pot(kBlocks * e, 0.0), work(kBlocks * e, 0.0);
  V4bbqNN(pot.data(), basis, mol, kBlocks, cut);
  V4bbaNN(work.data(), b.data(), basis, fitb, 1, kBlocks, cut);
  if (master) {
    for (int64_t k = 0; k < kBlocks * e; ++k) pot[k] += work[k];
    to_integral_triangle(pot.data(), e);
    write_doubles(V, 0, pot.data(), kBlocks * e);
  }
  arena_free(fitb);
  arena_free(basis);
  arena_free(mol);
}

void diagF4nn(const char* V, const char* T, const char* S, const char* C, const char* e, int n, double c) {
  const int n2 = 2 * n, n4 = 4 * n;
  const int64_t p = packed_size(n), nn = int64_t{n} * n;
  std::vector<double> SL(p, 0.0), SS(p, 0.0);
  if (master) {
    read_doubles(S, 0, SL.data(), p);
    read_doubles(S, p, SS.data(), p);
  }
  const std::vector<double> XL = canonical(SL.data(), n, "large-component overlap");
  const std::vector<double> XS = canonical(SS.data(), n, "small-component metric");

  // The spin-free problem, 2n x 2n in the orthonormal large/small basis.
  std::vector<double> F2(packed_size(n2), 0.0), U2(int64_t{n2} * n2, 0.0), eps(n2, 0.0);
  if (master) {
    std::vector<double> Vb(p), W0(p), Tb(nn);
    read_doubles(V, 0, Vb.data(), p);
    read_doubles(V, p, W0.data(), p);
    read_doubles(T, 0, Tb.data(), nn);
    for (int64_t k = 0; k < p; ++k) W0[k] -= 2.0 * c * c * SS[k];
    const std::vector<double> Vp = sandwich(Vb.data(), false, XL.data(), n, n);
    const std::vector<double> Wp = sandwich(W0.data(), false, XS.data(), n, n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) {
        F2[packed_size(j) + i] = Vp[packed_size(j) + i];
        F2[packed_size(n + j) + n + i] = Wp[packed_size(j) + i];
      }
    // T' = X_L^T T X_S into rows 0..n-1, columns n..2n-1.
    std::vector<double> TX(nn, 0.0);
    for (int b = 0; b < n; ++b)
      for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += Tb[int64_t{j} * n + i] * XS[int64_t{b} * n + j];
        TX[int64_t{b} * n + i] = s;
      }
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += XL[int64_t{a} * n + i] * TX[int64_t{b} * n + i];
        F2[packed_size(n + b) + a] = s;
      }
  }
  diagonalize(F2.data(), U2.data(), eps.data(), n2);
  if (!master) return;
  upper_first(U2.data(), eps.data(), n, n2);
  // The spin-free orbitals over the AO: n large then n small coefficients.
  std::vector<double> U(int64_t{n2} * n2, 0.0);
  for (int k = 0; k < n2; ++k) {
    const double* u = U2.data() + int64_t{k} * n2;
    double* o = U.data() + int64_t{k} * n2;
    for (int i = 0; i < n; ++i) {
      double l = 0.0, s = 0.0;
      for (int j = 0; j < n; ++j) {
        l += XL[int64_t{j} * n + i] * u[j];
        s += XS[int64_t{j} * n + i] * u[n + j];
      }
      o[i] = l;
      o[n + i] = s;
    }
  }
  // The spin-orbit blocks in that basis, with the small parts C_S.
  std::vector<double> CS(int64_t{n} * n2);
  for (int k = 0; k < n2; ++k)
    std::copy(U.data() + int64_t{k} * n2 + n, U.data() + int64_t{k + 1} * n2, CS.data() + int64_t{k} * n);
  std::vector<double> Z[3];
  for (int k = 0; k < 3; ++k) {
    std::vector<double> W(p);
    read_doubles(V, (2 + k) * p, W.data(), p);
    Z[k] = sandwich(W.data(), true, CS.data(), n, n2);
  }
  std::vector<double> H(2 * packed_size(n4)), Y(2 * int64_t{n4} * n4, 0.0), en(n4, 0.0);
  setF4so(H.data(), eps.data(), Z[0].data(), Z[1].data(), Z[2].data(), n2);
  jacdiagh(H.data(), Y.data(), en.data(), n4, 0);
  upper_first(Y.data(), en.data(), n2, 2 * int64_t{n4});
  std::printf("e:\n");
  prmat(en.data(), n4, 1, 0);
  write_doubles(e, 0, en.data(), n4);
  // AO coefficients: the alpha half of a spinor becomes (La, Sa) = U y_alpha,
  // the beta half (Lb, Sb) = U y_beta; real and imaginary parts alike.
  std::vector<double> out(2 * int64_t{n4} * n4);
  for (int k = 0; k < n4; ++k) {
    const double* y = Y.data() + 2 * int64_t{k} * n4;
    double* o = out.data() + 2 * int64_t{k} * n4;
    for (int s = 0; s < 2; ++s)
      for (int r = 0; r < n2; ++r) {
        double re = 0.0, im = 0.0;
        for (int q = 0; q < n2; ++q) {
          const double u = U[int64_t{q} * n2 + r];
          re += u * y[2 * (s * n2 + q)];
          im += u * y[2 * (s * n2 + q) + 1];
        }
        o[2 * (s * n2 + r)] = re;
        o[2 * (s * n2 + r) + 1] = im;
      }
  }
  write_doubles(C, 0, out.data(), 2 * int64_t{n4} * n4);
}

void occD4nn(const char* D, const char* C, int nocc, int n) {
  if (!master) return;
  const int n4 = 4 * n;
  const int64_t p = packed_size(n);
  std::vector<double> psi(2 * int64_t{n4} * std::max(nocc, 0));
  read_doubles(C, 0, psi.data(), 2 * int64_t{n4} * nocc);
  std::vector<double> out(kBlocks * p, 0.0);
  double* D0 = out.data();
  double* D1 = D0 + p;
  double* D2 = D1 + p;
  double* D3 = D2 + p;
  double* D4 = D3 + p;
  for (int k = 0; k < nocc; ++k) {
    const double* v = psi.data() + 2 * int64_t{k} * n4;
    auto R = [&](int group, int i) { return v[2 * (group * n + i)]; };
    auto I = [&](int group, int i) { return v[2 * (group * n + i) + 1]; };
    constexpr int La = 0, Sa = 1, Lb = 2, Sb = 3;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) {
        const int64_t q = packed_size(j) + i;
        D0[q] += R(La, i) * R(La, j) + I(La, i) * I(La, j) + R(Lb, i) * R(Lb, j) + I(Lb, i) * I(Lb, j);
        D1[q] += R(Sa, i) * R(Sa, j) + I(Sa, i) * I(Sa, j) + R(Sb, i) * R(Sb, j) + I(Sb, i) * I(Sb, j);
        if (i == j) continue;
        D2[q] += R(Sa, i) * I(Sa, j) - I(Sa, i) * R(Sa, j) - R(Sb, i) * I(Sb, j) + I(Sb, i) * R(Sb, j);
        D3[q] += R(Sa, i) * I(Sb, j) - I(Sa, i) * R(Sb, j) - I(Sb, i) * R(Sa, j) + R(Sb, i) * I(Sa, j);
        D4[q] += -R(Sa, i) * R(Sb, j) - I(Sa, i) * I(Sb, j) + R(Sb, i) * R(Sa, j) + I(Sb, i) * I(Sa, j);
      }
  }
  write_doubles(D, 0, out.data(), kBlocks * p);
}

}  // namespace qv
