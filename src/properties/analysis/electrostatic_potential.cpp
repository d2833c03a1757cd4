// Electrostatic potential at points and charges fitted to it.
//
// V(P) = sum_A Z_A / |P - R_A| - int rho(r) / |r - P| dr: the nuclear part
// here, the electronic part (with its derivatives by P) from the one-electron
// integrals; both are summed as the energy of a unit negative charge and the
// sum is negated. The fitted charges solve the weighted normal equations
// M q = b, M_jk = sum_i w_i / (r_ij r_ik), b_j = sum_i w_i V_i / r_ij, through
// the eigenvalues of M; a zero eigenvalue (fewer points than centres, two
// centres in one place) leaves the fit undetermined and it is skipped.
// Gauss's law: the flux of -grad V through a closed surface is 4 pi times the
// charge it encloses, nuclei included.
// Tests: tests/properties/electrostatic_potential_test.cpp (point-charge
// closed forms, the fit of potentials made by known charges, the singular
// cases), tests/decks/prop_esp*.in (water against a peer program's grid ESP).
#include "properties/analysis/electrostatic_potential.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/one_electron/density_potentials.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_parser.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr double kFourPi = 12.566370614359172;
constexpr double kSingular = 1e-14;  // eigenvalues of M below this fraction of the largest count as zero
constexpr const char* kTimer = "electrostatic potential";

// Gives the number of derivatives of orders 0 to k in three variables, which is the stride per
// point in the potential arrays: 1 for k = 0, 4 for k = 1 (value and gradient), 10 for k = 2.
int block_size(int k) { return (k + 1) * (k + 2) * (k + 3) / 6; }

}  // namespace

// Adds to values and never clears them, so the caller zeroes the array first. Each point owns
// block_size(k) consecutive entries: the value, then x, y, z derivatives, then xx, yy, zz, xy, xz,
// yz. This is not the packed order xx, xy, yy used for Hessians elsewhere.
void espnuc(double* values, const double* points, const double* xyz, const double* charges, int k, int npoints,
            int natom) {
  const int c = block_size(k);
  for (int i = 0; i < npoints; ++i) {
    double* b = values + int64_t{c} * i;
    for (int a = 0; a < natom; ++a) {
      const double d[3] = {points[3 * i] - xyz[3 * a], points[3 * i + 1] - xyz[3 * a + 1],
                           points[3 * i + 2] - xyz[3 * a + 2]};
      const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      // A point exactly on a nucleus would divide by zero. Only that nucleus is left out, and the
      // others still contribute to the point.
      if (r2 == 0.0) continue;
      const double r = std::sqrt(r2);
      const double Z = charges[a];
      b[0] -= Z / r;
      if (k < 1) continue;
      // The derivative of -Z/r by P is +Z d/r^3. With Z = 1 and d = (0, 0, 2) the value is -0.5
      // and the z entry 2/8 = 0.25.
      const double r3 = Z / (r2 * r);
      for (int x = 0; x < 3; ++x) b[1 + x] += r3 * d[x];
      if (k < 2) continue;
      const double w = Z / (r2 * r2 * r);
      const double xx = d[0] * d[0], yy = d[1] * d[1], zz = d[2] * d[2];
      // The second derivative of -Z/r along x is -Z (3 x^2 - r^2)/r^5, with r^2 written out as xx
      // + yy + zz. For Z = 1 and d = (0, 0, 2), w = 1/32 and the three diagonal entries are 0.125,
      // 0.125 and -0.25; they sum to zero, as Laplace's equation demands.
      b[4] -= (2 * xx - yy - zz) * w;
      b[5] -= (2 * yy - xx - zz) * w;
      b[6] -= (2 * zz - xx - yy) * w;
      b[7] -= 3 * d[0] * d[1] * w;
      b[8] -= 3 * d[0] * d[2] * w;
      b[9] -= 3 * d[1] * d[2] * w;
    }
  }
}

