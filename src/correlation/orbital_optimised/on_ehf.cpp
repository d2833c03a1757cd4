// Open-shell Hartree-Fock by orbital rotation (on_ehf.hpp). With the beta
// density Db of the doubly occupied orbitals and Da = Db + Cs Cs^T,
// Fa = H + J(Da) + J(Db) - K(Da), Fb = H + J(Da) + J(Db) - K(Db) and
// E = 1/2 sum (H + Fa) Da + 1/2 sum (H + Fb) Db. The Hessian product is
// symmetric between the blocks (the coupling terms enter both ways with the
// same coefficients); its Newton equations are solved by conjugate
// directions preconditioned with the averaged Fock diagonals.
// Tests: tests/decks/correlation/ao_bench_rohf_* (the program's own
// restricted open-shell SCF, from far and from converged orbitals).
#include "correlation/orbital_optimised/on_ehf.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

using I = int64_t;

// These bounds are handled differently. Running out of the 64 outer iterations ends the run in
// on_EHF, while running out of the 32 inner passes just means the step gathered so far is taken.
// kGradient applies to the norm over the three rotation blocks together.
constexpr int kIterations = 64;
constexpr int kPasses = 32;
constexpr double kGradient = 1e-10;

// The counts are held as 64-bit so that products such as n^4 are not formed in int. With N = 7, Nd
// = 2, Ns = 1 there are v = 4 virtuals, giving blocks ds = 2, dv = 8, sv = 4 and a rotation vector
// of 14 elements.
struct Shells {
  I n, d, s, v;
  Shells(int N, int Nd, int Ns) : n(N), d(Nd), s(Ns), v(I{N} - Nd - Ns) {}
  I ds() const { return d * s; }
  I dv() const { return d * v; }
  I sv() const { return s * v; }
  I all() const { return ds() + dv() + sv(); }
};

// Da, Db, Fa, Fb of the orbitals C (N^2 each).
void spin_fock(const double* H, const double* V, const double* C, double* Da, double* Db, double* Fa, double* Fb,
               const Shells& k) {
  const int N = int(k.n);
  const I n2 = k.n * k.n;
  // Orbitals are stored one after another, so the first d * n numbers are the doubly occupied ones
  // and the singly occupied ones start at C + d * n.
  mulmm(C, C, Db, N, int(k.d), N, 1.0, 0.0, 1, -1, 1);
  for (I x = 0; x < n2; ++x) Da[x] = Db[x];
  if (k.s > 0) mulmm(C + k.d * k.n, C + k.d * k.n, Da, N, int(k.s), N, 1.0, 1.0, 1, -1, 1);
  for (I x = 0; x < n2; ++x) Fa[x] = H[x];
  rnci_FJ(Fa, Da, V, N, 1.0);
  rnci_FJ(Fa, Db, V, N, 1.0);
  // Both spins share H and the Coulomb terms of both densities, so these are built once in Fa. The
  // copy has to come before the exchange calls, or Fb would also carry the alpha exchange.
  for (I x = 0; x < n2; ++x) Fb[x] = Fa[x];
  rnci_FK(Fa, Da, V, N, 1.0);
  rnci_FK(Fb, Db, V, N, 1.0);
}

// out[i][j] (i < ni, j < nj) = sum_k A[i][k] X[k][j] (A ni x nk, X nk x nj).
void left(double* out, const double* A, const double* X, I ni, I nk, I nj, double f) {
  // The products are added to out, scaled by f. Callers therefore fill out first, and can stack
  // several terms on it.
  for (I i = 0; i < ni; ++i)
    for (I k = 0; k < nk; ++k) {
      const double a = f * A[i * nk + k];
      if (a == 0.0) continue;
      for (I j = 0; j < nj; ++j) out[i * nj + j] += a * X[k * nj + j];
    }
}

// out[i][j] += f sum_k X[i][k] B[j][k] (X ni x nk, B nj x nk).
void right(double* out, const double* X, const double* B, I ni, I nk, I nj, double f) {
  // The summed index is the second one of both factors, so B enters transposed. This lets an
  // [s][v] block turn a [d][v] vector into a [d][s] result without a transposed copy.
  for (I i = 0; i < ni; ++i)
    for (I j = 0; j < nj; ++j) {
      double s = 0.0;
      for (I k = 0; k < nk; ++k) s += X[i * nk + k] * B[j * nk + k];
      out[i * nj + j] += f * s;
    }
}

