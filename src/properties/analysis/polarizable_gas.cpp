// Polarizable gas model. Three quadratures whose weights add to one at every
// radius: the cubic grid carries s(g), g = (|x - o| - ro)/(rb - ro), the
// inner shells 1 - s, the outer shells (rb to infinity) 1. Inside the
// molecule (rho >= 0.01) nothing counts; below it the weight falls smoothly
// as exp(-a rho rho0 / (rho0 - rho)). The switching function is evaluated
// as exp(y)/(exp(y) + 1) for negative y, so it never overflows.
// Tests: tests/properties/polarizable_gas_test.cpp (the switching and map
// functions' derivatives, the weights adding to one, the ball's volume),
// tests/decks/prop_pgmodel_*.in.
#include "properties/analysis/polarizable_gas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/lebedev.hpp"
#include "integrals/one_electron/density_potentials.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/electrostatic_potential.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Integrates the field energy outside a molecule by collecting weighted points in a buffer and
// evaluating them in batches. PGModel fixes the geometry on the master, broadcasts it with the
// density, and deals cubic blocks and spherical shells out to the processes. Cube points pass
// through pgm_cube, pgm_Dbb and pgm_wdens; shell points come from pgm_ball without a density test.
// Both end in evaluate, which gets fields from pgm_gesp and must be flushed after each zone so
// that the energies stay separate. A final sum over processes gives the master its totals.
constexpr double kSteep = 1000.0;
constexpr double kInside = 0.01;
constexpr double kZone = 8.0;
constexpr double kSpacing = 0.5;
constexpr int kEdge = 16;
constexpr int kSphere = 50;
constexpr int kInner = 33;
constexpr int kOuter = 32;
constexpr int kBatch = 4096;
constexpr double kFourPi = 12.566370614359172;

// Points waiting for evaluation. Between additions fewer than kBatch remain, and one block adds at
// most kEdge^3, so the sum of the two is enough room. The field needs space for one batch only.
struct Held {
  std::vector<double> xyz, w, rho, field;
  int n = 0;
  Held() : xyz(3 * (kEdge * kEdge * kEdge + kBatch)), w(kEdge * kEdge * kEdge + kBatch),
           rho(kEdge * kEdge * kEdge + kBatch), field(3 * kBatch) {}
};

// -1/2 sum w |E|^2 over the first min(n, batch) points; the rest move up.
double evaluate(Held& h, const double* D, const BasisBlock* basis, const MoleculeBlock* mol, double eps, int four,
                bool all) {
  double e = 0.0;
  // Without all, a remainder smaller than a batch stays for the next call: 5000 points give one
  // batch of 4096 and leave 904. With all, the buffer ends empty.
  while (h.n >= kBatch || (all && h.n > 0)) {
    const int m = std::min(h.n, kBatch);
    pgm_gesp(h.field.data(), h.xyz.data(), D, basis, mol, m, eps, four);
    for (int p = 0; p < m; ++p) {
      const double* E = h.field.data() + 3 * p;
      e -= 0.5 * h.w[p] * (E[0] * E[0] + E[1] * E[1] + E[2] * E[2]);
    }
    // The ranges may overlap, which a forward copy to a lower address allows. The densities are
    // not moved, since they serve only to weight points before they join the buffer.
    std::copy(h.xyz.begin() + 3 * m, h.xyz.begin() + 3 * h.n, h.xyz.begin());
    std::copy(h.w.begin() + m, h.w.begin() + h.n, h.w.begin());
    h.n -= m;
  }
  return e;
}

}  // namespace

double fexpstep(double* dx, double x) {
  double s;
  if (x <= 0.0) {
    s = 1.0;
  } else if (x >= 1.0) {
    s = 0.0;
  } else {
    // y runs from plus to minus infinity across the interval and is 0 at x = 0.5, where s = 0.5
    // and the derivative is (4 + 4)(-0.5)(0.5) = -2.
    const double y = 1.0 / x - 1.0 / (1.0 - x);
    s = y < 0.0 ? std::exp(y) / (std::exp(y) + 1.0) : 1.0 / (1.0 + std::exp(-y));
  }
  if (dx != nullptr)
    *dx = (x <= 0.0 || x >= 1.0) ? 0.0 : (1.0 / (x * x) + 1.0 / ((1.0 - x) * (1.0 - x))) * (s - 1.0) * s;
  return s;
}