// Only the master reads, holds and writes data; the other processes reach VrbbNN with null arrays,
// so all must call this with the same n and order. The nuclear part is already in acc when the
// electronic part is summed, and the sign is turned once, at the end.
void esp_v(const char* molecule, const char* basis, const char* density, const char* points, const char* output, int n,
           double threshold, int order, int hamiltonian) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  if (master) std::printf("\n Electrostatic Potential: N=%d\n", n);
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  // Orders above 1 are cut to 1, so the output holds at most the potential and its gradient.
  const int k = order > 0 ? 1 : order;
  const int c = block_size(k);
  const int64_t np = packed_size(bas->nbf);
  double* D = nullptr;
  double* P = nullptr;
  double* acc = nullptr;
  if (master) {
    D = arena_alloc<double>(np + 3 * int64_t{n} + 2 * int64_t{c} * n + 1);
    P = D + np;
    acc = P + 3 * int64_t{n};
    disk_read(density, 0, D, 8 * np);
    if (n > 0) disk_read(points, 0, P, 8 * 3 * int64_t{n});
    std::fill(acc, acc + int64_t{c} * n, 0.0);
    espnuc(acc, P, mol->xyz, mol->charge, k, n, mol->natom);
  }
  if (n > 0) VrbbNN(acc, P, D, bas, k, n, threshold, hamiltonian);
  if (master) {
    // Regroups the blocks per point into all potentials first, then all gradient triples, the
    // layout fitesp reads. With n = 2 and c = 4, acc[0] and acc[4] go to out[0] and out[1],
    // acc[1..3] to out[2..4] and acc[5..7] to out[5..7].
    double* out = acc + int64_t{c} * n;
    for (int i = 0; i < n; ++i) {
      out[i] = -acc[int64_t{c} * i];
      for (int x = 1; x < c; ++x) out[n + int64_t{c - 1} * i + x - 1] = -acc[int64_t{c} * i + x];
    }
    if (n > 0) disk_write(output, 0, out, 8 * int64_t{c} * n);
    arena_free(D);
  }
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

// The matrix record is updated in place: read, passed through VbbrNN with the charges, and written
// back under the same name. The energy of the charges with the nuclei is added to *energy, on the
// master only, so the caller must have set it beforehand.
void esp_q(const char* molecule, const char* basis, const char* matrix, const char* points, const char* charges,
           double* energy, double threshold, int n, int hamiltonian) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  if (master) std::printf("\n Electrostatic Potential: N=%d\n", n);
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int64_t np = packed_size(bas->nbf);
  double* V = nullptr;
  double* P = nullptr;
  double* q = nullptr;
  if (master) {
    V = arena_alloc<double>(np + 5 * int64_t{n} + 1);
    P = V + np;
    q = P + 3 * int64_t{n};
    double* u = q + n;
    disk_read(matrix, 0, V, 8 * np);
    if (n > 0) {
      disk_read(points, 0, P, 8 * 3 * int64_t{n});
      disk_read(charges, 0, q, 8 * int64_t{n});
    }
    std::fill(u, u + n, 0.0);
    espnuc(u, P, mol->xyz, mol->charge, 0, n, mol->natom);
    // u holds the energy of a negative unit charge, so subtracting gives the usual repulsion: q =
    // 1 at distance 2 from Z = 8 has u = -4 and adds +4.
    for (int i = 0; i < n; ++i) *energy -= q[i] * u[i];
  }
  if (n > 0) VbbrNN(V, q, P, bas, n, hamiltonian, threshold);
  if (master) {
    disk_write(matrix, 0, V, 8 * np);
    arena_free(V);
  }
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

// Expects gradients of V itself, outward unit normals and area weights. For a unit charge centred
// in a sphere of radius r the normal slope is -1/r^2 over an area 4 pi r^2, so the flux is -4 pi
// and the result 1.
double esptest(const double* gradients, const double* normals, const double* weights, int n) {
  double flux = 0.0;
  for (int i = 0; i < n; ++i)
    flux += weights[i] * (gradients[3 * i] * normals[3 * i] + gradients[3 * i + 1] * normals[3 * i + 1] +
                          gradients[3 * i + 2] * normals[3 * i + 2]);
  return (0.0 - flux) / kFourPi;  // +0 for no points
}

