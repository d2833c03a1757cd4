// The spin-orbit Kohn-Sham iterations: a fixed 24 cycles (no convergence
// test) of density, potential, DIIS extrapolation of the five potential
// blocks over at most 8 stored vectors, and the two-step diagonalisation.
// The error vector is the commutator of the occupied spinors with the Fock
// operator in the symmetric orthonormal basis, split into the real n x n
// blocks of the real and imaginary parts of the four groups.
// Test: tests/dft/ks4/spin_orbit_density_test.cpp (after the scalar SCF of
// helium the spinor energies are its orbital energies, the error vanishes).
#include "dft/ks4/spin_orbit_iterations.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dft/ks4/records.hpp"
#include "dft/ks4/spin_orbit_step.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {
namespace {

// A start potential built from the scalar fit gives the first spinors, and each cycle then turns
// spinors into density, density into potential, and potential plus spinors into an error vector.
// The routines share no variables: they hand data on through named records, so the order of the
// calls is what keeps spinors, density and potential matched. Two further records hold the
// potentials and their errors slot by slot, and the mixed potential replaces the current one just
// before diagonalisation. Every process runs the same sequence because parts of it are collective,
// while record access and the dense algebra here stay on the master.
constexpr int kCycles = 24;
constexpr int kSlotsSO = 8;
constexpr int kBlocksSO = 5;
constexpr double kCutSO = 1e-20;

using Mat = std::vector<double>;

// One triangle is stored, column by column. With anti set, (0, 2) is read from packed_size(2) + 0
// and (2, 0) is the same number negated; the diagonal is taken as zero whatever its slot holds.
double elem(const double* A, int i, int j, bool anti) {
  if (!anti) return A[packed_index(i, j)];
  if (i == j) return 0.0;
  return i < j ? A[packed_size(j) + i] : -A[packed_size(i) + j];
}
// Y += f A X over nocc columns (A packed, symmetric or antisymmetric).
void apply(const double* A, bool anti, const Mat& X, Mat& Y, int n, int k, double f) {
  // The result is added to Y, so the caller zeroes Y first and can then sum several operators into
  // it. X and Y must be different arrays, since later rows still read the column of X.
  for (int c = 0; c < k; ++c)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int j = 0; j < n; ++j) s += elem(A, i, j, anti) * X[j + int64_t{n} * c];
      Y[i + int64_t{n} * c] += f * s;
    }
}
// Y += f T X (trans: T^T X), T dense n x n.
void apply_t(const Mat& T, bool trans, const Mat& X, Mat& Y, int n, int k, double f) {
  for (int c = 0; c < k; ++c)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int j = 0; j < n; ++j) s += (trans ? T[j + int64_t{n} * i] : T[i + int64_t{n} * j]) * X[j + int64_t{n} * c];
      Y[i + int64_t{n} * c] += f * s;
    }
}
// S^(1/2) and S^(-1/2) of the packed S (full n x n). Collective.
void roots(const double* S, int n, Mat& half, Mat& inverse_half) {
  // The solver works on a copy, so the caller's S stays intact. Every process has to reach this
  // call; the others then leave with both results still empty.
  Mat A(S, S + packed_size(n)), V(int64_t{n} * n, 0.0), w(n, 0.0);
  diagonalize(A.data(), V.data(), w.data(), n);
  if (!master) return;
  half.assign(int64_t{n} * n, 0.0);
  inverse_half.assign(int64_t{n} * n, 0.0);
  for (int k = 0; k < n; ++k) {
    // Each eigenpair adds r v v^T to the root and v v^T / r to its inverse, so an eigenvalue of 4
    // enters with 2 and 0.5. This requires eigenvalues above zero.
    const double r = std::sqrt(w[k]);
    const double* v = V.data() + int64_t{k} * n;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        half[i + int64_t{n} * j] += r * v[i] * v[j];
        inverse_half[i + int64_t{n} * j] += v[i] * v[j] / r;
      }
  }
}
Mat times(const Mat& A, const Mat& X, int n, int k) {
  Mat Y(int64_t{n} * k, 0.0);
  apply_t(A, false, X, Y, n, k, 1.0);
  return Y;
}

}  // namespace

