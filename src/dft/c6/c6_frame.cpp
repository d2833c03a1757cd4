// The C6 frame: dispatch by model type, the block-pair loop that deals the
// pair sums to the processes, the molecular C6 coefficient, the histogram
// print and the finite-difference checks of the frame.
//
// Block pairs: for j0 = 0, 64, ... and i0 = 0, 64, ..., j0 a counter k runs
// over every block pair; process k mod Nproc does it. Each unordered pair of
// points is visited once over all block pairs, and every point once with
// itself, so the per-process outputs sum to the one-process result.
//
// Tests: tests/dft/c6/c6_frame_test.cpp and c6_frame_mpi_test.cpp.
#include "dft/c6/c6_frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/c6/c6_models.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Block edge in points. With n = 130 the blocks start at 0, 64 and 128 and give six block pairs, k
// = 0 to 5; with four processes, process 0 then does k = 0 and 4, process 1 does k = 1 and 5.
constexpr int kBlock = 64;

// Calls f(i0, j0, ni, nj) for this process's share of the block pairs with i0 <= j0. Nothing is
// communicated: the processes agree on who does what because each walks the same sequence, so n
// must be equal on all of them. A diagonal block arrives once with i0 == j0, and f itself has to
// avoid counting its point pairs twice.
template <class F>
void block_pairs(int n, F f) {
  if (n <= 0) return;
  long k = 0;
  for (int j0 = 0; j0 < n; j0 += kBlock) {
    const int nj = n - j0 < kBlock ? n - j0 : kBlock;
    for (int i0 = 0; i0 <= j0; i0 += kBlock) {
      // Below the diagonal case i0 is at least one whole block before j0, so ni is 64; it is
      // shorter only when i0 == j0 is the last, partly filled block.
      const int ni = n - i0 < kBlock ? n - i0 : kBlock;
      if (k % Nproc == Iproc) f(i0, j0, ni, nj);
      // Counts the skipped block pairs too. Counting only the ones done here would let the
      // processes drift apart, and pairs would be done twice or not at all.
      ++k;
    }
  }
}

}  // namespace

void c6_di(double* q, const double* pd, const double* par, int type, int variant, double w) {
  switch (type) {
    case 1:
      c6_1_di(q, pd, par);
      // Model 1 gets no weight in its call, so its single value is multiplied here; the other
      // models take w themselves.
      q[0] *= w;
      break;
    case 2:
      c6_2_di(q, pd, par, variant, w);
      break;
    case 3:
      c6_3_di(q, pd, par, w);
      break;
    case 4:
      c6_4_di(q, pd, par, variant, w);
      break;
    default:
      break;
  }
}

// The result is per unit weight. Model 1 is linear in w, so its derivatives need no w and none is
// passed. A type outside 1 to 4 leaves v as it was.
void c6_vi(double* v, const double* pd, const double* u, const double* par, int type, int variant, double w) {
  switch (type) {
    case 1:
      c6_1_vi(v, pd, u, par);
      break;
    case 2:
      c6_2_vi(v, pd, u, par, variant, w);
      break;
    case 3:
      c6_3_vi(v, pd, u, par, w);
      break;
    case 4:
      c6_4_vi(v, pd, u, par, variant, w);
      break;
    default:
      break;
  }
}

void c6_vvi(double* v, double* h, double* z, const double* pd, const double* u, const double* par, double w, int type,
            int variant) {
  switch (type) {
    case 1:
      c6_1_vvi(v, h, pd, u, par);
      // The derivatives of model 1 do not depend on the weight, so dv/dw vanishes; z is still
      // written, so the caller can use it for types 1 to 4 alike.
      for (int k = 0; k < 4; ++k) z[k] = 0.0;
      break;
    case 2:
      c6_2_vvi(v, h, z, pd, u, par, w, variant);
      break;
    case 3:
      c6_3_vvi(v, h, z, pd, u, par, w);
      break;
    case 4:
      c6_4_vvi(v, h, z, pd, u, par, w, variant);
      break;
    default:
      break;
  }
}