// Returns 1 with the charges, or 0 with charges and residuals zeroed when the fit is skipped; for
// m <= 0 it returns before touching either. residuals may be null.
int espfit(double* residuals, const double* values, const double* points, const double* weights, const double* centres,
           double* charges, int n, int m) {
  if (m <= 0) return 0;
  // A and B centre by centre, b, packed M, eigenvectors, eigenvalues, g, q'.
  const int64_t nm = int64_t{n} * m;
  double* A = arena_alloc<double>(2 * nm + packed_size(m) + int64_t{m} * m + 4 * int64_t{m} + 1);
  double* B = A + nm;
  double* b = B + nm;
  double* M = b + m;
  double* C = M + packed_size(m);
  double* lambda = C + int64_t{m} * m;
  double* g = lambda + m;
  double* qp = g + m;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      const double* p = points + 3 * i;
      const double* x = centres + 3 * j;
      const double r =
          std::sqrt((p[0] - x[0]) * (p[0] - x[0]) + (p[1] - x[1]) * (p[1] - x[1]) + (p[2] - x[2]) * (p[2] - x[2]));
      // A point on a centre gives an infinity here, which carries into M and is caught by the
      // finiteness check. A stays unweighted because the residuals need it; B carries the weights.
      A[int64_t{n} * j + i] = 1.0 / r;
      B[int64_t{n} * j + i] = weights[i] / r;
    }
  for (int j = 0; j < m; ++j) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += B[int64_t{n} * j + i] * values[i];
    b[j] = s;
    for (int k = 0; k <= j; ++k) {
      double t = 0.0;
      for (int i = 0; i < n; ++i) t += B[int64_t{n} * j + i] * A[int64_t{n} * k + i];
      M[packed_size(j) + k] = t;
    }
  }
  std::fill(charges, charges + m, 0.0);
  if (residuals != nullptr) std::fill(residuals, residuals + n, 0.0);
  bool finite = true;
  for (int64_t p = 0; p < packed_size(m); ++p) finite = finite && std::isfinite(M[p]);
  if (finite) jacdiag(M, C, lambda, m, 0);
  const double top = finite ? std::max(std::fabs(lambda[0]), std::fabs(lambda[m - 1])) : 0.0;
  // The order of the tests matters: lambda is unset when M is not finite. lambda[0] is taken as
  // the smallest eigenvalue, and the negated comparison also rejects NaN and an all-zero M.
  if (!finite || n < m || !(lambda[0] > kSingular * top)) {
    std::printf(" ESP fit skipped: %d points do not determine %d charges (singular normal matrix)\n", n, m);
    arena_free(A);
    return 0;
  }
  // Column j of C, stored from C + m j, is an eigenvector: b is projected on it and divided by its
  // eigenvalue, and the next loop turns the result back to charges per centre.
  for (int j = 0; j < m; ++j) {
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += C[int64_t{m} * j + i] * b[i];
    g[j] = s;
    qp[j] = s / lambda[j];
  }
  for (int i = 0; i < m; ++i) {
    double s = 0.0;
    for (int j = 0; j < m; ++j) s += C[int64_t{m} * j + i] * qp[j];
    charges[i] = s;
  }
  std::puts("a:");
  prmat(lambda, 1, m, 0);
  std::puts("g:");
  prmat(g, 1, m, 0);
  std::puts("q:");
  prmat(qp, 1, m, 0);
  std::puts("C:");
  prmat(C, m, m, 0);
  std::puts("q:");
  prmat(charges, m, 1, 0);
  double sum = 0.0;
  for (int j = 0; j < m; ++j) sum += charges[j];
  std::printf("sum=%10.7lf\n", sum);
  if (residuals != nullptr)
    for (int i = 0; i < n; ++i) {
      double s = values[i];
      for (int j = 0; j < m; ++j) s -= A[int64_t{n} * j + i] * charges[j];
      residuals[i] = s;
    }
  arena_free(A);
  return 1;
}

