// Dynamic polarisabilities. With b = (mu; mu) the dipole vo blocks, the
// solutions x = (X; Y) of M x = -b for each field direction, where M (X; Y)
// = (G + (d + w) X; G + (d - w) Y) and G the vo block of the response of
// the density 1/2 (C_v Z C_o^T + C_o Z^T C_v^T), Z = X + Y, give
//   alpha_ij = -2 (X_i + Y_i) . mu_j  (the polarisability, positive),
//   B_ij = 2 (X_i - Y_i) . h_j        (h the London-orbital field derivative),
//   Q_iq = -2 (X_i + Y_i) . q_q       (q the second moments).
// The uncoupled limit reads alpha = 4 sum mu_ia^2 d_ia / (d_ia^2 - w^2).
// At w = 0, X = Y and B vanishes.
// Tests: tests/decks/dft/polariz_*.in (the static tensor against the
// analytic Hessian's, the dynamic one against the sum over the TDDFT states).
#include "dft/tddft/polarizability.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "correlation/kernels/linear_subspace.hpp"
#include "dft/tddft/records.hpp"
#include "dft/tddft/xc_response.hpp"
#include "integrals/one_electron/nuclear_attraction.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

constexpr const char* kTimePolariz = "Dynamic Polarizabilities";
constexpr int kMaxTrial = 120;  // trial vectors the records hold
constexpr int kLastGrow = 116;  // the subspace grows while K <= this

// C_v^T M C_o (nv x no) for a packed M of the given storage code; every process.
void vo_block(const double* M, int code, const double* C, double* out, double* T, int n, int no) {
  multiply(M, C, T, n, n, no, 1.0, 0.0, code, kStoreFull, kStoreFull);
  // The virtual columns start n no doubles into C, since the occupied orbitals come first. Off the
  // master C is empty, so no offset is taken there. The nv x no result, stored by columns, puts
  // pair (i, a) at i nv + a, the layout the other routines index by.
  multiply(master ? C + int64_t{n} * no : nullptr, T, out, n - no, n, no, 1.0, 0.0, kStoreTransposed, kStoreFull,
           kStoreFull);
}

// The vo vector written twice (X and Y halves) at slot k of a record, or
// once at slot k of single vectors.
void put_vo(const char* record, int k, const double* v, int64_t nvo, int twice) {
  if (twice == 0) {
    disk_write(record, 8 * nvo * k, v, 8 * nvo);
    return;
  }
  // With nvo = 10, slot 2 starts at element 40 and its second half at 50. Equal halves let pol_xy
  // form (X + Y) . v or (X - Y) . v from the same kind of record by its sign alone.
  disk_write(record, 8 * 2 * nvo * k, v, 8 * nvo);
  disk_write(record, 8 * (2 * nvo * k + nvo), v, 8 * nvo);
}

// Master: the n x n orbitals of a record (empty elsewhere).
std::vector<double> read_orbitals(const char* record, int n) {
  std::vector<double> C(master ? int64_t{n} * n : 0);
  if (master) disk_read(record, 0, C.data(), 8 * int64_t{n} * n);
  return C;
}

}  // namespace

// The nine integral matrices share one buffer, dipoles in the first 3 p and second moments behind
// them, and are then transformed one by one through the same scratch. The target record and slot
// follow from k alone, so the fill order of M must not change.
void pol_Yvo(const char* molecule, const char* basis, const char* Ca, const char* dipoles, const char* moments, int no,
             double cut, int twice) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int n = bas->nbf;
  const int64_t nvo = int64_t{no} * (n - no), p = packed_size(n);
  const std::vector<double> C = read_orbitals(Ca, n);
  std::vector<double> M(9 * p + 1, 0.0), T(master ? int64_t{n} * no : 0), v(master ? nvo : 0);
  SbbrNN(M.data(), bas, cut);
  SbbrrNN(bas, M.data() + 3 * p, cut);
  // Matrix k = 4 is yy: k - 3 = 1 selects slot 2. Polariz labels its printed components in this
  // slot order through kPair, so the two tables have to change together.
  constexpr int kQuadrupoleSlot[6] = {0, 2, 5, 1, 3, 4};
  for (int k = 0; k < 9; ++k) {
    vo_block(master ? M.data() + k * p : nullptr, kStorePacked, C.data(), v.data(), T.data(), n, no);
    if (master) {
      if (k < 3)
        put_vo(dipoles, k, v.data(), nvo, twice);
      else
        put_vo(moments, kQuadrupoleSlot[k - 3], v.data(), nvo, twice);
    }
  }
  arena_free(bas);
  arena_free(mol);
}

