// Task RIOPT: maximises F = (1/2) sum over orbital pairs of (vj|vj)_fit plus
// a penalty that keeps the exponents of a shell apart, in the logarithms of
// the fit basis' exponents and free coefficients: analytic gradients (the
// derivatives of the two- and three-centre integrals), a forward-difference
// Hessian of them, and restricted steps of radius 0.25. The fitted
// integrals never exceed the exact ones (Dunlap, J. Chem. Phys. 71, 3396
// (1979)), so the printed E = F - p - E_ref is <= 0 and rises towards 0.
// The theory record is set to "HF" for the orbitals and restored after.
// Test: tests/decks/correlation/in_memory_riopt.in.
#include "correlation/in_memory/fit_optimisation.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "correlation/in_memory/ao_integrals.hpp"
#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/fitted_builds.hpp"
#include "correlation/in_memory/fock_builds.hpp"
#include "correlation/in_memory/in_memory.hpp"
#include "correlation/in_memory/mo_transformation.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_exponent_gradient.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/stored_integrals.hpp"
#include "integrals/two_electron/three_index_array.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr int kIterations = 32;
// Each displaced evaluation multiplies one variable by exp(1e-4), about 1.0001, so the
// displacement is relative to the variable's size.
constexpr double kStep = 1e-4;       // the logarithmic difference step
// Negative because F is maximised: two exponents that approach each other lower F.
constexpr double kPenalty = -1e-4;   // strength of the exponent penalty
// A step component of 0.25 scales a variable by exp(0.25) = 1.284, one of -0.25 by 0.779; the sign
// of a variable cannot change.
constexpr double kRadius = 0.25;     // restricted-step radius in ln x
constexpr double kConverged = 1e-7;  // largest step component

// What one evaluation needs besides its work arrays. The pointers are borrowed: RIOpt allocates
// the targets and frees them.
struct Problem {
  const BasisBlock* basis;
  BasisBlock* fit;
  const double* C;
  // Pair (v, j) with v < Na and j < count sits at v * count + j. The first Nc orbitals are core
  // orbitals to be merged into one density; 0 means no merging.
  int n, c, Na, count, Nc;
  int64_t nexp, ncoef, nvar;
  // x[k] points at variable k inside the fit basis, so writing through it changes the next
  // evaluation; gx[k] points at the matching slot of gexp or gcoef.
  double** x;
  double** gx;
  double* gexp;
  double* gcoef;
};

// The evaluation's arrays, taken once.
struct Work {
  // V, Vinv and G2 are packed triangles over the fit functions. T and d hold c values per orbital
  // pair, B and DT c values per packed pair of basis functions.
  double *V, *U, *lam, *Vinv, *B, *T, *d, *DT, *G2;
};