// The argument order differs between the models: a stands before the block sizes for types 1 and 2
// but between ni and nj for type 4, and type 3 takes neither a nor kernel. int and double convert
// silently, so a swapped a and nj would compile, and a fractional a would be cut to an integer.
void c6_E_n2(double* u, const double* q, const double* x, int n, int type, int kernel, double a) {
  block_pairs(n, [&](int i0, int j0, int ni, int nj) {
    switch (type) {
      case 1:
        c6_1_E_n2(u, q, x, kernel, i0, j0, a, ni, nj);
        break;
      case 2:
        c6_2_E_n2(u, q, x, kernel, i0, j0, a, ni, nj);
        break;
      case 3:
        c6_3_E_n2(u, q, x, i0, j0, ni, nj);
        break;
      case 4:
        c6_4_E_n2(u, q, x, i0, j0, ni, a, nj);
        break;
      default:
        break;
    }
  });
}

// Both u and grad are partial sums over this process's block pairs, so both need summing over the
// processes before use.
void c6_Ex_n2(double* u, double* grad, const double* q, const double* x, const int* atom, int n, double a, int type,
              int kernel) {
  block_pairs(n, [&](int i0, int j0, int ni, int nj) {
    switch (type) {
      case 1:
        c6_1_Ex_n2(u, grad, q, x, atom, kernel, a, i0, j0, ni, nj);
        break;
      case 2:
        c6_2_Ex_n2(u, grad, q, x, atom, kernel, a, i0, j0, ni, nj);
        break;
      case 3:
        c6_3_Ex_n2(u, grad, q, x, atom, i0, j0, ni, nj);
        break;
      case 4:
        c6_4_Ex_n2(u, grad, q, x, atom, i0, a, j0, ni, nj);
        break;
      default:
        break;
    }
  });
}

// off goes through to the model unchanged and decides the number of columns, so the caller must
// size dudR and hess to match: for two atoms 6 groups per point and 21 packed elements with off
// null, 12 and 78 with it set.
void c6_Exy_n2(double* dudR, double* hess, const double* q, const double* x, const int* atom, int n, double a,
               int natom, int type, int kernel, const double* off) {
  block_pairs(n, [&](int i0, int j0, int ni, int nj) {
    switch (type) {
      case 1:
        c6_1_Exy_n2(dudR, hess, q, x, atom, kernel, a, natom, i0, j0, ni, nj, off);
        break;
      case 2:
        c6_2_Exy_n2(dudR, hess, q, x, atom, kernel, a, natom, i0, j0, ni, nj, off);
        break;
      case 3:
        c6_3_Exy_n2(dudR, hess, q, x, atom, natom, i0, j0, ni, nj, off);
        break;
      case 4:
        c6_4_Exy_n2(dudR, hess, q, x, atom, natom, a, i0, j0, ni, nj, off);
        break;
      default:
        break;
    }
  });
}

void c6_Eux_n2(double* dudR, const double* q, const double* x, const int* atom, int n, int natom, double a, int type,
               int kernel, const double* off) {
  block_pairs(n, [&](int i0, int j0, int ni, int nj) {
    switch (type) {
      case 1:
        c6_1_Eux_n2(dudR, q, x, atom, kernel, natom, a, i0, j0, ni, nj, off);
        break;
      case 2:
        c6_2_Eux_n2(dudR, q, x, atom, kernel, natom, a, i0, j0, ni, nj, off);
        break;
      case 3:
        c6_3_Eux_n2(dudR, q, x, atom, natom, i0, j0, ni, nj, off);
        break;
      case 4:
        c6_4_Eux_n2(dudR, q, x, atom, natom, i0, a, j0, ni, nj, off);
        break;
      default:
        break;
    }
  });
}