// Gives the norms of the ds, dv and sv blocks, then the norm of the whole vector. on_EHF uses it
// both for the gradient and for the residual of the Newton equations, which share this layout.
void norms(const double* g, const Shells& k, double out[4]) {
  out[0] = std::sqrt(dotseq(g, g, k.ds()));
  out[1] = std::sqrt(dotseq(g + k.ds(), g + k.ds(), k.dv()));
  out[2] = std::sqrt(dotseq(g + k.ds() + k.dv(), g + k.ds() + k.dv(), k.sv()));
  out[3] = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
}

// The orbitals of one class made the eigenvectors of its Fock block.
void canonical(double* C, double* e, const double* Fblock, double* packed, int N, int n) {
  if (n <= 0) return;
  // The square copy sits behind the packed triangle, so the work space must hold n(n+1)/2 + n^2
  // numbers. That never exceeds 2 N^2 for n <= N: n = N = 4 needs 10 + 16 = 26 of 32.
  double* full = packed + I{n} * (n + 1) / 2;
  for (I x = 0; x < I{n} * n; ++x) full[x] = Fblock[x];
  submat(packed, full, n, n, 0, 0, 0, n, n, 0);
  // The orbitals are rotated along with the diagonalisation. Mixing orbitals inside one class
  // leaves both densities, and so the energy, unchanged.
  jacdiag(packed, C, e, n, N);
}

}  // namespace

void on_G_HF(double* E, double* g_ds, double* g_dv, double* g_sv, double* Fdd, double* Fss, double* Fvv,
             const double* H, const double* V, const double* C, int N, int Nd, int Ns) {
  const Shells k(N, Nd, Ns);
  const I n2 = k.n * k.n;
  const int Nv = int(k.v);
  double* Da = arena_alloc<double>(5 * n2);
  double* Db = Da + n2;
  double* Fa = Db + n2;
  double* Fb = Fa + n2;
  double* Fm = Fb + n2;
  spin_fock(H, V, C, Da, Db, Fa, Fb, k);
  double e = 0.0;
  // F already contains H, so half of H + F is H plus half of the two-electron part, which counts
  // each electron pair once.
  for (I x = 0; x < n2; ++x) e += 0.5 * ((H[x] + Fa[x]) * Da[x] + (H[x] + Fb[x]) * Db[x]);
  *E = e;
  const double* Cd = C;
  const double* Cs = C + k.d * k.n;
  const double* Cv = Cs + k.s * k.n;
  for (I x = 0; x < n2; ++x) Fm[x] = 0.5 * (Fa[x] + Fb[x]);
  // Which spin enters follows from the occupations. A ds rotation leaves the alpha density alone
  // because both classes are occupied there, so Fb remains; an sv rotation mixes two classes empty
  // in beta, so Fa remains; a dv rotation changes both spins. The second dv call passes 1 as its
  // last argument to add Fb to the Fa part.
  rnci_Fij(g_ds, Fb, Cs, Cd, N, Ns, Nd, 0);
  rnci_Fij(g_dv, Fa, Cv, Cd, N, Nv, Nd, 0);
  rnci_Fij(g_dv, Fb, Cv, Cd, N, Nv, Nd, 1);
  rnci_Fij(g_sv, Fa, Cv, Cs, N, Nv, Ns, 0);
  // The averaged blocks do not enter the gradient. on_EHF uses them as the preconditioner and, at
  // convergence, to define the canonical orbitals.
  rnci_Fij(Fdd, Fm, Cd, Cd, N, Nd, Nd, 0);
  rnci_Fij(Fss, Fm, Cs, Cs, N, Ns, Ns, 0);
  rnci_Fij(Fvv, Fm, Cv, Cv, N, Nv, Nv, 0);
  // The other matrices point into the block that starts at Da, so this one call releases them
  // together.
  arena_free(Da);
}