void diisF4nn(const char* G, const char* V, const char* T, const char* S, const char* C, int n, double c, int nocc,
              int slot) {
  // The four equal group pairs give two packed triangles and one full block each, the six mixed
  // pairs four full blocks each: 8 e + 4 nn + 24 nn. For n = 2 that is 136 numbers.
  const int64_t e = packed_size(n), nn = int64_t{n} * n, size = 28 * nn + 8 * e;
  Mat SL(e, 0.0), SS(e, 0.0);
  Mat Cb[8], X[8];
  if (master) {
    const int n4 = 4 * n;
    Mat psi(2 * int64_t{n4} * nocc);
    disk_read(C, 0, psi.data(), 8 * int64_t(psi.size()));
    for (int b = 0; b < 8; ++b) Cb[b].assign(int64_t{n} * nocc, 0.0);
    for (int k = 0; k < nocc; ++k)
      for (int g = 0; g < 4; ++g)
        for (int i = 0; i < n; ++i) {
          // Even b holds real parts, odd b imaginary parts, and b / 2 is the group in the order
          // La, Sa, Lb, Sb. With n = 10, coefficient i = 3 of group 2 in spinor k = 1 is complex
          // number 63, so doubles 126 and 127 go to element 13 of Cb[4] and Cb[5].
          Cb[2 * g][i + int64_t{n} * k] = psi[2 * (int64_t{n4} * k + g * n + i)];
          Cb[2 * g + 1][i + int64_t{n} * k] = psi[2 * (int64_t{n4} * k + g * n + i) + 1];
        }
    disk_read(S, 0, SL.data(), 8 * e);
    disk_read(S, 8 * e, SS.data(), 8 * e);
    Mat P(kBlocksSO * e), Tm(nn);
    disk_read(V, 0, P.data(), 8 * kBlocksSO * e);
    disk_read(T, 0, Tm.data(), 8 * nn);
    // The V record holds W0 without this shift, and diagF4nn applies the same one to its own copy.
    // Only the local copy changes here, so the shift never enters the stored or extrapolated
    // potentials.
    for (int64_t k = 0; k < e; ++k) P[e + k] -= 2.0 * c * c * SS[k];
    const double* Vb = P.data();
    const double* W0 = Vb + e;
    const double* Wz = W0 + e;
    const double* Wx = Wz + e;
    const double* Wy = Wx + e;
    for (int b = 0; b < 8; ++b) X[b].assign(int64_t{n} * nocc, 0.0);
    const int k = nocc;
    for (int b : {0, 1, 4, 5}) {  // large groups: V C_L + T C_S
      apply(Vb, false, Cb[b], X[b], n, k, 1.0);
      apply_t(Tm, false, Cb[b + 2], X[b], n, k, 1.0);
    }
    for (int b : {2, 3, 6, 7}) {
      apply_t(Tm, true, Cb[b - 2], X[b], n, k, 1.0);
      apply(W0, false, Cb[b], X[b], n, k, 1.0);
    }
    // These twelve lines are -i sigma . W on the small groups, split into real and imaginary
    // parts. For Sa it is -i Wz Sa - i Wx Sb - Wy Sb, whose real part is Wz Im Sa + Wx Im Sb - Wy
    // Re Sb, the three terms added to X[2].
    apply(Wz, true, Cb[3], X[2], n, k, 1.0);
    apply(Wx, true, Cb[7], X[2], n, k, 1.0);
    apply(Wy, true, Cb[6], X[2], n, k, -1.0);
    apply(Wz, true, Cb[2], X[3], n, k, -1.0);
    apply(Wx, true, Cb[6], X[3], n, k, -1.0);
    apply(Wy, true, Cb[7], X[3], n, k, -1.0);
    apply(Wz, true, Cb[7], X[6], n, k, -1.0);
    apply(Wx, true, Cb[3], X[6], n, k, 1.0);
    apply(Wy, true, Cb[2], X[6], n, k, 1.0);
    apply(Wz, true, Cb[6], X[7], n, k, 1.0);
    apply(Wx, true, Cb[2], X[7], n, k, -1.0);
    apply(Wy, true, Cb[3], X[7], n, k, 1.0);
  }
  Mat hL, ihL, hS, ihS;
  // Both calls stand outside the master branch because the diagonalisation inside is collective.
  roots(SL.data(), n, hL, ihL);
  roots(SS.data(), n, hS, ihS);
  if (!master) return;
  for (int b = 0; b < 8; ++b) {
    const bool large = b == 0 || b == 1 || b == 4 || b == 5;
    // C takes S^(1/2) and X = F C takes S^(-1/2), which makes X the orthonormal-basis Fock matrix
    // applied to the transformed C. For exact eigenvectors X is then C times real energies, and
    // each error block cancels term by term.
    Cb[b] = times(large ? hL : hS, Cb[b], n, nocc);
    X[b] = times(large ? ihL : ihS, X[b], n, nocc);
  }
  // E_IJ = C_I X_J^T - X_I C_J^T over the ten group pairs.
  auto block = [&](int I, int J, int64_t r, int64_t q) {
    double s = 0.0;
    for (int k = 0; k < nocc; ++k)
      s += Cb[I][r + int64_t{n} * k] * X[J][q + int64_t{n} * k] - X[I][r + int64_t{n} * k] * Cb[J][q + int64_t{n} * k];
    return s;
  };
  Mat err;
  err.reserve(size);
  const int pairs[10][2] = {{0, 0}, {0, 1}, {1, 1}, {2, 2}, {2, 3}, {3, 3}, {0, 2}, {0, 3}, {1, 2}, {1, 3}};
  for (const auto& gh : pairs) {
    const int g = gh[0], h = gh[1];
    const int list[4][2] = {{2 * g, 2 * h}, {2 * g, 2 * h + 1}, {2 * g + 1, 2 * h}, {2 * g + 1, 2 * h + 1}};
    for (const auto& IJ : list) {
      const int I = IJ[0], J = IJ[1];
      if (g == h && I > J) continue;  // (2g+1, 2g) is the transpose of (2g, 2g+1)
      if (I == J) {
        for (int q = 0; q < n; ++q)
          for (int r = 0; r <= q; ++r) err.push_back(r == q ? 0.0 : block(I, J, r, q));
      } else {
        for (int q = 0; q < n; ++q)
          for (int r = 0; r < n; ++r) err.push_back(block(I, J, r, q));
      }
    }
  }
  double norm = 0.0;
  for (double x : err) norm += x * x;
  // Slots have equal length, so a later vector written to the same slot replaces the earlier one
  // completely.
  disk_write(G, 8 * size * slot, err.data(), 8 * size);
  std::printf("r(diis)=%15.10lf\n", std::sqrt(norm));
}