void c6_Ev_n2(double* u, double* aux, const double* q, const double* x, int n, int type, double a, int kernel) {
  // This guard is also what lets the switch below use default for model 4: a type let through here
  // without its own case would run as model 4.
  if (type < 2 || type > 4) return;  // model 1 has no response term here
  block_pairs(n, [&](int i0, int j0, int ni, int nj) {
    switch (type) {
      case 2:
        c6_2_Ev_n2(u, aux, q, x, kernel, i0, a, j0, ni, nj);
        break;
      case 3:
        c6_3_Ev_n2(u, aux, q, x, i0, j0, ni, nj);
        break;
      default:
        c6_4_Ev_n2(u, aux, q, x, i0, j0, a, ni, nj);
        break;
    }
  });
}

void c6_Eu_n2(double* du, const double* dq, const double* q, const double* x, int n, int m, double a, int type,
              int kernel, const int* atom, int dense) {
  block_pairs(n, [&](int i0, int j0, int ni, int nj) {
    switch (type) {
      case 1:
        // No q is passed for model 1: its potential is linear in q, so the change follows from dq
        // and the geometry alone.
        c6_1_Eu_n2(du, dq, x, kernel, m, i0, a, j0, ni, nj, atom, dense);
        break;
      case 2:
        c6_2_Eu_n2(du, dq, q, x, kernel, m, a, i0, j0, ni, nj, atom, dense);
        break;
      case 3:
        c6_3_Eu_n2(du, dq, q, x, m, i0, j0, ni, nj, atom, dense);
        break;
      case 4:
        c6_4_Eu_n2(du, dq, q, x, m, i0, a, j0, ni, nj, atom, dense);
        break;
      default:
        break;
    }
  });
}

void c6_C_n2(double* c6, const double* q, int n, int type, int kernel) {
  // In these cases the coefficient is a product of two equal sums over points, so one pass over n
  // replaces the pair loop. With S = 2 the result is -4 for type 1 and -3 for types 2 and 4.
  if (type == 1 || type == 4 || (type == 2 && kernel != 0)) {
    // The one-pass sum covers all points, so a second process adding it would multiply the total.
    // The others leave *c6 at the caller's zero.
    if (!master) return;
    const int t = type;
    double S = 0.0;
    // The stride t picks the first value of each point; the other t - 1 values do not enter.
    for (int i = 0; i < n; ++i) S += q[i * t];
    *c6 = type == 1 ? -S * S : -0.75 * S * S;
    return;
  }
  // Here the pair terms do not factor, so every process adds its share of block pairs.
  if (type == 2)
    block_pairs(n, [&](int i0, int j0, int ni, int nj) { c6_2_C_n2(c6, q, i0, j0, ni, nj); });
  else if (type == 3)
    block_pairs(n, [&](int i0, int j0, int ni, int nj) { c6_3_C_n2(c6, q, i0, j0, ni, nj); });
}

void c6_d2_print(const double* bins, int count, double d, double g) {
  std::printf("\n");
  int first = -1, last = -1;
  for (int j = 0; j < count; ++j)
    if (bins[j] >= 1e-8) {
      if (first < 0) first = j;
      last = j;
    }
  // Runs from the last filled bin back to the first, so the printed upper values g exp(-j d)
  // increase. Empty bins in between are printed too; if no bin reaches 1e-8, first stays -1 and no
  // row appears.
  for (int j = last; first >= 0 && j >= first; --j) std::printf(" %15.10lf %14.8lf\n", g * std::exp(-j * d), bins[j]);
  std::printf("\n");
}

