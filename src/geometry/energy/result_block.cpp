// Result block and given results.
//
// preng prints the result records of an evaluation as a "$Energy ... $end"
// block, every line opened by a tag so that scripts can pick it out. inpeng
// reads results given in the input deck (energy, gradient, packed Hessian,
// dipole, polarisability and their derivatives) and creates every result
// record, so that a block can be printed before any method has run.
//
// Layouts (N atoms, doubles): gradient 3N (x, y, z of atom 1, ...); Hessian
// the packed lower triangle of order 3N, element (i, j <= i) at
// i(i+1)/2 + j; dipole derivatives 3 values per coordinate; polarisability 6
// values (packed lower triangle of 3 x 3) and 27 more; polarisability
// derivatives 6 values per coordinate (18N), then 81N more.
//
// Given data are in the orientation of the input; R = orient of the molecule
// (rows: the new axes in the input frame) takes a vector v to R v and a
// tensor A to R A R^T. All counts are 64-bit: 3N(3N+1)/2 passes 2^31 near
// N = 21846.
// Tested by tests/control/result_block_test.cpp.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "geometry/energy/energy.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

constexpr double kNotGiven = 1e30;  // default of every given value
constexpr int kDipoleArea = 9;      // "Dipole": 3 components, 6 zeros
constexpr int kPolariz = 33;        // 6 packed values, 27 further ones
constexpr int kPolarizPacked = 6;
constexpr int kE6 = 2;
constexpr const char* kPolarizX = "PolarizX";  // 99N
constexpr const char* kHaveE = "haveE";        // 3 int32: energy, gradient, Hessian given
constexpr int64_t kReal = sizeof(double);
constexpr int64_t kReaderMax = INT32_MAX;  // the group reader counts in 32 bits

int reader_count(int64_t n) { return static_cast<int>(n < kReaderMax ? n : kReaderMax); }

bool any_nonzero(const double* a, int64_t n) {
  for (int64_t k = 0; k < n; ++k)
    if (a[k] != 0.0) return true;
  return false;
}

bool all_given(const double* a, int64_t n) {
  for (int64_t k = 0; k < n; ++k)
    if (!(std::fabs(a[k]) < kNotGiven)) return false;
  return true;
}

// --- Rotations by R (row-major) ---

void rotate_vector(const double* r, double* v) {
  double w[3];
  for (int i = 0; i < 3; ++i) w[i] = r[3 * i] * v[0] + r[3 * i + 1] * v[1] + r[3 * i + 2] * v[2];
  std::memcpy(v, w, sizeof w);
}

// A full 3 x 3 (row-major) becomes R A R^T; both indices turn alike.
void rotate_tensor(const double* r, double* a) {
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int l = 0; l < 3; ++l) t[3 * i + l] = r[3 * i] * a[l] + r[3 * i + 1] * a[3 + l] + r[3 * i + 2] * a[6 + l];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      a[3 * i + j] = t[3 * i] * r[3 * j] + t[3 * i + 1] * r[3 * j + 1] + t[3 * i + 2] * r[3 * j + 2];
}

// A packed symmetric 3 x 3 (6 values) becomes R A R^T.
void rotate_packed(const double* r, double* p) {
  double a[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[3 * i + j] = p[packed_index(i, j)];
  rotate_tensor(r, a);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) p[packed_index(i, j)] = a[3 * i + j];
}

// Every 3 x 3 block B(a, b), b <= a, of the packed Hessian of order 3N
// becomes R B R^T.
void rotate_hessian(const double* r, double* h, int64_t natom) {
  double b[9];
  for (int64_t a = 0; a < natom; ++a) {
    for (int64_t c = 0; c <= a; ++c) {
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) b[3 * k + l] = h[packed_index(3 * a + k, 3 * c + l)];
      rotate_tensor(r, b);
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) h[packed_index(3 * a + k, 3 * c + l)] = b[3 * k + l];
    }
  }
}

// The first 18N polarisability derivatives: each coordinate's 6 values as a
// tensor, then each component's values over an atom's x, y, z as a vector.
void rotate_polarizx(const double* r, double* ax, int64_t natom) {
  for (int64_t q = 0; q < 3 * natom; ++q) rotate_packed(r, ax + kPolarizPacked * q);
  for (int c = 0; c < kPolarizPacked; ++c) {
    for (int64_t a = 0; a < natom; ++a) {
      double v[3];
      for (int k = 0; k < 3; ++k) v[k] = ax[kPolarizPacked * (3 * a + k) + c];
      rotate_vector(r, v);
      for (int k = 0; k < 3; ++k) ax[kPolarizPacked * (3 * a + k) + c] = v[k];
    }
  }
}

