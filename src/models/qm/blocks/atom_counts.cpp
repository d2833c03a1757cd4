// Atom blocks and counts of the QM model, from the element types and shell
// sets of the parameter block. Tests: tests/models/qm/blocks/atom_counts_test.cpp.
#include "models/qm/blocks/atom_counts.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "models/qm/parameters/parameter_block.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using namespace qmp;

// Gives the parameter row of element z, or stops with the list of elements that have one.
// Functions below that call type_of directly expect this to hold already for each atom.
int typed(const char* b, int z, int atom) {
  const int t = type_of(b, z);
  if (t >= 0) return t;
  std::string have;
  for (int e = 0; e <= kMaxZ; ++e)
    if (type_of(b, e) >= 0) have += (have.empty() ? "" : ", ") + std::string(atsymb(e));
  stopf(" $qmdata has no element %s (Z = %d) for atom %d: its elements are %s\n", atsymb(z), z, atom + 1,
        have.empty() ? "none" : have.c_str());
}

// Functions of the shells l = 0 .. L together: for L = 2, 1 + 3 + 5 = 9.
int sq(int L) { return (L + 1) * (L + 1); }

// Each type has four int32 electron counts, l = 0 .. 3, in 16 bytes; higher shells add no
// electrons.
int electrons(const char* b, int t) {
  int e = 0;
  for (int l = 0; l <= lset(b, t, 0) && l < 4; ++l) e += geti(b, kElectrons + 16 * t + 4 * l);
  return e;
}

}  // namespace

void qm_num(int32_t* o0, int32_t* o1, int32_t* o2, int32_t* sizes0, int32_t* T0, int32_t* T1, int32_t* T2,
            const int32_t* Z, const char* b, int n) {
  // In the combined form o1 starts at entry n of o0, so the end of set 0 and the start of set 1
  // share one entry.
  const bool combined = !o1 && o0;
  if (combined) o1 = o0 + n;
  if (o0) o0[0] = 0;
  if (o1) o1[0] = 0;
  if (o2) o2[0] = 0;
  int t0 = 0, t1 = 0, t2 = 0;
  for (int i = 0; i < n; ++i) {
    const int t = typed(b, Z[i], i);
    const int s0 = sq(lset(b, t, 0));
    t0 += s0;
    t1 += sq(lset(b, t, 1));
    t2 += sq(lset(b, t, 2));
    if (o0) o0[i + 1] = t0;
    if (o1) o1[i + 1] = t1;
    if (o2) o2[i + 1] = t2;
    if (sizes0) sizes0[i] = s0;
  }
  // Entry 0 of o1 already holds t0, written as o0[n] by the last atom, so the shift starts at k =
  // 1. Two atoms with 4 functions in set 0 and 1 in set 1 give 0, 4, 8, 9, 10.
  if (combined)
    for (int k = 1; k <= n; ++k) o1[k] += t0;
  if (T0) *T0 = t0;
  if (T1) *T1 = t1;
  if (T2) *T2 = t2;
}

int qm_num0(const int32_t* Z, const char* b, int n) {
  int t0 = 0;
  for (int i = 0; i < n; ++i) t0 += sq(lset(b, typed(b, Z[i], i), 0));
  return t0;
}

int qm_Ne0(const int32_t* Z, const char* b, int n) {
  int e = 0;
  for (int i = 0; i < n; ++i) e += electrons(b, typed(b, Z[i], i));
  return e;
}

// The factor 2 counts two spin orbitals for each set-0 function.
void qm_nq(int32_t* e, int32_t* so, const int32_t* Z, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    const int t = type_of(b, Z[i]);
    e[i] = electrons(b, t);
    so[i] = 2 * sq(lset(b, t, 0));
  }
}

void qm_q0(double* q, const int32_t* Z, const char* b, int n) {
  for (int i = 0; i < n; ++i) q[i] = electrons(b, type_of(b, Z[i]));
}

// A first call with sizes null gives the shell count; the array then needs one entry more for the
// closing 0.
int qm_numm(int32_t* sizes, const int32_t* Z, const char* b, int n) {
  int shells = 0;
  for (int i = 0; i < n; ++i)
    for (int l = 0; l <= lset(b, type_of(b, Z[i]), 0); ++l) {
      if (sizes) sizes[shells] = 2 * l + 1;
      ++shells;
    }
  if (sizes) sizes[shells] = 0;
  return shells;
}

// Recovers the shells from the block sizes alone, by steps of 1, 3, 5 and so on. A block of 9
// functions starting at s gives shells at s, s + 1 and s + 4.
int qm_nl(int32_t* out, const int32_t* o, int m) {
  int count = 0, s = 0;
  for (int k = 0; k < m; ++k) {
    s = o[k];
    for (int step = 1; s < o[k + 1]; step += 2) {
      if (out) out[count] = s;
      ++count;
      s += step;
    }
    // A block whose size is not a perfect square overshoots its end and stops the run.
    if (s != o[k + 1]) stop();
  }
  if (out) out[count] = m < 1 ? 0 : s;
  return count;
}

int qm_N10(const int32_t* a, const int32_t* b, int m) {
  int sum = 0;
  for (int k = 0; k < m; ++k) sum += (a[k + 1] - a[k]) * (b[k + 1] - b[k]);
  return sum;
}

