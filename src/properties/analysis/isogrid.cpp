// ISOGRID: points spread over the isodensity surface (theory FREP: the level
// surface of the pair-repulsion model). U = sum |r_i - r_j|^p
// is minimised in the tangent planes: a step (x1, x2) moves a point by
// x1 t1 + x2 t2 + (k1 x1^2 + k2 x2^2) n, and every iteration projects the
// points back onto the surface first. The Newton step is restricted to 0.1
// bohr in the Hessian's eigenbasis, eigenvalues below 1e-4 of the largest in
// size raised to it. Annealing (Metropolis, random tangent moves of at most
// 0.1) runs before the local stage when asked. With symmetry only the unique
// centres move: a centre on a mirror plane keeps one free coordinate, one on
// an axis none, and the points are their images.
// Tests: tests/properties/isogrid_test.cpp (the repulsion's gradient and
// Hessian against differences, the step on a sphere), tests/decks/properties/prop_isogrid_*.in.
#include "properties/analysis/isogrid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "geometry/structures/pair_repulsion.hpp"
#include "geometry/structures/records.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "molecule/molecule_basis/point_group.hpp"
#include "molecule/molecule_basis/symmetry_ops.hpp"
#include "molecule/molecule_basis/symmetry_unique.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/random.hpp"
#include "numlib/numerics/splines.hpp"
#include "properties/analysis/analysis.hpp"
#include "properties/analysis/density_points.hpp"
#include "properties/analysis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kDensity = 0, kFrep = 1;  // surface kinds
constexpr double kTrust = 0.1;          // bohr
// Bound on each free coordinate, not on the move as a whole: a point with two free coordinates can
// go up to 0.1 * sqrt(2), about 0.14, in its tangent plane.
constexpr double kMove = 0.1;           // largest Monte Carlo move
constexpr double kFlat = 1e-4;          // eigenvalue floor relative to the largest
constexpr int kSearch = 1024;
// Only ig_dump converts with this; positions, frames and records stay in bohr.
constexpr double kAngstrom = 0.529177249;
constexpr const char* kTimer = "isodensity";

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Row vector times operation (x'_j = sum_i x_i M_ij).
void apply(double* out, const double* x, const double* M) {
  // out must not overlap x, because out[0] is written before x[0] is read again for the next
  // column.
  for (int j = 0; j < 3; ++j) out[j] = x[0] * M[j] + x[1] * M[3 + j] + x[2] * M[6 + j];
}

// The symmetry of the centres: sites, operations and the map of the points.
struct Symmetry {
  // ops runs over the points and elem over the centres. Point k is the image of centre[k] under
  // the nine numbers at ops + 9k.
  std::vector<double> ops, elem;           // per point operation (9); per centre element vector (3)
  // type is per centre: 3 general, 2 on a mirror plane, 1 on an axis, 0 a site ig_xsym refuses.
  // free and offset are per point: type - 1 coordinates, starting at the owning centre's first
  // variable, so all images of a centre share the same variables.
  std::vector<int32_t> centre, type, free, offset;
};

// Classifies the m centres, replaces those on an element by the position symkx leaves, and lists
// their distinct images. Returns the number of images, which the caller compares with n, or -1
// when the group or its operations cannot be set up.
int ig_symm(Symmetry& s, std::vector<double>& cpos, const MoleculeBlock* mol, double tol, int m) {
  int32_t letter = 0, order = 0, suffix = 0;
  double orient[9 * kSymMaxOrient];
  if (symdet(&letter, &order, &suffix, orient, mol->z, mol->xyz, tol, mol->natom, 20) < 0) return -1;
  double gens[27];
  int32_t nfix = 0, nonpolar = 0;
  std::vector<double> std_ops(9 * (kSymMaxOps + 1)), ops(9 * (kSymMaxOps + 1));
  const int ngens = symmg(gens, &nfix, &nonpolar, letter, order < 0 ? 2 : order, suffix);
  const int nops = ngens < 0 ? -1 : symmm(std_ops.data(), gens, ngens);
  if (nops < 0) return -1;
  // The operations in the molecule's frame: O M O^T or O^T M O, whichever
  // maps the nuclei onto themselves.
  for (int variant = 0; variant < 2; ++variant) {
    bool all = true;
    for (int k = 0; k < nops && all; ++k) {
      const double* M = std_ops.data() + 9 * k;
      double* R = ops.data() + 9 * k;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double v = 0.0;
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
              v += (variant == 0 ? orient[3 * i + a] * M[3 * a + b] * orient[3 * j + b]
                                 : orient[3 * a + i] * M[3 * a + b] * orient[3 * b + j]);
          R[3 * i + j] = v;
        }
      // The nuclei are compared at ten times the detection tolerance, 1e-5 for the 1e-6 that
      // ig_opt passes. One operation that fails ends the variant.
      all = symtr(mol->z, mol->xyz, R, mol->natom, 10.0 * tol) != 0;
    }
    // ops keeps the variant that passed; the second one overwrites the first in place.
    if (all) break;
    if (variant == 1) return -1;
  }
  std::printf(" %s %d\n", symstr(letter, order, suffix), nops);
  std::vector<double> elements(3 * kSymMaxOps);
  std::vector<int32_t> kinds(kSymMaxOps), cls(kSymMaxOps), kind(kSymClassRoom), size(kSymClassRoom),
      images(kSymClassRoom);
  const int nel = symst(elements.data(), ops.data(), kinds.data(), cls.data(), kind.data(), size.data(),
                        images.data(), nops);
  if (nel < 0) return -1;
  s.elem.assign(3 * m, 0.0);
  s.type.assign(m, 3);
  s.ops.clear();
  s.centre.clear();
  for (int c = 0; c < m; ++c) {
    double x[3] = {cpos[3 * c], cpos[3 * c + 1], cpos[3 * c + 2]};
    // x is a scratch copy, taken back into cpos only when r names an element. An r of -1, or one
    // past the last element, means a general position; other negative values give type 0.
    const int r = symkx(x, elements.data(), kinds.data(), nel, nonpolar, tol);
    if (r == -1 || r >= nel) {
      s.type[c] = 3;
    } else if (r >= 0) {
      // The sign of kinds tells axis from mirror plane. ig_xsym relies on this: it wants the
      // element vector parallel to the surface normal for type 1 and perpendicular to it for type
      // 2.
      s.type[c] = kinds[r] >= 0 ? 1 : 2;
      std::copy(elements.begin() + 3 * r, elements.begin() + 3 * r + 3, s.elem.begin() + 3 * c);
      std::copy(x, x + 3, cpos.begin() + 3 * c);
    } else {
      s.type[c] = 0;
    }
    // Images are compared only with those of the same centre, from first on. With four operations,
    // as in C2v, a general centre gives 4 points, one on a mirror plane 2 and one on the axis 1.
    const size_t first = s.centre.size();
    for (int k = 0; k < nops; ++k) {
      double y[3];
      apply(y, cpos.data() + 3 * c, ops.data() + 9 * k);
      bool seen = false;
      for (size_t q = first; q < s.centre.size() && !seen; ++q) {
        double z[3];
        apply(z, cpos.data() + 3 * c, s.ops.data() + 9 * q);
        const double d2 = (z[0] - y[0]) * (z[0] - y[0]) + (z[1] - y[1]) * (z[1] - y[1]) + (z[2] - y[2]) * (z[2] - y[2]);
        seen = d2 <= tol * tol;
      }
      if (seen) continue;
      // centre and ops grow together, so that the index of a point serves both.
      s.centre.push_back(c);
      s.ops.insert(s.ops.end(), ops.begin() + 9 * k, ops.begin() + 9 * k + 9);
    }
  }
  return static_cast<int>(s.centre.size());
}