void on_GX_HF(double* Y_ds, double* Y_dv, double* Y_sv, const double* X_ds, const double* X_dv, const double* X_sv,
              const double* H, const double* V, const double* C, int N, int Nd, int Ns) {
  const Shells k(N, Nd, Ns);
  const I n = k.n, n2 = n * n, d = k.d, s = k.s, v = k.v;
  const int Nv = int(v);
  // Ten AO matrices, then the MO blocks of both spins.
  const I blocks = 2 * (d * d + s * s + v * v + d * s + d * v + s * v) + d * s + d * v + s * v;
  double* Da = arena_alloc<double>(10 * n2 + blocks + 1);
  double* Db = Da + n2;
  double* Fa = Db + n2;
  double* Fb = Fa + n2;
  double* dC = Fb + n2;
  double* dDa = dC + n2;
  double* dDb = dDa + n2;
  double* dFa = dDb + n2;
  double* dFb = dFa + n2;
  double* dFs = dFb + n2;
  double* p = dFs + n2;
  // Hands out consecutive pieces of the block. The sizes taken below must add up to blocks, so a
  // new array needs its size added there as well.
  auto take = [&p](I size) {
    double* q = p;
    p += size;
    return q;
  };
  double *Fa_dd = take(d * d), *Fb_dd = take(d * d), *Fa_ss = take(s * s), *Fb_ss = take(s * s);
  double *Fa_vv = take(v * v), *Fb_vv = take(v * v), *Fa_ds = take(d * s), *Fb_ds = take(d * s);
  double *Fa_dv = take(d * v), *Fb_dv = take(d * v), *Fa_sv = take(s * v), *Fb_sv = take(s * v);
  double *dF_ds = take(d * s), *dF_dv = take(d * v), *dF_sv = take(s * v);
  spin_fock(H, V, C, Da, Db, Fa, Fb, k);
  const double* Cd = C;
  const double* Cs = C + d * n;
  const double* Cv = Cs + s * n;
  rnci_Fij(Fa_dd, Fa, Cd, Cd, N, Nd, Nd, 0);
  rnci_Fij(Fb_dd, Fb, Cd, Cd, N, Nd, Nd, 0);
  rnci_Fij(Fa_ss, Fa, Cs, Cs, N, Ns, Ns, 0);
  rnci_Fij(Fb_ss, Fb, Cs, Cs, N, Ns, Ns, 0);
  rnci_Fij(Fa_vv, Fa, Cv, Cv, N, Nv, Nv, 0);
  rnci_Fij(Fb_vv, Fb, Cv, Cv, N, Nv, Nv, 0);
  rnci_Fij(Fa_ds, Fa, Cs, Cd, N, Ns, Nd, 0);
  rnci_Fij(Fb_ds, Fb, Cs, Cd, N, Ns, Nd, 0);
  rnci_Fij(Fa_dv, Fa, Cv, Cd, N, Nv, Nd, 0);
  rnci_Fij(Fb_dv, Fb, Cv, Cd, N, Nv, Nd, 0);
  rnci_Fij(Fa_sv, Fa, Cv, Cs, N, Nv, Ns, 0);
  rnci_Fij(Fb_sv, Fb, Cv, Cs, N, Nv, Ns, 0);
  // First-order changes of the occupied orbitals, their densities and Fock matrices.
  for (I x = 0; x < n2; ++x) dC[x] = 0.0;
  double* dCd = dC;
  double* dCs = dC + d * n;
  for (I a = 0; a < d; ++a)
    for (I m = 0; m < n; ++m) {
      // A doubly occupied orbital gains X_ds times the singly occupied and X_dv times the virtual
      // orbitals. Changes of the virtuals are not formed, since no density contains them.
      double t = 0.0;
      for (I b = 0; b < s; ++b) t += X_ds[a * s + b] * Cs[b * n + m];
      for (I b = 0; b < v; ++b) t += X_dv[a * v + b] * Cv[b * n + m];
      dCd[a * n + m] = t;
    }
  for (I a = 0; a < s; ++a)
    for (I m = 0; m < n; ++m) {
      double t = 0.0;
      // The minus sign is the other half of the antisymmetric rotation: what the doubly occupied
      // orbital gains from the singly occupied one, the latter loses. This keeps the orbitals
      // orthonormal to first order.
      for (I b = 0; b < d; ++b) t -= X_ds[b * s + a] * Cd[b * n + m];
      for (I b = 0; b < v; ++b) t += X_sv[a * v + b] * Cv[b * n + m];
      dCs[a * n + m] = t;
    }
  mulmm(dCd, Cd, dDb, N, Nd, N, 1.0, 0.0, 1, -1, 1);
  for (I x = 0; x < n2; ++x) dDa[x] = dDb[x];
  if (s > 0) mulmm(dCs, Cs, dDa, N, Ns, N, 1.0, 1.0, 1, -1, 1);
  // mulmm gave only dC C^T, and the change of the density also needs its transpose. Both elements
  // are read before either is written: 0.3 and 0.1 across the diagonal become 0.4 twice, and a
  // diagonal 0.2 becomes 0.4.
  for (I a = 0; a < n; ++a)
    for (I b = 0; b <= a; ++b) {
      const double xa = dDa[a * n + b] + dDa[b * n + a], xb = dDb[a * n + b] + dDb[b * n + a];
      dDa[a * n + b] = dDa[b * n + a] = xa;
      dDb[a * n + b] = dDb[b * n + a] = xb;
    }
  // The start is zero instead of H, because the one-electron operator does not change with the
  // orbitals.
  for (I x = 0; x < n2; ++x) dFa[x] = 0.0;
  rnci_FJ(dFa, dDa, V, N, 1.0);
  rnci_FJ(dFa, dDb, V, N, 1.0);
  for (I x = 0; x < n2; ++x) dFb[x] = dFa[x];
  rnci_FK(dFa, dDa, V, N, 1.0);
  rnci_FK(dFb, dDb, V, N, 1.0);
  for (I x = 0; x < n2; ++x) dFs[x] = dFa[x] + dFb[x];
  // The spins are matched to the blocks as in the gradient: beta for ds, the sum for dv, alpha for
  // sv.
  rnci_Fij(dF_ds, dFb, Cs, Cd, N, Ns, Nd, 0);
  rnci_Fij(dF_dv, dFs, Cv, Cd, N, Nv, Nd, 0);
  rnci_Fij(dF_sv, dFa, Cv, Cs, N, Nv, Ns, 0);
  // Sums and mixtures of the blocks the products read.
  for (I x = 0; x < d * d; ++x) Fa_dd[x] += Fb_dd[x];  // (Fa + Fb)_dd
  // The sum goes into the beta array here but into the alpha array for dd, because Fa_vv is still
  // needed alone in Y_sv and Fb_dd alone in Y_ds. The arrays overwritten here are read below
  // through the new names.
  for (I x = 0; x < v * v; ++x) Fb_vv[x] += Fa_vv[x];  // (Fa + Fb)_vv
  for (I x = 0; x < s * v; ++x) Fb_sv[x] += 0.5 * Fa_sv[x];  // Fb_sv + Fa_sv / 2
  for (I x = 0; x < d * v; ++x) Fb_dv[x] = 0.5 * (Fb_dv[x] - Fa_dv[x]);  // (Fb_dv - Fa_dv) / 2
  for (I x = 0; x < d * s; ++x) Fa_ds[x] += 0.5 * Fb_ds[x];  // Fa_ds + Fb_ds / 2
  const double* Fab_dd = Fa_dd;
  const double* Fab_vv = Fb_vv;
  const double* Mix_sv = Fb_sv;
  const double* Half_dv = Fb_dv;
  const double* Mix_ds = Fa_ds;
  // Y_ds
  for (I x = 0; x < d * s; ++x) Y_ds[x] = dF_ds[x];
  // This and the next product are the orbital-energy part: for diagonal blocks an element of X_ds
  // is multiplied by Fb_ss - Fb_dd. The two after them couple in the dv and sv rotations.
  right(Y_ds, X_ds, Fb_ss, d, s, s, 1.0);
  left(Y_ds, Fb_dd, X_ds, d, d, s, -1.0);
  right(Y_ds, X_dv, Mix_sv, d, v, s, 1.0);
  right(Y_ds, Half_dv, X_sv, d, v, s, 1.0);
  // Y_dv
  for (I x = 0; x < d * v; ++x) Y_dv[x] = dF_dv[x];
  right(Y_dv, X_dv, Fab_vv, d, v, v, 1.0);
  left(Y_dv, Fab_dd, X_dv, d, d, v, -1.0);
  left(Y_dv, X_ds, Mix_sv, d, s, v, 1.0);
  left(Y_dv, Mix_ds, X_sv, d, s, v, -1.0);
  // Y_sv
  for (I x = 0; x < s * v; ++x) Y_sv[x] = dF_sv[x];
  right(Y_sv, X_sv, Fa_vv, s, v, v, 1.0);
  left(Y_sv, Fa_ss, X_sv, s, s, v, -1.0);
  // sum_d X_ds[d][s] Half_dv[d][v] and -sum_d Mix_ds[d][s] X_dv[d][v]: transposed-left products.
  for (I b = 0; b < s; ++b)
    for (I c = 0; c < v; ++c) {
      double t = 0.0;
      // The sum runs over the first index of both factors, which neither left nor right can do.
      // Half_dv and Mix_ds enter with the same coefficients as in Y_ds and Y_dv, which keeps the
      // product symmetric, so a change to one side must be made on the other.
      for (I a = 0; a < d; ++a) t += X_ds[a * s + b] * Half_dv[a * v + c] - Mix_ds[a * s + b] * X_dv[a * v + c];
      Y_sv[b * v + c] += t;
    }
  arena_free(Da);
}

