// The four-component Kohn-Sham SCF in the basis of complex two-spinor
// functions: every operator is a complex Hermitian N2 x N2 matrix (N2 = 2n),
// spin-orbit coupling lies in the one-electron and fitted Coulomb-type
// matrices, and kinetic balance leaves no negative-energy solutions to
// discard. The fitted total density feeds the functional as two equal spin
// halves; the potential fit f = A^-1 v_xc + d gives Coulomb plus exchange-
// correlation in one Coulomb-type contraction. DIIS works on the commutator
// G = C0^H (S P F - F P S) C0 expressed in the fixed start spinors C0, so
// that the stored errors of all iterations are comparable.
// Test: tests/decks/dft/dft4_* (the non-relativistic limit against the
// program's fitted Kohn-Sham energy in the same functions; Kramers pairs)
// and tests/dft/ks4/spinor_scf_test.cpp (the kernels against dense forms).
#include "dft/ks4/spinor_scf.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/ks4/records.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/one_electron/nuclear_repulsion.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/hermitian_eigen.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/records.hpp"

namespace qv {
namespace {

using cplx = std::complex<double>;
using CMat = std::vector<cplx>;  // column-major
// Length of the ring of stored Fock and error matrices. The records FI and GI are allocated for
// this many packed matrices, and the slot counter in df4_scf wraps at it.
constexpr int kDiisSlots = 8;

// Serves both as the size of a packed triangle and as the offset of column n in it: element (1, 2)
// lies at npacked(2) + 1 = 4. Widening to 64 bits before the product keeps large orders from
// overflowing.
int64_t npacked(int n) { return int64_t{n} * (n + 1) / 2; }

// count and first are in complex elements, 16 bytes each, not in bytes. An empty request reads
// nothing but still returns one element, so that data() points at storage.
CMat read_c(const char* name, int64_t count, int64_t first = 0) {
  CMat v(std::max<int64_t>(count, 1));
  if (count > 0) disk_read(name, 16 * first, v.data(), 16 * count);
  return v;
}
void write_c(const char* name, const CMat& v, int64_t count, int64_t first = 0) {
  if (count > 0) disk_write(name, 16 * first, v.data(), 16 * count);
}

CMat unpack_h(const CMat& P, int n) {
  CMat A(int64_t{n} * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      const cplx x = P[npacked(j) + i];
      A[i + int64_t{n} * j] = x;
      // On the diagonal both writes hit the same element and the conjugate stays, which changes
      // nothing as long as the packed matrix is Hermitian with a real diagonal.
      A[j + int64_t{n} * i] = std::conj(x);
    }
  return A;
}

// op(A) (r x k) times op(B) (k x c), op the conjugate transpose when h is set.
CMat cmul(const CMat& A, bool ha, const CMat& B, bool hb, int r, int k, int c) {
  CMat C(std::max<int64_t>(int64_t{r} * c, 1), cplx(0.0, 0.0));
  // Leading dimensions of A and B as stored: a factor that enters as its conjugate transpose has
  // its rows and columns exchanged in memory.
  const int ra = ha ? k : r, rb = hb ? c : k;
  for (int j = 0; j < c; ++j)
    for (int l = 0; l < k; ++l) {
      const cplx b = hb ? std::conj(B[j + int64_t{rb} * l]) : B[l + int64_t{rb} * j];
      if (b == cplx(0.0, 0.0)) continue;
      cplx* out = C.data() + int64_t{r} * j;
      if (ha)
        for (int i = 0; i < r; ++i) out[i] += std::conj(A[l + int64_t{ra} * i]) * b;
      else
        for (int i = 0; i < r; ++i) out[i] += A[i + int64_t{ra} * l] * b;
    }
  return C;
}

// Packed upper triangle of X Y^H (n x k each), optionally minus Y X^H.
CMat pack_outer(const CMat& X, const CMat& Y, int n, int k, bool commutator) {
  // With commutator set the result is anti-Hermitian, its diagonal purely imaginary, so unpack_h
  // must not be used on it: the lower triangle would need the opposite sign.
  CMat P(std::max<int64_t>(npacked(n), 1), cplx(0.0, 0.0));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      cplx s(0.0, 0.0);
      for (int l = 0; l < k; ++l) {
        s += X[i + int64_t{n} * l] * std::conj(Y[j + int64_t{n} * l]);
        if (commutator) s -= Y[i + int64_t{n} * l] * std::conj(X[j + int64_t{n} * l]);
      }
      P[npacked(j) + i] = s;
    }
  return P;
}

// Real part of the sum of conj(a) b; a single element 3+4i with itself gives 25. On packed
// matrices each off-diagonal pair counts once, so the DIIS norm is that of the stored triangle,
// not of the full matrix.
double real_dot(const CMat& a, const CMat& b, int64_t count) {
  double s = 0.0;
  for (int64_t k = 0; k < count; ++k) s += a[k].real() * b[k].real() + a[k].imag() * b[k].imag();
  return s;
}

// std::complex guarantees the layout (real, imaginary), so the numerical kernels can take the same
// storage as pairs of doubles.
double* as_doubles(CMat& v) { return reinterpret_cast<double*>(v.data()); }

}  // namespace

