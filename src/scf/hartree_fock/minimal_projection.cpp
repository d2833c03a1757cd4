// Atom-adapted minimal valence orbitals from the SCF orbitals (print key
// MINIMAL). Orbitals are columns of N coefficients; the small Nf-sized work
// runs on the master, the N-sized products are shared.
// Tests: tests/scf/hartree_fock/minimal_projection_test.cpp.
#include "scf/hartree_fock/minimal_projection.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "scf/hartree_fock/atomic_functions.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

using hf::at;

// G (kx x ky, column by column): G_ij = x_i . y_j over n entries.
void cross(double* G, const double* X, const double* Y, int n, int kx, int ky) {
  for (int j = 0; j < ky; ++j)
    for (int i = 0; i < kx; ++i) G[int64_t{j} * kx + i] = dot(X + int64_t{i} * n, Y + int64_t{j} * n, n);
}

// The symmetric part of the k x k M (full), packed.
void pack_symmetric(double* p, const double* M, int k) {
  for (int i = 0, ij = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j, ++ij) p[ij] = 0.5 * (M[int64_t{j} * k + i] + M[int64_t{i} * k + j]);
}

// R (k x k, full) := G^(-1/2) of the symmetric k x k G (full). Master.
void inverse_root(double* R, const double* G, int k) {
  double* p = arena_alloc<double>(packed_size(k) + int64_t{k} * k + k + 1);
  double* U = p + packed_size(k);
  double* w = U + int64_t{k} * k;
  pack_symmetric(p, G, k);
  jacdiag(p, U, w, k, 0);
  clear(R, int64_t{k} * k, 0.0);
  for (int l = 0; l < k; ++l) {
    const double f = 1.0 / std::sqrt(std::fabs(w[l]));
    const double* u = U + int64_t{l} * k;
    for (int j = 0; j < k; ++j) add(R + int64_t{j} * k, u, k, f * u[j]);
  }
  arena_free(p);
}

// Eigenvectors of the symmetric k x k M (full), largest eigenvalue first,
// largest component positive, each scaled by 1/sqrt(eigenvalue) (the first
// used of them only: the rest may have zero eigenvalues). Master.
void scaled_vectors(const double* M, double* U, int k, int used) {
  double* p = arena_alloc<double>(packed_size(k) + k + 1);
  double* w = p + packed_size(k);
  pack_symmetric(p, M, k);
  jacdiag(p, U, w, k, 0);
  ordev(U, w, k, k, -1);
  for (int l = 0; l < used; ++l) scale(U + int64_t{l} * k, k, 1.0 / std::sqrt(std::fabs(w[l])));
  arena_free(p);
}

// Y (n x k) := X M (X n x m, M m x k, all column by column). Master.
void times(double* Y, const double* X, const double* M, int n, int m, int k) {
  mulmm(X, M, Y, n, m, k, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
}

// X (n x k) := X (X^T S X)^(-1/2), given SX = S X. Master.
void symmetric_orthonormal(double* X, const double* SX, int n, int k) {
  double* G = arena_alloc<double>(2 * int64_t{k} * k + int64_t{n} * k + 1);
  double* R = G + int64_t{k} * k;
  double* T = R + int64_t{k} * k;
  cross(G, X, SX, n, k, k);
  inverse_root(R, G, k);
  times(T, X, R, n, k, k);
  copy(X, T, int64_t{n} * k);
  arena_free(G);
}

}  // namespace

