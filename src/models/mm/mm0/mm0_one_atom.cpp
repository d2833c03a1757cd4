// MM0 one-atom charge terms. The exponential form's expansion starts with
// v3q q^3, so it is formed with expm1; a row with v3q != 0 and vq = v4q = 0
// is refused when the block is read.
//
// Tests: tests/models/mm/mm0/mm0_one_atom_test.cpp.
#include "models/mm/mm0/mm0_one_atom.hpp"

#include <cmath>
#include <cstdio>

#include "models/mm/mm0_data/mm0_data.hpp"

namespace qv {

namespace {

// The type index is widened to 64 bits before the multiplication, so the offset cannot overflow
// int for large tables.
const double* row(const double* atom_rows, int32_t t) { return atom_rows + int64_t{t} * mm0col::kColumns; }

// F, F', F'' of an atom row at q.
void higher(double* f, const double* p, double q) {
  // A row with neither coefficient leaves these zeros, so callers can use f without testing the
  // form.
  f[0] = f[1] = f[2] = 0;
  // The v4q test comes first because v3q serves both forms: beside a nonzero v4q it is the plain
  // cubic coefficient, and only otherwise does it select the exponential form.
  if (p[mm0col::kV4q] != 0)
    mm0_f4q(&f[0], &f[1], &f[2], q, p[mm0col::kAvq], p[mm0col::kV3q], p[mm0col::kV4q]);
  else if (p[mm0col::kV3q] != 0)
    mm0_f3q(f, 2, q, p[mm0col::kUq], p[mm0col::kVq], 6 * p[mm0col::kV3q]);
}

}  // namespace

// With p = c + d q, the derivative of p q^3 is (3c + 4d q) q^2; each derivative of the Gaussian
// brings a factor -2a q.
void mm0_f4q(double* F, double* F1, double* F2, double q, double a, double c, double d) {
  const double e = std::exp(-a * q * q), q2 = q * q, q3 = q2 * q, p = c + d * q;
  *F = p * q3 * e;
  if (F1 == nullptr) return;
  *F1 = e * ((3 * c + 4 * d * q) * q2 - 2 * a * q * p * q3);
  if (F2 != nullptr)
    *F2 = e * ((12 * d * q + 6 * c) * q - 4 * a * q * (3 * c + 4 * d * q) * q2 + (4 * a * a * q2 - 2 * a) * p * q3);
}

// Near q = 0 the value tends to h k q^3/6 = s q^3/6, which is v3q q^3 because higher passes s = 6
// v3q. A nonzero s needs a nonzero h, as k = s/h is divided by again.
void mm0_f3q(double* out, int order, double q, double u, double h, double s) {
  (void)u;  // the linear terms of u cancel
  if (s == 0) {
    for (int k = 0; k <= order && k < 3; ++k) out[k] = 0;
    return;
  }
  const double k = s / h, x = k * q, m = std::expm1(x);
  out[0] = (h / (k * k)) * (m - x - 0.5 * x * x);
  if (order >= 1) out[1] = (h / k) * (m - x);
  if (order >= 2) out[2] = h * m;
}

void mm0_Q0r1(double* Q, double* U, double* V, const int32_t* types, const int32_t* sub, const double* atom_rows,
              int n) {
  for (int i = 0; i < n; ++i) {
    const double* p = row(atom_rows, types[i]);
    Q[i] = p[mm0col::kQ0] + (sub != nullptr ? sub[i] : 0);
    U[i] = p[mm0col::kUq];
    if (V != nullptr) V[i] = p[mm0col::kVq];
  }
}

void mm_U0r1(double* E, double* U, double* V, const int32_t* types, const double* atom_rows, int n) {
  double e = 0;
  for (int i = 0; i < n; ++i) {
    const double* p = row(atom_rows, types[i]);
    e += p[mm0col::kE];
    U[i] = p[mm0col::kUq];
    V[i] = p[mm0col::kVq];
  }
  *E = e;
}

// Adds to *E, unlike mm_U0r1, which overwrites it, so the caller must initialise the sum.
void mm0_E0r1(double* E, const int32_t* types, const double* atom_rows, int n) {
  for (int i = 0; i < n; ++i) {
    const double* p = row(atom_rows, types[i]);
    const double q0 = p[mm0col::kQ0];
    double f[3];
    higher(f, p, q0);
    *E += p[mm0col::kE] - p[mm0col::kUq] * q0 - 0.5 * p[mm0col::kVq] * q0 * q0 - f[0];
  }
}

void mm0_Eq(double* E, double* g, double* Hq, const double* q, const int32_t* types, const double* atom_rows, int n) {
  for (int i = 0; i < n; ++i) {
    double f[3];
    higher(f, row(atom_rows, types[i]), q[i]);
    *E += f[0];
    g[i] += f[1];
    // Atom i's diagonal sits at i(i+1)/2 + i in the packed triangle, for example 5 for i = 2.
    if (Hq != nullptr) Hq[int64_t{i} * (i + 1) / 2 + i] += f[2];
  }
}

// count must be positive, since it divides the interval.
void mm0_f3q_test(int count, double a, double b, double u, double h, double s) {
  constexpr double d = 1e-4;
  for (int i = 0; i <= count; ++i) {
    const double z = a + i * (b - a) / count;
    double f[3], fp[3], fm[3];
    mm0_f3q(f, 2, z, u, h, s);
    // First order is enough at the shifted points: F' is checked against differences of F, and F''
    // against differences of F'.
    mm0_f3q(fp, 1, z + d, u, h, s);
    mm0_f3q(fm, 1, z - d, u, h, s);
    std::printf("z=%12.8lf p=%12.8lf f=%12.8lf %12.8lf (%13.10lf) %12.8lf (%13.10lf)\n", z, s * z * z * z / 6, f[0], f[1],
                f[1] - (fp[0] - fm[0]) / (2 * d), f[2], f[2] - (fp[1] - fm[1]) / (2 * d));
  }
}

}  // namespace qv