void df4_Dnn(const char* D, const char* C, int nel, int N2) {
  if (!master) return;
  // Spinors are columns, so the first nel of them are one contiguous read from the start of the
  // record. With nel = 0 the density comes out as zero.
  const CMat c = read_c(C, int64_t{N2} * nel);
  write_c(D, pack_outer(c, c, N2, nel, false), npacked(N2));
}

void df4_Wnn(const char* W, const char* C, const char* e, int nel, int N2) {
  if (!master) return;
  const CMat c = read_c(C, int64_t{N2} * nel);
  std::vector<double> ev(std::max(nel, 1), 0.0);
  if (nel > 0) disk_read(e, 0, ev.data(), 8 * int64_t{nel});
  CMat ce = c;
  // Only one factor of the outer product carries the weight, so each spinor enters once with -e_k:
  // an energy of -0.5 gives the weight +0.5. The sign is the one with which the gradient adds Re
  // tr(W dS).
  for (int k = 0; k < nel; ++k)
    for (int i = 0; i < N2; ++i) ce[i + int64_t{N2} * k] *= -ev[k];
  write_c(W, pack_outer(ce, c, N2, nel, false), npacked(N2));
}

void df4_diag1(const char* F, const char* C, const char* e, int N2) {
  if (!master) return;
  const int64_t NN = int64_t{N2} * N2;
  const CMat c = read_c(C, NN);
  const CMat f = unpack_h(read_c(F, npacked(N2)), N2);
  // No overlap matrix appears because the columns of C are taken as orthonormal over S, which
  // makes this an ordinary Hermitian eigenproblem. The unitary U keeps the rotated C orthonormal
  // for the next call.
  const CMat fp = cmul(c, true, cmul(f, false, c, false, N2, N2, N2), false, N2, N2, N2);
  CMat P(std::max<int64_t>(npacked(N2), 1)), U(std::max<int64_t>(NN, 1));
  for (int j = 0; j < N2; ++j)
    for (int i = 0; i <= j; ++i) P[npacked(j) + i] = fp[i + int64_t{N2} * j];
  std::vector<double> ev(std::max(N2, 1), 0.0);
  cdiagm(as_doubles(P), as_doubles(U), ev.data(), N2);
  write_c(C, cmul(c, false, U, false, N2, N2, N2), NN);
  disk_write(e, 0, ev.data(), 8 * int64_t{N2});
  std::printf("e:\n");
  prmat(ev.data(), N2, 1, 0);
  std::fflush(stdout);
}

void df4_gdiis(const char* G, const char* F, const char* S, const char* C, const char* C0, double* gnorm, int nel,
               int N2, int slot) {
  if (!master) return;
  const CMat c = read_c(C, int64_t{N2} * nel), c0 = read_c(C0, int64_t{N2} * N2);
  const CMat s = unpack_h(read_c(S, npacked(N2)), N2), f = unpack_h(read_c(F, npacked(N2)), N2);
  // With A = C0^H S C_occ and B = C0^H F C_occ, the product A B^H is C0^H S P F C0. The commutator
  // thus needs neither the density matrix nor a product of two full N2 x N2 matrices.
  const CMat A = cmul(c0, true, cmul(s, false, c, false, N2, N2, nel), false, N2, N2, nel);
  const CMat B = cmul(c0, true, cmul(f, false, c, false, N2, N2, nel), false, N2, N2, nel);
  const CMat g = pack_outer(A, B, N2, nel, true);
  *gnorm = std::sqrt(real_dot(g, g, npacked(N2)));
  // Slots lie one after another, counted in packed matrices: for N2 = 4 a matrix has 10 elements,
  // so slot 2 starts at element 20.
  write_c(G, g, npacked(N2), int64_t{slot} * npacked(N2));
}