void DFF1mag(const char* molecule, const char* basis, const char* fit_basis, const char* SB, const char* FB,
             const char* FBb, double cut, const char* fa, const char* fb) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  BasisBlock* fit = rdbas(1, fit_basis, mol);
  const int64_t p = packed_size(bas->nbf), t = fit->nbf;
  std::vector<double> S(3 * p + 1, 0.0), F(3 * p + 1, 0.0), f(master ? t : 0);
  SbbhNN(S.data(), bas, cut);
  TbbhNN(F.data(), bas, cut);
  VbbqhNN(F.data(), bas, mol, cut);
  // The copy is taken while F holds only the kinetic and nuclear terms, which both spins share.
  // Taken after the next VbbahNN, it would carry alpha's fitted potential into beta's matrix too.
  std::vector<double> Fb(FBb != nullptr ? F : std::vector<double>{});
  if (master) disk_read(fa, 0, f.data(), 8 * t);
  VbbahNN(F.data(), f.data(), bas, fit, 1, cut);
  if (FBb != nullptr) {
    if (master) disk_read(fb, 0, f.data(), 8 * t);
    VbbahNN(Fb.data(), f.data(), bas, fit, 1, cut);
  }
  if (master) {
    disk_write(SB, 0, S.data(), 8 * 3 * p);
    disk_write(FB, 0, F.data(), 8 * 3 * p);
    if (FBb != nullptr) disk_write(FBb, 0, Fb.data(), 8 * 3 * p);
  }
  arena_free(fit);
  arena_free(bas);
  arena_free(mol);
}

void pol_Hvo(const char* SB, const char* FB, const char* Ca, const char* ea, const char* out, int no, int n,
             int twice) {
  const int nv = n - no;
  const int64_t nvo = int64_t{no} * nv, p = packed_size(n);
  const std::vector<double> C = read_orbitals(Ca, n);
  std::vector<double> e(master ? n : 0), S(master ? 3 * p : 0), F(master ? 3 * p : 0);
  if (master) {
    disk_read(ea, 0, e.data(), 8 * int64_t{n});
    disk_read(SB, 0, S.data(), 8 * 3 * p);
    disk_read(FB, 0, F.data(), 8 * 3 * p);
  }
  std::vector<double> T(master ? int64_t{n} * no : 0), v(master ? nvo : 0), s(master ? nvo : 0);
  for (int k = 0; k < 3; ++k) {
    // The field derivatives are antisymmetric, so the packed triangle has to be expanded with a
    // sign change across the diagonal, unlike the dipoles' kStorePacked. Both calls may share T as
    // scratch, but s and v must be separate because the next step combines them.
    vo_block(master ? S.data() + k * p : nullptr, kStoreAnti, C.data(), s.data(), T.data(), n, no);
    vo_block(master ? F.data() + k * p : nullptr, kStoreAnti, C.data(), v.data(), T.data(), n, no);
    if (master) {
      // Column i is scaled by its own occupied energy and no virtual energy enters: F = 0.30, S =
      // 0.10 and e_i = -0.5 give 0.35.
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) v[int64_t{i} * nv + a] -= s[int64_t{i} * nv + a] * e[i];
      put_vo(out, k, v.data(), nvo, twice);
    }
  }
}