// Runs on the master alone. The points record holds 3n coordinates, n weights and 3n normals; the
// values record holds n potentials and 3n gradients, so esp_v must have run with order above 0.
void fitesp(const char* molecule, const char* points, const char* values, int n, int check) {
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, molecule);
  const int m = mol->natom;
  double* rwg = arena_alloc<double>(11 * int64_t{n} + 2 * int64_t{n} + m + 1);
  double* v = rwg + 7 * int64_t{n};
  double* rv = v + 4 * int64_t{n};  // residuals, then the potentials: two columns
  double* q = rv + 2 * int64_t{n};
  if (n > 0) {
    disk_read(points, 0, rwg, 8 * 7 * int64_t{n});
    disk_read(values, 0, v, 8 * 4 * int64_t{n});
  }
  if (check) std::printf("\n charge = %15.12lf\n", esptest(v + n, rwg + 4 * int64_t{n}, rwg + 3 * int64_t{n}, n));
  const int fitted = espfit(rv, v, rwg, rwg + 3 * int64_t{n}, mol->xyz, q, n, m);
  // Placed behind the residuals so that prmat shows residual and potential side by side as an n by
  // 2 matrix.
  std::copy(v, v + n, rv + n);
  if (fitted) {
    std::puts("v:");
    prmat(rv, n, 2, 0);
  }
  print_vmol(stdout, mol->z, mol->xyz, rwg, v, m, n);
  if (fitted) print_vmol(stdout, mol->z, mol->xyz, rwg, rv, m, n);
  arena_free(mol);
}

// Needs only coordinates and weights, the first 4n numbers of the layout fitesp reads. n is also
// the order of the optional packed matrix, printed as a lower triangle.
void print_esp(const char* points, const char* values, const char* matrix, int n) {
  if (!master) return;
  const int64_t nu = matrix != nullptr ? packed_size(n) : 0;
  double* rw = arena_alloc<double>(5 * int64_t{n} + nu + 1);
  double* v = rw + 4 * int64_t{n};
  double* U = v + n;
  if (n > 0) {
    disk_read(points, 0, rw, 8 * 4 * int64_t{n});
    disk_read(values, 0, v, 8 * int64_t{n});
    if (matrix != nullptr) disk_read(matrix, 0, U, 8 * nu);
  }
  std::printf("\nesp>$esp\nesp> N=%d\nesp> r=\n", n);
  for (int i = 0; i < n; ++i) std::printf("esp> %16.9e %16.9e %16.9e\n", rw[3 * i], rw[3 * i + 1], rw[3 * i + 2]);
  std::printf("esp> w=\n");
  for (int i = 0; i < n; ++i) std::printf("esp> %16.9e\n", rw[3 * int64_t{n} + i]);
  std::printf("esp> v=\n");
  for (int i = 0; i < n; ++i) std::printf("esp> %16.9e\n", v[i]);
  if (matrix != nullptr) {
    std::printf("esp> U=\n");
    for (int i = 0; i < n; ++i) {
      std::printf("esp>");
      for (int j = 0; j <= i; ++j) std::printf(" %16.9e", U[packed_size(i) + j]);
      std::printf("\n");
    }
  }
  std::printf("esp>$end\n");
  std::fflush(stdout);
  arena_free(rw);
}

// Coordinates are converted from bohr to angstrom, while values are printed as given. Points
// follow the atoms with atomic number 0, which tells them apart.
void print_vmol(FILE* stream, const int32_t* z, const double* xyz, const double* points, const double* values,
                int natom, int npoints) {
  std::fprintf(stream, "\n Atomic Coordinates:\n");
  for (int a = 0; a < natom; ++a)
    std::fprintf(stream, " %3d %12.8lf %12.8lf %12.8lf\n", z[a], xyz[3 * a] * kBohrAngstrom,
                 xyz[3 * a + 1] * kBohrAngstrom, xyz[3 * a + 2] * kBohrAngstrom);
  for (int i = 0; i < npoints; ++i)
    std::fprintf(stream, " %3d %12.8lf %12.8lf %12.8lf u=%13.10lf\n", 0, points[3 * i] * kBohrAngstrom,
                 points[3 * i + 1] * kBohrAngstrom, points[3 * i + 2] * kBohrAngstrom, values[i]);
  std::fprintf(stream, " #\n");
}

}  // namespace qv