// Works in two passes over the (weight, value) pairs: the first finds the range of values, the
// second fills the bins. Pairs whose weight is not positive, NaN included, are left out of both.
void c6_print_p(const double* pairs, int count, int bins_per_octave, int max_bins) {
  if (count < 1) return;
  double vmax = 0.0, vmin = 0.0;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    if (!(pairs[2 * i] > 0.0)) continue;
    const double v = pairs[2 * i + 1];
    if (!any || v > vmax) vmax = v;
    if (!any || v < vmin) vmin = v;
    any = true;
  }
  if (!any || vmax <= 0.0) return;
  const double d = std::log(2.0) / bins_per_octave;
  // Rounds the largest value up to a bin edge, so the edges lie on a fixed grid whatever the data.
  // With one bin per octave and values from 0.9 to 5, log2(5) = 2.32 rounds up to 3 and g = 8;
  // log2(8/0.9) = 3.15 then gives 4 bins, and a value of 3 falls into bin 1, from 4 down to 2.
  const double g = std::exp(std::ceil(std::log(vmax) / d) * d);
  // At least one bin: when every value is the same, g may round a hair
  // below it and the count of bins to it come out as 0.
  int nbins = max_bins;
  // With a value of zero or below no finite number of bins reaches down to it, so max_bins stands
  // and such values go into the last bin.
  if (vmin > 0.0) {
    const int fit = static_cast<int>(std::floor(std::log(g / vmin) / d)) + 1;
    nbins = std::clamp(fit, 1, max_bins);
  }
  std::vector<double> bins(nbins > 0 ? nbins : 1, 0.0);
  for (int i = 0; i < count; ++i) {
    if (!(pairs[2 * i] > 0.0)) continue;
    const double v = pairs[2 * i + 1];
    double b = v > 0.0 ? std::floor(-bins_per_octave * std::log2(v / g)) : nbins - 1.0;
    // A value a hair above g gives -1 and belongs in bin 0. The negated test must come before the
    // cast, since converting NaN to int is undefined.
    if (!(b >= 0.0)) b = 0.0;  // NaN too
    // When max_bins cut the range short, the smaller values collect in the last bin, so no weight
    // is lost.
    if (b > nbins - 1.0) b = nbins - 1.0;
    bins[static_cast<int>(b)] += pairs[2 * i];
  }
  c6_d2_print(bins.data(), static_cast<int>(bins.size()), d, g);
}

void c6_d2max(double* min_out, double* max_out, const double* pairs, int count, double threshold) {
  double mx = 0.0;
  for (int i = 0; i < count; ++i)
    if (pairs[2 * i] > threshold && pairs[2 * i + 1] > mx) mx = pairs[2 * i + 1];
  // Starts from the finished maximum, hence the second pass. If no pair qualifies, both results
  // are 0. For (1, 3), (1, 0.5), (0, 9) and threshold 0 they are 0.5 and 3.
  double mn = mx;
  for (int i = 0; i < count; ++i)
    if (pairs[2 * i] > threshold && pairs[2 * i + 1] < mn) mn = pairs[2 * i + 1];
  *min_out = count > 0 ? mn : 0.0;
  *max_out = count > 0 ? mx : 0.0;
}

// Clears bins first, so repeated calls do not accumulate. n counts the pairs looked at, not those
// above the threshold. The d and g used here must also go to c6_d2_print, or its upper values will
// not match the bins.
void c6_d2log(double* bins, const double* pairs, int count, int n, double d, double g, double threshold) {
  for (int k = 0; k < count; ++k) bins[k] = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!(pairs[2 * i] > threshold)) continue;
    // A value of 0 gives +infinity and ends in the last bin, while a negative one gives NaN and
    // ends in bin 0.
    double b = std::floor(-std::log(pairs[2 * i + 1] / g) / d);
    if (!(b >= 0.0)) b = 0.0;
    if (b > count - 1.0) b = count - 1.0;
    bins[static_cast<int>(b)] += pairs[2 * i];
  }
}

