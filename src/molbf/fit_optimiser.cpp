// Newton optimisation of the fit functions.
//
// Parameters: first the fixed functions' charge-free changes (mbf_n0x), then
// the mixings of each block's contracted functions with the rest of the block
// (mbf_nx, mode 0). The Hessian is built column by column from directional
// derivatives of the gradient (mdf_EJ_1p) plus the first-order gradient taken
// along the direction of the block parametrisation (its curvature); only the
// molecules holding the parameter's element contribute. Steps are restricted
// in their largest element (rmstep), then halved until F does not rise.
//
// Tests: tests/molbf/fit_optimiser_test.cpp (analytic against numerical
// Hessian steps, F never rising, convergence to a zero gradient).
#include "molbf/fit_optimiser.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/coefficient_parameters.hpp"
#include "molbf/fit_errors.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kFitStep = 1e-4;  // displacement of the numerical Hessian

// Square blocks shaped like C (rows x l), or one n0 x n0 block per row.
struct FitBlocks {
  // All blocks share one allocation, in row order with l ascending; ptrs, rows and c0 hold raw
  // addresses into these vectors. Nothing here may be resized after construction, and a copied
  // object would still point into its source's storage.
  std::vector<double> data;
  std::vector<double*> ptrs;
  std::vector<double**> rows;
  std::vector<double*> c0;
  FitBlocks(const int32_t* const* n, const int32_t* L, int nrows, bool fixed) {
    // Sizes are counted first with the loop bounds of the filling pass below; if the two differed,
    // pointers would run past data. A row with n = 3, 2 takes 9 + 4 = 13 numbers in the full shape
    // and 9 in the fixed one.
    int64_t total = 0;
    int count = 0;
    for (int r = 0; r < nrows; ++r)
      for (int l = 0; l <= (fixed ? std::min(L[r], 0) : L[r]); ++l, ++count) total += int64_t{n[r][l]} * n[r][l];
    // The extra element keeps data() a valid address when no row has functions; sum() leaves it
    // out of its message.
    data.assign(static_cast<size_t>(total + 1), 0.0);
    ptrs.assign(static_cast<size_t>(count + 1), nullptr);
    rows.assign(static_cast<size_t>(nrows), nullptr);
    c0.assign(static_cast<size_t>(nrows), nullptr);
    int64_t at = 0;
    int b = 0;
    for (int r = 0; r < nrows; ++r) {
      rows[static_cast<size_t>(r)] = ptrs.data() + b;
      // A row with negative L gets no storage, so this address then belongs to whatever follows it
      // and must not be used. copy_c0 and broadcast test L for that reason.
      c0[static_cast<size_t>(r)] = data.data() + at;
      for (int l = 0; l <= (fixed ? std::min(L[r], 0) : L[r]); ++l, ++b) {
        ptrs[static_cast<size_t>(b)] = data.data() + at;
        at += int64_t{n[r][l]} * n[r][l];
      }
    }
  }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  void sum() { mpi_message(data.data(), static_cast<int64_t>(data.size()) - 1, kMsgDouble, 0, '+'); }
};

struct FitProblem {
  double** const* sdf;
  const double* const* a;
  const double* const* v;
  const double* weights;
  const int32_t* const* elements;
  const int32_t* Nq;
  const int32_t* electrons;
  const int32_t* owners;
  const int32_t* const* n;
  const int32_t* const* c;
  const int32_t* const* o;
  const int32_t* L;
  double w1;
  int K, rows;
};

void copy_c(double** const* to, double** const* from, const FitProblem& p) {
  for (int r = 0; r < p.rows; ++r)
    for (int l = 0; l <= p.L[r]; ++l) std::copy(from[r][l], from[r][l] + int64_t{p.n[r][l]} * p.n[r][l], to[r][l]);
}
void copy_c0(double* const* to, double* const* from, const FitProblem& p) {
  for (int r = 0; r < p.rows; ++r)
    if (p.L[r] >= 0) std::copy(from[r], from[r] + int64_t{p.n[r][0]} * p.n[r][0], to[r]);
}
// One message goes out per block, so all processes must walk the rows with equal n and L. mdf_opt
// changes C and C0 on the master alone and needs this call before the next evaluate, which reads
// each process's own copy.
void broadcast(double** const* C, double* const* C0, const FitProblem& p) {
  for (int r = 0; r < p.rows; ++r) {
    for (int l = 0; l <= p.L[r]; ++l) mpi_message(C[r][l], int64_t{p.n[r][l]} * p.n[r][l], kMsgDouble, 0, 'b');
    if (p.L[r] >= 0) mpi_message(C0[r], int64_t{p.n[r][0]} * p.n[r][0], kMsgDouble, 0, 'b');
  }
}