double fexp1lim(double* dx, double x) {
  if (x >= 1.0) {
    if (dx != nullptr) *dx = 0.0;
    return 1.0;
  }
  const double u = x / (1.0 - x);
  if (dx != nullptr) *dx = std::exp(-u) / ((1.0 - x) * (1.0 - x));
  // expm1 keeps the digits that 1 - exp(-u) would lose for small u. At x = 0.5, u = 1 and t =
  // 0.632.
  return -std::expm1(-u);
}

int pgm_cube(double* points, double* weights, const double* centre, const double* corner, int nd, double ro,
             double rb, double dx) {
  int n = 0;
  const double v = dx * dx * dx;
  for (int iz = 0; iz < nd; ++iz)
    for (int iy = 0; iy < nd; ++iy)
      for (int ix = 0; ix < nd; ++ix) {
        const double p[3] = {corner[0] + ix * dx, corner[1] + iy * dx, corner[2] + iz * dx};
        const double r = std::sqrt((p[0] - centre[0]) * (p[0] - centre[0]) + (p[1] - centre[1]) * (p[1] - centre[1]) +
                                   (p[2] - centre[2]) * (p[2] - centre[2]));
        // With ro = 10, rb = 18 and dx = 0.5, a point at r = 14 has g = 0.5 and weight 0.125 * 0.5
        // = 0.0625. Both arrays need room for nd^3 points.
        const double g = (r - ro) / (rb - ro);
        if (g >= 1.0) continue;
        const double w = g <= 0.0 ? v : v * fexpstep(nullptr, g);
        if (w == 0.0) continue;
        std::copy(p, p + 3, points + 3 * n);
        weights[n++] = w;
      }
  return n;
}

void pgm_Dbb(double* rho, const double* points, const double* D, const BasisBlock* basis, int count) {
  if (count <= 0) return;
  // The points are enclosed in a sphere about their mean, so that one atom list serves the whole
  // block.
  double c[3] = {0.0, 0.0, 0.0}, radius = 0.0;
  for (int p = 0; p < count; ++p)
    for (int q = 0; q < 3; ++q) c[q] += points[3 * p + q] / count;
  for (int p = 0; p < count; ++p) {
    double d2 = 0.0;
    for (int q = 0; q < 3; ++q) d2 += (points[3 * p + q] - c[q]) * (points[3 * p + q] - c[q]);
    radius = std::max(radius, std::sqrt(d2));
  }
  const int atoms = basis->natom, nbf = basis->nbf;
  std::vector<int32_t> list;
  for (int a = 0; a < atoms; ++a) {
    double d2 = 0.0;
    for (int q = 0; q < 3; ++q) d2 += (basis->xyz[3 * a + q] - c[q]) * (basis->xyz[3 * a + q] - c[q]);
    // The gap is a lower bound on the distance from the atom to each point, so the screening drops
    // no atom within reach. A negative gap means the atom lies inside the sphere, and is tested
    // first because squaring would hide the sign.
    const double gap = std::sqrt(d2) - radius;
    if (gap <= 0.0 || gap * gap <= basis->r2max[a]) list.push_back(a);
  }
  list.push_back(-1);
  double* v = arena_alloc<double>(nbf + 1);
  int32_t* idx = arena_alloc<int32_t>(int64_t{nbf} + atoms + 2);
  int32_t* off = idx + nbf;
  for (int p = 0; p < count; ++p) {
    const int m = bfval0(basis, points + 3 * p, list.data(), v, idx, off);
    rho[p] = 0.0;
    if (m > 0) grid_D0bbNN(rho + p, D, v, idx, 1, m);
  }
  arena_free(v);
}