// Frames of the centres adapted to their sites, and the points as images.
int ig_xsym(Symmetry& s, std::vector<double>& pos, std::vector<double>& frame, std::vector<double>& curv,
            const std::vector<double>& cpos, std::vector<double>& cframe, std::vector<double>& ccurv, double tol,
            int m, int n) {
  // coff[c] is the first free variable of centre c, and V the running count that is returned.
  // Types 3, 2, 1, 3 give offsets 0, 2, 3, 3 and V = 5. A centre that no longer fits its element
  // returns -1.
  std::vector<int32_t> coff(m);
  int V = 0;
  for (int c = 0; c < m; ++c) {
    double* f = cframe.data() + 9 * c;
    const double* d = s.elem.data() + 3 * c;
    if (s.type[c] == 2) {
      // At a point on a mirror plane the surface normal lies in the plane, so it must be
      // perpendicular to the plane's own normal d.
      if (std::fabs(dot3(d, f + 6)) > tol) return -1;
      // t1 = n x d lies in both the mirror and the tangent plane and is the one free direction; d
      // itself is frozen. The free direction has to come first, because ig_rep and ig_step use
      // only the first tangent of a centre with one coordinate.
      const double t1[3] = {f[7] * d[2] - f[8] * d[1], f[8] * d[0] - f[6] * d[2], f[6] * d[1] - f[7] * d[0]};
      const double* t2 = d;
      double k[2];
      for (int q = 0; q < 2; ++q) {
        const double* w = q == 0 ? t1 : t2;
        // Curvature along the new tangent w from the two old ones: k1 (t1.w)^2 + k2 (t2.w)^2, so a
        // w at 45 degrees gets their mean. It reads the old tangents and must run before they are
        // overwritten below.
        k[q] = ccurv[2 * c] * dot3(f, w) * dot3(f, w) + ccurv[2 * c + 1] * dot3(f + 3, w) * dot3(f + 3, w);
      }
      std::copy(t1, t1 + 3, f);
      std::copy(t2, t2 + 3, f + 3);
      ccurv[2 * c] = k[0];
      ccurv[2 * c + 1] = k[1];
    } else if (s.type[c] == 1) {
      // The cosine differs from 1 by half the square of the angle, hence the squared tolerance:
      // 1e-5 allows 1e-10 here, an angle of about 1.4e-5.
      if (std::fabs(std::fabs(dot3(d, f + 6)) - 1.0) > tol * tol) return -1;
    } else if (s.type[c] != 3) {
      return -1;
    }
    coff[c] = V;
    V += s.type[c] - 1;
  }
  s.free.assign(n, 0);
  s.offset.assign(n, 0);
  for (int k = 0; k < n; ++k) {
    const int c = s.centre[k];
    const double* S = s.ops.data() + 9 * k;
    // The frame is carried by the same operation as the position, so tangents and normal stay
    // attached to the image. The two curvatures do not change under a rotation or reflection and
    // are copied.
    apply(pos.data() + 3 * k, cpos.data() + 3 * c, S);
    for (int v = 0; v < 3; ++v) apply(frame.data() + 9 * k + 3 * v, cframe.data() + 9 * c + 3 * v, S);
    curv[2 * k] = ccurv[2 * c];
    curv[2 * k + 1] = ccurv[2 * c + 1];
    s.free[k] = s.type[c] - 1;
    // Images of one centre point to the same variables, which makes ig_rep add up their gradient
    // and Hessian contributions.
    s.offset[k] = coff[c];
  }
  return V;
}