void atproj(const char* molecule, const char* basis, const char* out, const char* C, const char* S, int* Nc, int* Nf,
            int No, int core) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int n = b->nbf, natom = b->natom;
  int32_t* f = arena_alloc<int32_t>(natom + 1);
  int nc = 0;
  f[0] = 0;
  for (int A = 0; A < natom; ++A) {
    int r[5];
    function_ranges(b->atoms[A], r);
    f[A + 1] = f[A] + (core != 0 ? r[3] - r[2] : r[3]);
    if (core != 0) nc += r[2];
  }
  const int nf = f[natom];
  *Nc = nc;
  *Nf = nf;
  const int nv = n - No;  // virtual orbitals
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  double* Sp = hf::master_block(np + 2 * nn + 2 * int64_t{n} * std::max(nf, nc));
  double* Cm = at(Sp, np);
  double* SC = at(Cm, nn);
  double* P = at(SC, nn);
  double* SP = at(P, int64_t{n} * std::max(nf, nc));
  if (master) {
    hf::get(C, 0, Cm, nn);
    hf::get(S, 0, Sp, np);
    std::printf("\n N=%d, Nf=%d, No=%d, Nc=%d, Nr=%d\n", n, nf, No, nc, natom);
    std::fflush(stdout);
  }
  if (n > 0) {
    multiply(Sp, Cm, SC, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    orthogonalize(Cm, SC, n, n);
  }
  if (nc > 0) {
    // The most core-like occupied orbitals first, each group in its order.
    if (master) guess_Cnf(P, nullptr, b, 0, 2);
    multiply(Sp, P, SP, n, n, nc, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    if (master) {
      double* Q = arena_alloc<double>(int64_t{nc} * No + No + nn + 1);
      double* w = Q + int64_t{nc} * No;
      double* Co = w + No;
      int32_t* rank = arena_alloc<int32_t>(2 * int64_t{No} + 2);
      int32_t* marked = rank + No + 1;
      cross(Q, SP, Cm, n, nc, No);
      for (int j = 0; j < No; ++j) w[j] = dot(Q + int64_t{j} * nc, Q + int64_t{j} * nc, nc);
      iord(w, rank, No);
      for (int j = 0; j < No; ++j) marked[j] = 0;
      for (int j = 0; j < std::min(nc, No); ++j) marked[rank[j]] = 1;
      int64_t place = 0;
      for (int pass = 1; pass >= 0; --pass)
        for (int j = 0; j < No; ++j)
          if (marked[j] == pass) copy(Co + (place++) * n, Cm + int64_t{j} * n, n);
      copy(Cm, Co, int64_t{n} * No);
      arena_free(rank);
      arena_free(Q);
    }
  }
  if (master) {
    if (core != 0)
      guess_Cnf(P, nullptr, b, 2, 3);
    else
      guess_Cnf(P, nullptr, b, 0, 3);
  }
  if (nf > 0) multiply(Sp, P, SP, n, n, nf, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (master && nf > 0) {
    const int64_t ff = int64_t{nf} * nf;
    double* Pp = arena_alloc<double>(int64_t{n} * nf + 3 * ff + int64_t{n} * nf + int64_t{nv} * nf + 1);
    double* T = Pp + int64_t{n} * nf;
    double* U = T + ff;
    double* M = U + ff;
    double* E = M + ff;           // the valence space, N x Nf
    double* A = E + int64_t{n} * nf;  // virtual orbitals' overlaps with P', nv x Nf
    // A = C_virt^T S P' with P' = P (P^T S P)^(-1/2).
    cross(A, Cm + int64_t{No} * n, SP, n, nv, nf);
    cross(M, P, SP, n, nf, nf);
    inverse_root(T, M, nf);
    {
      double* A2 = arena_alloc<double>(int64_t{nv} * nf + 1);
      times(A2, A, T, nv, nf, nf);
      copy(A, A2, int64_t{nv} * nf);
      arena_free(A2);
    }
    // The virtual combinations that carry most of the valence space.
    const int nr = std::max(0, std::min(nc + nf - No, nv));
    cross(M, A, A, nv, nf, nf);
    scaled_vectors(M, U, nf, nr);
    double* V = T;  // nv x nr coefficients over the virtual orbitals
    times(V, A, U, nv, nf, nr);
    double* Cv = arena_alloc<double>(int64_t{n} * std::max(nr, 1));
    times(Cv, Cm + int64_t{No} * n, V, n, nv, nr);
    copy(Cm + int64_t{No} * n, Cv, int64_t{n} * nr);
    arena_free(Cv);
    copy(E, Cm + int64_t{nc} * n, int64_t{n} * nf);

    // Each atom's columns turned to its own functions.
    cross(T, E, SP, n, nf, nf);
    double* Tn = M;
    clear(Tn, ff, 0.0);
    for (int a = 0; a < natom; ++a) {
      const int f0 = f[a], na = f[a + 1] - f[a];
      if (na < 1) continue;
      double* G = arena_alloc<double>(2 * int64_t{na} * na + 1);
      double* Ua = G + int64_t{na} * na;
      cross(G, T + int64_t{f0} * nf, T + int64_t{f0} * nf, nf, na, na);
      scaled_vectors(G, Ua, na, na);
      times(Tn + int64_t{f0} * nf, T + int64_t{f0} * nf, Ua, nf, na, na);
      arena_free(G);
    }
    double* En = Pp;
    times(En, E, Tn, n, nf, nf);
    copy(E, En, int64_t{n} * nf);

    // Then each atom's diagonal block made symmetric by rotations among
    // its columns.
    cross(T, E, SP, n, nf, nf);
    for (int a = 0; a < natom; ++a) {
      const int f0 = f[a], na = f[a + 1] - f[a];
      if (na < 1) continue;
      double* B = arena_alloc<double>(2 * int64_t{na} * na + int64_t{n} * na + 1);
      double* R = B + int64_t{na} * na;
      double* Ea = R + int64_t{na} * na;
      for (int i = 0; i < na; ++i)
        for (int j = 0; j < na; ++j) B[int64_t{i} * na + j] = T[int64_t{f0 + j} * nf + f0 + i];
      clear(R, int64_t{na} * na, 0.0);
      for (int i = 0; i < na; ++i) R[int64_t{i} * na + i] = 1.0;
      trsym(B, R, na, na);
      double r = 0.0;
      for (int i = 0; i < na; ++i) r = std::max(r, 1.0 - B[int64_t{i} * na + i]);
      std::printf(" atom %3d: r=%8.6lf\n", a + 1, r);
      prmat(B, na, -na, 0);
      // Row i of R holds the new column i over the old ones.
      clear(Ea, int64_t{n} * na, 0.0);
      for (int i = 0; i < na; ++i)
        for (int k = 0; k < na; ++k) add(Ea + int64_t{i} * n, E + int64_t{f0 + k} * n, n, R[int64_t{i} * na + k]);
      copy(E + int64_t{f0} * n, Ea, int64_t{n} * na);
      arena_free(B);
    }
    std::fflush(stdout);
    hf::put(out, 0, E, int64_t{n} * nf);
    arena_free(Pp);
  }
  hf::drop(Sp);
  arena_free(f);
  arena_free(mol);
}

void projCmo(const char* Cout, const char* eout, const char* C, const char* e, const char* Cnf, const char* S, int,
             int, int n, int Nf) {
  if (!master) return;
  const int64_t np = packed_size(n), nn = int64_t{n} * n, ff = int64_t{Nf} * Nf;
  double* Sp = arena_alloc<double>(np + 2 * nn + 3 * int64_t{n} * Nf + n + 2 * ff + packed_size(Nf) + Nf + 1);
  double* Cm = Sp + np;
  double* SC = Cm + nn;
  double* E = SC + nn;
  double* SE = E + int64_t{n} * Nf;
  double* B = SE + int64_t{n} * Nf;  // b_i, Nf x N
  double* en = B + int64_t{n} * Nf;
  double* F = en + n;
  double* U = F + ff;
  double* Fp = U + ff;
  double* w = Fp + packed_size(Nf);
  hf::get(S, 0, Sp, np);
  hf::get(C, 0, Cm, nn);
  hf::get(Cnf, 0, E, int64_t{n} * Nf);
  hf::get(e, 0, en, n);
  mulmm(Sp, E, SE, n, n, Nf, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  symmetric_orthonormal(E, SE, n, Nf);
  mulmm(Sp, Cm, SC, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  cross(B, E, SC, n, Nf, n);
  clear(Fp, packed_size(Nf), 0.0);
  for (int i = 0; i < n; ++i) {
    const double* bi = B + int64_t{i} * Nf;
    for (int p = 0, pq = 0; p < Nf; ++p)
      for (int q = 0; q <= p; ++q, ++pq) Fp[pq] += en[i] * bi[p] * bi[q];
  }
  jacdiag(Fp, U, w, Nf, 0);
  hf::put(Cout, 0, U, ff);
  hf::put(eout, 0, w, Nf);
  arena_free(Sp);
}

}  // namespace qv
