// Overlap, kinetic-energy, moment and London-field blocks of atom pairs.
//
// Every three-dimensional integral of two Cartesian primitives is a product
// of one-dimensional pair integrals (Obara and Saika, J. Chem. Phys. 84
// (1986) 3963): overlap S, kinetic T = 1/2 <d/dx a, d/dx b>, their
// A-derivative layers, and the moment tables read one power further on A
// ((x - Ax) a = a raised by one). Kinetic energy: T = Tx Sy Sz + Sx Ty Sz +
// Sx Sy Tz. The field derivatives follow from the London phase factors
// exp(-i/2 (B x R) . r): for the overlap 1/2 (R_B - R_A) x <a|r|b>; for the
// kinetic energy the angular-momentum term about the midpoint plus
// 1/2 (R_B - R_A) x G with G_c = 1/2 <grad a, r_c grad b>.
//
// Tests: tests/integrals/shell_pairs/overlap_kinetic_test.cpp (closed forms,
// normalisation, finite differences, translation rules, the field forms
// against dipole integrals).
#include "integrals/shell_pairs/overlap_kinetic.hpp"

#include "integrals/shell_pairs/pair_block_loop.hpp"

namespace qv {

using pair_block::at;
using pair_block::cartesian_kernel;

namespace {

// layer of table t at powers (i + m, j) and derivative order k
struct Axis {
  const double* t;
  double operator()(int i, int j, int k = 0) const { return at(t, i, j, k); }
};

}  // namespace

// Each axis contributes one table entry, picked by its powers in the two monomials: a = x^2 and b
// = xy give X(2, 1) Y(0, 1) Z(0, 0). The unnamed MonomialDegrees argument is not read, and the
// block routines below pass nullptr for it.
void Saaij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees, int la, int lb) {
  cartesian_kernel<1>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    v[0] = at(X, a[0], b[0]) * at(Y, a[1], b[1]) * at(Z, a[2], b[2]);
  });
}

// The T tables already carry the factor 1/2 of the kinetic energy, so none is applied here.
void Taaij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
           const double* Tz, MonomialDegrees, int la, int lb) {
  cartesian_kernel<1>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    const double sx = at(Sx, a[0], b[0]), sy = at(Sy, a[1], b[1]), sz = at(Sz, a[2], b[2]);
    v[0] = at(Tx, a[0], b[0]) * sy * sz + sx * at(Ty, a[1], b[1]) * sz + sx * sy * at(Tz, a[2], b[2]);
  });
}

namespace {

// Layer orders (kx, ky, kz) of the three first and six second A-derivatives.
constexpr int kFirst[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// This order, xx, xy, yy, xz, yz, zz, fixes the component order of both second-derivative kernels.
// It differs from that of kMoment2, which lists the diagonal terms first.
constexpr int kSecond[6][3] = {{2, 0, 0}, {1, 1, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}};

}  // namespace

// Moving A along one axis changes only that axis's table, so the gradient swaps a single factor
// for its layer 1. The integral depends on the centres through A - B alone, so the derivatives by
// B are the negatives of these.
void Saaxij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees, int la, int lb) {
  cartesian_kernel<3>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    for (int c = 0; c < 3; ++c) {
      const int* k = kFirst[c];
      v[c] = at(X, a[0], b[0], k[0]) * at(Y, a[1], b[1], k[1]) * at(Z, a[2], b[2], k[2]);
    }
  });
}

// Mixed derivatives need no layer of their own: xy is layer 1 in x times layer 1 in y times layer
// 0 in z. Only xx, yy and zz read layer 2.
void Saaxyij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees, int la, int lb) {
  cartesian_kernel<6>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    for (int c = 0; c < 6; ++c) {
      const int* k = kSecond[c];
      v[c] = at(X, a[0], b[0], k[0]) * at(Y, a[1], b[1], k[1]) * at(Z, a[2], b[2], k[2]);
    }
  });
}