// Nuclei first, then the points as rows with atomic number 0, all in angstrom.
void ig_dump(const MoleculeBlock* mol, const double* pos, int n) {
  std::printf("\n Atomic Coordinates:\n");
  for (int a = 0; a < mol->natom; ++a)
    std::printf("  %2d   %12.8lf %12.8lf %12.8lf\n", mol->z[a], mol->xyz[3 * a] * kAngstrom,
                mol->xyz[3 * a + 1] * kAngstrom, mol->xyz[3 * a + 2] * kAngstrom);
  for (int k = 0; k < n; ++k)
    std::printf("  %2d   %12.8lf %12.8lf %12.8lf\n", 0, pos[3 * k] * kAngstrom, pos[3 * k + 1] * kAngstrom,
                pos[3 * k + 2] * kAngstrom);
  std::printf(" #\n");
  std::fflush(stdout);
}

}  // namespace

// Collective. Moves count points onto the density surface and returns the number that failed, the
// same on every process. pos, elem and type are read, and pos, frame and curv written, on the
// master only.
int ig_dens(double* pos, double* frame, double* curv, const double* elem, const int32_t* type, const double* D,
            double tol, const BasisBlock* basis, const double* fa, int count, int maxit, bool sites) {
  // Fifteen doubles per point: failure flag, position (3), frame (9), curvatures (2). Entries of
  // points handled elsewhere must stay zero, because the results are gathered by summation.
  std::vector<double> x(3 * int64_t{count}), buf(15 * int64_t{count}, 0.0), el(sites ? 3 * count : 0);
  std::vector<int32_t> ty(sites ? count : 0);
  if (master) {
    std::copy(pos, pos + 3 * int64_t{count}, x.begin());
    if (sites) {
      std::copy(elem, elem + 3 * int64_t{count}, el.begin());
      std::copy(type, type + count, ty.begin());
    }
  }
  mpi_message(x.data(), 3 * int64_t{count}, kMsgDouble, 0, 'b');
  if (sites) {
    mpi_message(el.data(), 3 * int64_t{count}, kMsgDouble, 0, 'b');
    mpi_message(ty.data(), count, kMsgInt32, 0, 'b');
  }
  // Points are dealt out in turn: with 4 processes, process 1 takes points 1, 5, 9 and so on.
  for (int i = Iproc; i < count; i += Nproc) {
    double* b = buf.data() + 15 * int64_t{i};
    double P[3] = {x[3 * i], x[3 * i + 1], x[3 * i + 2]};
    const int t = sites ? ty[i] : 3;
    const double* d = (t == 1 || t == 2) ? el.data() + 3 * i : nullptr;
    // An axis site searches with its element vector and mode 1, a mirror site with its vector and
    // mode -1, and other points with mode 0 and no vector.
    const int mode = t == 1 ? 1 : t == 2 ? -1 : 0;
    const int ok = densval(P, d, nullptr, basis, D, mode, fa[0], fa[1], tol, maxit, 0);
    b[0] = ok ? 0.0 : 1.0;
    std::copy(P, P + 3, b + 1);
    denscurv(b + 4, b + 13, P, basis, D, fa[1]);
  }
  mpi_message(buf.data(), 15 * int64_t{count}, kMsgDouble, 0, '+');
  int32_t failed = 0;
  if (master) {
    for (int i = 0; i < count; ++i) {
      const double* b = buf.data() + 15 * int64_t{i};
      if (b[0] != 0.0) {
        std::printf(" ! point %3d\n", i + 1);
        ++failed;
      }
      // The position is replaced even when the search failed, so a caller that wants the old one
      // must have kept it, as the annealing does in saved.
      std::copy(b + 1, b + 4, pos + 3 * int64_t{i});
      std::copy(b + 4, b + 13, frame + 9 * int64_t{i});
      std::copy(b + 13, b + 15, curv + 2 * int64_t{i});
    }
  }
  // Every process needs the count, since ig_opt leaves its loops on it and the following calls are
  // collective.
  mpi_message(&failed, 1, kMsgInt32, 0, 'b');
  return failed;
}

// The same contract as ig_dens for the FREP surface, but the master does all the searches and the
// others only wait for the count. f is the value prepared by IsoGrid, the square root of the input
// d.
int ig_dens0(double* pos, double* frame, double* curv, const double* elem, const int32_t* type, const double* table,
             const MoleculeBlock* mol, double tol, double f, int count, int maxit, bool sites) {
  int32_t failed = 0;
  if (master)
    for (int i = 0; i < count; ++i) {
      double* P = pos + 3 * int64_t{i};
      const int t = sites ? type[i] : 3;
      const double* d = (t == 1 || t == 2) ? elem + 3 * int64_t{i} : nullptr;
      const int mode = t == 1 ? 1 : t == 2 ? -1 : 0;
      if (frepv(P, d, mol->xyz, mol->z, table, mol->natom, mode, maxit, 0, f, tol) == 0) {
        std::printf(" ! point %3d\n", i + 1);
        ++failed;
      }
      frepc(frame + 9 * int64_t{i}, curv + 2 * int64_t{i}, P, mol->xyz, mol->z, table, mol->natom);
    }
  mpi_message(&failed, 1, kMsgInt32, 0, 'b');
  return failed;
}