// R of the molecule; without a block the stored "Molecule", else the identity.
void orientation(const MoleculeBlock* molecule, double* r) {
  if (molecule != nullptr) {
    std::memcpy(r, molecule->orient, 9 * kReal);
  } else if (disk_inquire(rec::kMolecule)) {
    disk_read(rec::kMolecule, offsetof(MoleculeBlock, orient), r, 9 * kReal);
  } else {
    for (int k = 0; k < 9; ++k) r[k] = k % 4 == 0 ? 1.0 : 0.0;
  }
}

// --- Parts of the result block; scratch from the arena, given back at once ---

double* read_record(const char* name, int64_t n) {
  double* a = arena_alloc<double>(n);
  disk_read(name, 0, a, n * kReal);
  return a;
}

void print_triangle(const char* tag, const char* label, const double* p) {
  std::printf("%s %2s%15.8e\n%s   %15.8e %15.8e\n%s   %15.8e %15.8e %15.8e\n", tag, label, p[0], tag, p[1], p[2], tag,
              p[3], p[4], p[5]);
}

// Lines of three values, the first opened by label, the others by blanks.
void print_triples(const char* tag, const char* first, const char* blank, const double* a, int64_t lines) {
  for (int64_t k = 0; k < lines; ++k)
    std::printf("%s %2s%15.8e %15.8e %15.8e\n", tag, k == 0 ? first : blank, a[3 * k], a[3 * k + 1], a[3 * k + 2]);
}

void print_polariz(const char* tag, const char* name) {
  double* a = read_record(name, kPolariz);
  if (any_nonzero(a, kPolarizPacked)) print_triangle(tag, "A=", a);
  if (any_nonzero(a + kPolarizPacked, kPolariz - kPolarizPacked))
    print_triples(tag, "  ", "  ", a + kPolarizPacked, (kPolariz - kPolarizPacked) / 3);
  arena_free(a);
}

// Prints the gradient and returns G(max) and |G|.
void print_gradient(const char* tag, const char* name, int64_t natom, double& gmax, double& gnorm) {
  double* g = read_record(name, 3 * natom);
  print_triples(tag, "G=", "  ", g, natom);
  gmax = 0.0;
  double sum = 0.0;
  for (int64_t a = 0; a < natom; ++a) {
    const double s = g[3 * a] * g[3 * a] + g[3 * a + 1] * g[3 * a + 1] + g[3 * a + 2] * g[3 * a + 2];
    if (std::sqrt(s) > gmax) gmax = std::sqrt(s);
    sum += s;
  }
  gnorm = std::sqrt(sum);
  arena_free(g);
}

void print_polarizx(const char* tag, const char* name, int64_t natom) {
  const int64_t packed = 18 * natom;
  const int64_t rest = 81 * natom;
  double* a = read_record(name, packed + rest);
  if (any_nonzero(a, packed))
    for (int64_t q = 0; q < 3 * natom; ++q) print_triangle(tag, q == 0 ? "Ax=" : "   ", a + kPolarizPacked * q);
  // 3N groups of 9 values, then 3N groups of 18: lines of three either way.
  if (any_nonzero(a + packed, rest)) print_triples(tag, "  ", "  ", a + packed, rest / 3);
  arena_free(a);
}

// The packed triangle in triples, two triples a line; N(3N+1)/2 triples.
void print_hessian(const char* tag, const char* name, int64_t natom) {
  const int64_t n = packed_size(3 * natom);
  double* h = read_record(name, n);
  const int64_t triples = n / 3;
  for (int64_t t = 0; t < triples; t += 2) {
    const double* p = h + 3 * t;
    std::printf("%s %2s%15.8e %15.8e %15.8e", tag, t == 0 ? "H=" : "  ", p[0], p[1], p[2]);
    if (t + 1 < triples)
      std::printf(" %15.8e %15.8e %15.8e\n", p[3], p[4], p[5]);
    else
      std::printf("\n");
  }
  arena_free(h);
}

}  // namespace

void preng(const char* energy, const char* gradient, const char* hessian, const char* dipole, const char* polariz,
           const char* dipolex, const char* polarizx, const char* e6, int natom, const char* tag, int number) {
  if (!master) return;
  if (tag == nullptr) tag = "";
  const int64_t n = natom > 0 ? natom : 0;

  if (number < 0)
    std::printf("\n\n%s$Energy\n", tag);
  else
    std::printf("\n\n%s$Energy%03d\n", tag, number);
  if (energy != nullptr) {
    double e = 0.0;
    disk_read(energy, 0, &e, kReal);
    std::printf("%s E=%20.13e\n", tag, e);
  }
  if (dipole != nullptr) {
    double d[3];
    disk_read(dipole, 0, d, sizeof d);
    std::printf("%s D=%15.8e %15.8e %15.8e\n", tag, d[0], d[1], d[2]);
  }
  if (polariz != nullptr) print_polariz(tag, polariz);
  double gmax = 0.0;
  double gnorm = 0.0;
  if (gradient != nullptr) print_gradient(tag, gradient, n, gmax, gnorm);
  if (dipolex != nullptr) {
    double* dx = read_record(dipolex, 9 * n);
    print_triples(tag, "Dx=", "   ", dx, 3 * n);
    arena_free(dx);
  }
  if (polarizx != nullptr) print_polarizx(tag, polarizx, n);
  if (hessian != nullptr) print_hessian(tag, hessian, n);
  std::printf("%s$end\n\n", tag);
  if (gradient != nullptr) std::printf(" G(max) = %10.8lf  |G| = %10.8lf\n\n", gmax, gnorm);
  if (e6 != nullptr) {
    double d[kE6];
    disk_read(e6, 0, d, sizeof d);
    if (d[1] != 0.0) std::printf("\ne2r6>$E2r6 E=%15.8e $end\n\n", d[1]);
  }
  std::fflush(stdout);
}