int pgm_wdens(double* rho, double* weights, double* points, int count, double a, double b, double c) {
  int kept = 0;
  for (int p = 0; p < count; ++p) {
    // This test also keeps the divisor c - rho positive. With a = 1000 and c = 0.01, rho = 0.001
    // scales the weight by exp(-1.11) = 0.33 and rho = 0.005 by exp(-10).
    if (rho[p] >= c) continue;
    const double w = weights[p] * std::exp(-a * rho[p] * c / (c - rho[p]));
    if (w < b) continue;
    // Compacting in place works because kept never passes p, so no unread entry is overwritten.
    weights[kept] = w;
    rho[kept] = rho[p];
    std::copy(points + 3 * p, points + 3 * p + 3, points + 3 * kept);
    ++kept;
  }
  return kept;
}

// Shells are equal steps of 1/c in x = b/c, with dr/dx carried into the weight. Callers keep 0 < b
// < c, since the outer map divides by x and 1 - x.
int pgm_ball(double* points, double* weights, const double* centre, int Ns, int b, int c, double e, double f) {
  double r, radial;
  if (f > 0.0) {
    double dt = 0.0;
    const double x = static_cast<double>(b) / c;
    const double t = fexp1lim(&dt, x);
    r = e + t * (f - e);
    // t equals the g of pgm_cube at this radius, so v is exactly what the cubic grid leaves out
    // there.
    const double v = 1.0 - fexpstep(nullptr, t);
    if (v <= 0.0) return 0;
    radial = kFourPi * r * r * v * (f - e) * dt / c;
  } else {
    const double x = static_cast<double>(b) / c;
    const double v = fexpstep(nullptr, x);
    // r grows from e towards infinity as v falls from 1 to 0. At the middle shell v = 0.5, giving
    // r = 2e and dr/dx = 8e.
    r = e / v;
    const double drdx = e * (1.0 / (x * x) + 1.0 / ((1.0 - x) * (1.0 - x))) * (1.0 - v) / v;
    radial = kFourPi * r * r * drdx / c;
  }
  sphere(points, weights, Ns);
  for (int p = 0; p < Ns; ++p) {
    for (int q = 0; q < 3; ++q) points[3 * p + q] = centre[q] + r * points[3 * p + q];
    weights[p] *= radial;
  }
  return Ns;
}

void pgm_gesp(double* field, const double* points, const double* D, const BasisBlock* basis,
              const MoleculeBlock* molecule, int count, double eps, int four) {
  std::vector<double> acc(4 * int64_t{count}, 0.0);
  espnuc(acc.data(), points, molecule->xyz, molecule->charge, 1, count, molecule->natom);
  VrbbNN_1p(acc.data(), points, D, basis, 1, count, eps, four);
  // Entry 0 of each group of four is skipped and the other three change sign.
  for (int p = 0; p < count; ++p)
    for (int q = 0; q < 3; ++q) field[3 * p + q] = -acc[4 * p + 1 + q];
}