// Adds the repulsion to *U, which the caller must set to zero first, while g and H are
// overwritten. A null g gives the energy alone; H is accumulated only along with g.
void ig_rep(double* U, double* g, double* H, const double* pos, const double* frame, const double* curv, double p,
            const int32_t* free, const int32_t* offset, int n, int V) {
  std::vector<double> Hf(H != nullptr ? int64_t{V} * V : 0, 0.0);
  if (g != nullptr) std::fill(g, g + V, 0.0);
  // Without the symmetry map each point has two variables of its own, starting at 2a.
  auto nfree = [&](int a) { return free != nullptr ? free[a] : 2; };
  auto index = [&](int a, int k) { return free != nullptr ? offset[a] + k : 2 * a + k; };
  for (int a = 1; a < n; ++a)
    for (int b = 0; b < a; ++b) {
      const double* ra = pos + 3 * a;
      const double* rb = pos + 3 * b;
      const double d[3] = {ra[0] - rb[0], ra[1] - rb[1], ra[2] - rb[2]};
      const double s = dot3(d, d);
      // s is the squared distance, so the power is p / 2. For p = -2 and a distance of 2, s = 4
      // and h = 0.25; then q = -2 * 0.25 / 4 = -0.125, and q d has length 0.25, the slope 2 / r^3.
      // The points must be distinct.
      const double h = std::pow(s, 0.5 * p);
      *U += h;
      if (g == nullptr) continue;
      const double q = p * h / s;
      const double qd[3] = {q * d[0], q * d[1], q * d[2]};
      const double* fa = frame + 9 * a;
      const double* fb = frame + 9 * b;
      for (int k = 0; k < nfree(a); ++k) g[index(a, k)] += dot3(fa + 3 * k, qd);
      // d runs from b to a, so b takes the opposite sign.
      for (int k = 0; k < nfree(b); ++k) g[index(b, k)] -= dot3(fb + 3 * k, qd);
      if (H == nullptr) continue;
      // q and c are the two coefficients of the second derivative of r^p, q u.v + c (u.d)(v.d),
      // with q = p r^(p-2) and c = p (p-2) r^(p-4).
      const double c = (p - 2.0) * q / s;
      auto K = [&](const double* u, const double* v) { return q * dot3(u, v) + c * dot3(u, d) * dot3(v, d); };
      auto add = [&](int i, int j, double v) { Hf[int64_t{i} * V + j] += v; };
      const double na = dot3(fa + 6, qd), nb = -dot3(fb + 6, qd);
      for (int k = 0; k < nfree(a); ++k)
        for (int l = 0; l < nfree(a); ++l)
          add(index(a, k), index(a, l), K(fa + 3 * k, fa + 3 * l) + (k == l ? curv[2 * a + k] * na : 0.0));
      for (int k = 0; k < nfree(b); ++k)
        for (int l = 0; l < nfree(b); ++l)
          add(index(b, k), index(b, l), K(fb + 3 * k, fb + 3 * l) + (k == l ? curv[2 * b + k] * nb : 0.0));
      for (int k = 0; k < nfree(a); ++k)
        for (int l = 0; l < nfree(b); ++l) {
          // Both (a, b) and (b, a) are added, even when a and b are images of one centre and the
          // two entries coincide: the shared variable moves both points, so the cross term counts
          // twice.
          const double v = -K(fa + 3 * k, fb + 3 * l);
          add(index(a, k), index(b, l), v);
          add(index(b, l), index(a, k), v);
        }
    }
  // The full matrix is needed while summing, because shared variables can land on either side of
  // the diagonal; only the lower triangle is handed on, packed by rows.
  if (H != nullptr)
    for (int i = 0; i < V; ++i)
      for (int j = 0; j <= i; ++j) H[packed_size(i) + j] = Hf[int64_t{i} * V + j];
}

void ig_step(double* pos, const double* frame, const double* curv, const double* step, const int32_t* type,
             int count) {
  // at walks through the packed step, 2, 1 or 0 entries per centre for types 3, 2 and 1. This
  // order must match the offsets ig_xsym hands out. A null type means that all are general.
  int at = 0;
  for (int i = 0; i < count; ++i) {
    const int t = type != nullptr ? type[i] : 3;
    if (t < 2) continue;
    const double* f = frame + 9 * int64_t{i};
    const double x1 = step[at], x2 = t == 3 ? step[at + 1] : 0.0;
    at += t - 1;
    const double bend = curv[2 * i] * x1 * x1 + curv[2 * i + 1] * x2 * x2;
    for (int q = 0; q < 3; ++q) pos[3 * i + q] += x1 * f[q] + x2 * f[3 + q] + bend * f[6 + q];
  }
}