void df4_fdiis(const char* G, const char* FI, const char* F, int N2, int m) {
  if (!master) return;
  const int64_t g = npacked(N2);
  std::vector<CMat> r(m);
  // The slots are read in record order, not in order of age. That is enough, since the error and
  // the Fock matrix of one iteration share the same slot number.
  for (int k = 0; k < m; ++k) r[k] = read_c(G, g, k * g);
  std::vector<double> B(npacked(m) + 1, 0.0), w(m + 1, 0.0);
  for (int k = 0; k < m; ++k)
    for (int l = 0; l <= k; ++l) B[npacked(k) + l] = real_dot(r[k], r[l], g);
  diiseq(B.data(), w.data(), m);
  std::printf("w:\n");
  prmat(w.data(), 1, m, 0);
  std::fflush(stdout);
  CMat out(std::max<int64_t>(g, 1), cplx(0.0, 0.0));
  for (int k = 0; k < m; ++k) {
    const CMat fk = read_c(FI, g, k * g);
    // The weights are real, so the combination of Hermitian matrices stays Hermitian.
    for (int64_t i = 0; i < g; ++i) out[i] += w[k] * fk[i];
  }
  write_c(F, out, g);
}

void df4_Fnn(const char* F, const char* H, const char* T, const char* S, const char* D, const char* metric,
             double cut, const char* dfit, const char* pfit, const char* atomic, const char* molecule,
             const char* basis_name, const char* fit_name, const char* grid_name, const char* weights,
             const FunctionalDescriptor* functional, double* energy) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* basis = rdbas(1, basis_name, mol);
  BasisBlock* fit = rdbas(1, fit_name, mol);
  const int N2 = 2 * basis->nbf, nf = fit->nbf;
  const int64_t g = npacked(N2);
  // P1 takes the density matrix. P2 carries the one-electron matrix through the whole build and
  // becomes F at the end, so nothing in between may use it as scratch.
  CMat P1(std::max<int64_t>(g, 1), cplx(0.0, 0.0)), P2(std::max<int64_t>(g, 1), cplx(0.0, 0.0));
  std::vector<double> a(std::max(nf, 1), 0.0), b(2 * std::max(nf, 1), 0.0), q(std::max(nf, 1), 0.0);
  std::vector<double> A(npacked(nf) + 1, 0.0);
  // The one-electron matrices are the master's; their timers are collective.
  if (S != nullptr) {
    // The order matters: the three matrices share P2, the attraction is added while it still holds
    // T, and H is what must remain there for the energy and for F.
    S44bbNN(basis, as_doubles(P2), cut);
    if (master) write_c(S, P2, g);
    T44bbNN(basis, as_doubles(P2), cut);
    if (master) write_c(T, P2, g);
    V44bbqNN(as_doubles(P2), basis, mol, cut);
    if (master) write_c(H, P2, g);
  } else if (master) {
    P2 = read_c(H, g);
  }
  if (metric != nullptr) {
    VbbNN(A.data(), fit, -1, 0.0);
    if (master) {
      // The metric is factorised in place, and the record receives the factor, which is what the
      // solves below expect.
      tridec(A.data(), nf);
      disk_write(metric, 0, A.data(), 8 * npacked(nf));
    }
  }
  if (D != nullptr) {
    if (master) {
      P1 = read_c(D, g);
      energy[1] = ctrace(as_doubles(P1), as_doubles(P2), N2);
      std::printf("H=%14.8lf\n", energy[1]);
    }
    V44abbNN(basis, fit, as_doubles(P1), b.data(), 1, cut);
    if (master) {
      disk_read(metric, 0, A.data(), 8 * npacked(nf));
      // Solves for the fit d of the total density, A d = b with b = (a|rho). The Coulomb energy is
      // then half of d . b.
      trislv(A.data(), a.data(), b.data(), nf, 1);
      double ej = 0.0;
      for (int k = 0; k < nf; ++k) ej += a[k] * b[k];
      energy[2] = 0.5 * ej;
      std::printf("J=%14.8lf\n", energy[2]);
      // From here to the doubling below, a is one spin half of the density; the grid routines get
      // it twice, as alpha and as beta.
      for (double& x : a) x *= 0.5;
      disk_read(atomic, 0, q.data(), 8 * int64_t{nf});
    }
    GridBlock* grid = rdgrid(1, grid_name);
    gridKa(mol, fit, grid, a.data(), a.data(), q.data(), *functional, 1, 1);
    // Sized only after gridKa, which rebuilds the grid on the current density, so that the number
    // of points is the one the weights belong to.
    std::vector<double> W(std::max(grid->ngrid[0], 1), 0.0);
    if (master) {
      std::printf(" grid: %8d\n", grid->ngrid[0]);
      std::fflush(stdout);
      wrgrid(grid_name, grid);
    }
    gridWa(mol, fit, grid, W.data(), nullptr, q.data(), 1);
    if (master) disk_write(weights, 0, W.data(), 8 * int64_t{grid->ngrid[0]});
    double ee[3] = {0.0, 0.0, 0.0};
    // The Coulomb right-hand side in b is spent by now, so b takes the potential vectors of the
    // two spin halves, nf entries each. Only the first is used further on, the halves being equal.
    gridVa(mol, fit, grid, W.data(), a.data(), a.data(), b.data(), b.data() + nf, ee, *functional, 1, 1, 1);
    arena_free(grid);
    if (master) {
      energy[3] = ee[0];
      energy[4] = ee[1] + ee[2];
      energy[5] = Enn(nullptr, nullptr, mol->xyz, mol->charge, mol->natom);
      energy[0] = energy[1] + energy[2] + energy[3] + energy[4] + energy[5];
      std::printf("E=%14.8lf\n", energy[0]);
      std::fflush(stdout);
      // In-place solve, giving A^-1 v_xc.
      trislv(A.data(), b.data(), b.data(), nf, 1);
      for (int k = 0; k < nf; ++k) {
        // Restores the total density before it is added to the potential: a coefficient of 0.8
        // went to the grid as 0.4 and is 0.8 again here. Adding the halved value would lose half
        // of the Coulomb potential.
        a[k] *= 2.0;
        b[k] += a[k];
      }
      disk_write(dfit, 0, a.data(), 8 * int64_t{nf});
      disk_write(pfit, 0, b.data(), 8 * int64_t{nf});
    }
  } else if (master) {
    // Without a density the potential comes from the record, which must therefore hold a fit of nf
    // coefficients already.
    disk_read(pfit, 0, b.data(), 8 * int64_t{nf});
  }
  V44bbaNN(basis, fit, as_doubles(P2), b.data(), 1, cut);
  if (master) write_c(F, P2, g);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
}

