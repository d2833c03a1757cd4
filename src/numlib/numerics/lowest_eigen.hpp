// The few lowest eigenpairs of a large symmetric matrix by a block Davidson
// iteration with the diagonal preconditioner, and the packed-matrix form.
// Local, no messages. Eigenvalues ascend; vector k is the n values from
// V + k n with its largest component positive (as diagm gives them).
// The lowest curvature of an operator known only by its products (the
// saddle checks of the SCF and MCSCF solvers): one eigenpair by Davidson's
// method or a Krylov space over vectors the caller keeps, or by Davidson's
// method over flat vectors the search keeps itself.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

// Y (nv vectors of n, Y + j n) = A X for X likewise.
using BlockProduct = std::function<void(const double* X, double* Y, int nv)>;

// The k lowest eigenpairs of A (diagonal d) to residual norms below tol;
// false when the iteration stalls or reaches its limit (the last Ritz pairs stand).
// start (k vectors of n, or null) begins the subspace there, for a matrix
// close to one whose roots they were; without it, at the smallest of d.
bool davidson_low(const BlockProduct& product, const double* d, double* V, double* w, int64_t n, int k, double tol,
                  const double* start = nullptr);
// The same for A packed (A(I, J), J <= I, at I(I+1)/2 + J; not changed).
bool diagm_low(const double* A, double* V, double* w, int64_t n, int k, double tol);
// Y = A X for nv vectors and A packed.
void packed_products(const double* A, const double* X, double* Y, int64_t n, int nv);

// The vectors of a lowest-curvature search, held by the caller in its own
// storage and arithmetic (which keep its numbers): the space b_0 .. b_nb-1
// (orthonormal), their products A b_j, a work vector t and the Ritz vector v.
class CurvatureSpace {
 public:
  virtual ~CurvatureSpace() = default;
  // t = start vector q.
  virtual void trial_start(int q) = 0;
  // t, orthogonalised to b_0 .. b_nb-1 and normalised, becomes b_nb with its
  // product; false (nothing added) when too little of it is new.
  virtual bool append(int nb) = 0;
  // row[2 i] = b_i . A b_j and row[2 i + 1] = b_j . A b_i for i = 0 .. j.
  virtual void couplings(int j, double* row) = 0;
  // v = sum_j c_j b_j and t = sum_j c_j A b_j - theta v (j < nb).
  virtual void ritz(const double* c, int nb, double theta) = 0;
  // |t|, asked only while the space has room.
  virtual double residual_norm() = 0;
  // The residual t becomes the next trial vector (Davidson's method divides
  // it by the diagonal less theta; a Krylov space takes it as it is).
  virtual void correct(double theta) = 0;
  // The search ends with the space full or the residual small (one that
  // ends because a vector did not join has heard so from append).
  virtual void done() {}
};

// The eigen-solver of the small projected matrix.
enum class SubspaceSolver { kJacobi, kHouseholder };

struct CurvatureSearch {
  int most = 0;         // vectors at most (none: the curvature is 0)
  int first = 1;        // start vectors
  double residual = 0;  // ends once |t| falls to it
  SubspaceSolver solver = SubspaceSolver::kJacobi;
  bool start_sign = false;  // v's sign makes the first start vector's share positive
  bool spread_start = false;  // davidson_curvature: one start vector more, a share of every live element
  const double* start = nullptr;  // davidson_curvature: a vector of n before the others (a restart from it)
};

// The lowest eigenvalue of the symmetrised projection (b_i . A b_j + b_j .
// A b_i) / 2, its vector left in v; 0 when no vector enters the space.
double lowest_curvature(CurvatureSpace& s, const CurvatureSearch& p);

// The flat form: vectors of n values at B + j n and AB + j n, work vectors t
// and v, the diagonal d of the preconditioner, the elements that may move
// (live, or null for all), the caller's dot product and its product b -> A b.
// The start vectors are unit vectors at the smallest d (ties: the lower
// element) of the live elements; with spread, one more after them holds a
// fixed pseudo-random share of every live element (the same on every
// process), so that the space reaches every symmetry block of A.
class FlatCurvatureSpace : public CurvatureSpace {
 public:
  using Dot = double (*)(const double*, const double*, int64_t);
  using Product = std::function<void(const double* b, double* Ab)>;
  FlatCurvatureSpace(int64_t n, int first, double* B, double* AB, double* t, double* v, const double* d,
                     const char* live, Dot dot, Product product, bool spread = false);
  void trial_start(int q) override;
  bool append(int nb) override;
  void couplings(int j, double* row) override;
  void ritz(const double* c, int nb, double theta) override;
  double residual_norm() override;
  void correct(double theta) override;

 protected:
  // append without the product.
  bool orthonormalise(int nb);
  int64_t n_;
  double *B_, *AB_, *t_, *v_;
  const double* d_;
  const char* live_;
  Dot dot_;
  Product product_;
  std::vector<int64_t> order_;
  int64_t units_ = 0;  // unit start vectors; a spread start follows them
  bool spread_ = false;
};

// v's sign that makes its largest element (the first of equals) positive.
void largest_positive(double* v, int64_t n);

// The lowest curvature by Davidson's method over flat vectors it keeps
// itself, with the sequential dot product (the same numbers on every process
// that runs it on the same products): n elements (live, or null for all),
// the preconditioner's diagonal d, the product b -> A b; at most p.most
// vectors and no more than the live elements, p.first of them (no more than
// that) the unit start vectors, and with p.spread_start the spread one
// beside them while there is room, with p.start that vector first. v (n) gets its vector, largest
// element positive, and residual (when given) the norm of its residual as the search ended
// (0 when nothing is live, v untouched).
double davidson_curvature(int64_t n, const double* d, const char* live, const FlatCurvatureSpace::Product& product,
                          const CurvatureSearch& p, double* v, double* residual = nullptr);

}  // namespace qv