// F (with the penalty p) and dF/dx in the derivative slots; T and d kept.
double evaluate(const Problem& P, const Work& w, double* penalty, double* vmin, double* vmax) {
  const int n = P.n, c = P.c;
  const int64_t cc = static_cast<int64_t>(c) * (c + 1) / 2;
  // The metric and the three-index list are rebuilt on each call, since the caller has changed the
  // fit basis in between.
  VbbNN(w.V, P.fit, 0, 0.0);
  VabbMNN(P.basis, P.fit, w.B, 1e-16);
  jacdiag(w.V, w.U, w.lam, c, 0);
  // The negated comparison also stops on a NaN. The division by the eigenvalues below relies on
  // this check.
  if (c > 0 && !(w.lam[0] > 0.0))
    stopf(
        " task RIOPT: the Coulomb metric of the fit functions has the eigenvalue %.3e: they are linearly "
        "dependent\n",
        w.lam[0]);
  *vmin = c > 0 ? w.lam[0] : 0.0;
  *vmax = c > 0 ? w.lam[c - 1] : 0.0;
  for (int p = 0; p < c; ++p)
    for (int q = 0; q <= p; ++q) {
      double s = 0.0;
      // Eigenvector k is row k of U, so this sums U(k,p) U(k,q) / lam(k), the element (p, q) of
      // the inverse metric.
      for (int k = 0; k < c; ++k) s += w.U[int64_t{k} * c + p] * w.U[int64_t{k} * c + q] / w.lam[k];
      w.Vinv[packed_index(p, q)] = s;
    }
  RmvoM(w.T, w.B, P.C, P.C, n, P.Na, P.count, c);
  const int64_t npair = static_cast<int64_t>(P.Na) * P.count;
  // d = V^-1 T for each pair, so that T.d is the fitted integral and d the weight of the
  // derivative integrals.
  for (int64_t k = 0; k < npair; ++k) im_symv(w.d + k * c, w.Vinv, w.T + k * c, c);
  if (P.Nc > 0) {
    // The core density as one term in the slot (0, 0), its pairs out.
    for (int v = 0; v < P.Na; ++v)
      for (int j = 0; j < P.count; ++j) {
        // Pairs without a core orbital stay as they are. With Nc = 2, (1,1) is added to (0,0), and
        // then (0,1), (1,0), (1,1) and the core-valence pairs are cleared.
        if (v >= P.Nc && j >= P.Nc) continue;
        const int64_t k = static_cast<int64_t>(v) * P.count + j;
        if (v == j && v < P.Nc && v > 0)
          for (int q = 0; q < c; ++q) {
            // T and d are summed alike, which keeps d = V^-1 T true for the merged slot because
            // the relation is linear. The sum has to precede the clearing below.
            w.T[q] += w.T[k * c + q];
            w.d[q] += w.d[k * c + q];
          }
        // Slot 0 already holds the first core orbital's own term and collects the others, so it
        // must survive the clearing.
        if (k == 0) continue;
        for (int q = 0; q < c; ++q) w.T[k * c + q] = w.d[k * c + q] = 0.0;
      }
  }
  for (int64_t k = 0; k < cc; ++k) w.G2[k] = 0.0;
  double F = 0.0;
  for (int64_t k = 0; k < npair; ++k) {
    const double* dk = w.d + k * c;
    const double* tk = w.T + k * c;
    for (int p = 0; p < c; ++p) {
      F += 0.5 * tk[p] * dk[p];
      // From F = T.V^-1 T / 2 follows dF = d.dT - d.dV d / 2. G2 gathers the weight of dV, summed
      // over the pairs, with off-diagonal elements not doubled.
      for (int q = 0; q <= p; ++q) w.G2[packed_index(p, q)] -= 0.5 * dk[p] * dk[q];
    }
  }
  // The weight of dT is carried back from orbital pairs to basis function pairs, where the
  // derivative integrals are formed.
  DmvoM(w.d, w.DT, P.C, P.C, n, P.Na, P.count, c);
  // The derivative slots are cleared once here because the metric, three-index and penalty parts
  // are all added into them.
  for (int64_t k = 0; k < P.nexp; ++k) P.gexp[k] = 0.0;
  for (int64_t k = 0; k < P.ncoef; ++k) P.gcoef[k] = 0.0;
  Vbb1DNN(P.fit, w.G2, P.gexp, P.gcoef, 0.0);
  Va1bbDMNN(P.basis, P.fit, w.DT, P.gexp, P.gcoef, 1e-16);
  *penalty = aarep(P.fit, P.gexp, kPenalty);
  // The penalty is included in the value as in the gradient; the caller subtracts it for printing.
  return F + *penalty;
}

// The exact (vj|vj) of the pairs, and (Dc|Dc) in the slot (0, 0).
void exact_values(double* X, const Problem& P) {
  const int n = P.n;
  const int64_t a = packed_size(n);
  double* block = arena_alloc<double>(im_integral_count(n) + n * a + static_cast<int64_t>(n) * n + 3 * a);
  double* ERI = block;
  double* T = ERI + im_integral_count(n);
  double* M = T + n * a;
  double* D = M + static_cast<int64_t>(n) * n;
  double* J = D + a;
  double* K = J + a;
  VbbbbN4(P.basis, ERI, 1e-16);
  // Pairs with a core orbital keep this zero, apart from slot (0, 0), to match the slots that
  // evaluate clears.
  for (int64_t k = 0; k < static_cast<int64_t>(P.Na) * P.count; ++k) X[k] = 0.0;
  for (int v = P.Nc; v < P.Na; ++v) {
    const double* cv = P.C + static_cast<int64_t>(v) * n;
    // The transformation for v is done once and M is reused for every j, which leaves only the
    // quadratic form c_j.M c_j = (vj|vj) per pair.
    RnnnoM(T, cv, ERI, n, 1);
    for (int k = 0; k < n; ++k) im_symv(M + static_cast<int64_t>(k) * n, T + k * a, cv, n);  // M(i,k) = (iv|kv)
    for (int j = P.Nc; j < P.count; ++j) {
      const double* cj = P.C + static_cast<int64_t>(j) * n;
      double s = 0.0;
      for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) s += cj[i] * M[static_cast<int64_t>(k) * n + i] * cj[k];
      X[static_cast<int64_t>(v) * P.count + j] = s;
    }
  }
  if (P.Nc > 0) {
    im_density(D, P.C, n, P.Nc);
    FJKrM(J, K, D, ERI, n);  // J of 2 Dc
    // With J built from 2 Dc the trace is 2 (Dc|Dc), hence the half.
    X[0] = 0.5 * im_trace(J, D, n);
  }
  arena_free(block);
}

}  // namespace