bool holds(const int32_t* elements, int natoms, int z) {
  for (int a = 0; a < natoms; ++a)
    if (elements[a] == z) return true;
  return false;
}

// Errors (and accumulators when given) of the owned molecules, summed onto
// the master; with element >= 0 only molecules of nonzero weight holding it.
void evaluate(double* errors, FitBlocks* G, FitBlocks* G0, FitBlocks* H, FitBlocks* H0, double** const* dC,
              double* const* dC0, double* const* C0, double** const* C, const FitProblem& p, int element) {
  // Each process fills only the slots of its own molecules and leaves zeros elsewhere, so the sum
  // gives one value per molecule. Molecules dropped by the element filter stay at zero, which
  // makes the errors of a filtered call unfit for objective.
  for (int i = 0; i < 2 * p.K; ++i) errors[i] = 0.0;
  for (FitBlocks* b : {G, G0, H, H0})
    if (b != nullptr) b->clear();
  for (int i = 0; i < p.K; ++i) {
    if (p.owners[i] != Iproc) continue;
    const double w = p.weights != nullptr ? p.weights[i] : 1.0;
    if (element >= 0 && (w == 0.0 || !holds(p.elements[i], p.Nq[i], element))) continue;
    mdf_EJ_1p(errors + 2 * i, G != nullptr ? G0->c0.data() : nullptr, G != nullptr ? G->rows.data() : nullptr,
              H0 != nullptr ? H0->c0.data() : nullptr, H != nullptr ? H->rows.data() : nullptr, C0, w, p.w1, C, dC0,
              dC, p.sdf, p.a[i], p.v[i], p.elements[i], p.L, p.n, p.c, p.o, p.Nq[i], p.electrons[i]);
  }
  // Every process has to reach these sums with the same accumulators given, even one that owns no
  // molecule. The totals are meant for the master.
  mpi_message(errors, 2 * int64_t{p.K}, kMsgDouble, 0, '+');
  for (FitBlocks* b : {G, G0, H, H0})
    if (b != nullptr) b->sum();
}

double objective(const double* errors, const double* ref, const FitProblem& p) {
  double F = 0.0;
  for (int i = 0; i < p.K; ++i)
    F += (p.weights != nullptr ? p.weights[i] : 1.0) *
         (errors[2 * i] + ref[2 * i] + p.w1 * (errors[2 * i + 1] + ref[2 * i + 1]));
  return F;
}

void print_row(const char* label, const double* x, int m) {
  std::printf("%s\n", label);
  prmat(x, 1, -m, 8);
}

}  // namespace