namespace {

// T S S + S T S + S S T with layer orders k in the three directions.
inline double kinetic(const double* const S[3], const double* const T[3], const int8_t* a, const int8_t* b,
                      const int* k) {
  // S and T of an axis are read at the same order, since each of the three terms holds exactly one
  // factor per axis. For k = (1, 0, 0) this gives Tx' Sy Sz + Sx' Ty Sz + Sx' Sy Tz, the prime
  // marking layer 1.
  const double s0 = at(S[0], a[0], b[0], k[0]), s1 = at(S[1], a[1], b[1], k[1]), s2 = at(S[2], a[2], b[2], k[2]);
  return at(T[0], a[0], b[0], k[0]) * s1 * s2 + s0 * at(T[1], a[1], b[1], k[1]) * s2 +
         s0 * s1 * at(T[2], a[2], b[2], k[2]);
}

}  // namespace

void Taaxij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
            const double* Tz, MonomialDegrees, int la, int lb) {
  const double* S[3] = {Sx, Sy, Sz};
  const double* T[3] = {Tx, Ty, Tz};
  cartesian_kernel<3>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    for (int c = 0; c < 3; ++c) v[c] = kinetic(S, T, a, b, kFirst[c]);
  });
}

// Both sets of tables need layers 0 to 2 here, because the xx, yy and zz components read layer 2
// of S and of T.
void Taaxyij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
             const double* Tz, MonomialDegrees, int la, int lb) {
  const double* S[3] = {Sx, Sy, Sz};
  const double* T[3] = {Tx, Ty, Tz};
  cartesian_kernel<6>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    for (int c = 0; c < 6; ++c) v[c] = kinetic(S, T, a, b, kSecond[c]);
  });
}

namespace {

// Product of the three tables at powers a + m (first centre), b, layers k.
inline double product(const double* const S[3], const int8_t* a, const int8_t* b, const int* m, const int* k) {
  // The raise m goes on the first centre only, so the moments are taken about A. With a = x, b = 1
  // and m = (1, 0, 0) the x table is read at (2, 0), the integral of (x - Ax) a b along that axis.
  return at(S[0], a[0] + m[0], b[0], k[0]) * at(S[1], a[1] + m[1], b[1], k[1]) * at(S[2], a[2] + m[2], b[2], k[2]);
}

// Serves both as no raise and as no derivative.
constexpr int kNone[3] = {0, 0, 0};
// Moment raises of S, x_A, y_A, z_A and of the six second moments.
constexpr int kMoment1[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Order xx, yy, zz, xy, xz, yz, which becomes components 4 to 9 of Saarrij. Do not index it with
// the pair order of kSecond.
constexpr int kMoment2[6][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};

}  // namespace

// Component 0 is the plain overlap and 1 to 3 are the moments about A. A moment about the origin
// follows by adding A times component 0.
void Saarij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees, int la, int lb) {
  const double* S[3] = {X, Y, Z};
  cartesian_kernel<4>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    for (int m = 0; m < 4; ++m) v[m] = product(S, a, b, kMoment1[m], kNone);
  });
}

// The x, y and z tables must reach two powers beyond la, since the diagonal second moments raise a
// single axis by two.
void Saarrij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees, int la, int lb) {
  const double* S[3] = {X, Y, Z};
  cartesian_kernel<10>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    for (int m = 0; m < 4; ++m) v[m] = product(S, a, b, kMoment1[m], kNone);
    for (int m = 0; m < 6; ++m) v[4 + m] = product(S, a, b, kMoment2[m], kNone);
  });
}