void DF4diag() {
  int n = 0, nocc = 0;
  double c = 0.0;
  if (master) {
    // c stays on the master, where it is used; n and nocc are sent to all because they size arrays
    // and loops everywhere.
    disk_read(rec::kA137, 0, &c, sizeof c);
    n = disk_read_int32(ks4::kNbasis);
    nocc = disk_read_int32(ks4::kNa) + disk_read_int32(ks4::kNb);
  }
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  mpi_message(&nocc, 1, kMsgInt32, 0, 'b');
  const int64_t e = packed_size(n), nn = int64_t{n} * n, fsize = kBlocksSO * e, gsize = 28 * nn + 8 * e;
  // Without a density record the potential comes from the fit coefficients, which supplies spinors
  // before any spinor density exists.
  VDF4so(ks4::kSoV, ks4::kSoT, ks4::kSoS, nullptr, nullptr, ks4::kFitFa, kCutSO, ks4::kMolecule, ks4::kBasis,
         ks4::kFitBasis, nullptr, nullptr);
  diagF4nn(ks4::kSoV, ks4::kSoT, ks4::kSoS, ks4::kSoC, ks4::kSoE, n, c);
  // The density record comes before the DIIS records, which go first.
  occD4nn(ks4::kSoD, ks4::kSoC, nocc, n);
  if (master) {
    disk_alloc(ks4::kDiisF, 8 * kSlotsSO * fsize);
    disk_alloc(ks4::kDiisG, 8 * kSlotsSO * gsize);
  }
  // j is the slot written next and m the number of filled slots. In cycle 9 (counted from 0) j is
  // 1 and m is 8, so the oldest entry is overwritten.
  int j = 0, m = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    if (master) std::printf("I=%d\n", j);
    occD4nn(ks4::kSoD, ks4::kSoC, nocc, n);
    VDF4so(ks4::kSoV, ks4::kSoT, ks4::kSoS, ks4::kSoD, ks4::kInvA, ks4::kFitFa, kCutSO, ks4::kMolecule, ks4::kBasis,
           ks4::kFitBasis, ks4::kGrid, ks4::kGridW);
    Mat v;
    if (master) {
      v.assign(fsize, 0.0);
      disk_read(ks4::kSoV, 0, v.data(), 8 * fsize);
      // The potential is saved as computed from the density, before mixing, so that the stored
      // vectors are not themselves extrapolations.
      disk_write(ks4::kDiisF, 8 * fsize * j, v.data(), 8 * fsize);
    }
    // This must come before the mixed potential overwrites the V record and before diagF4nn
    // replaces the spinors: the error belongs to the fresh potential and the spinors whose density
    // produced it.
    diisF4nn(ks4::kDiisG, ks4::kSoV, ks4::kSoT, ks4::kSoS, ks4::kSoC, n, c, nocc, j);
    m = std::min(m + 1, kSlotsSO);
    if (master) {
      Mat B(packed_size(m), 0.0), w(m, 0.0), gk(gsize), gl(gsize);
      for (int k = 0; k < m; ++k) {
        // Just two error vectors are in memory at a time, and only l <= k is formed as B is
        // symmetric. After the ring wraps, k no longer follows age, which is harmless because B, w
        // and both records use the same slot number.
        disk_read(ks4::kDiisG, 8 * gsize * k, gk.data(), 8 * gsize);
        for (int l = 0; l <= k; ++l) {
          disk_read(ks4::kDiisG, 8 * gsize * l, gl.data(), 8 * gsize);
          double s = 0.0;
          for (int64_t q = 0; q < gsize; ++q) s += gk[q] * gl[q];
          B[packed_size(k) + l] = s;
        }
      }
      diiseq(B.data(), w.data(), m);
      std::printf("A:\n");
      prmat(B.data(), m, 0, 0);
      std::printf("w:\n");
      prmat(w.data(), 1, m, 0);
      Mat sum(fsize, 0.0);
      for (int k = 0; k < m; ++k) {
        disk_read(ks4::kDiisF, 8 * fsize * k, v.data(), 8 * fsize);
        for (int64_t q = 0; q < fsize; ++q) sum[q] += w[k] * v[q];
      }
      // diagF4nn reads its potential from this record, so the mixture has to be written back
      // first. The next cycle rebuilds the record from the new density.
      disk_write(ks4::kSoV, 0, sum.data(), 8 * fsize);
    }
    diagF4nn(ks4::kSoV, ks4::kSoT, ks4::kSoS, ks4::kSoC, ks4::kSoE, n, c);
    j = (j + 1) % kSlotsSO;
  }
  if (master) {
    disk_free(ks4::kDiisG);
    disk_free(ks4::kDiisF);
  }
}

}  // namespace qv
