// Pair-class block diagonaliser. For classes k and j the class orbitals'
// blocks on their exclusive atoms are reduced by plane rotations (a QR-like
// elimination); the trailing combinations, which vanish there, live on the
// shared atoms, where F is diagonalised in their span. The new orbitals go
// back to the classes ordered by ff = |Fj|^2 - |Fi|^2, their squared
// couplings to the other orbitals of class j minus those of class i.
// Orthonormality is not restored; this is a printing experiment.
// Tests: tests/models/qm/orbital_functionals/pair_class_diagonaliser_test.cpp.
#include "models/qm/orbital_models/pair_class_diagonaliser.hpp"

#include <cmath>
#include <cstdio>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Threshold of the elimination in qm_t_i_c0. It is absolute, not scaled by the size of the column,
// so the rank found there depends on the scale of the coefficients.
constexpr double kZero = 9.094947017729282e-13;  // 2^-40

// Rows of the class-id orbitals on the flagged atoms into (dir != 0) or out of
// the block D of leading dimension ld, starting at row row0.
void gather(double* C, double* D, int ld, int row0, const int32_t* offsets, const int32_t* flags, const int32_t* cls,
            int id, int natoms, int norb, int dir) {
  // offsets has natoms + 1 entries; the last is the number of basis functions, which is also the
  // column length of C.
  const int N = offsets[natoms];
  int col = 0;
  for (int l = 0; l < norb; ++l) {
    if (cls[l] != id) continue;
    int row = row0;
    for (int A = 0; A < natoms; ++A) {
      if (!flags[A]) continue;
      // row advances along the flagged atoms without gaps, so D is dense while C keeps its full
      // rows. Gathering and scattering with the same flags, class and row0 visit the elements in
      // the same order, which is what makes the way back exact.
      for (int mu = offsets[A]; mu < offsets[A + 1]; ++mu, ++row) {
        double& c = C[int64_t{N} * l + mu];
        double& d = D[row + int64_t{ld} * col];
        if (dir)
          d = c;
        else
          c = d;
      }
    }
    ++col;
  }
}

void print_flags(const int32_t* flags, int natoms) { primat(flags, 1, natoms, 0); }

// Rotates columns p and q of A (r each) by (cs, sn): p <- cs p + sn q, q <- cs q - sn p.
void rotate_pair(double* A, int r, int p, int q, double cs, double sn) {
  // Both old values are read before either is written, since each new value needs both.
  double *x = A + int64_t{r} * p, *y = A + int64_t{r} * q;
  for (int i = 0; i < r; ++i) {
    const double a = x[i], b = y[i];
    x[i] = cs * a + sn * b;
    y[i] = cs * b - sn * a;
  }
}

}  // namespace

// Returns 0 for equal patterns and 1 otherwise. Values are compared exactly, so flags 1 and 2
// differ here although gather treats both as set.
int qm_t_i_cmp(const int32_t* a, const int32_t* b, int n) {
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i]) return 1;
  return 0;
}

void qm_t_i_a(int32_t* out, const int32_t* a, const int32_t* b, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] && b[i] ? 1 : 0;
}

// The order of the arguments matters: with Pk = 1 1 0 and Pj = 0 1 1, (Pk, Pj) gives 1 0 0 and
// (Pj, Pk) gives 0 0 1, while qm_t_i_a gives 0 1 0. The three results never overlap.
void qm_t_i_an(int32_t* out, const int32_t* a, const int32_t* b, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] && !b[i] ? 1 : 0;
}

int qm_t_i_m(const int32_t* v, int value, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i) count += v[i] == value;
  return count;
}

// Counts basis functions, not atoms: it is the row dimension of any block gathered with these
// flags.
int qm_t_i_n(const int32_t* offsets, const int32_t* flags, int natoms) {
  int count = 0;
  for (int A = 0; A < natoms; ++A)
    if (flags[A]) count += offsets[A + 1] - offsets[A];
  return count;
}