// Vectors are read at K + j but densities written at j, because D1 has room for one batch of three
// matrices while XK holds the whole subspace. pol_F1 pairs them up again with the same j, K and m.
void pol_D1(const char* D1, const char* Ca, const char* XK, int n, int no, int K, int m) {
  const int nv = n - no;
  const int64_t nvo = int64_t{no} * nv, p = packed_size(n), L = 2 * nvo;
  const std::vector<double> C = read_orbitals(Ca, n);
  std::vector<double> x(master ? L : 0), Pm(master ? int64_t{n} * no : 0), D(master ? p : 0);
  for (int j = 0; j < m; ++j) {
    if (master) {
      disk_read(XK, 8 * L * (K + j), x.data(), 8 * L);
      for (int64_t q = 0; q < nvo; ++q) x[q] = 0.5 * (x[q] + x[nvo + q]);
    }
    multiply(master ? C.data() + int64_t{n} * no : nullptr, x.data(), Pm.data(), n, nv, no, 1.0, 0.0, kStoreFull,
             kStoreFull, kStoreFull);
    // The first product overwrites D (factor 0.0) and the second adds its transpose (factor 1.0),
    // so their order is fixed. Only the sum is symmetric and fits one packed triangle.
    multiply(Pm.data(), C.data(), D.data(), n, no, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    multiply(C.data(), Pm.data(), D.data(), n, no, n, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
    if (master) disk_write(D1, 8 * p * j, D.data(), 8 * p);
  }
}

void pol_F1(const char* F1, const char* Ca, const char* ea, const char* XK, const char* YK, int n, double w, int no,
            int K, int m) {
  const int nv = n - no;
  const int64_t nvo = int64_t{no} * nv, p = packed_size(n), L = 2 * nvo;
  const std::vector<double> C = read_orbitals(Ca, n);
  std::vector<double> e(master ? n : 0);
  if (master) disk_read(ea, 0, e.data(), 8 * int64_t{n});
  std::vector<double> x(master ? L : 0), Pm(master ? int64_t{n} * no : 0), F(master ? p : 0), G(master ? nvo : 0);
  for (int j = 0; j < m; ++j) {
    if (master) {
      disk_read(F1, 8 * p * j, F.data(), 8 * p);
      disk_read(XK, 8 * L * (K + j), x.data(), 8 * L);
    }
    // The density behind this response matrix depends on X + Y alone, so one block G serves both
    // halves of the trial vector.
    vo_block(F.data(), kStorePacked, C.data(), G.data(), Pm.data(), n, no);
    if (master) {
      std::vector<double> y(L);
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) {
          const int64_t q = int64_t{i} * nv + a;
          const double d = e[no + a] - e[i];
          // The frequency enters the product only in these two factors: d = 0.5 and w = 0.1 scale
          // X by 0.6 and Y by 0.4. Once w exceeds a gap d, the second factor is negative, so a
          // solver cannot count on a positive definite matrix.
          y[q] = G[q] + (d + w) * x[q];
          y[nvo + q] = G[q] + (d - w) * x[nvo + q];
        }
      disk_write(YK, 8 * L * (K + j), y.data(), 8 * L);
    }
  }
}

// The property record must hold each vector in both halves (twice = 1 in pol_Yvo and pol_Hvo), as
// the second half is multiplied with Y. The solution index runs fastest in out: with ns = 3,
// solution 1 and property 2 land at 7.
void pol_xy(const char* solutions, const char* properties, double* out, int nv, int no, double sign, int ns, int nq) {
  if (!master) return;
  const int64_t nvo = int64_t{no} * nv, L = 2 * nvo;
  std::vector<double> X(ns * L), V(nq * L);
  disk_read(solutions, 0, X.data(), 8 * ns * L);
  disk_read(properties, 0, V.data(), 8 * nq * L);
  for (int q = 0; q < nq; ++q)
    for (int i = 0; i < ns; ++i) {
      double s = 0.0;
      for (int64_t t = 0; t < nvo; ++t) s += X[i * L + t] * V[q * L + t] + sign * X[i * L + nvo + t] * V[q * L + nvo + t];
      out[ns * q + i] = 2.0 * s;
    }
}

void Polariz(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
             const double* wave, int nwave) {
  if (nwave <= 0) return;
  const int n = scf.nbf, no = scf.na, nv = n - no;
  const int64_t nvo = int64_t{no} * nv, p = packed_size(n);
  double thr = scf.convergence[0];
  const double cut = scf.cutoffs[0], shift = scf.fit_cutoffs[0];
  const int invert = scf.invert;
  if (nvo <= 0) stopf(" task POLARIZABILITY: no occupied-virtual pair (N=%d, Na=%d)\n", n, no);
  if (master) {
    std::printf("\n Analytic Evaluation of Dynamic Polarizabilities\n");
    std::fflush(stdout);
  }
  timer(kTimePolariz, '0');
  timer(kTimePolariz, '-');
  if (master) {
    disk_alloc(pol::kYvo, 8 * 6 * nvo);
    disk_alloc(pol::kXvo, 8 * 6 * nvo);
    disk_alloc(pol::kHvo, 8 * 6 * nvo);
    disk_alloc(pol::kQvo, 8 * 12 * nvo);
    disk_alloc(pol::kAvo, 8 * 2 * nvo);
    disk_alloc(pol::kXK, 8 * kMaxTrial * 2 * nvo);
    disk_alloc(pol::kYK, 8 * kMaxTrial * 2 * nvo);
    disk_alloc(pol::kH, 8 * kMaxTrial * kMaxTrial);
    disk_alloc(pol::kXY, 8 * kMaxTrial * 3);
    disk_alloc(pol::kD1, 8 * 3 * p);
    disk_alloc(pol::kF1, 8 * 3 * p);
  }
  // Right-hand sides: dipoles, second moments (packed order), the London
  // field derivatives h = C_v^T F^B C_o - (C_v^T S^B C_o) e_o.
  pol_Yvo(r.molecule, r.basis, r.Ca, pol::kYvo, pol::kQvo, no, cut, 1);
  // D1 and F1 are borrowed for the London matrices here. pol_Hvo has to consume them before the
  // frequency loop overwrites both with densities and response matrices.
  DFF1mag(r.molecule, r.basis, r.fit, pol::kD1, pol::kF1, nullptr, cut, r.fa, nullptr);
  pol_Hvo(pol::kD1, pol::kF1, r.Ca, r.ea, pol::kHvo, no, n, 1);
  if (master) {
    // The nvo values are copied to the second half because X and Y run over the same pairs. No
    // frequency goes in, so one record serves the whole loop.
    scfAvo(pol::kAvo, nullptr, r.ea, r.ea, 0, n, 0.01, no, no, 1, 0);
    std::vector<double> a(nvo);
    disk_read(pol::kAvo, 0, a.data(), 8 * nvo);
    disk_write(pol::kAvo, 8 * nvo, a.data(), 8 * nvo);
  }
  const XcResponseRecords xr{r.molecule, r.basis, r.fit, r.grid, r.invA, r.da, r.db, r.grid_w};
  const int64_t L = 2 * nvo;
  for (int k = 0; k < nwave; ++k) {
    const double w = wave[k];
    if (master) {
      std::printf("\n Polarizabilities for frequency=%10.8lf au:\n", w);
      std::fflush(stdout);
    }
    // Each frequency starts from an empty subspace, because the products in YK contain w and
    // cannot be carried over. The first LinEq1 call has to supply the starting vectors, as the
    // loop below runs only for m > 0.
    int K = 0, m = 0;
    double xn[3] = {0, 0, 0}, g[3] = {0, 0, 0};
    LinEq1(pol::kXvo, pol::kYvo, pol::kXK, pol::kYK, pol::kAvo, pol::kH, pol::kXY, xn, g, &thr, nullptr, &K, &m, 3,
           static_cast<int>(L));
    // Each round takes the m newest vectors through density, response matrix and product, in that
    // order, before LinEq1 uses the products. Every process evaluates this condition, so K and m
    // must agree everywhere or the collective calls would not match.
    while (K <= kLastGrow && m > 0) {
      pol_D1(pol::kD1, r.Ca, pol::kXK, n, no, K, m);
      FD1DFa(xr, pol::kF1, pol::kF1, cut, shift, pol::kD1, pol::kD1, nullptr, nullptr, nullptr, nullptr, functional,
             invert, 0, 1, m, 1);
      pol_F1(pol::kF1, r.Ca, r.ea, pol::kXK, pol::kYK, n, w, no, K, m);
      LinEq1(pol::kXvo, pol::kYvo, pol::kXK, pol::kYK, pol::kAvo, pol::kH, pol::kXY, xn, g, &thr, nullptr, &K, &m, 3,
             static_cast<int>(L));
      if (master) {
        std::printf(" K=%2d: g=%12.10lf,%12.10lf,%12.10lf\n", K, g[0], g[1], g[2]);
        std::fflush(stdout);
      }
    }
    if (!master) continue;
    // A positive m means that the loop ended on the limit for K with vectors still to treat, not
    // on convergence.
    if (m > 0) {
      std::printf(" frequency %10.8lf au: no convergence!\n", w);
      stop_at_limit("polarizability response", K, "vectors", nullptr, nullptr);
    }
    // out[3 q + i] from solution i and property vector q; alpha and Q
    // carry the sign of the field's energy -mu . F.
    double A[9], B[9], Q[18];
    pol_xy(pol::kXvo, pol::kYvo, A, nv, no, 1.0, 3, 3);
    // With sign -1 the equal halves of the magnetic record give (X - Y) . h. This tensor keeps its
    // sign below, unlike A and Q.
    pol_xy(pol::kXvo, pol::kHvo, B, nv, no, -1.0, 3, 3);
    pol_xy(pol::kXvo, pol::kQvo, Q, nv, no, 1.0, 3, 6);
    // An uncoupled pair with mu = 1, d = 0.5 and w = 0.3 has X = -1 / 0.8 = -1.25 and Y = -1 / 0.2
    // = -5, so pol_xy returns -12.5 and alpha becomes 12.5, equal to 4 mu^2 d / (d^2 - w^2).
    for (double& x : A) x = -x;
    for (double& x : Q) x = -x;
    // A[3 j + i]: field i, dipole j; packed lower triangle of the symmetric tensor.
    double out[33];
    // A[1] (field y, dipole x) and A[3] (field x, dipole y) agree only as far as the solutions are
    // converged, so each such pair is averaged. The record and the eigenvalues use the averages,
    // while the printed tensor shows the raw values.
    const double packedA[6] = {A[0], 0.5 * (A[1] + A[3]), A[4], 0.5 * (A[2] + A[6]), 0.5 * (A[5] + A[7]), A[8]};
    std::memcpy(out, packedA, sizeof packedA);
    std::memcpy(out + 6, B, sizeof B);
    std::memcpy(out + 15, Q, sizeof Q);
    disk_write(rec::kPolarizability, 8 * 33 * int64_t{k}, out, sizeof out);
    auto a = [&](const double* T, int i, int j) { return T[3 * j + i]; };
    std::printf("\n Electric Dipole - Electric Dipole:\n axx=%14.8lf axy=%14.8lf axz=%14.8lf\n ayx=%14.8lf ayy=%14.8lf"
                " ayz=%14.8lf\n azx=%14.8lf azy=%14.8lf azz=%14.8lf\n",
                a(A, 0, 0), a(A, 0, 1), a(A, 0, 2), a(A, 1, 0), a(A, 1, 1), a(A, 1, 2), a(A, 2, 0), a(A, 2, 1),
                a(A, 2, 2));
    double S[6];
    std::memcpy(S, packedA, sizeof S);
    double Vec[9], ev[3];
    jacdiag(S, Vec, ev, 3, 0);
    std::printf(" eigenvalues:\n     %14.8lf     %14.8lf     %14.8lf\n", ev[0], ev[1], ev[2]);
    std::printf("\n Electric Dipole - Magnetic Dipole:\n axx=%14.8lf axy=%14.8lf axz=%14.8lf\n ayx=%14.8lf ayy=%14.8lf"
                " ayz=%14.8lf\n azx=%14.8lf azy=%14.8lf azz=%14.8lf\n",
                a(B, 0, 0), a(B, 0, 1), a(B, 0, 2), a(B, 1, 0), a(B, 1, 1), a(B, 1, 2), a(B, 2, 0), a(B, 2, 1),
                a(B, 2, 2));
    std::printf("\n Electric Dipole - Electric Quadrupole:\n");
    const char* axis = "xyz";
    constexpr const char* kPair[6] = {"xx", "xy", "yy", "xz", "yz", "zz"};
    // The line breaks after q = 0, 2 and 5 print each field direction as a lower triangle: xx,
    // then xy yy, then xz yz zz.
    for (int i = 0; i < 3; ++i)
      for (int q = 0; q < 6; ++q)
        std::printf(" a%c%s=%14.8lf%s", axis[i], kPair[q], Q[3 * q + i], q == 0 || q == 2 || q == 5 ? "\n" : "");
    std::fflush(stdout);
  }
  // The names run in the exact reverse of the allocations above, so a new record has to be added
  // at the matching place in both.
  if (master)
    for (const char* name : {pol::kF1, pol::kD1, pol::kXY, pol::kH, pol::kYK, pol::kXK, pol::kAvo, pol::kQvo, pol::kHvo,
                             pol::kXvo, pol::kYvo})
      disk_free(name);
  timer(kTimePolariz, '+');
  timer(kTimePolariz, 'r');
}

}  // namespace qv