void on_EHF(const char* S, const char* H, const char* V, const char* orbitals, const char* energies, double* E,
            double enn, int N, int Nd, int Ns) {
  const Shells k(N, Nd, Ns);
  const I n = k.n, n2 = n * n, all = k.all();
  double* s = arena_alloc<double>(5 * n2 + n2 * n2 + n + k.d * k.d + k.s * k.s + k.v * k.v + 5 * all + 1);
  double* h = s + n2;
  double* v = h + n2;
  double* C = v + n2 * n2;
  double* packed = C + n2;  // 2 N^2
  double* e = packed + 2 * n2;
  double* Fdd = e + n;
  double* Fss = Fdd + k.d * k.d;
  double* Fvv = Fss + k.s * k.s;
  double* g = Fvv + k.v * k.v;
  double* A = g + all;
  double* z = A + all;
  double* q = z + all;
  double* p = q + all;
  read_doubles(S, 0, s, n2);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n2 * n2);
  read_doubles(orbitals, 0, C, n2);
  submat(packed, s, N, N, 0, 0, 0, N, N, 0);
  // A full set of N independent orbitals is required, because the virtuals are whatever follows
  // the occupied ones in C.
  if (orthv(packed, C, N, N, 0.0) < N) stopf(" RN_HF: the starting orbitals of '%s' are linearly dependent\n", orbitals);
  double* Cd = C;
  double* Cs = C + k.d * n;
  double* Cv = Cs + k.s * n;
  const I ds = k.ds(), dv = k.dv();
  bool converged = false;
  for (int it = 0; it < kIterations; ++it) {
    double energy = 0.0, gn[4];
    on_G_HF(&energy, g, g + ds, g + ds + dv, Fdd, Fss, Fvv, h, v, C, N, Nd, Ns);
    energy += enn;
    *E = energy;
    norms(g, k, gn);
    std::printf(" It=%2d: E=%17.12lf g=%12.10lf,%12.10lf,%12.10lf\n", it, energy, gn[0], gn[1], gn[2]);
    std::fflush(stdout);
    // The test comes before any rotation, so on leaving the loop Fdd, Fss, Fvv and the energy
    // belong to the orbitals now in C. The canonicalisation below relies on that.
    if (gn[3] <= kGradient) {
      converged = true;
      break;
    }
    // A collects the rotation that solves Hessian times A = -g. From here on g is no longer the
    // gradient but the residual of that equation; the next outer iteration computes the gradient
    // afresh.
    for (I x = 0; x < all; ++x) A[x] = 0.0;
    double curvature = 1.0;
    for (int pass = 0; pass < kPasses; ++pass) {
      for (I x = 0; x < all; ++x) z[x] = 0.0;
      rci_T1(z, g, Fdd, Fss, 0.0, Nd, Ns);
      rci_T1(z + ds, g + ds, Fdd, Fvv, 0.0, Nd, int(k.v));
      // The dv gradient and Hessian sum both spins, while Fdd and Fvv are averages, so the
      // diagonal is twice the averaged gap. With a gap of 0.8 and g = 0.16 the step is 0.16 / 1.6
      // = 0.1 in magnitude, not 0.2.
      for (I x = 0; x < dv; ++x) z[ds + x] *= 0.5;
      rci_T1(z + ds + dv, g + ds + dv, Fss, Fvv, 0.0, Ns, int(k.v));
      if (pass > 0) {
        const double beta = -dotseq(z, p, all) / curvature;
        for (I x = 0; x < all; ++x) z[x] += beta * p[x];
      }
      on_GX_HF(q, q + ds, q + ds + dv, z, z + ds, z + ds + dv, h, v, C, N, Nd, Ns);
      curvature = dotseq(z, q, all);
      // The step length makes the new residual orthogonal to z, and the sign of z drops out. With
      // z.g = 0.2 and curvature 0.5, a = -0.4 and z.g becomes 0.2 - 0.4 * 0.5 = 0.
      const double a = -dotseq(z, g, all) / curvature;
      for (I x = 0; x < all; ++x) {
        A[x] += a * z[x];
        // q is the Hessian product of z, so the residual follows the step without another product.
        g[x] += a * q[x];
      }
      double rn[4];
      norms(g, k, rn);
      std::printf(" it=%2d:                     g=%12.10lf,%12.10lf,%12.10lf\n", pass, rn[0], rn[1], rn[2]);
      std::fflush(stdout);
      if (rn[3] <= 0.5 * kGradient) break;
      for (I x = 0; x < all; ++x) p[x] = z[x];
    }
    // The three blocks are applied one after another, each to the orbitals the previous call left.
    // Such rotations do not commute, but the order matters only from second order in the angles.
    rn_rotvo(Cd, Cs, A, N, Nd, Ns);
    rn_rotvo(Cd, Cv, A + ds, N, Nd, int(k.v));
    rn_rotvo(Cs, Cv, A + ds + dv, N, Ns, int(k.v));
  }
  // Placed before the writes, so a run that does not converge leaves the orbital record as it was.
  if (!converged) stop_at_limit("RN_HF open-shell orbital rotation", kIterations, "iterations", nullptr, nullptr);
  // The eigenvalues are stored class by class in the order of the orbitals: with Nd = 2 and Ns =
  // 1, e[0] and e[1] are doubly occupied, e[2] singly occupied and the virtuals start at e[3].
  canonical(Cd, e, Fdd, packed, N, Nd);
  canonical(Cs, e + Nd, Fss, packed, N, Ns);
  canonical(Cv, e + Nd + Ns, Fvv, packed, N, int(k.v));
  write_doubles(orbitals, 0, C, n2);
  write_doubles(energies, 0, e, n);
  arena_free(s);
}