void DmvoM(const double* D, double* out, const double* Co, const double* Cv, int n, int No, int Nv, int c) {
  const int64_t a = packed_size(n);
  double* block = arena_alloc<double>(a + static_cast<int64_t>(n) * No + 1);
  double* M = block;
  double* R = M + a;
  for (int P = 0; P < c; ++P) {
    for (int i = 0; i < No; ++i)
      for (int m = 0; m < n; ++m) {
        // R(m, i) sums the second orbital index first, so the loop over basis function pairs below
        // runs over i alone.
        double s = 0.0;
        for (int x = 0; x < Nv; ++x)
          s += Cv[static_cast<int64_t>(x) * n + m] * D[(static_cast<int64_t>(i) * Nv + x) * c + P];
        R[static_cast<int64_t>(i) * n + m] = s;
      }
    for (int m = 0; m < n; ++m)
      for (int k = 0; k <= m; ++k) {
        double s = 0.0;
        for (int i = 0; i < No; ++i) {
          const int64_t o = static_cast<int64_t>(i) * n;
          s += R[o + m] * Co[o + k] + Co[o + m] * R[o + k];
        }
        // For one orbital with R = (1, 2) and Co = (3, 4) the packed result is 3, 10, 8: the
        // off-diagonal 2*3 + 4*1 covers both orders of the pair, while the diagonal would count
        // its single product twice without the half.
        M[packed_index(m, k)] = m == k ? 0.5 * s : s;
      }
    for (int64_t ij = 0; ij < a; ++ij) out[ij * c + P] = M[ij];
  }
  arena_free(block);
}

double aarep(const BasisBlock* basis, double* g, double s) {
  double total = 0.0;
  int64_t offset = 0;
  for (int i = 0; i < basis->natom; ++i) {
    const AtomicBasisBlock* b = basis->atoms[i];
    for (int sh = 0; sh < b->ns; ++sh)
      for (int k = 0; k < b->np; ++k) {
        // A zero coefficient means the primitive is not part of this shell. Two exponents that
        // share several shells are counted once for each.
        if (b->c1[static_cast<int64_t>(k) * b->ns + sh] == 0.0) continue;
        for (int j = k + 1; j < b->np; ++j) {
          if (b->c1[static_cast<int64_t>(j) * b->ns + sh] == 0.0) continue;
          const double ak = b->exps[k], aj = b->exps[j];
          // Equal exponents give L = 0 and U = 1, the largest term, with zero slope; a ratio of 10
          // gives U = exp(-5.30) = 0.005. The logarithm needs positive exponents.
          const double L = std::log(ak / aj), U = std::exp(-L * L);
          total += s * U;
          g[offset + k] -= 2.0 * s * L * U / ak;
          g[offset + j] += 2.0 * s * L * U / aj;
        }
      }
    // Slots advance by the atom's whole primitive count, whether or not a primitive entered a
    // pair.
    offset += b->np;
  }
  return total;
}