// Prints one row per point with its sorted distances to the others, rows ordered by nearest
// neighbour. rmin and rmax are the smallest and largest nearest-neighbour distances, so a ratio of
// 1 means every point has its closest neighbour equally far away. A single point gives zeros.
void ig_dist(const double* pos, int n) {
  std::vector<std::vector<double>> d(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      if (j != i) {
        const double* a = pos + 3 * i;
        const double* b = pos + 3 * j;
        d[i].push_back(std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                 (a[2] - b[2]) * (a[2] - b[2])));
      }
    std::sort(d[i].begin(), d[i].end());
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  auto nearest = [&](int i) { return d[i].empty() ? 0.0 : d[i][0]; };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return nearest(a) < nearest(b); });
  for (int i : order) {
    for (double v : d[i]) std::printf(" %9.6lf", v);
    std::printf("\n");
  }
  const double rmin = n > 0 ? nearest(order.front()) : 0.0, rmax = n > 0 ? nearest(order.back()) : 0.0;
  std::printf("ig>rmin=%10.8lf rmax=%10.8lf ratio=%10.8lf\n", rmin, rmax, rmin > 0.0 ? rmax / rmin : 0.0);
}

// Collective. The points record holds 3n doubles on entry and 14n on return. Each iteration
// projects the moving set onto the surface, rebuilds the images when there is symmetry, evaluates
// the repulsion and takes a step on the master; the other processes follow through the broadcast
// failure counts and flags.
void ig_opt(const char* molecule, const char* basis, const char* density, const char* points, const char* centres,
            const double* fa, double p, double e, double tol, double cut, int kind, int n, int m, int iterations,
            int steps, int cycles) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  if (master) std::printf("\n Isodensity Grid: f=%10.8lf,%10.8lf N=%d,%d\n", fa[0], fa[1], n, m);
  MoleculeBlock* mol = rdmol(1, molecule);
  // The density surface: the basis and the density on every process; the
  // FREP surface: the element table, searched on the master.
  const bool frep_surface = kind == kFrep;
  BasisBlock* bas = nullptr;
  std::vector<double> D, table(frep_surface ? kFrepTable : 0);
  if (frep_surface) {
    // The table stays on the master, the only process that ig_dens0 lets search.
    if (master) disk_read(basis, 0, table.data(), 8 * kFrepTable);
  } else {
    bas = rdbas(1, basis, mol);
    bfsiz(bas, cut);
    D.resize(packed_size(bas->nbf));
    if (master) disk_read(density, 0, D.data(), 8 * static_cast<int64_t>(D.size()));
    mpi_message(D.data(), static_cast<int64_t>(D.size()), kMsgDouble, 0, 'b');
  }
  const bool sym = m > 0;
  std::vector<double> pos(3 * int64_t{n}), frame(9 * int64_t{n}), curv(2 * int64_t{n});
  std::vector<double> cpos(3 * int64_t{m}), cframe(9 * int64_t{m}), ccurv(2 * int64_t{m});
  Symmetry s;
  int32_t V = 2 * n;
  if (master) {
    disk_read(points, 0, pos.data(), 8 * 3 * int64_t{n});
    if (sym) {
      disk_read(centres, 0, cpos.data(), 8 * 3 * int64_t{m});
      const int k = ig_symm(s, cpos, mol, 1e-6, m);
      // The point arrays are sized with the n of the input, so the centres must generate exactly
      // that many images.
      if (k != n) stopf("N=%d\n", k);
    }
  }
  // The configuration that moves: the points, or the centres with symmetry.
  std::vector<double>& moving = sym ? cpos : pos;
  // saved is the last configuration the annealing accepted, best the one kept from the local
  // stages. Both are copies of moving, which is a reference to cpos or pos.
  std::vector<double> saved = moving, best = moving;
  // Has to be called by all processes at the same point. The images are rebuilt only if every
  // centre reached the surface.
  auto project = [&]() -> int {
    int failed = 0;
    if (frep_surface)
      failed = sym ? ig_dens0(cpos.data(), cframe.data(), ccurv.data(), s.elem.data(), s.type.data(), table.data(),
                              mol, tol, fa[0], m, kSearch, true)
                   : ig_dens0(pos.data(), frame.data(), curv.data(), nullptr, nullptr, table.data(), mol, tol, fa[0],
                              n, kSearch, false);
    else
      failed = sym ? ig_dens(cpos.data(), cframe.data(), ccurv.data(), s.elem.data(), s.type.data(), D.data(), tol,
                             bas, fa, m, kSearch, true)
                   : ig_dens(pos.data(), frame.data(), curv.data(), nullptr, nullptr, D.data(), tol, bas, fa, n,
                             kSearch, false);
    if (failed == 0 && sym) {
      int32_t v = master ? ig_xsym(s, pos, frame, curv, cpos, cframe, ccurv, 1e-5, m, n) : 0;
      // The count is broadcast before the test, so that all processes stop together when a centre
      // has left its element.
      mpi_message(&v, 1, kMsgInt32, 0, 'b');
      if (v < 0) stopf(" ISOGRID: a centre left its symmetry element\n");
      V = v;
    }
    return failed;
  };
  auto energy = [&](double* g, double* H) {
    double U = 0.0;
    ig_rep(&U, g, H, pos.data(), frame.data(), curv.data(), p, sym ? s.free.data() : nullptr,
           sym ? s.offset.data() : nullptr, n, V);
    return U;
  };
  // With symmetry only the centres move here; pos and its frames stay old until the next project.
  auto move = [&](const double* step) {
    if (sym)
      ig_step(cpos.data(), cframe.data(), ccurv.data(), step, s.type.data(), m);
    else
      ig_step(pos.data(), frame.data(), curv.data(), step, nullptr, n);
  };
  // Upper bound for V, two coordinates per moving centre; sites on elements make V smaller.
  const int V0 = sym ? 2 * m : 2 * n;
  std::vector<double> g(V0), H(packed_size(V0) + 1), U(int64_t{V0} * V0), ev(V0), gs(V0), st(V0), x(V0);
  double Ubest = 0.0;
  // cycles passes of annealing followed by local steps, then a last pass of local steps alone from
  // the best result. With cycles = 0 the only pass starts from the input points, and steps has no
  // effect on the moves.
  for (int cycle = 0; cycle <= cycles; ++cycle) {
    if (master && cycle > 0) moving = saved;
    const bool last = cycle == cycles;
    double Ulast = 0.0;
    if (!last && steps > 0) {
      double U0 = 0.0;
      for (int step = 0; step < steps; ++step) {
        const int failed = project();
        // Without a valid first configuration there is no energy to compare with, so the annealing
        // of this pass is left.
        if (failed != 0 && step == 0) break;
        if (master) {
          bool accept = false;
          if (failed == 0) {
            Ulast = energy(nullptr, nullptr);
            // The first configuration is taken as it is, a lower energy always, and a higher one
            // with probability exp(-dU / e): a rise equal to e passes about 37 times in 100. e
            // must be positive, which IsoGrid ensures by clearing the step count otherwise.
            accept = step == 0 || Ulast < U0 || std::exp((U0 - Ulast) / e) > frand48(0);
          }
          // After a failed projection the energy shown is the previous one, as none was computed.
          std::printf(" step=%4d U=%16.10lf %c\n", step, Ulast, accept ? '+' : '-');
          if (accept) {
            U0 = Ulast;
            saved = moving;
          } else {
            moving = saved;
          }
          for (int v = 0; v < V; ++v) x[v] = kMove * (2.0 * frand48(0) - 1.0);
          move(x.data());
        }
      }
    } else if (last && cycle > 0 && master) {
      moving = best;
    }
    // Set after a step no longer than tol, but acted on only in the next iteration, which
    // projects, prints the line with a star and leaves before moving. The final positions and
    // frames therefore belong together.
    int32_t converged = 0;
    for (int it = 0; it < iterations; ++it) {
      if (project() != 0) break;
      if (master) {
        // Without annealing steps the geometry is printed at every iteration, otherwise only once
        // converged.
        if (converged || steps <= 0) ig_dump(mol, pos.data(), n);
        Ulast = energy(g.data(), H.data());
        double gn = 0.0;
        for (int v = 0; v < V; ++v) gn += g[v] * g[v];
        gn = std::sqrt(gn);
        double xs = 0.0, hh = 0.0;
        if (V > 0) {
          jacdiag(H.data(), U.data(), ev.data(), V, 0);
          // Taken before the small eigenvalues are raised, so the printed ratio shows the Hessian
          // as computed.
          hh = ev[0] / ev[V - 1];
          double big = 0.0;
          for (int v = 0; v < V; ++v) big = std::max(big, std::fabs(ev[v]));
          // With a largest size of 50 the floor is 0.005. It keeps nearly flat directions, such as
          // a common rotation of points on a sphere, from dominating the step.
          vmaxabs(ev.data(), V, kFlat * big);
          for (int k = 0; k < V; ++k) {
            gs[k] = 0.0;
            // The eigenvectors are the rows of U: this takes the gradient into the eigenbasis, and
            // the transposed sum below brings the step back. The rotation keeps lengths, so the
            // trust radius also holds for x.
            for (int v = 0; v < V; ++v) gs[k] += U[int64_t{k} * V + v] * g[v];
          }
          rstep(st.data(), gs.data(), ev.data(), nullptr, nullptr, V, kTrust);
          for (int v = 0; v < V; ++v) {
            x[v] = 0.0;
            for (int k = 0; k < V; ++k) x[v] += U[int64_t{k} * V + v] * st[k];
            xs += x[v] * x[v];
          }
          xs = std::sqrt(xs);
        }
        std::printf(" It=%3d %c U=%16.10lf g=%14.10lf x=%12.10lf hh=%9.6lf\n", it, converged ? '*' : ' ', Ulast, gn,
                    xs, hh);
        std::fflush(stdout);
      }
      mpi_message(&converged, 1, kMsgInt32, 0, 'b');
      if (converged) break;
      if (master) {
        double xs = 0.0;
        for (int v = 0; v < V; ++v) xs += x[v] * x[v];
        converged = std::sqrt(xs) <= tol ? 1 : 0;
        move(x.data());
      }
    }
    // The first pass always sets best and gives Ubest its first value.
    if (master && (cycle == 0 || Ulast <= Ubest)) {
      best = moving;
      Ubest = Ulast;
    }
  }
  if (master) {
    std::vector<int32_t> cls(n);
    molpos(cls.data(), mol->z, mol->xyz, pos.data(), mol->natom, n, 100.0 * tol);
    // Selection sort by class. Position, frame and curvatures must be swapped together, as the
    // record relates them by index. The symmetry map keeps the old order and is not used after
    // this.
    for (int i = 0; i < n; ++i) {
      int k = i;
      for (int j = i + 1; j < n; ++j)
        if (cls[j] < cls[k]) k = j;
      if (k == i) continue;
      std::swap(cls[i], cls[k]);
      for (int q = 0; q < 3; ++q) std::swap(pos[3 * i + q], pos[3 * k + q]);
      for (int q = 0; q < 9; ++q) std::swap(frame[9 * i + q], frame[9 * k + q]);
      for (int q = 0; q < 2; ++q) std::swap(curv[2 * i + q], curv[2 * k + q]);
    }
    std::printf(" k:\n");
    primat(cls.data(), n, 1, 0);
    ig_dist(pos.data(), n);
    // Record layout, also read by ig_print: positions from 0, frames from 3n, curvatures from 12n.
    std::vector<double> out(14 * int64_t{n});
    std::copy(pos.begin(), pos.end(), out.begin());
    std::copy(frame.begin(), frame.end(), out.begin() + 3 * n);
    std::copy(curv.begin(), curv.end(), out.begin() + 12 * n);
    disk_write(points, 0, out.data(), 8 * 14 * int64_t{n});
    if (m > 0) disk_write(centres, 0, cpos.data(), 8 * 3 * int64_t{m});
  }
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