void on_DHF(const char* H, const char* V, const char* W, const char* D, const char* P, const char* orbitals, double enn,
            int N, int Nd, int Ns) {
  const Shells k(N, Nd, Ns);
  const I n = k.n, n2 = n * n, n4 = n2 * n2, occ = k.d + k.s;
  double* h = arena_alloc<double>(9 * n2 + n4 + n4 + 2 * n);
  double* C = h + n2;
  double* Da = C + n2;
  double* Db = Da + n2;
  double* Fa = Db + n2;
  double* Fb = Fa + n2;
  double* Dt = Fb + n2;
  double* w = Dt + n2;
  double* Fk = w + n2;
  double* v = Fk + n2;
  double* p = v + n4;
  double* g = p + n4;
  double* y = g + n;
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n4);
  read_doubles(orbitals, 0, C, n2);
  spin_fock(h, v, C, Da, Db, Fa, Fb, k);
  // D = dE/dH; P = dE/dV: the Coulomb term of the total density, the
  // exchange terms of each spin's.
  for (I x = 0; x < n2; ++x) Dt[x] = Da[x] + Db[x];
  for (I x = 0; x < n4; ++x) p[x] = 0.0;
  // The factor 0.5 is the one in the two-electron energy, so that the sums H D + V P give the
  // electronic energy directly.
  rnci_DJ(Dt, Dt, p, N, 0.5);
  rnci_DK(Da, Da, p, N, 0.5);
  rnci_DK(Db, Db, p, N, 0.5);
  // W = dE/dS through the orthonormality of the orbitals: with A_k = dE/dc_k
  // (2 (Fa + Fb) c_d, 2 Fa c_s), W = -1/2 sum_kl (c_l . A_k) c_l c_k^T over
  // all orbitals l, symmetrised.
  for (I x = 0; x < n2; ++x) w[x] = 0.0;
  for (I o = 0; o < occ; ++o) {
    // A doubly occupied orbital appears in both spin densities and feels both Fock matrices, a
    // singly occupied one only in the alpha density.
    for (I x = 0; x < n2; ++x) Fk[x] = o < k.d ? 2.0 * (Fa[x] + Fb[x]) : 2.0 * Fa[x];
    const double* c = C + o * n;
    for (I a = 0; a < n; ++a) g[a] = dotseq(Fk + a * n, c, n);
    for (I a = 0; a < n; ++a) y[a] = 0.0;
    // y is the derivative vector projected through the whole orbital set, virtuals included, which
    // amounts to applying the inverse overlap.
    for (I l = 0; l < n; ++l) {
      const double x = dotseq(C + l * n, g, n);
      for (I a = 0; a < n; ++a) y[a] += x * C[l * n + a];
    }
    // The quarter is the -1/2 of the formula shared between the two orders of the product. For a
    // stationary closed shell y = 4 e c, so an orbital with e = -0.5 adds -2 e c c^T = + c c^T.
    for (I a = 0; a < n; ++a)
      for (I b = 0; b < n; ++b) w[a * n + b] -= 0.25 * (y[a] * c[b] + c[a] * y[b]);
  }
  // Contracting the densities with the integrals must give back the total Hartree-Fock energy, so
  // this line checks D and P against the SCF result.
  std::printf(" E(D)=%15.10lf\n", dotseq(h, Dt, n2) + dotseq(v, p, n4) + enn);
  std::fflush(stdout);
  write_doubles(W, 0, w, n2);
  write_doubles(D, 0, Dt, n2);
  write_doubles(P, 0, p, n4);
  arena_free(h);
}