namespace {

// The energy of the pair sums at the given coordinates.
double energy(const double* q, const double* x, int n, int type, int kernel, double a) {
  // The pair sums add into u, so it must start from zero on every call. It holds this process's
  // block pairs only, so in a parallel run the energy is a partial one.
  std::vector<double> u(static_cast<size_t>(n) * type, 0.0);
  c6_E_n2(u.data(), q, x, n, type, kernel, a);
  double e = 0.0;
  for (int i = 0; i < n; ++i)
    if (type == 1 || type == 4)
      for (int k = 0; k < type; ++k) e += q[i * type + k] * u[i * type + k];
    else
      e += q[i * type] * u[i * type];
  return 0.5 * e;
}

// Coordinates with every point of atom A moved by h along axis k.
std::vector<double> moved(const double* x, const int* atom, int n, int A, int k, double h) {
  // Only the coordinates change; q stays as it is, which matches the fixed-q derivatives under
  // test.
  std::vector<double> y(x, x + 3L * n);
  for (int i = 0; i < n; ++i)
    if (atom[i] == A) y[3L * i + k] += h;
  return y;
}

}  // namespace

// Compares the packed second derivatives with central differences of c6_vi at the same fixed u.
// The step scales with pd[0], for the gradient components too, so the density must not be zero.
void c6_vvi_test(const double* pd, const double* par, int type, int variant) {
  const double u[4] = {1e6, 1e5, 2e5, 0.0};
  double v[4], h[10], z[4];
  c6_vvi(v, h, z, pd, u, par, 1.0, type, variant);
  std::printf("vv: d=%13.10lf,%13.10lf\n", pd[0], std::sqrt(pd[1] * pd[1] + pd[2] * pd[2] + pd[3] * pd[3]));
  // The 4 x 4 matrix of second derivatives from the packed h, and its differences.
  double H[16], D[16], big = 0.0;
  // Place of each matrix element in the packed h. The order is by columns of the upper triangle
  // within x, y, z, so yy is element 6 and comes before xz at 7.
  const int pos[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 7}, {2, 5, 6, 8}, {3, 7, 8, 9}};
  for (int r = 0; r < 4; ++r) {
    const double step = 1e-4 * pd[0];
    double pp[4] = {pd[0], pd[1], pd[2], pd[3]}, pm[4] = {pd[0], pd[1], pd[2], pd[3]}, vp[4], vm[4];
    pp[r] += step;
    pm[r] -= step;
    c6_vi(vp, pp, u, par, type, variant, 1.0);
    c6_vi(vm, pm, u, par, type, variant, 1.0);
    for (int c = 0; c < 4; ++c) {
      H[r + 4 * c] = h[pos[r][c]];
      D[r + 4 * c] = h[pos[r][c]] - (vp[c] - vm[c]) / (2 * step);
      big = std::fmax(big, std::fabs(D[r + 4 * c]));
    }
  }
  prmat(H, 4, 4, 10);
  std::printf("max=%5.0e\n", big);
  prmat(D, 4, 4, 10);
}

void c6_Ex_n2_test(const double* q, const double* x, const int* atom, int n, int natom, int type, double a,
                   int kernel) {
  constexpr double h = 1e-4;
  std::vector<double> u(static_cast<size_t>(n) * type, 0.0), g(3L * natom, 0.0);
  c6_Ex_n2(u.data(), g.data(), q, x, atom, n, a, type, kernel);
  std::printf("E=%13.10lf\n", energy(q, x, n, type, kernel, a));
  for (int c = 0; c < 3 * natom; ++c) {
    // Column c is axis c % 3 of atom c / 3, so c = 5 is z of atom 1. The value printed in brackets
    // is the analytic gradient minus its central difference.
    const std::vector<double> p = moved(x, atom, n, c / 3, c % 3, h), m = moved(x, atom, n, c / 3, c % 3, -h);
    const double num = (energy(q, p.data(), n, type, kernel, a) - energy(q, m.data(), n, type, kernel, a)) / (2 * h);
    std::printf("Ex(%2d) = %15.12lf (%15.12lf)\n", c, g[c], g[c] - num);
  }
}