// Layout: v[0..3] hold the overlap and the three moments, v[4 + 4d + m] the derivative of entry m
// by A along axis d; the y derivative of the x moment is v[9]. The layer of a raised power
// differentiates the factor (x - Ax) together with the function, so the motion of the moment's
// origin is already included.
void Saaxrij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees, int la, int lb) {
  const double* S[3] = {X, Y, Z};
  cartesian_kernel<16>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    for (int m = 0; m < 4; ++m) v[m] = product(S, a, b, kMoment1[m], kNone);
    for (int d = 0; d < 3; ++d)
      for (int m = 0; m < 4; ++m) v[4 + 4 * d + m] = product(S, a, b, kMoment1[m], kFirst[d]);
  });
}

// The result depends on the absolute position of A as well as on B - A, because the moments are
// taken about the coordinate origin. For two functions on one centre D is zero and so is every
// component.
void Saahij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees, int la, int lb,
            double Ax, double Ay, double Az, double Bx, double By, double Bz) {
  const double D[3] = {Bx - Ax, By - Ay, Bz - Az};
  const double R[3] = {Ax, Ay, Az};
  const double* S[3] = {X, Y, Z};
  cartesian_kernel<3>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    double s[3], M[3];
    // All three overlaps must be ready before the next loop, as the moment along one axis
    // multiplies those of the other two.
    for (int c = 0; c < 3; ++c) s[c] = at(S[c], a[c], b[c]);
    for (int c = 0; c < 3; ++c) {
      const double r = R[c] * s[c] + at(S[c], a[c] + 1, b[c]);  // <a| x |b> about the origin, axis c
      M[c] = r * s[(c + 1) % 3] * s[(c + 2) % 3];
    }
    // Half the cross product D x M. With D = (0, 0, 2) the components are -M[1], M[0] and 0.
    v[0] = 0.5 * (D[1] * M[2] - D[2] * M[1]);
    v[1] = 0.5 * (D[2] * M[0] - D[0] * M[2]);
    v[2] = 0.5 * (D[0] * M[1] - D[1] * M[0]);
  });
}

namespace {

// T and K_x, K_y, K_z with layer orders k.
inline void kinetic_moments(double* v, const double* const S[3], const double* const T[3], const double* const M[3],
                            const int8_t* a, const int8_t* b, const int* k) {
  v[0] = kinetic(S, T, a, b, k);
  // K_c sums over the axis d that carries the two derivatives, while the moment stays on axis c.
  // For c = x the terms are Mx Sy Sz + Sx(a+1) Ty Sz + Sx(a+1) Sy Tz, so the M table is needed
  // only where both fall on one axis.
  for (int c = 0; c < 3; ++c) {
    double sum = 0.0;
    for (int d = 0; d < 3; ++d) {
      double f = 1.0;
      for (int e = 0; e < 3; ++e) {
        // The correction below covers derivative orders 0 and 1 only, which is what the callers
        // pass through kNone and kFirst. The raised S in the last branch needs no such term,
        // because its layer already moves the moment factor.
        if (e == d && e == c)
          // The table's derivative layer moves the function only; the moment
          // factor (x - Ax) moves too and adds -1/2 <a', b'> = -T.
          f *= at(M[e], a[e], b[e], k[e]) - (k[e] == 1 ? at(T[e], a[e], b[e]) : 0.0);
        else if (e == d)
          f *= at(T[e], a[e], b[e], k[e]);
        else
          f *= at(S[e], a[e] + (e == c ? 1 : 0), b[e], k[e]);
      }
      sum += f;
    }
    v[1 + c] = sum;
  }
}

}  // namespace

// Component 0 is the kinetic integral, 1 to 3 its moments about A. The moment factor sits between
// the two gradients, so M is a separate table rather than T at a raised power, which would also
// differentiate that factor.
void Taarij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
            const double* Tz, const double* Mx, const double* My, const double* Mz, MonomialDegrees, int la,
            int lb) {
  const double* S[3] = {Sx, Sy, Sz};
  const double* T[3] = {Tx, Ty, Tz};
  const double* M[3] = {Mx, My, Mz};
  cartesian_kernel<4>(out, la, lb,
                      [&](double* v, const int8_t* a, const int8_t* b) { kinetic_moments(v, S, T, M, a, b, kNone); });
}