// Counts occupied-virtual pairs inside the blocks: 4 functions with 1 occupied give 1 * 3 = 3.
int qm_nvom(const int32_t* o, const int32_t* occ, int m) {
  int sum = 0;
  for (int k = 0; k < m; ++k) sum += occ[k] * (o[k + 1] - o[k] - occ[k]);
  return sum;
}

void qm_nca(int32_t* squares, int32_t* angles, const int32_t* o, int m) {
  int s = 0;
  for (int k = 0; k < m; ++k) s += (o[k + 1] - o[k]) * (o[k + 1] - o[k]);
  if (squares) *squares = s;
  // Uses o[m] as the sum of the block sizes, so the offsets must start at 0. Blocks of 1 and 4
  // functions give s = 17 and (17 - 5) / 2 = 6 angles.
  if (angles) *angles = (s - o[m]) / 2;
}

void qm_ca1(double* C, const int32_t* o, int m) {
  for (int k = 0; k < m; ++k) {
    const int nk = o[k + 1] - o[k];
    for (int r = 0; r < nk; ++r)
      for (int c = 0; c < nk; ++c) C[r * nk + c] = r == c ? 1.0 : 0.0;
    C += nk * nk;
  }
}

void qm_Ca1(double** C, const int32_t* o, int m) {
  for (int k = 0; k < m; ++k) {
    const int nk = o[k + 1] - o[k];
    for (int r = 0; r < nk; ++r)
      for (int c = 0; c < nk; ++c) C[k][r * nk + c] = r == c ? 1.0 : 0.0;
  }
}

void qm_CaX(double** C, double* const* X, const int32_t* o, int m) {
  // Room for one block of at most 16 functions, that is shells up to l = 3. The product is
  // completed here first, because each row of the result still needs the old C_k.
  double w[256];
  for (int k = 0; k < m; ++k) {
    const int nk = o[k + 1] - o[k];
    for (int r = 0; r < nk; ++r)
      for (int c = 0; c < nk; ++c) {
        double s = 0.0;
        for (int q = 0; q < nk; ++q) s += X[k][r * nk + q] * C[k][q * nk + c];
        w[r * nk + c] = s;
      }
    std::memcpy(C[k], w, sizeof(double) * nk * nk);
  }
}

void qm_ca_print(const double* C, const double* a, const int32_t* o, int m) {
  for (int k = 0; k < m; ++k) {
    const int nk = o[k + 1] - o[k];
    if (a) {
      std::printf("a(%2d):\n", k + 1);
      prmat(a, 1, nk, 0);
      a += nk;
    }
    if (C) {
      std::printf("c(%2d):\n", k + 1);
      prmat(C, nk, nk, 0);
      C += nk * nk;
    }
  }
}

void qm_xca_print(const double* x, const int32_t* o, int m) {
  for (int k = 0; k < m; ++k) {
    const int nk = o[k + 1] - o[k];
    // A block of one function has no angles, so x stays where it is. Larger blocks use nk (nk - 1)
    // / 2 values, a packed triangle of order nk - 1.
    if (nk < 2) continue;
    std::printf("(%2d):\n", k + 1);
    prmat(x, nk - 1, 0, 0);
    x += nk * (nk - 1) / 2;
  }
}

void qm_d0(double* d, const int32_t* Z, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    const int t = type_of(b, Z[i]);
    for (int l = 0; l <= lset(b, t, 0); ++l) {
      // Spreads the electrons of a shell evenly over its functions: 2 electrons in l = 1 give 2/3
      // each. Shells above l = 3 get 0, in line with electrons().
      const double e = l < 4 ? geti(b, kElectrons + 16 * t + 4 * l) : 0;
      for (int k = 0; k < 2 * l + 1; ++k) *d++ = e / (2 * l + 1);
    }
  }
}

// Adds to r without clearing it, so the caller sets the starting value.
void qm_rd0(double* r, const double* R, const int32_t* Z, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    const double q = electrons(b, type_of(b, Z[i]));
    for (int x = 0; x < 3; ++x) r[x] += q * R[3 * i + x];
  }
}

namespace {

// Per-function values of a per-type row by l over the atoms, appended at v.
double* shell_values(double* v, int byte, int set, const int32_t* Z, const char* b, int n) {
  // The row holds one double per l, repeated for the 2l + 1 functions of that shell. The returned
  // end pointer lets qm_f0 append a second set.
  for (int i = 0; i < n; ++i) {
    const int t = type_of(b, Z[i]);
    const char* r = row(b, byte, t);
    for (int l = 0; l <= lset(b, t, set); ++l)
      for (int k = 0; k < 2 * l + 1; ++k) *v++ = getd(r, 8 * l);
  }
  return v;
}

}  // namespace

// v needs room for the functions of set 0 followed by those of set 1, the totals T0 + T1 of
// qm_num.
void qm_f0(double* v, const int32_t* Z, const char* b, int n) {
  v = shell_values(v, kind::fa, 0, Z, b, n);
  shell_values(v, kind::f2a, 1, Z, b, n);
}

void qm_fs(double* v, const int32_t* Z, const char* b, int n) { shell_values(v, kind::cf, 2, Z, b, n); }

}  // namespace qv