// The leading dimension of c is exactly the number of flagged basis functions, so the caller must
// size c as that number times the orbitals in the class.
void qm_t_i_C(double* C, double* c, const int32_t* offsets, const int32_t* flags, const int32_t* cls, int id,
              int natoms, int norb, int dir) {
  gather(C, c, qm_t_i_n(offsets, flags, natoms), 0, offsets, flags, cls, id, natoms, norb, dir);
}

// Orbitals with identical atom patterns (columns of P) share a class. Classes are numbered by
// first appearance: patterns a, b, a, c give 0, 1, 0, 2 and a count of 3. The -1 marks orbitals
// not yet assigned.
int qm_t_i_set(int32_t* cls, const int32_t* P, int natoms, int N) {
  for (int l = 0; l < N; ++l) cls[l] = -1;
  int count = 0;
  for (int l = 0; l < N; ++l) {
    if (cls[l] >= 0) continue;
    cls[l] = count;
    for (int q = l + 1; q < N; ++q)
      if (cls[q] < 0 && !qm_t_i_cmp(P + int64_t{natoms} * l, P + int64_t{natoms} * q, natoms)) cls[q] = count;
    ++count;
  }
  return count;
}

// Packs the triangle j <= i of F over the flagged atoms. Both loops run through the atoms in the
// same order, so j <= i also means nu <= mu.
void qm_t_i_H(const double* F, double* h, const int32_t* offsets, const int32_t* flags, int natoms) {
  int i = 0;
  for (int A = 0; A < natoms; ++A) {
    if (!flags[A]) continue;
    for (int mu = offsets[A]; mu < offsets[A + 1]; ++mu, ++i) {
      int j = 0;
      for (int B = 0; B < natoms && j <= i; ++B) {
        if (!flags[B]) continue;
        for (int nu = offsets[B]; nu < offsets[B + 1] && j <= i; ++nu, ++j)
          h[packed_index(i, j)] = F[packed_index(mu, nu)];
      }
    }
  }
}

// Full rectangular block, rows by cols, for two different atom sets. Here mu can be smaller than
// nu, so packed_index has to accept its arguments in either order.
void qm_t_i_H1(const double* F, double* h, const int32_t* offsets, const int32_t* rows, const int32_t* cols,
               int natoms) {
  const int nr = qm_t_i_n(offsets, rows, natoms);
  int j = 0;
  for (int B = 0; B < natoms; ++B) {
    if (!cols[B]) continue;
    for (int nu = offsets[B]; nu < offsets[B + 1]; ++nu, ++j) {
      int i = 0;
      for (int A = 0; A < natoms; ++A) {
        if (!rows[A]) continue;
        for (int mu = offsets[A]; mu < offsets[A + 1]; ++mu, ++i) h[i + int64_t{nr} * j] = F[packed_index(mu, nu)];
      }
    }
  }
}

// Column elimination of the r x m block A, with the rotations accumulated in X, so that the new A
// is the old A times X and X stays orthogonal. Returns the number of leading columns kept as
// nonzero; the columns after them vanish to within about kZero.
int qm_t_i_c0(double* A, double* X, int r, int m) {
  clear(X, int64_t{m} * m, 0.0);
  for (int i = 0; i < m; ++i) X[i + int64_t{m} * i] = 1;
  // Without rows nothing constrains the columns: the rank is 0, X stays the identity and the whole
  // class counts as vanishing.
  if (r <= 0 || m <= 0) return 0;
  int p = 0, j = 0;
  for (;;) {
    // Clears row j in the columns right of p. With a = 3 and b = 4, t = 0.2 and the rotation is
    // (0.6, 0.8): column p gets 5 and column q gets 0. Rows passed earlier are already negligible
    // in these columns, so mixing them does not bring those entries back.
    for (int q = p + 1; q < m; ++q) {
      const double b = A[j + int64_t{r} * q];
      if (!(std::fabs(b) > kZero)) continue;
      const double a = A[j + int64_t{r} * p], t = 1 / std::sqrt(a * a + b * b);
      rotate_pair(A, r, p, q, a * t, b * t);
      rotate_pair(X, m, p, q, a * t, b * t);
    }
    // A nonzero pivot fixes column p, and the search moves on to the next row and column.
    // Otherwise the row is dependent and p is tried again on the next row.
    if (std::fabs(A[j + int64_t{r} * p]) > kZero) {
      if (j == r - 1 || p == m - 1) return p + 1;
      ++p, ++j;
    } else {
      if (j == r - 1) return p;
      // In the last column there is nothing left to rotate with, so it counts towards the rank if
      // any remaining row is nonzero.
      if (p == m - 1) {
        for (int i = j + 1; i < r; ++i)
          if (std::fabs(A[i + int64_t{r} * p]) > kZero) return p + 1;
        return p;
      }
      ++j;
    }
  }
}

