// Force constants of chosen internal coordinates from the Cartesian Hessian
// (task FORCECONST; master only, prints matrices and writes no record).
//
// With B (M x n) the first derivatives of the M coordinates, S = B B^T and
// its generalised inverse S+ over the eigenvalues above 0.01 (the redundant
// combinations left out), the force constants are F = S+ B H B^T S+ and the
// part of H the coordinates do not describe is R = H - B^T F B; "hh" is the
// sum of the squared elements of R.
//
// Group "coord", key "index": five integers per coordinate (type 1 stretch,
// 2 bend, 3 torsion, 4 and 5 linear bends; atoms from 1, 0 where unused),
// ended by a type 0; at most 48 N - 1 coordinates.
// Tested by the decks tests/decks/geometry/forceconst_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/drivers/drivers.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kRedundant = 0.01;

}  // namespace

void ForceConst() {
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  const int N = mol->natom;
  const int n = 3 * N;
  const int64_t nn = n;
  const int cap = 48 * N;
  int32_t* K = arena_alloc<int32_t>(kCoordEntry * static_cast<int64_t>(cap) + kCoordEntry);
  for (int64_t k = 0; k < kCoordEntry * static_cast<int64_t>(cap) + kCoordEntry; ++k) K[k] = 0;
  if (namelist(stdin, "coord", {{"index", kGroupInt, kCoordEntry * cap, K}}) != 0) stop();
  int M = 0;
  while (M < cap - 1 && K[kCoordEntry * M] != 0) ++M;
  for (int a = 0; a < kCoordEntry; ++a) K[kCoordEntry * M + a] = 0;
  for (int c = 0; c < M; ++c) {
    int32_t* e = K + kCoordEntry * c;
    if (e[0] < 1 || e[0] > 5) stopf(" $coord index: coordinate %d has type %d (1 to 5 allowed)\n", c + 1, e[0]);
    const int used = CoordAtoms(e[0]);
    for (int a = 1; a < kCoordEntry; ++a) {
      if (a <= used && (e[a] < 1 || e[a] > N))
        stopf(" $coord index: coordinate %d names atom %d (1 to %d allowed)\n", c + 1, e[a], N);
      e[a] -= 1;
    }
  }
  const int64_t mm = M;
  double* q = arena_alloc<double>(mm + kCoordB * mm + mm * nn + packed_size(nn) + 4 * packed_size(mm) + mm * mm +
                                  mm + mm * nn + nn * nn + 1);
  double* B = q + mm;
  double* Bm = B + kCoordB * mm;  // M x n, column by column
  double* H = Bm + mm * nn;
  double* A = H + packed_size(nn);
  double* S = A + packed_size(mm);
  double* Sp = S + packed_size(mm);
  double* F = Sp + packed_size(mm);
  double* C = F + packed_size(mm);
  double* s = C + mm * mm;
  double* T = s + mm;  // M x n scratch
  double* R = T + mm * nn;
  CoordVal(q, B, nullptr, mol->xyz, K);
  princo(K, M, {{"r", q, 1}});
  disk_read(rec::kHessian, 0, H, 8 * packed_size(nn));

  // Row j of B: B^T e_j.
  double* e = arena_alloc<double>(mm + nn + 1);
  double* row = e + mm;
  clear(e, mm, 0.0);
  for (int j = 0; j < M; ++j) {
    e[j] = 1.0;
    clear(row, nn, 0.0);
    CoordMul(B, row, e, K, 1);
    for (int64_t k = 0; k < nn; ++k) Bm[j + mm * k] = row[k];
    e[j] = 0.0;
  }
  std::printf("B:\n");
  prmat(Bm, M, n, 0);
  std::printf("H:\n");
  prmat(H, n, 0, 0);

  // A = B H B^T, S = B B^T.
  mulmm(Bm, H, T, M, n, n, 1.0, 0.0, 1, 0, 1);
  mulmm(T, Bm, A, M, n, M, 1.0, 0.0, 1, -1, 0);
  mulmm(Bm, Bm, S, M, n, M, 1.0, 0.0, 1, -1, 0);
  std::printf("A:\n");
  prmat(A, M, 0, 0);
  std::printf("S:\n");
  prmat(S, M, 0, 0);
  copy(Sp, S, packed_size(mm));
  jacdiag(Sp, C, s, M, 0);
  std::printf("s:\n");
  prmat(s, 1, M, 0);
  std::printf("C:\n");
  prmat(C, M, M, 0);
  int m = 0;
  while (m < M && !(s[m] > kRedundant)) ++m;
  std::printf("m=%d\n", m);

  // S+ = sum over s_k > 0.01 of c_k c_k^T / s_k.
  clear(Sp, packed_size(mm), 0.0);
  for (int k = m; k < M; ++k) {
    const double* ck = C + mm * k;
    for (int64_t i = 0; i < mm; ++i)
      for (int64_t j = 0; j <= i; ++j) Sp[packed_size(i) + j] += ck[i] * ck[j] / s[k];
  }
  std::printf("S:\n");
  prmat(Sp, M, 0, 0);

  // F = S+ A S+.
  double* W = arena_alloc<double>(mm * mm + 1);
  mulmm(Sp, A, W, M, M, M, 1.0, 0.0, 0, 0, 1);
  mulmm(W, Sp, F, M, M, M, 1.0, 0.0, 1, 0, 0);
  std::printf("A:\n");
  prmat(F, M, 0, 0);

  // R = H - B^T F B.
  mulmm(F, Bm, T, M, M, n, 1.0, 0.0, 0, 1, 1);
  copy(R, H, packed_size(nn));
  mulmm(Bm, T, R, n, M, n, -1.0, 1.0, -1, 1, 0);
  std::printf("H:\n");
  prmat(R, n, 0, 0);
  std::printf("hh=%10.7lf\n", trace(R, R, n, 0, 0));
  std::fflush(stdout);
  arena_free(mol);
}

}  // namespace qv