void inpeng(const char* group, MoleculeBlock* molecule, int natom, int hessian, int npolariz) {
  if (!master) return;
  const int64_t n = natom > 0 ? natom : 0;
  const int64_t ng = 3 * n;
  const int64_t nh = hessian ? packed_size(3 * n) : 0;
  const int64_t nh_record = hessian ? nh + 9 * n + 6 : 0;  // the record keeps 9N + 6 cleared doubles
  const int64_t ndx = 9 * n;
  const int64_t nax = 99 * n;

  // One arena block, carved in the order of the record list.
  double* area = arena_alloc<double>(1 + kDipoleArea + kPolariz + ng + nh_record + ndx + nax);
  double* e = area;
  double* d = e + 1;
  double* a = d + kDipoleArea;
  double* g = a + kPolariz;
  double* h = g + ng;
  double* dx = h + nh_record;
  double* ax = dx + ndx;
  *e = kNotGiven;
  for (int k = 0; k < kDipoleArea; ++k) d[k] = 0.0;
  for (int k = 0; k < kPolariz; ++k) a[k] = 0.0;
  for (int64_t k = 0; k < ng; ++k) g[k] = kNotGiven;
  for (int64_t k = 0; k < nh; ++k) h[k] = kNotGiven;
  for (int64_t k = 0; k < ndx + nax; ++k) dx[k] = 0.0;

  double no_hessian = 0.0;
  const int rc = namelist(stdin, group,
                          {{"e", kGroupReal, 1, e},
                           {"d", kGroupReal, 3, d},
                           {"a", kGroupReal, kPolariz, a},
                           {"g", kGroupReal, reader_count(ng), g},
                           {"h", kGroupReal, reader_count(nh), hessian ? h : &no_hessian},
                           {"dx", kGroupReal, reader_count(ndx), dx},
                           {"ax", kGroupReal, reader_count(nax), ax},
                           {"r", kGroupReal, reader_count(ndx), dx}});
  if (rc != 0) stop();

  int32_t have[3];
  have[0] = *e < kNotGiven ? 1 : 0;
  have[1] = have[0] && all_given(g, ng) ? 1 : 0;
  have[2] = hessian && have[1] && all_given(h, nh) ? 1 : 0;
  if (have[0])
    std::printf("\n\n (E=%22.15e)\n", *e);
  else
    *e = 0.0;
  if (have[1])
    std::printf(" (G)\n");
  else
    for (int64_t k = 0; k < ng; ++k) g[k] = 0.0;
  if (have[2])
    std::printf(" (H)\n");
  else
    for (int64_t k = 0; k < nh; ++k) h[k] = 0.0;
  std::fflush(stdout);

  disk_write(kHaveE, 0, have, sizeof have);
  disk_write(rec::kEnergy, 0, e, kReal);

  double r[9];
  orientation(molecule, r);
  rotate_vector(r, d);
  disk_write(rec::kDipole, 0, d, kDipoleArea * kReal);

  if (npolariz > 0) {
    disk_alloc(rec::kPolarizability, kPolariz * kReal * npolariz);
    rotate_packed(r, a);
    disk_write(rec::kPolarizability, 0, a, kPolariz * kReal);
  }

  for (int64_t i = 0; i < n; ++i) rotate_vector(r, g + 3 * i);
  disk_write(rec::kGradient, 0, g, ng * kReal);

  for (int64_t i = 0; i < n; ++i) rotate_tensor(r, dx + 9 * i);
  disk_write(rec::kDipoleX, 0, dx, ndx * kReal);

  rotate_polarizx(r, ax, n);
  disk_write(kPolarizX, 0, ax, nax * kReal);

  if (hessian) {
    for (int64_t k = nh; k < nh_record; ++k) h[k] = 0.0;
    rotate_hessian(r, h, n);
    disk_write(rec::kHessian, 0, h, nh_record * kReal);
  }

  const double zero[kE6] = {0.0, 0.0};
  disk_write(rec::kE6, 0, zero, sizeof zero);
  set_dipole_of(DipoleOf::kEnergy);
  arena_free(area);
}

}  // namespace qv