// Prints the classes with their blocks, then treats each pair of classes that shares atoms. C is
// updated in place, so later pairs work on the orbitals left by earlier ones. The classes stay
// valid throughout, because coefficients are written back only on atoms of the orbital's own
// pattern.
void qm_t_i_diag(const double* F, double* C, const int32_t* offsets, const int32_t* P, int natoms, int N) {
  int32_t* cls = arena_alloc<int32_t>(3 * int64_t{natoms} + N);
  int32_t* shared = cls + N;
  int32_t* konly = shared + natoms;
  int32_t* jonly = konly + natoms;
  const int nc = qm_t_i_set(cls, P, natoms, N);
  std::printf("Nc = %d:\n", nc);
  primat(cls, N, 1, 0);
  // The members of a class have equal patterns, so the first one found stands for the class.
  auto pattern = [&](int id) {
    for (int l = 0; l < N; ++l)
      if (cls[l] == id) return P + int64_t{natoms} * l;
    return P;
  };
  for (int id = 0; id < nc; ++id) {
    const int32_t* pat = pattern(id);
    const int np = qm_t_i_n(offsets, pat, natoms), mo = qm_t_i_m(cls, id, N);
    std::printf("i=%2d N=%2d M=%2d\n", id + 1, np, mo);
    print_flags(pat, natoms);
    double* c = arena_alloc<double>(packed_size(np) + int64_t{mo} * np + 1);
    double* h = c + int64_t{mo} * np;
    qm_t_i_C(C, c, offsets, pat, cls, id, natoms, N, 1);
    qm_t_i_H(F, h, offsets, pat, natoms);
    std::printf("c:\n");
    prmat(c, np, mo, 0);
    std::printf("h:\n");
    prmat(h, np, 0, 0);
    arena_free(c);
  }
  for (int j = 1; j < nc; ++j)
    for (int k = 0; k < j; ++k) {
      const int32_t *Pk = pattern(k), *Pj = pattern(j);
      qm_t_i_a(shared, Pk, Pj, natoms);
      qm_t_i_an(konly, Pk, Pj, natoms);
      qm_t_i_an(jonly, Pj, Pk, natoms);
      const int ns = qm_t_i_n(offsets, shared, natoms), nk = qm_t_i_n(offsets, konly, natoms),
                nj = qm_t_i_n(offsets, jonly, natoms);
      const int mk = qm_t_i_m(cls, k, N), mj = qm_t_i_m(cls, j, N);
      std::printf("ij=%2d,%2d N=%2d,%2d;%2d;%2d,%2d M=%2d,%2d\n", k + 1, j + 1, qm_t_i_n(offsets, Pk, natoms),
                  qm_t_i_n(offsets, Pj, natoms), ns, nk, nj, mk, mj);
      print_flags(Pk, natoms);
      print_flags(Pj, natoms);
      // Classes without common atoms have no rows to mix; the pair is left before its work block
      // is allocated.
      if (ns == 0) continue;
      print_flags(shared, natoms);
      print_flags(konly, natoms);
      print_flags(jonly, natoms);
      const int rk_rows = nk + ns, rj_rows = nj + ns;
      // One block holds the work arrays of the pair, so the sum must cover the pointers laid out
      // below. Arrays with mk + mj columns allow for nv at its largest, when both ranks are 0.
      const int64_t sz = int64_t{nk} * mk + int64_t{nj} * mj + int64_t{mk} * mk + int64_t{mj} * mj +
                         2 * (int64_t{rk_rows} * mk + int64_t{rj_rows} * mj) + packed_size(ns) +
                         2 * int64_t{ns} * (mk + mj) + int64_t{ns + nk + nj} * (mk + mj) + packed_size(mk + mj) +
                         int64_t{mk + mj} * (mk + mj) + 3 * int64_t{mk + mj} + int64_t{nk + nj} * ns +
                         int64_t{mk + mj} * (mk + mj) + 1;
      double* ci = arena_alloc<double>(sz);
      double* cj = ci + int64_t{nk} * mk;
      double* Xi = cj + int64_t{nj} * mj;
      double* Xj = Xi + int64_t{mk} * mk;
      double* Ck = Xj + int64_t{mj} * mj;
      double* Cj = Ck + int64_t{rk_rows} * mk;
      double* Dk = Cj + int64_t{rj_rows} * mj;
      double* Dj = Dk + int64_t{rk_rows} * mk;
      double* h = Dj + int64_t{rj_rows} * mj;
      double* V = h + packed_size(ns);
      double* U = V + int64_t{ns} * (mk + mj);
      double* T = U + int64_t{ns} * (mk + mj);
      double* B = T + int64_t{ns + nk + nj} * (mk + mj);
      double* Y = B + packed_size(mk + mj);
      double* ev = Y + int64_t{mk + mj} * (mk + mj);
      double* ff = ev + (mk + mj);
      double* H1 = ff + (mk + mj);
      double* Fij = H1 + int64_t{nk + nj} * ns;
      qm_t_i_C(C, ci, offsets, konly, cls, k, natoms, N, 1);
      qm_t_i_C(C, cj, offsets, jonly, cls, j, natoms, N, 1);
      std::printf("ci:\n");
      prmat(ci, nk, mk, 0);
      std::printf("cj:\n");
      prmat(cj, nj, mj, 0);
      // ci and cj are overwritten by their reduced forms. The columns from rk and rj on have no
      // weight on the exclusive atoms, which lets them be described by their shared rows alone.
      const int rk = qm_t_i_c0(ci, Xi, nk, mk), rj = qm_t_i_c0(cj, Xj, nj, mj);
      std::printf("mi = %2d\n", rk);
      prmat(ci, nk, mk, 0);
      std::printf("mj = %2d\n", rj);
      prmat(cj, nj, mj, 0);
      std::printf("Xi:\n");
      prmat(Xi, mk, mk, 0);
      std::printf("Xj:\n");
      prmat(Xj, mj, mj, 0);
      // With mk = 5, rk = 3, mj = 4 and rj = 3, two combinations come from class k and one from
      // class j, so nv = 3. If nv is 0, C stays as it was.
      const int vk = mk - rk, vj = mj - rj, nv = vk + vj;
      if (nv == 0) {
        arena_free(ci);
        continue;
      }
      // Class orbitals on their atoms, exclusive rows first, rotated by the eliminations.
      gather(C, Ck, rk_rows, 0, offsets, konly, cls, k, natoms, N, 1);
      gather(C, Ck, rk_rows, nk, offsets, shared, cls, k, natoms, N, 1);
      gather(C, Cj, rj_rows, 0, offsets, jonly, cls, j, natoms, N, 1);
      gather(C, Cj, rj_rows, nj, offsets, shared, cls, j, natoms, N, 1);
      mulmm(Ck, Xi, Dk, rk_rows, mk, mk, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      mulmm(Cj, Xj, Dj, rj_rows, mj, mj, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      // Skipping the first nk rows (nj for class j) leaves the shared part. Columns of class k
      // come first in V, then those of class j.
      for (int q = 0; q < vk; ++q) copy(V + int64_t{ns} * q, Dk + int64_t{rk_rows} * (rk + q) + nk, ns);
      for (int q = 0; q < vj; ++q) copy(V + int64_t{ns} * (vk + q), Dj + int64_t{rj_rows} * (rj + q) + nj, ns);
      qm_t_i_H(F, h, offsets, shared, natoms);
      // B = V^T h V is F in the span of the vanishing combinations. Its eigenvectors Y then turn V
      // into the new orbitals on the shared atoms; T is needed because V is an input of that
      // product.
      mulmm(h, V, U, ns, ns, nv, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      mulmm(V, U, B, nv, ns, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
      diagm(B, Y, ev, nv);
      mulmm(V, Y, T, ns, nv, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      copy(V, T, int64_t{ns} * nv);
      std::printf("e:\n");
      prmat(ev, 1, nv, 0);
      std::printf("C:\n");
      prmat(V, ns, nv, 0);
      // Couplings of the new orbitals to the first rk orbitals of class k and rj of class j.
      mulmm(h, V, U, ns, ns, nv, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      double* Fi = Fij;
      double* Fj = Fij + int64_t{rk} * nv;
      // Builds D^T F V for the first r columns of D. The shared rows go through U and overwrite
      // Fx; the exclusive rows go through H1 and are added, hence the final factors 0.0 and 1.0. T
      // can be reused because its contents were already copied to V.
      auto couplings = [&](double* Fx, const double* D, int rows, int nx, int r, const int32_t* only) {
        if (r == 0) return;
        mulmm_ld(D + nx, rows, kStoreTransposed, U, ns, kStoreFull, Fx, r, r, ns, nv, 1.0, 0.0);
        if (nx == 0) return;
        qm_t_i_H1(F, H1, offsets, only, shared, natoms);
        mulmm(H1, V, T, nx, ns, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
        mulmm_ld(D, rows, kStoreTransposed, T, nx, kStoreFull, Fx, r, r, nx, nv, 1.0, 1.0);
      };
      couplings(Fi, Dk, rk_rows, nk, rk, konly);
      couplings(Fj, Dj, rj_rows, nj, rj, jonly);
      // A positive value means stronger coupling to class j: squared norms of 0.04 for Fj and 0.01
      // for Fi give 0.03. A class of rank 0 contributes nothing.
      for (int q = 0; q < nv; ++q)
        ff[q] =
            dot(Fj + int64_t{rj} * q, Fj + int64_t{rj} * q, rj) - dot(Fi + int64_t{rk} * q, Fi + int64_t{rk} * q, rk);
      std::printf("Fi:\n");
      prmat(Fi, rk, nv, 0);
      std::printf("Fj:\n");
      prmat(Fj, rj, nv, 0);
      std::printf("ff:\n");
      prmat(ff, 1, nv, 0);
      // Reorders the orbitals by ff, after which ev no longer matches the columns of V. The first
      // vk columns then go to class k and the rest to class j, so the numbers of orbitals per
      // class are kept, whichever class a combination came from.
      ordev(V, ff, ns, nv, 1);
      for (int q = 0; q < vk; ++q) copy(Dk + int64_t{rk_rows} * (rk + q) + nk, V + int64_t{ns} * q, ns);
      for (int q = 0; q < vj; ++q) copy(Dj + int64_t{rj_rows} * (rj + q) + nj, V + int64_t{ns} * (vk + q), ns);
      // Xi and Xj are orthogonal, so multiplying by the transposes undoes the eliminations. The
      // leading combinations return unchanged, and only the replaced trailing ones alter the class
      // orbitals.
      mulmm(Dk, Xi, Ck, rk_rows, mk, mk, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
      mulmm(Dj, Xj, Cj, rj_rows, mj, mj, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
      std::printf("Ci:\n");
      prmat(Ck, rk_rows, mk, 0);
      std::printf("Cj:\n");
      prmat(Cj, rj_rows, mj, 0);
      // Scatters with the same flags and row offsets as the gathers above; other values would put
      // coefficients on the wrong atoms.
      gather(C, Ck, rk_rows, 0, offsets, konly, cls, k, natoms, N, 0);
      gather(C, Ck, rk_rows, nk, offsets, shared, cls, k, natoms, N, 0);
      gather(C, Cj, rj_rows, 0, offsets, jonly, cls, j, natoms, N, 0);
      gather(C, Cj, rj_rows, nj, offsets, shared, cls, j, natoms, N, 0);
      arena_free(ci);
    }
  arena_free(cls);
  std::fflush(stdout);
}

}  // namespace qv