// Same layout as Saaxrij: four undifferentiated values, then four for each direction of A. S, T
// and M are all read at layer 1 here.
void Taaxrij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
             const double* Tz, const double* Mx, const double* My, const double* Mz, MonomialDegrees, int la,
             int lb) {
  const double* S[3] = {Sx, Sy, Sz};
  const double* T[3] = {Tx, Ty, Tz};
  const double* M[3] = {Mx, My, Mz};
  cartesian_kernel<16>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    kinetic_moments(v, S, T, M, a, b, kNone);
    for (int d = 0; d < 3; ++d) kinetic_moments(v + 4 + 4 * d, S, T, M, a, b, kFirst[d]);
  });
}

// Two passes are needed: each component of the cross product uses G along the other two axes, so G
// must be complete first. On a common centre D is zero and only the angular term remains.
void Taahij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
            const double* Tz, MonomialDegrees, int la, int lb, double Ax, double Ay, double Az, double Bx, double By,
            double Bz) {
  const double* S[3] = {Sx, Sy, Sz};
  const double* T[3] = {Tx, Ty, Tz};
  const double R[3] = {Ax, Ay, Az};
  const double D[3] = {Bx - Ax, By - Ay, Bz - Az};
  cartesian_kernel<3>(out, la, lb, [&](double* v, const int8_t* a, const int8_t* b) {
    double s[3], s1[3], sab[3], t[3], G[3];
    for (int c = 0; c < 3; ++c) {
      s[c] = at(S[c], a[c], b[c]);
      // Layer 1 is the derivative by A, which acts on a as -d/dx; integration by parts moves it
      // onto b with a plus sign.
      s1[c] = at(S[c], a[c], b[c], 1);                          // <a, d/dx b>
      // The sum of the two shifted coordinates is twice the distance from the midpoint: with
      // centres at 0 and 2, the point 3 gives 3 + 1 = 4 = 2 (3 - 1).
      sab[c] = at(S[c], a[c] + 1, b[c]) + at(S[c], a[c], b[c] + 1);  // <a, (x - Ax) + (x - Bx), b>
      t[c] = at(T[c], a[c], b[c]);
    }
    for (int c = 0; c < 3; ++c) {
      const int e = (c + 1) % 3, f = (c + 2) % 3;
      const double xm = R[c] * s[c] + at(S[c], a[c] + 1, b[c]);  // <a| x |b>
      // T at the raised power is 1/2 <(x - Ax) a' + a, b'>. Subtracting 1/2 <a, b'> leaves the
      // moment between the two derivatives, and R t then shifts it from A to the origin.
      const double txm = R[c] * t[c] + at(T[c], a[c] + 1, b[c]) - 0.5 * s1[c];
      // Product rule over the axes: the derivatives fall either on the axis of the moment, through
      // txm, or on one of the other two, where the plain moment xm multiplies t.
      G[c] = txm * s[e] * s[f] + xm * (t[e] * s[f] + s[e] * t[f]);
    }
    for (int c = 0; c < 3; ++c) {
      const int e = (c + 1) % 3, f = (c + 2) % 3;
      // Component c of (r - midpoint) x grad, doubled because sab counts the distance from the
      // midpoint twice. The remaining axis c enters as a plain overlap.
      const double angular = s[c] * sab[e] * s1[f] - s[c] * s1[e] * sab[f];
      const double cross = D[e] * G[f] - D[f] * G[e];
      // The 0.25 halves twice: once for the doubled midpoint distance, once for the phase's 1/2.
      // The cross term has only the latter, hence its factor 2.
      v[c] = 0.25 * (angular + 2.0 * cross);
    }
  });
}

namespace {

using pair_block::Shape;

}  // namespace