void RIOpt() {
  im_one_process("task RIOPT");
  char theory[rec::kWordBytes];
  disk_read(rec::kTheory, 0, theory, sizeof theory);
  // The terminator makes the string comparisons on theory below well defined.
  theory[sizeof theory - 1] = '\0';
  disk_write(rec::kTheory, 0, "HF", 3);
  Guess();
  // Guess and InCore have to run before the orbitals and the occupation count are read from the
  // records further down.
  InCore(0);
  disk_write(rec::kTheory, 0, theory, sizeof theory);

  MoleculeBlock* molecule = rdmol(1, rec::kMolecule);
  BasisBlock* basis = rdbas(1, basis_rec::kBasis, molecule);
  BasisBlock* fit = rdbas(1, basis_rec::kBasis2, molecule);
  Problem P{};
  P.basis = basis;
  P.fit = fit;
  P.n = basis->nbf;
  P.c = fit->nbf;
  // With null arrays this call serves for the counts, which size the allocations; the second call
  // sets the pointers once gexp and gcoef have their final addresses.
  basvar(fit, nullptr, nullptr, nullptr, nullptr, &P.nexp, &P.ncoef, &P.nvar);
  P.Na = disk_read_int32(hf::kNa);
  // RIHF fits pairs of occupied orbitals alone; other theories pair each occupied orbital with all
  // n.
  P.count = std::strcmp(theory, "RIHF") == 0 ? P.Na : P.n;
  P.Nc = std::strcmp(theory, "DFT") == 0 ? disk_read_int32(hf::kNcore) : 0;
  const int n = P.n, c = P.c;
  const int64_t K = P.nvar, a = packed_size(n), cc = static_cast<int64_t>(c) * (c + 1) / 2;
  const int64_t npair = static_cast<int64_t>(P.Na) * P.count;

  double* C = arena_alloc<double>(static_cast<int64_t>(n) * n);
  read_doubles(hf::kCa, 0, C, static_cast<int64_t>(n) * n);
  P.C = C;
  double* X = arena_alloc<double>(npair + 1);
  exact_values(X, P);
  double Eref = 0.0;
  // The same half as in F, so that F - p - Eref is the fit error alone. Eref does not depend on
  // the fit basis and is computed once.
  for (int64_t k = 0; k < npair; ++k) Eref += 0.5 * X[k];
  std::printf("(ij|ij):\n");
  prmat(X, P.count, P.Na, 8);

  double** pointers = static_cast<double**>(memm(nullptr, static_cast<uint64_t>(2 * K + 2) * sizeof(double*), 1));
  P.x = pointers;
  P.gx = pointers + K + 1;
  // One term per take below, which does not check the bound: a new array needs its size added
  // here.
  double* block = arena_alloc<double>(P.nexp + P.ncoef + cc + static_cast<int64_t>(c) * c + c + cc + 2 * a * c +
                                      2 * npair * c + cc + (K + 1) * K + 2 * K + K * (K + 1) / 2 + K * K + 3 * K + 1);
  double* at = block;
  auto take = [&at](int64_t m) {
    double* p = at;
    at += m;
    return p;
  };
  P.gexp = take(P.nexp);
  P.gcoef = take(P.ncoef);
  Work w{};
  w.V = take(cc);
  w.U = take(static_cast<int64_t>(c) * c);
  w.lam = take(c);
  w.Vinv = take(cc);
  w.B = take(a * c);
  w.DT = take(a * c);
  w.T = take(npair * c);
  w.d = take(npair * c);
  w.G2 = take(cc);
  double* rows = take((K + 1) * K);  // the logarithmic gradients of the evaluations
  double* g = take(K);
  double* s = take(K);
  double* Hs = take(K * (K + 1) / 2);
  double* Uh = take(K * K);
  double* eh = take(K);
  double* gt = take(K);
  double* st = take(K);
  int64_t ne = 0, nc = 0, nv = 0;
  basvar(fit, P.gexp, P.gcoef, P.x, P.gx, &ne, &nc, &nv);
  for (int64_t k = 0; k < K; ++k) std::printf("x=%12.6lf\n", *P.x[k]);

  const double up = std::exp(kStep), down = std::exp(-kStep);
  double F = 0.0, p = 0.0, vmin = 0.0, vmax = 0.0;
  int done = 0;
  for (int it = 0; it < kIterations; ++it) {
    // The first K evaluations displace one variable each and the last displaces none. That order
    // leaves F, T, d and the metric's eigenvalues of the current point in place for the code after
    // the loop.
    for (int64_t k = 0; k <= K; ++k) {
      if (k < K) *P.x[k] *= up;
      double pk = 0.0;
      const double Fk = evaluate(P, w, &pk, &vmin, &vmax);
      if (k < K) *P.x[k] *= down;
      double* row = rows + k * K;
      for (int64_t l = 0; l < K; ++l) row[l] = *P.x[l] * *P.gx[l];
      if (k == K) {
        F = Fk;
        p = pk;
      }
    }
    // The current point's gradient is the last row (evaluation K).
    for (int64_t l = 0; l < K; ++l) g[l] = rows[K * K + l];
    double gmax = 0.0;
    for (int64_t l = 0; l < K; ++l) gmax = std::fmax(gmax, std::fabs(g[l]));
    // Maximise F: minimise -F with the negated Hessian and gradient.
    for (int64_t k = 0; k < K; ++k)
      for (int64_t l = 0; l <= k; ++l) Hs[packed_index(k, l)] = -(rows[k * K + l] - g[l]) / kStep;
    jacdiag(Hs, Uh, eh, static_cast<int>(K), 0);
    // The negated gradient is expressed in the eigenvectors, the rows of Uh, where rstep works
    // with the eigenvalues alone.
    for (int64_t r = 0; r < K; ++r) {
      double t = 0.0;
      for (int64_t l = 0; l < K; ++l) t += Uh[r * K + l] * -g[l];
      gt[r] = t;
    }
    double shift = 0.0, dE = 0.0;
    rstep(st, gt, eh, &shift, &dE, static_cast<int>(K), kRadius);
    double dmax = 0.0;
    for (int64_t l = 0; l < K; ++l) {
      double t = 0.0;
      // The transposed rotation brings the step back to the logarithmic variables.
      for (int64_t r = 0; r < K; ++r) t += Uh[r * K + l] * st[r];
      s[l] = t;
      dmax = std::fmax(dmax, std::fabs(t));
    }
    std::printf("iter=%3d E=%15.12lf dE=%15.12lf g=%15.12lf d=%15.12lf e=%11.8lf\n", it, F - p - Eref, dE, gmax, dmax,
                p);
    std::fflush(stdout);
    // The test comes before the step is applied, so T and d still belong to the basis that is
    // written out.
    if (dmax < kConverged) {
      std::printf("\n CONVERGED!\n");
      done = 1;
      break;
    }
    // At the limit the basis stays the one evaluated, whose errors follow.
    if (it + 1 < kIterations)
      for (int64_t l = 0; l < K; ++l) *P.x[l] *= std::exp(s[l]);
  }
  std::printf(" vmin=%8.1e, vmax=%8.1e, vmin/vmax=%8.1e\n", vmin, vmax, vmin / vmax);
  for (int64_t k = 0; k < npair; ++k) {
    double t = 0.0;
    for (int q = 0; q < c; ++q) t += w.T[k * c + q] * w.d[k * c + q];
    // X turns from the exact integrals into their fit errors. This must precede the scaling of d
    // below.
    X[k] -= t;
  }
  std::printf("(ij|ij):\n");
  prmat(X, P.count, P.Na, 8);
  // The fit coefficients of the functions normalised in the overlap metric.
  double* S = arena_alloc<double>(cc + 1);
  SbbNN(S, fit, 1e-16);
  std::printf("D:\n");
  for (int v = 0; v < P.Na; ++v) {
    std::printf("j=%2d\n", v);
    for (int j = 0; j < P.count; ++j) {
      double* dk = w.d + (static_cast<int64_t>(v) * P.count + j) * c;
      // A function divided by sqrt(S_qq) needs its coefficient multiplied by the same factor to
      // give an unchanged fitted density.
      for (int q = 0; q < c; ++q) dk[q] *= std::sqrt(S[packed_index(q, q)]);
    }
    // c lines of count values: line q holds d(v, j)_q over j.
    prmat(w.d + static_cast<int64_t>(v) * P.count * c, c, P.count, 8);
  }
  std::printf("\n");
  prvec(Uh, eh, static_cast<int>(K), static_cast<int>(K));
  basout(molecule, fit, 0);
  arena_free(S);
  arena_free(block);
  arena_free(pointers);
  arena_free(X);
  arena_free(C);
  arena_free(fit);
  arena_free(basis);
  arena_free(molecule);
  // The stop comes last, so a run that reaches the limit has still printed its errors and passed
  // its basis to basout.
  if (!done) stop_at_limit("task RIOPT", kIterations, "iterations", nullptr, nullptr);
}

}  // namespace qv