void on_G_HF_test(const double* H, const double* V, const double* C, int N, int Nd, int Ns) {
  const Shells k(N, Nd, Ns);
  const I all = k.all();
  // The extra element keeps the request at one or more when there are no rotations at all.
  double* A = arena_alloc<double>(all * all + 2 * all + 1);
  double* x = A + all * all;
  double* y = x + all;
  for (I col = 0; col < all; ++col) {
    for (I r = 0; r < all; ++r) x[r] = r == col ? 1.0 : 0.0;
    on_GX_HF(y, y + k.ds(), y + k.ds() + k.dv(), x, x + k.ds(), x + k.ds() + k.dv(), H, V, C, N, Nd, Ns);
    // Stored by columns, so column col is the product with unit vector col. Each column costs a
    // full on_GX_HF call, including its Fock builds.
    for (I r = 0; r < all; ++r) A[r + all * col] = y[r];
  }
  std::printf("A:\n");
  prmat(A, int(all), int(all), 0);
  // The antisymmetric part, zero when the coupling terms are symmetric.
  for (I r = 0; r < all; ++r)
    for (I c = 0; c < r; ++c) {
      // The difference is taken once per pair before either element is overwritten: 0.30 below and
      // 0.10 above the diagonal become 0.20 and -0.20.
      const double d = A[r + all * c] - A[c + all * r];
      A[r + all * c] = d;
      A[c + all * r] = -d;
    }
  // The loop above skips the diagonal, which would otherwise still show the Hessian's own values.
  for (I r = 0; r < all; ++r) A[r + all * r] = 0.0;
  std::printf("A:\n");
  prmat(A, int(all), int(all), 0);
  std::fflush(stdout);
  arena_free(A);
}

}  // namespace qv