// Checks both outputs at once: c6_Ex_n2 at the two displaced geometries gives u, whose difference
// tests dudR, and the gradient, whose difference tests the Hessian column. off is null, so only
// the 3N plain displacements are covered.
void c6_Exy_n2_test(const double* q, const double* x, const int* atom, int n, int natom, int type, double a,
                    int kernel) {
  constexpr double h = 1e-4;
  const long nc = 3L * natom, t = type;
  std::vector<double> dudR(n * nc * t, 0.0), hess(packed_size(nc), 0.0);
  c6_Exy_n2(dudR.data(), hess.data(), q, x, atom, n, a, natom, type, kernel, nullptr);
  for (long c = 0; c < nc; ++c) {
    const std::vector<double> p = moved(x, atom, n, static_cast<int>(c / 3), c % 3, h);
    const std::vector<double> m = moved(x, atom, n, static_cast<int>(c / 3), c % 3, -h);
    std::vector<double> up(n * t, 0.0), um(n * t, 0.0), gp(nc, 0.0), gm(nc, 0.0);
    c6_Ex_n2(up.data(), gp.data(), q, p.data(), atom, n, a, type, kernel);
    c6_Ex_n2(um.data(), gm.data(), q, m.data(), atom, n, a, type, kernel);
    double big = 0.0;
    std::vector<double> an(n * t), dif(n * t);
    for (long i = 0; i < n; ++i)
      for (long k = 0; k < t; ++k) {
        // The values of one point and column are contiguous, columns running within a point: with
        // 6 columns and t = 2, point 1, column 2, value 1 is element (6 + 2) 2 + 1 = 17.
        an[i * t + k] = dudR[(i * nc + c) * t + k];
        dif[i * t + k] = an[i * t + k] - (up[i * t + k] - um[i * t + k]) / (2 * h);
        big = std::fmax(big, std::fabs(dif[i * t + k]));
      }
    std::printf("ux(%2ld): max=%5.0e\n", c, big);
    std::printf("ux(%2ld):\n", c);
    prmat(an.data(), static_cast<int>(t), n, 10);
    prmat(dif.data(), static_cast<int>(t), n, 10);
    std::printf("ex(%2ld):", c);
    for (long r = 0; r < nc; ++r) std::printf(" %12.8lf", hess[packed_index(r, c)]);
    std::printf("\nd     :");
    for (long r = 0; r < nc; ++r)
      std::printf(" %12.8lf",
                  hess[packed_index(r, c)] - (gp[r] - gm[r]) / (2 * h));
    std::printf("\n");
  }
}

void c6_Eux_n2_test(const double* q, const double* x, const int* atom, int n, int natom, int type, double a,
                    int kernel) {
  // A power of two, so dividing by 2h adds no rounding error of its own to the difference.
  const double h = std::ldexp(1.0, -16);
  const long nc = 3L * natom, t = type;
  std::vector<double> dudR(n * nc * t, 0.0);
  c6_Eux_n2(dudR.data(), q, x, atom, n, natom, a, type, kernel, nullptr);
  for (long c = 0; c < nc; ++c) {
    const std::vector<double> p = moved(x, atom, n, static_cast<int>(c / 3), c % 3, h);
    const std::vector<double> m = moved(x, atom, n, static_cast<int>(c / 3), c % 3, -h);
    std::vector<double> up(n * t, 0.0), um(n * t, 0.0);
    c6_E_n2(up.data(), q, p.data(), n, type, kernel, a);
    c6_E_n2(um.data(), q, m.data(), n, type, kernel, a);
    double big = 0.0, dif = 0.0;
    for (long i = 0; i < n; ++i)
      for (long k = 0; k < t; ++k) {
        const double an = dudR[(i * nc + c) * t + k];
        big = std::fmax(big, std::fabs(an));
        dif = std::fmax(dif, std::fabs(an - (up[i * t + k] - um[i * t + k]) / (2 * h)));
      }
    // Prints the largest analytic derivative of the column and, in brackets, the largest deviation
    // from the central difference, so the error can be read against its scale.
    std::printf("u(%2ld) %18.15lf (%18.15lf)\n", c, big, dif);
  }
}

}  // namespace qv