// Prints three blocks, each with its own prefix: an isogrid input group, the atoms and points with
// their frames, and a molx group with the energy. The group has no s, so its coordinates read back
// with the default scale of 1.
void ig_print(const char* molecule, const char* energy, const char* points, const char* centres, const char* pre1,
              const char* pre2, double p, const char* pre3, const double* fa, int n, int m) {
  MoleculeBlock* mol = rdmol(0, molecule);
  double E = 0.0;
  disk_read(energy, 0, &E, sizeof E);
  std::vector<double> r(14 * int64_t{n}), c(3 * int64_t{m});
  disk_read(points, 0, r.data(), 8 * 14 * int64_t{n});
  if (m > 0) disk_read(centres, 0, c.data(), 8 * 3 * int64_t{m});
  const double* pos = r.data();
  const double* frame = pos + 3 * n;
  const double* curv = frame + 9 * n;
  std::printf("%s$isogrid\n%s d=%12.10lf", pre1, pre1, fa[0]);
  if (fa[1] != 0.0)
    std::printf(",%12.10lf\n", fa[1]);
  else
    std::printf("\n");
  std::printf("%s p=%11.8lf\n%s n=%d\n%s r=\n", pre1, p, pre1, n, pre1);
  for (int k = 0; k < n; ++k) std::printf("%s %12.8lf %12.8lf %12.8lf\n", pre1, pos[3 * k], pos[3 * k + 1], pos[3 * k + 2]);
  if (m > 0) {
    std::printf("%s m=%d\n%s c=\n", pre1, m, pre1);
    for (int k = 0; k < m; ++k) std::printf("%s %12.8lf %12.8lf %12.8lf\n", pre1, c[3 * k], c[3 * k + 1], c[3 * k + 2]);
  }
  std::printf("%s$end\n%s\n", pre1, pre1);
  const int atoms = mol->natom;
  std::printf("%s %2d %3d\n", pre2, atoms, n);
  for (int a = 0; a < atoms; ++a)
    std::printf("%s%3d %12.8lf %12.8lf %12.8lf\n", pre2, mol->z[a], mol->xyz[3 * a], mol->xyz[3 * a + 1],
                mol->xyz[3 * a + 2]);
  for (int k = 0; k < n; ++k) {
    const double* f = frame + 9 * k;
    std::printf("%s%12.8lf %12.8lf %12.8lf\n", pre2, pos[3 * k], pos[3 * k + 1], pos[3 * k + 2]);
    // Each tangent is followed by the curvature along it; the normal comes last without one.
    std::printf("%s%12.8lf %12.8lf %12.8lf  %11.8lf\n", pre2, f[0], f[1], f[2], curv[2 * k]);
    std::printf("%s%12.8lf %12.8lf %12.8lf  %11.8lf\n", pre2, f[3], f[4], f[5], curv[2 * k + 1]);
    std::printf("%s%12.8lf %12.8lf %12.8lf\n", pre2, f[6], f[7], f[8]);
  }
  // N is the number of atoms here and M that of points, unlike the isogrid group, where n counts
  // points and m centres.
  std::printf("%s$molx\n%s E=%13.10lf\n%s N=%d M=%d\n%s q=\n", pre3, pre3, E, pre3, atoms, n, pre3);
  for (int a = 0; a < atoms; ++a) std::printf("%s %3d\n", pre3, mol->z[a]);
  std::printf("%s r=\n", pre3);
  for (int a = 0; a < atoms; ++a)
    std::printf("%s %12.8lf %12.8lf %12.8lf\n", pre3, mol->xyz[3 * a], mol->xyz[3 * a + 1], mol->xyz[3 * a + 2]);
  std::printf("%s x=\n", pre3);
  for (int k = 0; k < n; ++k) std::printf("%s %12.8lf %12.8lf %12.8lf\n", pre3, pos[3 * k], pos[3 * k + 1], pos[3 * k + 2]);
  // The third vector of each frame, the surface normal.
  std::printf("%s z=\n", pre3);
  for (int k = 0; k < n; ++k)
    std::printf("%s %11.8lf %11.8lf %11.8lf\n", pre3, frame[9 * k + 6], frame[9 * k + 7], frame[9 * k + 8]);
  std::printf("%s$end\n", pre3);
  std::fflush(stdout);
  arena_free(mol);
}