void mdf_opt(double* errors, const double* ref, double* const* C0, double** const* C, double** const* sdf,
             const double* const* a, double w1, double trust, double tol, const double* const* v,
             const double* weights, const int32_t* const* elements, const int32_t* Nq, const int32_t* electrons,
             const char* const* names, const int32_t* owners, const int32_t* qo, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* L, int K, int rows, int include_c0,
             int iterations, int halvings, int numeric, int print) {
  // Without o only the fixed functions move: every block keeps no function.
  std::vector<int32_t> zero(static_cast<size_t>(rows) * 10, 0);
  // Each row points at ten zero counts, which covers l from 0 to 9.
  std::vector<const int32_t*> none(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) none[static_cast<size_t>(r)] = zero.data() + 10 * r;
  const int32_t* const* ob = o != nullptr ? o : none.data();
  const int32_t* const* cb = o != nullptr ? c : none.data();
  const FitProblem p{sdf, a, v, weights, elements, Nq, electrons, owners, n, cb, ob, L, w1, K, rows};
  std::vector<int32_t> on(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) on[static_cast<size_t>(r)] = include_c0 != 0 && qo[r] > 0 ? 1 : 0;
  // Without a map the two calls serve to count parameters. Fixed-function parameters take
  // positions 0 .. l0-1 and block mixings l0 .. nx-1 in x, g, map and both directions of H, hence
  // the offset l0 in the later calls.
  const int l0 = static_cast<int>(mbf_n0x(nullptr, n, L, on.data(), rows));
  const int lb = o != nullptr ? static_cast<int>(mbf_nx(nullptr, n, cb, ob, nullptr, L, rows, 0)) : 0;
  const int nx = l0 + lb;
  std::vector<int32_t> map(static_cast<size_t>(nx) + 1);
  mbf_n0x(map.data(), n, L, on.data(), rows);
  if (lb > 0) mbf_nx(map.data() + l0, n, cb, ob, nullptr, L, rows, 0);
  if (master) {
    std::printf("\n Nx=%d,%d\n\n", nx, l0);
    std::fflush(stdout);
  }
  const size_t nn = static_cast<size_t>(nx) * static_cast<size_t>(nx);
  // Fe receives the errors of displaced and trial points, so errors still belongs to the start of
  // the iteration when F0 is taken from it.
  std::vector<double> g(static_cast<size_t>(nx) + 1), x(g), col(g), gt(g), st(g), h(g), H(nn + 1), Hp(nn + 1),
      U(nn + 1), Fe(static_cast<size_t>(2 * K) + 1);
  FitBlocks G(n, L, rows, false), G2(n, L, rows, false), Cs(n, L, rows, false), D(n, L, rows, false);
  FitBlocks G0(n, L, rows, true), G02(n, L, rows, true), C0s(n, L, rows, true), D0(n, L, rows, true);
  broadcast(C, C0, p);
  // Results are added into out: g and col are cleared before the call, and the analytic Hessian
  // puts a second term on top of a packed row.
  auto pack_gradient = [&](double* out, FitBlocks& Gb, FitBlocks& G0b, double** const* Cb, double* const* C0b) {
    if (l0 > 0) mbf_c0g(out, G0b.c0.data(), C0b, n, L, on.data(), rows);
    if (lb > 0) mbf_clg(out + l0, Gb.rows.data(), Cb, n, cb, ob, nullptr, L, rows, 0);
  };
  int converged = 0;
  // The loop leaves through the break after an evaluation, so errors match the final functions.
  // iterations = 3 means at most three evaluations and two steps, 1 evaluates without a step, and
  // 0 does neither. A converged pass still takes its step and is followed by one more evaluation.
  for (int k = 0; iterations > 0; ++k) {
    evaluate(errors, &G, &G0, nullptr, nullptr, nullptr, nullptr, C0, C, p, -1);
    double gmax = 0.0;
    if (master) {
      std::printf("\n iteration %2d: F=%14.12lf\n", k, objective(errors, ref, p));
      for (int i = 0; i < K; ++i)
        std::printf(" %-32s e=%10.8lf,%10.8lf\n", names[i], errors[2 * i] + ref[2 * i],
                    errors[2 * i + 1] + ref[2 * i + 1]);
      std::fflush(stdout);
      std::fill(g.begin(), g.end(), 0.0);
      // The gradient has to be packed now, because the Hessian loop reuses G and G0.
      pack_gradient(g.data(), G, G0, C, C0);
      for (int i = 0; i < nx; ++i) gmax = std::max(gmax, std::fabs(g[static_cast<size_t>(i)]));
    }
    if (converged != 0 || k + 1 == iterations) break;
    std::fill(H.begin(), H.end(), 0.0);
    for (int i = 0; i < nx; ++i) {
      double* row = H.data() + static_cast<int64_t>(nx) * i;
      std::fill(x.begin(), x.end(), 0.0);
      if (numeric == 0) {
        // A unit change of parameter i becomes a direction D0, D in the functions. evaluate then
        // leaves the gradient in G, G0 and its derivative along that direction in G2, G02, both
        // from the same filtered set of molecules.
        x[static_cast<size_t>(i)] = 1.0;
        D0.clear();
        if (l0 > 0) mbf_c0x(x.data(), D0.c0.data(), C0, n, L, on.data(), rows, -1);
        if (lb > 0) mbf_clx(x.data() + l0, D.rows.data(), C, n, cb, ob, nullptr, L, rows, 0, kMbfDirection);
        else D.clear();
        evaluate(Fe.data(), &G, &G0, &G2, &G02, D.rows.data(), D0.c0.data(), C0, C, p, map[static_cast<size_t>(i)]);
        if (master) {
          pack_gradient(row, G2, G02, C, C0);
          if (lb > 0) mbf_clg(row + l0, G.rows.data(), D.rows.data(), n, cb, ob, nullptr, L, rows, 0);
        }
        continue;
      }
      double fpm[2] = {0.0, 0.0};
      for (int side = 0; side < 2; ++side) {
        if (master) {
          // The functions are saved and later restored from the copy; undoing a displacement by
          // the opposite one would leave rounding errors in C.
          copy_c(Cs.rows.data(), C, p);
          copy_c0(C0s.c0.data(), C0, p);
          x[static_cast<size_t>(i)] = side == 0 ? kFitStep : -kFitStep;
          if (l0 > 0) mbf_c0x(x.data(), C0, C0, n, L, on.data(), rows, 0);
          if (lb > 0) mbf_clx(x.data() + l0, C, C, n, cb, ob, nullptr, L, rows, 0, kMbfDisplacement);
        }
        broadcast(C, C0, p);
        evaluate(Fe.data(), &G, &G0, nullptr, nullptr, nullptr, nullptr, C0, C, p, -1);
        if (master) {
          fpm[side] = objective(Fe.data(), ref, p);
          std::fill(col.begin(), col.end(), 0.0);
          pack_gradient(col.data(), G, G0, C, C0);
          for (int j = 0; j < nx; ++j) row[j] += (side == 0 ? 1.0 : -1.0) * col[static_cast<size_t>(j)];
          copy_c(C, Cs.rows.data(), p);
          copy_c0(C0, C0s.c0.data(), p);
        }
      }
      broadcast(C, C0, p);
      if (master) {
        // Central difference (g+ - g-) / 2e-4, a factor of 5000. The second printed number is the
        // gradient element minus the same quotient of F, near zero when gradient and errors agree.
        for (int j = 0; j < nx; ++j) row[j] *= 0.5 / kFitStep;
        std::printf(" g(%3d)=%12.8lf, %11.8lf\n", i + 1, g[static_cast<size_t>(i)],
                    g[static_cast<size_t>(i)] - (fpm[0] - fpm[1]) / (2 * kFitStep));
        std::fflush(stdout);
      }
    }
    if (numeric == 0) mpi_message(H.data(), static_cast<int64_t>(nn), kMsgDouble, 0, '+');
    double dmax = 0.0, F0 = 0.0;
    if (master) {
      // Rows are computed independently and may differ slightly across the diagonal, so diagm gets
      // the mean: 2.0 and 2.2 give 2.1.
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j <= i; ++j)
          Hp[static_cast<size_t>(packed_index(int64_t{i}, int64_t{j}))] =
              0.5 * (H[static_cast<size_t>(nx) * i + j] + H[static_cast<size_t>(nx) * j + i]);
      diagm(Hp.data(), U.data(), h.data(), nx);
      for (int i = 0; i < nx; ++i) {
        double s = 0.0;
        // Eigenvector i starts at U + nx i, so gt is the gradient in the eigenbasis, the form in
        // which rmstep receives it together with h.
        for (int j = 0; j < nx; ++j) s += U[static_cast<size_t>(nx) * i + j] * g[static_cast<size_t>(j)];
        gt[static_cast<size_t>(i)] = s;
      }
      rmstep(x.data(), st.data(), gt.data(), h.data(), U.data(), nullptr, trust, nx, nx, 1);
      // dmax, not trust, bounds the first trial below, so halving acts on the length really
      // proposed: a largest element of 0.05 under trust 0.3 is next tried at 0.025, not 0.15.
      for (int i = 0; i < nx; ++i) dmax = std::max(dmax, std::fabs(x[static_cast<size_t>(i)]));
      converged = dmax <= tol ? 1 : 0;
      std::printf(" g=%12.10lf d=%12.10lf\n", gmax, dmax);
      // k + 2 >= iterations marks the last pass that can take a step: with iterations = 10 that is
      // k = 8, as k = 9 stops after its evaluation.
      if (print > 1 || (print == 1 && (converged != 0 || k + 2 >= iterations))) {
        print_row(" g:", gt.data(), nx);
        print_row(" d:", st.data(), nx);
        print_row(" h:", h.data(), nx);
        std::printf(" C:\n");
        prmat(U.data(), nx, nx, 8);
      }
      std::fflush(stdout);
      copy_c(Cs.rows.data(), C, p);
      copy_c0(C0s.c0.data(), C0, p);
      F0 = objective(errors, ref, p);
    }
    // The decision exists on the master alone; without the broadcast the other processes would
    // stay in the loop and wait in a collective call.
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    double cf = 1.0;
    for (int t = 1; t <= std::max(halvings, 1); ++t) {
      int accepted = 0;
      if (master) {
        // Each trial starts from the saved functions and solves for a new restricted step, since a
        // tighter bound can turn the step as well as shorten it. dmax = 0.2 gives the bounds 0.2,
        // 0.1, 0.05. With halvings <= 0 the first step is kept without being evaluated.
        rmstep(x.data(), st.data(), gt.data(), h.data(), U.data(), nullptr, cf * dmax, nx, nx, 1);
        copy_c(C, Cs.rows.data(), p);
        copy_c0(C0, C0s.c0.data(), p);
        if (l0 > 0) mbf_c0x(x.data(), C0, C0, n, L, on.data(), rows, 0);
        if (lb > 0) mbf_clx(x.data() + l0, C, C, n, cb, ob, nullptr, L, rows, 0, kMbfStep);
      }
      broadcast(C, C0, p);
      if (halvings <= 0) break;
      evaluate(Fe.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, C0, C, p, -1);
      if (master) {
        const double F = objective(Fe.data(), ref, p);
        // An unchanged F is accepted, so a zero step ends the search at once; a NaN compares false
        // and leads to a shorter trial.
        accepted = F0 >= F ? 1 : 0;
        std::printf("%cc=%8.6lf dF=%13.10lf\n", accepted != 0 ? '*' : ' ', cf, F - F0);
        std::fflush(stdout);
      }
      mpi_message(&accepted, 1, kMsgInt32, 0, 'b');
      if (accepted != 0) break;
      cf *= 0.5;
    }
  }
}

}  // namespace qv