bool df4_scf(const char* molecule, const char* basis, const char* fitbasis, const char* C, const char* e,
             const char* D, double cut, double conv, const char* W, const char* dfit, const char* pfit,
             const FunctionalDescriptor& functional, int nel, int N2, int maxit) {
  const int64_t g = npacked(N2), NN = int64_t{N2} * N2;
  if (master) {
    // The records each build rewrites exist before the work records, which
    // are freed from the top of the store at the end.
    const int nf = disk_read_int32(ks4::kNfit);
    disk_alloc(ks4::kInvA, 8 * npacked(nf));
    disk_alloc(dfit, 8 * int64_t{nf});
    disk_alloc(ks4::kEnergy, 8);
    disk_alloc(D, 16 * g);
    disk_alloc(W, 16 * g);
    // The release loop at the end names the work records in the reverse of this order; a new one
    // belongs in both places.
    for (const char* name : {ks4::kDf4S, ks4::kDf4T, ks4::kDf4H, ks4::kDf4F}) disk_alloc(name, 16 * g);
    disk_alloc(ks4::kDf4C0, 16 * NN);
    disk_alloc(ks4::kDf4FI, 16 * kDiisSlots * g);
    disk_alloc(ks4::kDf4GI, 16 * kDiisSlots * g);
  }
  double energy[6] = {0, 0, 0, 0, 0, 0};
  // This call provides S, T and H for all later builds. It has no density and so reads pfit, which
  // is not allocated here: the caller must have stored a start potential in it.
  df4_Fnn(ks4::kDf4F, ks4::kDf4H, ks4::kDf4T, ks4::kDf4S, nullptr, nullptr, cut, nullptr, pfit, ks4::kAtomicD,
          molecule, basis, fitbasis, nullptr, nullptr, nullptr, nullptr);
  // Must precede the first df4_diag1, which overwrites C. All stored errors refer to this one
  // copy.
  if (master) disk_copy(ks4::kDf4C0, C, 0, 0, 16 * NN);
  // slot is the next slot to write, m the number of slots filled so far.
  int slot = 0, m = 0, converged = 0;
  for (int it = 0; it < maxit; ++it) {
    df4_Dnn(D, C, nel, N2);
    df4_Fnn(ks4::kDf4F, ks4::kDf4H, ks4::kDf4T, nullptr, D, ks4::kInvA, cut, dfit, pfit, ks4::kAtomicD, molecule,
            basis, fitbasis, ks4::kGrid, ks4::kGridW, &functional, energy);
    if (m < kDiisSlots) ++m;
    // Keeps the Fock matrix as built; df4_fdiis later overwrites F with the extrapolated one.
    if (master) disk_copy(ks4::kDf4FI, ks4::kDf4F, 16 * slot * g, 0, 16 * g);
    double gnorm = 0.0;
    df4_gdiis(ks4::kDf4GI, ks4::kDf4F, ks4::kDf4S, C, ks4::kDf4C0, &gnorm, nel, N2, slot);
    if (master) {
      disk_write(ks4::kEnergy, 0, &energy[0], sizeof energy[0]);
      std::printf(" It=%2d: E=%22.15e g=%8.1e\n", it, energy[0], gnorm);
      std::fflush(stdout);
    }
    // The flag was set in the previous pass, after C had been rotated. Leaving here, after the new
    // build but before another rotation, keeps D, the fits and the energy consistent with C.
    if (converged != 0) break;
    // At the limit the records hold the last build, whose spinors are those
    // of its density; a gradient within the threshold there has converged.
    if (it == maxit - 1) {
      if (master) {
        converged = conv >= gnorm ? 1 : 0;
        std::printf(converged != 0 ? " converged!\n" : " no convergence!\n");
        std::fflush(stdout);
        // The dispatcher passes no energy of an unconverged SCF on as a result.
        if (disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, converged != 0 ? 1 : 0);
      }
      mpi_message(&converged, 1, kMsgInt32, 0, 'b');
      break;
    }
    df4_fdiis(ks4::kDf4GI, ks4::kDf4FI, ks4::kDf4F, N2, m);
    // After slot 7 comes slot 0, so the ninth iteration replaces the matrices of the first.
    slot = slot + 1 < kDiisSlots ? slot + 1 : 0;
    df4_diag1(ks4::kDf4F, C, e, N2);
    if (master) {
      // gnorm belongs to the density built in this pass, not to the spinors just rotated, hence
      // the further build. A norm that is not a number fails the comparison and does not count as
      // converged.
      converged = conv >= gnorm ? 1 : 0;
      if (converged != 0) {
        std::printf(" converged!\n");
        std::fflush(stdout);
      }
    }
    // Only the master knows gnorm, and every process must leave the loop in the same pass, since
    // the builds are collective.
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  }
  df4_Wnn(W, C, e, nel, N2);
  if (master) {
    // The final spinors, in the file the four-component start reads back.
    char path[rec::kNameBytes] = {};
    disk_read(rec::kScfSave, 0, path, sizeof path);
    // Guarantees termination even if the stored name fills the whole record.
    path[sizeof path - 1] = '\0';
    saveC4nn(path, C, e, N2);
  }
  if (master)
    for (const char* name : {ks4::kDf4GI, ks4::kDf4FI, ks4::kDf4C0, ks4::kDf4F, ks4::kDf4H, ks4::kDf4T, ks4::kDf4S})
      disk_free(name);
  return converged != 0;
}

}  // namespace qv