// The last number in Shape equals the component count of the kernel, here and in each block
// routine below; change it together with the cartesian_kernel argument.
void Sbbij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
           double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{0, 0, 0, false, 0, 0, 0, 1},
                  [](double* blk, double* const* S, double* const*, int la, int lb, double, double) {
                    Saaij(blk, S[0], S[1], S[2], nullptr, la, lb);
                  });
}

// The centres come first and out near the end, unlike in Sbbij, while run takes out first.
// Sbbxyij, Tbbxij and Tbbxyij share this order, so check it when copying a call.
void Tbbij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* out,
           double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{1, 1, 0, true, 0, 0, 0, 1},
                  [](double* blk, double* const* S, double* const* T, int la, int lb, double, double) {
                    Taaij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
                  });
}

void Sbbxij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
            double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{0, 0, 1, false, 0, 0, 0, 3},
                  [](double* blk, double* const* S, double* const*, int la, int lb, double, double) {
                    Saaxij(blk, S[0], S[1], S[2], nullptr, la, lb);
                  });
}

void Sbbxyij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* out,
             double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{0, 0, 2, false, 0, 0, 0, 6},
                  [](double* blk, double* const* S, double* const*, int la, int lb, double, double) {
                    Saaxyij(blk, S[0], S[1], S[2], nullptr, la, lb);
                  });
}

// The 1 before the component count goes with reading T at layer 1; Tbbxyij, which reads layer 2,
// passes 2 there.
void Tbbxij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* out,
            double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{1, 1, 1, true, 0, 0, 1, 3},
                  [](double* blk, double* const* S, double* const* T, int la, int lb, double, double) {
                    Taaxij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
                  });
}

void Tbbxyij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* out,
             double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{1, 1, 2, true, 0, 0, 2, 6},
                  [](double* blk, double* const* S, double* const* T, int la, int lb, double, double) {
                    Taaxyij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
                  });
}

// The leading 1 goes with the kernel's reads one power above a; Sbbrrij reads two above and passes
// 2.
void Sbbrij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
            double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{1, 0, 0, false, 0, 0, 0, 4},
                  [](double* blk, double* const* S, double* const*, int la, int lb, double, double) {
                    Saarij(blk, S[0], S[1], S[2], nullptr, la, lb);
                  });
}

void Sbbrrij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
             double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{2, 0, 0, false, 0, 0, 0, 10},
                  [](double* blk, double* const* S, double* const*, int la, int lb, double, double) {
                    Saarrij(blk, S[0], S[1], S[2], nullptr, la, lb);
                  });
}

// Combines the leading 1 of the moments with the third-place 1 of the first derivatives, as the
// kernel reads raised powers at layer 1.
void Sbbxrij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
             double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{1, 0, 1, false, 0, 0, 0, 16},
                  [](double* blk, double* const* S, double* const*, int la, int lb, double, double) {
                    Saaxrij(blk, S[0], S[1], S[2], nullptr, la, lb);
                  });
}

// The lambda captures RA and RB because the kernel needs absolute positions, which the axis tables
// do not supply.
void Sbbhij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
            double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{1, 0, 0, false, 0, 0, 0, 3},
                  [&](double* blk, double* const* S, double* const*, int la, int lb, double, double) {
                    Saahij(blk, S[0], S[1], S[2], nullptr, la, lb, RA[0], RA[1], RA[2], RB[0], RB[1], RB[2]);
                  });
}

// This kernel reads S raised on either centre and at layer 1, and T raised on A. It takes no M
// table, since it rebuilds that moment from T and S.
void Tbbhij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
            double thr) {
  pair_block::run(out, A, B, RA, RB, thr, Shape{2, 2, 1, true, 1, 1, 0, 3},
                  [&](double* blk, double* const* S, double* const* T, int la, int lb, double, double) {
                    Taahij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb, RA[0], RA[1], RA[2], RB[0],
                           RB[1], RB[2]);
                  });
}

}  // namespace qv