// Collective. The master reads the group twice, first for the sizes n and m and then for the
// coordinates into buffers of those sizes, stores these as records and broadcasts the rest before
// ig_opt runs.
void IsoGrid() {
  double d[2] = {0.0, 0.0}, p = -2.0, e = 0.0, s = 1.0;
  int32_t iter[3] = {256, 0, 0}, n = -1, m = 0, kind = kDensity;
  if (master) {
    char theory[rec::kWordBytes] = {};
    disk_read(rec::kTheory, 0, theory, sizeof theory);
    kind = std::strcmp(theory, "FREP") == 0 ? kFrep : kDensity;
    namelist(stdin, "isogrid",
             {{"d", kGroupReal, 2, d}, {"p", kGroupReal, 1, &p}, {"e", kGroupReal, 1, &e},
              {"iter", kGroupInt, 3, iter}, {"n", kGroupInt, 1, &n}, {"m", kGroupInt, 1, &m},
              {"r", kGroupReal, 0, nullptr}, {"c", kGroupReal, 0, nullptr}, {"s", kGroupReal, 1, &s}});
    // Only a negative power makes the repulsion fall with distance; for a positive one the minimum
    // would draw the points together. Such input is turned into n = -1, which ends the run below.
    if (p >= 0.0) n = -1;
  }
  // Sent before the test, so that all processes return together.
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  if (n <= 0) return;
  double params[5] = {};
  int32_t ints[5] = {};
  if (master) {
    if (m < 0) m = 0;
    std::vector<double> r(3 * int64_t{n}, 0.0), c(3 * int64_t{m}, 0.0);
    // Back to the default, since the first reading may already have changed it.
    s = 1.0;
    namelist(stdin, "isogrid",
             {{"d", kGroupReal, 2, d}, {"p", kGroupReal, 1, &p}, {"e", kGroupReal, 1, &e},
              {"iter", kGroupInt, 3, iter}, {"n", kGroupInt, 1, nullptr}, {"m", kGroupInt, 1, nullptr},
              {"r", kGroupReal, 3 * n, r.data()}, {"c", kGroupReal, 3 * m, m > 0 ? c.data() : nullptr},
              {"s", kGroupReal, 1, &s}});
    // s takes the input to bohr, for example 1.889726 for coordinates in angstrom. The centres
    // need the same factor as the points.
    for (double& v : r) v *= s;
    for (double& v : c) v *= s;
    // The FREP search works with the root of d, and the printout squares it again: an input of
    // 0.04 is used as 0.2 and shown as 0.04.
    if (kind == kFrep) d[0] = std::sqrt(d[0]);
    // e divides the energy difference in the annealing, so without a positive e there are no
    // annealing steps, and without steps no cycles: 256, 100, 2 becomes 256, 0, 0.
    if (e <= 0.0) iter[1] = iter[2] = 0;
    if (iter[1] <= 0) iter[2] = 0;
    // Room for the 14n doubles ig_opt writes back, although only the 3n positions are stored now.
    disk_alloc(props::kIsoR, 8 * 14 * int64_t{n});
    disk_write(props::kIsoR, 0, r.data(), 8 * 3 * int64_t{n});
    // The extra 8 bytes keep the record from being empty when m = 0.
    disk_alloc(props::kIsoC, 8 * 3 * int64_t{m} + 8);
    if (m > 0) disk_write(props::kIsoC, 0, c.data(), 8 * 3 * int64_t{m});
    params[0] = d[0];
    params[1] = d[1];
    params[2] = p;
    params[3] = e;
    // One tolerance for the surface search and the length of the last step; 100 times it, 1e-5,
    // sorts the points into classes.
    params[4] = 1e-7;
    ints[0] = kind;
    ints[1] = m;
    std::copy(iter, iter + 3, ints + 2);
  }
  // The other processes hold only defaults until these two messages arrive.
  mpi_message(params, 5, kMsgDouble, 0, 'b');
  mpi_message(ints, 5, kMsgInt32, 0, 'b');
  const double fa[2] = {params[0], params[1]};
  // The second record is the element table for FREP and the basis otherwise. FREP has no density
  // record, and ig_opt does not read one in that case.
  ig_opt(rec::kMolecule, ints[0] == kFrep ? structures_rec::kFrep : props::kBasis, ints[0] == kFrep ? nullptr : props::kD,
         props::kIsoR, props::kIsoC, fa, params[2], params[3], params[4], 1e-20, ints[0], n, ints[1], ints[2],
         ints[3], ints[4]);
  if (master) {
    double f[2] = {ints[0] == kFrep ? fa[0] * fa[0] : fa[0], fa[1]};
    ig_print(rec::kMolecule, rec::kEnergy, props::kIsoR, props::kIsoC, "ig>", "mg>", params[2], "m>", f, n, ints[1]);
    disk_free(props::kIsoC);
    disk_free(props::kIsoR);
  }
}

}  // namespace qv
