// The scalar four-component Kohn-Sham SCF: every orbital has large and small
// coefficients over one scalar basis; the Fock matrix of dimension 2n in the
// symmetric orthonormal large/small basis is diagonalised and its upper half
// (the electronic, no-pair solutions) kept. DIIS extrapolates the two-
// electron blocks on the commutator residual in that basis (at most 4
// vectors); the grid starts coarse and a run converges on the fine grid only.
// Test: tests/dft/ks4/spin_orbit_density_test.cpp (at c = 1e7 the energy of
// the non-relativistic Hamiltonian in the same functions).
#include "dft/ks4/scalar_four_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dft/ks4/records.hpp"
#include "dft/ks4/scalar_four_build.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/records.hpp"

namespace qv {
namespace {

// Iterates orbitals, densities and Fock matrices to self-consistency, then leaves the densities
// that the gradient needs. Each cycle writes the spin densities, has HDFs4a turn them into
// two-electron blocks and energies, forms the commutator residual, and diagonalises an
// extrapolated Fock matrix for new orbitals. The matrices live on the master, while the other
// ranks follow the same loop to join the collective calls, so flags that steer the loop are
// broadcast first. The constant below is the length of the ring of stored Fock blocks and
// residuals shared by both spins.
constexpr int kSlots = 4;

using Mat = std::vector<double>;  // column-major

Mat unpack(const double* P, int n) {
  Mat A(int64_t{n} * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) A[i + int64_t{n} * j] = P[packed_index(i, j)];
  return A;
}
// Reads the upper triangle only, column by column: element (1, 2) goes to packed_size(2) + 1 = 4.
// An antisymmetric matrix passed here keeps its upper half, and the sign of the lower half is
// lost.
Mat pack(const Mat& A, int n) {
  Mat P(packed_size(n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) P[packed_size(j) + i] = A[i + int64_t{n} * j];
  return P;
}
// op(A) (r x k) op(B) (k x c); ta/tb transpose.
Mat mul(const Mat& A, bool ta, const Mat& B, bool tb, int r, int k, int c) {
  Mat C(int64_t{r} * c, 0.0);
  // These are the row counts of A and B as stored, before any transpose, and serve as their column
  // strides.
  const int ra = ta ? k : r, rb = tb ? c : k;
  for (int j = 0; j < c; ++j)
    for (int l = 0; l < k; ++l) {
      const double b = tb ? B[j + int64_t{rb} * l] : B[l + int64_t{rb} * j];
      if (b == 0.0) continue;
      for (int i = 0; i < r; ++i) C[i + int64_t{r} * j] += (ta ? A[l + int64_t{ra} * i] : A[i + int64_t{ra} * l]) * b;
    }
  return C;
}
Mat add(Mat A, const Mat& B, double x = 1.0) {
  for (size_t k = 0; k < A.size(); ++k) A[k] += x * B[k];
  return A;
}
// Equals tr(A^T B), so for coefficients L and a product H L it gives the expectation value summed
// over the orbitals.
double trace_dot(const Mat& A, const Mat& B) {  // sum of column dots
  double s = 0.0;
  for (size_t k = 0; k < A.size(); ++k) s += A[k] * B[k];
  return s;
}
Mat columns(const double* C, int n, int m) { return Mat(C, C + int64_t{n} * m); }

// State of one spin: the record names it reads and writes, and matrices that are filled on the
// master only. FC_L and FC_S always belong to the same orbitals as CL and CS until the next
// diagonalisation replaces those.
struct Spin {
  const char* C = nullptr;
  const char* e = nullptr;
  const char* D = nullptr;
  const char* F = nullptr;
  int nocc = 0;
  Mat CL, CS;                 // n x n each
  Mat FC_L, FC_S;             // n x nocc
  std::vector<Mat> history;   // two-electron blocks per slot (2 packed)
  std::vector<Mat> residual;  // R_LL, R_SS packed, R_LS full per slot
};

}  // namespace

// Diagonalises A and sums v v^T / sqrt(w) over its eigenvectors; a 1 x 1 matrix 4 becomes 0.5.
// Every rank must call it for the diagonalisation, but the result is formed on the master alone.
// Each eigenvalue must be positive.
void symorth(double* A, int m) {
  Mat V(int64_t{m} * m, 0.0), w(m, 0.0);
  diagonalize(A, V.data(), w.data(), m);
  if (!master) return;
  std::fill(A, A + packed_size(m), 0.0);
  for (int k = 0; k < m; ++k) {
    const double f = 1.0 / std::sqrt(w[k]);
    const double* v = V.data() + int64_t{k} * m;
    for (int j = 0; j < m; ++j)
      for (int i = 0; i <= j; ++i) A[packed_size(j) + i] += f * v[i] * v[j];
  }
}

double scf4diis(const rec::ScfSettings& scf, const FunctionalDescriptor& functional) {
  timer("SCF Equations", '0');
  timer("SCF Equations", '-');
  const int n = scf.nbf;
  const int na = scf.na, nb = scf.nb;
  const bool closed = scf.restricted != 0 && na == nb;
  const double convergence = scf.convergence[0];
  const int iterations = scf.iterations[0];
  const int64_t p = packed_size(n), nn = int64_t{n} * n;
  double c = 0.0;
  int adapt = 0, fine = 0;
  if (master) {
    c = read_double(rec::kA137);
    adapt = disk_inquire(ks4::kGridAdapt) ? disk_read_int32(ks4::kGridAdapt) : 0;
    // A residual below 0.1 left by an earlier run means the start is already good, so the coarse
    // grid is skipped.
    fine = disk_inquire(ks4::kScfGmax) && read_double(ks4::kScfGmax) < 0.1 ? 1 : 0;
    disk_write_int32(ks4::kScfIter, -1);
  }
  // Valid on the master only until the broadcast in the loop, since adapt was read there.
  int rebuild = adapt;
  // Must precede the reads below, because it writes the overlap and one-electron records.
  HDFs4a(scf, functional, 0, -1);

  Spin spins[2];
  spins[0].C = ks4::kCa, spins[0].e = ks4::kEa, spins[0].D = ks4::kDa, spins[0].F = ks4::kFa, spins[0].nocc = na;
  spins[1].C = ks4::kCb, spins[1].e = ks4::kEb, spins[1].D = ks4::kDb, spins[1].F = ks4::kFb, spins[1].nocc = nb;
  const int nspin = closed ? 1 : 2;
  Mat SL, SS, HLL, HSS, HLS, XL, XS;
  if (master) {
    Mat S(2 * p), H(2 * p + nn);
    disk_read(ks4::kS, 0, S.data(), 8 * 2 * p);
    disk_read(ks4::kH0, 0, H.data(), 8 * (2 * p + nn));
    SL = unpack(S.data(), n);
    SS = unpack(S.data() + p, n);
    HLL = unpack(H.data(), n);
    HSS = unpack(H.data() + p, n);
    HLS.assign(H.begin() + 2 * p, H.end());
    XL.assign(S.begin(), S.begin() + p);
    XS.assign(S.begin() + p, S.end());
  } else {
    // The other ranks hold no matrices, but still need buffers of the right size to take part in
    // symorth.
    XL.assign(p, 0.0);
    XS.assign(p, 0.0);
  }
  symorth(XL.data(), n);
  symorth(XS.data(), n);
  if (master) {
    XL = unpack(XL.data(), n);
    XS = unpack(XS.data(), n);
  }
  // Start orbitals orthonormal in the four-component metric.
  for (int s = 0; s < nspin; ++s) {
    Spin& x = spins[s];
    Mat M(packed_size(x.nocc), 0.0);
    if (master) {
      Mat C(2 * nn);
      disk_read(x.C, 0, C.data(), 8 * 2 * nn);
      x.CL.assign(C.begin(), C.begin() + nn);
      x.CS.assign(C.begin() + nn, C.end());
      const Mat L = columns(x.CL.data(), n, x.nocc), S_ = columns(x.CS.data(), n, x.nocc);
      // Overlap of the occupied orbitals, large plus small part. Neither part is normalised alone;
      // only their sum must become the unit matrix.
      const Mat Mf = add(mul(L, true, mul(SL, false, L, false, n, n, x.nocc), false, x.nocc, n, x.nocc),
                         mul(S_, true, mul(SS, false, S_, false, n, n, x.nocc), false, x.nocc, n, x.nocc));
      M = pack(Mf, x.nocc);
    }
    symorth(M.data(), x.nocc);
    if (master) {
      const Mat R = unpack(M.data(), x.nocc);
      const Mat L = mul(columns(x.CL.data(), n, x.nocc), false, R, false, n, x.nocc, x.nocc);
      const Mat S_ = mul(columns(x.CS.data(), n, x.nocc), false, R, false, n, x.nocc, x.nocc);
      // Only the occupied columns are replaced. An orbital with norm integral 4 is scaled by 0.5
      // in both components, which keeps their ratio.
      std::copy(L.begin(), L.end(), x.CL.begin());
      std::copy(S_.begin(), S_.end(), x.CS.begin());
    }
  }
  if (master) std::printf("\n it.       energy       energy change    gradient     time\n");
  int m = 0, slot = -1;
  double previous = 0.0;
  for (int it = 0;; ++it) {
    if (master) {
      disk_write_int32(ks4::kScfIter, it);
      // Written before HDFs4a runs, which takes its grid level from this record.
      disk_write_int32(ks4::kGridFine, fine);
    }
    mpi_message(&fine, 1, kMsgInt32, 0, 'b');
    if (master)
      for (int s = 0; s < nspin; ++s) {
        const Spin& x = spins[s];
        const Mat L = columns(x.CL.data(), n, x.nocc), S_ = columns(x.CS.data(), n, x.nocc);
        // One spin with occupation 1; the closed-shell factor 2 is applied later, to energies and
        // gradient densities.
        Mat D = pack(mul(L, false, L, true, n, x.nocc, n), n), DS = pack(mul(S_, false, S_, true, n, x.nocc, n), n);
        D.insert(D.end(), DS.begin(), DS.end());
        write_doubles(x.D, 0, D.data(), 2 * p);
      }
    mpi_message(&rebuild, 1, kMsgInt32, 0, 'b');
    HDFs4a(scf, functional, rebuild, it);
    // Fock blocks from another grid do not fit the new one, so a rebuild restarts the history at
    // slot 0. Otherwise the slots run 0, 1, 2, 3, 0 and the oldest entry is overwritten; the slots
    // in use are always 0 to m - 1.
    if (rebuild != 0) {
      m = 1;
      slot = 0;
    } else {
      m = std::min(m + 1, kSlots);
      slot = (slot + 1) % kSlots;
    }
    double gmax = 0.0, energy = 0.0;
    const double cpu = timer("SCF Equations", 'c');
    std::vector<double> w(kSlots, 0.0);
    if (master) {
      double q1 = 0.0, v = 0.0, e1 = 0.0;
      for (int s = 0; s < nspin; ++s) {
        Spin& x = spins[s];
        const int k = x.nocc;
        const Mat L = columns(x.CL.data(), n, k), S_ = columns(x.CS.data(), n, k);
        const Mat HL = mul(HLL, false, L, false, n, n, k), HS = mul(HSS, false, S_, false, n, n, k);
        const Mat HLS_S = mul(HLS, false, S_, false, n, n, k), HSL_L = mul(HLS, true, L, false, n, n, k);
        q1 += trace_dot(S_, mul(SS, false, S_, false, n, n, k));
        v += trace_dot(L, HL) + trace_dot(S_, HS);
        // The coupling block enters twice, once from each side, so e1 is the full one-electron
        // energy, while v holds just the diagonal blocks.
        e1 += trace_dot(L, add(HL, HLS_S)) + trace_dot(S_, add(HS, HSL_L));
        Mat F(2 * p);
        disk_read(x.F, 0, F.data(), 8 * 2 * p);
        if (int(x.history.size()) < kSlots) x.history.resize(kSlots), x.residual.resize(kSlots);
        // Only the two-electron part is stored; the one-electron part is constant and is added
        // again after extrapolation.
        x.history[slot] = F;
        const Mat FL = add(HLL, unpack(F.data(), n)), FS = add(HSS, unpack(F.data() + p, n));
        x.FC_L = add(mul(FL, false, L, false, n, n, k), HLS_S);
        x.FC_S = add(mul(FS, false, S_, false, n, n, k), HSL_L);
        // With C = X C' and X = S^-1/2, the orthonormal coefficients are C' = X S C, which avoids
        // forming an inverse of X.
        const Mat CpL = mul(XL, false, mul(SL, false, L, false, n, n, k), false, n, n, k);
        const Mat CpS = mul(XS, false, mul(SS, false, S_, false, n, n, k), false, n, n, k);
        const Mat GL = mul(XL, false, x.FC_L, false, n, n, k), GS = mul(XS, false, x.FC_S, false, n, n, k);
        // Density times Fock minus its transpose, built from occupied orbitals alone; it vanishes
        // at self-consistency. The whole residual is antisymmetric, so packed LL and SS halves and
        // the full LS block hold every independent element.
        const Mat RLL = add(mul(CpL, false, GL, true, n, k, n), mul(GL, false, CpL, true, n, k, n), -1.0);
        const Mat RSS = add(mul(CpS, false, GS, true, n, k, n), mul(GS, false, CpS, true, n, k, n), -1.0);
        const Mat RLS = add(mul(CpL, false, GS, true, n, k, n), mul(GL, false, CpS, true, n, k, n), -1.0);
        Mat R = pack(RLL, n), RS = pack(RSS, n);
        R.insert(R.end(), RS.begin(), RS.end());
        R.insert(R.end(), RLS.begin(), RLS.end());
        x.residual[slot] = R;
        for (double r : R) gmax = std::max(gmax, std::abs(r));
      }
      if (closed) {
        q1 *= 2.0;
        v *= 2.0;
        e1 *= 2.0;
      }
      // Takes the -2c^2 S shift back out of the small-small block, leaving the potential energy;
      // the rest of e1 is then stored as kET.
      const double ev = v + 2.0 * c * c * q1;
      energy = e1 + read_double(ks4::kEJ) + read_double(ks4::kEx) + read_double(ks4::kEc) + read_double(ks4::kEnn);
      write_double(ks4::kQ1, q1);
      write_double(ks4::kET, e1 - ev);
      write_double(ks4::kEv, ev);
      write_double(ks4::kEscf, energy);
      write_double(ks4::kEnergy, energy);
      // The error matrix over the stored slots, both spins summed.
      Mat B(packed_size(m), 0.0);
      for (int a = 0; a < m; ++a)
        for (int b = 0; b <= a; ++b)
          for (int s = 0; s < nspin; ++s) B[packed_size(a) + b] += trace_dot(spins[s].residual[a], spins[s].residual[b]);
      diiseq(B.data(), w.data(), m);
      write_double(ks4::kScfGmax, gmax);
      std::printf(" %3d%18.10lf%15.10lf%13.8lf%9.1lf\n", it, energy, it == 0 ? 0.0 : energy - previous, gmax,
                  cpu);
      std::fflush(stdout);
      previous = energy;
    }
    mpi_message(&gmax, 1, kMsgDouble, 0, 'b');
    // A small residual on the coarse grid does not end the run. The residual is broadcast first so
    // that all ranks leave the loop together.
    const bool converged = gmax < convergence && fine != 0;
    if (converged || it >= iterations - 1) {
      if (master) std::printf(converged ? " converged!\n" : " no convergence!\n");
      // The dispatcher passes no energy of an unconverged SCF on as a result.
      if (master && disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, converged ? 1 : 0);
      break;
    }
    for (int s = 0; s < nspin; ++s) {
      Spin& x = spins[s];
      Mat Fp(packed_size(2 * n), 0.0), U(4 * nn, 0.0), eps(2 * n, 0.0);
      if (master) {
        Mat F(2 * p, 0.0);
        // The extrapolated blocks replace those HDFs4a wrote to this record.
        for (int j = 0; j < m; ++j) F = add(F, x.history[j], w[j]);
        write_doubles(x.F, 0, F.data(), 2 * p);
        const Mat A = mul(XL, false, mul(add(HLL, unpack(F.data(), n)), false, XL, false, n, n, n), false, n, n, n);
        const Mat Bm = mul(XS, false, mul(add(HSS, unpack(F.data() + p, n)), false, XS, false, n, n, n), false, n, n, n);
        const Mat T = mul(XL, false, mul(HLS, false, XS, false, n, n, n), false, n, n, n);
        for (int j = 0; j < n; ++j)
          for (int i = 0; i <= j; ++i) {
            // Columns 0 to n - 1 hold the large block; column n + j holds n coupling elements,
            // then the small block. For n = 2, column 2 starts at 3, takes T at 3 and 4, and has
            // the first small diagonal element at 5.
            Fp[packed_size(j) + i] = A[i + int64_t{n} * j];
            Fp[packed_size(n + j) + n + i] = Bm[i + int64_t{n} * j];
          }
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) Fp[packed_size(n + j) + i] = T[i + int64_t{n} * j];
      }
      timer("Diagonalization", '-');
      diagonalize(Fp.data(), U.data(), eps.data(), 2 * n);
      timer("Diagonalization", '+');
      if (!master) continue;
      Mat UL(nn), US(nn);
      for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
          // The eigenvectors have length 2n. Columns n to 2n - 1 are the electronic solutions, so
          // new column 0 is the lowest electronic orbital and the occupied ones come first.
          UL[i + int64_t{n} * k] = U[i + 2 * int64_t{n} * (n + k)];
          US[i + int64_t{n} * k] = U[n + i + 2 * int64_t{n} * (n + k)];
        }
      x.CL = mul(XL, false, UL, false, n, n, n);
      x.CS = mul(XS, false, US, false, n, n, n);
      Mat C = x.CL;
      C.insert(C.end(), x.CS.begin(), x.CS.end());
      write_doubles(x.C, 0, C.data(), 2 * nn);
      write_doubles(x.e, 0, eps.data() + n, n);
    }
    // With a threshold of 1e-6 the switch comes once the residual is below 1e-3. The second
    // condition forces it before the last allowed iteration, so that one still runs on the fine
    // grid.
    if (fine == 0 && (gmax * gmax < convergence || it == iterations - 2)) {
      fine = 1;
      rebuild = adapt;
    } else {
      rebuild = 0;
    }
  }
  // The densities of the gradient: D = [D_LL, D_SS, D_LS], W = [W_LL, W_SS - 2c^2 D_SS].
  if (master) {
    // The loop ends before a new diagonalisation, so these densities use the orbitals and Fock
    // products of the last printed energy.
    const double f = closed ? 2.0 : 1.0;
    Mat DLL(nn, 0.0), DSS(nn, 0.0), DLS(nn, 0.0), WLL(nn, 0.0), WSS(nn, 0.0);
    for (int s = 0; s < nspin; ++s) {
      const Spin& x = spins[s];
      const int k = x.nocc;
      const Mat L = columns(x.CL.data(), n, k), S_ = columns(x.CS.data(), n, k);
      // The full matrix C^T F C is used, not stored orbital energies, because these orbitals need
      // not diagonalise the Fock matrix built from them.
      const Mat eps = add(mul(L, true, x.FC_L, false, k, n, k), mul(S_, true, x.FC_S, false, k, n, k));
      DLL = add(DLL, mul(L, false, L, true, n, k, n), f);
      DSS = add(DSS, mul(S_, false, S_, true, n, k, n), f);
      DLS = add(DLS, mul(L, false, S_, true, n, k, n), f);
      WLL = add(WLL, mul(L, false, mul(eps, false, L, true, k, k, n), false, n, k, n), -f);
      WSS = add(WSS, mul(S_, false, mul(eps, false, S_, true, k, k, n), false, n, k, n), -f);
    }
    // H0 contains -2c^2 S in its small block, so the derivative of that term is contracted
    // together with the overlap derivative.
    WSS = add(WSS, DSS, -2.0 * c * c);
    Mat D = pack(DLL, n), D2 = pack(DSS, n), W = pack(WLL, n), W2 = pack(WSS, n);
    D.insert(D.end(), D2.begin(), D2.end());
    D.insert(D.end(), DLS.begin(), DLS.end());
    W.insert(W.end(), W2.begin(), W2.end());
    write_doubles(ks4::kDensity, 0, D.data(), int64_t(D.size()));
    write_doubles(ks4::kWeighted, 0, W.data(), int64_t(W.size()));
  }
  timer("SCF Equations", '+');
  timer("SCF Equations", 'r');
  return timer("SCF Equations", 'c');
}

}  // namespace qv