void PGModel(const char* molecule, const char* basis, const char* D, int four, double eps) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int natoms = mol->natom;
  double setup[6] = {};  // o (3), ro, rb, Nb
  const double ra = bfsiz(bas, eps);
  if (master) {
    std::puts("\n Polarizable Gass Model");
    for (int a = 0; a < natoms; ++a)
      for (int q = 0; q < 3; ++q) setup[q] += mol->xyz[3 * a + q] / natoms;
    double rm = 0.0;
    for (int a = 0; a < natoms; ++a) {
      double d2 = 0.0;
      for (int q = 0; q < 3; ++q) d2 += (mol->xyz[3 * a + q] - setup[q]) * (mol->xyz[3 * a + q] - setup[q]);
      rm = std::max(rm, std::sqrt(d2));
    }
    // ro is the farthest atom's distance plus the basis extent, which is why the shells beyond it
    // need no density weight.
    setup[3] = rm + ra;
    setup[4] = setup[3] + kZone;
    // Blocks per half edge; the factor 2.0 is 1/kSpacing and must follow it. For rb = 20,
    // trunc(41)/16 rounds up to 3, so the blocks reach 24 on either side.
    setup[5] = std::ceil(std::trunc(2.0 * (setup[4] + 0.5)) / kEdge);
    std::printf(" o=%12.8lf,%12.8lf,%12.8lf\n rm=%12.8lf\n ra=%12.8lf\n ro=%12.8lf\n rb=%12.8lf\n dx=%12.8lf\n", setup[0],
                setup[1], setup[2], rm, ra, setup[3], setup[4], kSpacing);
    std::printf(" Nb=%d nd=%d\n Ns=%d nr=%d\n", static_cast<int>(setup[5]), kEdge, kSphere, kInner);
  }
  mpi_message(setup, 6, kMsgDouble, 0, 'b');
  const double* o = setup;
  const double ro = setup[3], rb = setup[4];
  const int Nb = static_cast<int>(setup[5]);
  const int64_t np = packed_size(bas->nbf);
  std::vector<double> dens(np);
  if (master) disk_read(D, 0, dens.data(), 8 * np);
  mpi_message(dens.data(), np, kMsgDouble, 0, 'b');

  Held h;
  double sums[6] = {};  // V1, Voutside, E1, V2, E2, E3
  const int edge = 2 * Nb;
  const int64_t blocks = int64_t{edge} * edge * edge;
  // Blocks go to the processes in turn. With edge = 6, block 50 unpacks to ix = 2, iy = 2, iz = 1.
  for (int64_t b = Iproc; b < blocks; b += Nproc) {
    const int ix = static_cast<int>(b % edge), iy = static_cast<int>((b / edge) % edge),
              iz = static_cast<int>(b / (int64_t{edge} * edge));
    const double corner[3] = {o[0] + (ix - Nb) * kEdge * kSpacing, o[1] + (iy - Nb) * kEdge * kSpacing,
                              o[2] + (iz - Nb) * kEdge * kSpacing};
    double* P = h.xyz.data() + 3 * h.n;
    double* W = h.w.data() + h.n;
    double* R = h.rho.data() + h.n;
    int m = pgm_cube(P, W, o, corner, kEdge, ro, rb, kSpacing);
    // Summed before the density weighting and again after it; the difference is the exclusion
    // volume printed at the end.
    for (int p = 0; p < m; ++p) sums[0] += W[p];
    pgm_Dbb(R, P, dens.data(), bas, m);
    m = pgm_wdens(R, W, P, m, kSteep, eps, kInside);
    for (int p = 0; p < m; ++p) sums[1] += W[p];
    h.n += m;
    sums[2] += evaluate(h, dens.data(), bas, mol, eps, four, false);
  }
  sums[2] += evaluate(h, dens.data(), bas, mol, eps, four, true);
  for (int zone = 0; zone < 2; ++zone) {
    const int c = zone == 0 ? kInner : kOuter;
    // Shell 0 is left out because its weight vanishes in the inner zone and its map divides by
    // zero in the outer one.
    for (int b = Iproc + 1; b < c; b += Nproc) {
      const int m = pgm_ball(h.xyz.data() + 3 * h.n, h.w.data() + h.n, o, kSphere, b, c, zone == 0 ? ro : rb,
                             zone == 0 ? rb : 0.0);
      // Only the inner zone has a finite volume to add up.
      if (zone == 0)
        for (int p = 0; p < m; ++p) sums[3] += h.w[h.n + p];
      h.n += m;
      sums[4 + zone] += evaluate(h, dens.data(), bas, mol, eps, four, false);
    }
    sums[4 + zone] += evaluate(h, dens.data(), bas, mol, eps, four, true);
  }
  mpi_message(sums, 6, kMsgDouble, 0, '+');
  if (master) {
    std::printf(" Exclusion Volume = %14.8lf\n Polarization Energy (1) = %14.10lf\n", sums[0] - sums[1], sums[2]);
    // The two V lines should agree: cube plus inner shells against the exact ball of radius rb, a
    // check on the quadrature.
    std::printf(" V1=%15.8lf\n V2=%15.8lf\n V =%15.8lf\n V =%15.8lf\n Polarization Energy (2) = %14.10lf\n", sums[0],
                sums[3], sums[0] + sums[3], 4.1887902047863905 * rb * rb * rb, sums[4]);
    std::printf(" Polarization Energy (3) = %14.10lf\n", sums[5]);
    std::fflush(stdout);
  }
  arena_free(mol);
}

}  // namespace qv
