// The quartic singles term, in two passes through an oooo intermediate:
//   Qoooo(m,n,i,j) = V2(c,d,i,j) X1(c,m) X1(d,n)                       (first pass)
//   Poooo(m,n,i,j) = V2(c,d,i,j) [Y1(c,m) X1(d,n) -+ Y1(c,n) X1(d,m)]  (second pass;
//                    spin orbitals antisymmetrised, restricted symmetrised)
// Each pass adds its trace terms (a scalar times a pair of singles, and a
// singles-shaped trace times one singles) and reopens the intermediate with
// two singles (the ladder). The restricted form keeps the a-i, b-j pairing
// and spin-adapts the traces (2 Q(m,k,i,k) - Q(k,m,i,k)).
// The unrestricted form gives the three spin blocks of the spin-orbital one
// on the arrays the blocks stand for; its traces mix both spins.
// Scratch from the arena: No^4 + No^2 + 3 No Nv (unrestricted: the oooo
// blocks of the three spin pairs, the traces and one work area).
//
// Tests: tests/correlation/amplitude_terms/quartic_singles_terms_test.cpp.
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

struct Scratch {
  double *oooo, *oo, *tvo, *vo, *vo_y;
};

// W(m,n,i,j) (+)= sum(c,d) V2(c,d,i,j) [A(c,m) B(d,n) + sign A(c,n) B(d,m)]:
// the oooo closure of V2 with the singles A on c and B on d, one occupied
// pair at a time through Tvo.
void close_oooo(double* W, double* Tvo, const double* V2, const double* A, const double* B, double sign, bool add,
                Index no, Index nv) {
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      if (!add)
        for (Index n = 0; n < no; ++n)
          for (Index m = 0; m < no; ++m) W[at4(m, n, i, j, no, no, no)] = 0;
      for (Index n = 0; n < no; ++n)
        for (Index c = 0; c < nv; ++c) {
          double s = 0;
          for (Index d = 0; d < nv; ++d) s += V2[at4(c, d, i, j, nv, nv, no)] * B[at2(d, n, nv)];
          Tvo[at2(c, n, nv)] = s;
        }
      for (Index n = 0; n < no; ++n)
        for (Index m = 0; m < no; ++m) {
          double s = 0;
          for (Index c = 0; c < nv; ++c) s += A[at2(c, m, nv)] * Tvo[at2(c, n, nv)];
          W[at4(m, n, i, j, no, no, no)] += s;
          if (sign != 0) W[at4(n, m, i, j, no, no, no)] += sign * s;
        }
    }
}

// Qoo(m,i) = sum(k) [f Q(m,k,i,k) - g Q(k,m,i,k)]; returns sum(i) Qoo(i,i).
double trace_oo(double* Qoo, const double* Q, double f, double g, Index no) {
  double s0 = 0;
  for (Index i = 0; i < no; ++i)
    for (Index m = 0; m < no; ++m) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        s += f * Q[at4(m, k, i, k, no, no, no)] - g * Q[at4(k, m, i, k, no, no, no)];
      Qoo[at2(m, i, no)] = s;
    }
  for (Index i = 0; i < no; ++i) s0 += Qoo[at2(i, i, no)];
  return s0;
}

// Z(a,i) = - sum(k) Qoo(i,k) A(a,k).
void trace_vo(double* Z, const double* Qoo, const double* A, Index no, Index nv) {
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += Qoo[at2(i, k, no)] * A[at2(a, k, nv)];
      Z[at2(a, i, nv)] = -s;
    }
}

// One pair (i,j) of the ladder sum(k,l) A(a,k) B(b,l) W(i,j,l,k) (b on the
// third index of W) or W(i,j,k,l) (b on the fourth): Tvo(b,k) = sum(l) B(b,l) W.
void ladder_half(double* Tvo, const double* W, const double* B, bool b_on_third, Index i, Index j, Index no,
                 Index nv) {
  for (Index k = 0; k < no; ++k)
    for (Index b = 0; b < nv; ++b) {
      double s = 0;
      for (Index l = 0; l < no; ++l)
        s += B[at2(b, l, nv)] * W[b_on_third ? at4(i, j, l, k, no, no, no) : at4(i, j, k, l, no, no, no)];
      Tvo[at2(b, k, nv)] = s;
    }
}

double ladder_close(const double* Tvo, const double* A, Index a, Index b, Index no, Index nv) {
  double s = 0;
  for (Index n = 0; n < no; ++n) s += A[at2(a, n, nv)] * Tvo[at2(b, n, nv)];
  return s;
}

Scratch take_scratch(double*& block, Index no, Index nv) {
  const Index sizes[5] = {no * no * no * no, no * no, nv * no, nv * no, nv * no};
  double* w[5];
  block = arena_carve(w, 5, [&](int k) { return sizes[k]; });
  return {w[0], w[1], w[2], w[3], w[4]};
}

}  // namespace

void sci_H2T1111(double* R2, const double* X1, const double* Y1, const double* V2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  double* block = nullptr;
  const Scratch w = take_scratch(block, no, nv);
  auto X = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto Y = [&](Index a, Index i) { return Y1[at2(a, i, nv)]; };
  auto r2 = [&](Index a, Index b, Index i, Index j) -> double& { return R2[at4(a, b, i, j, nv, nv, no)]; };
  auto sweep = [&](auto term) {
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) r2(a, b, i, j) += term(a, b, i, j);
  };

  // First pass: three X1 around V2 with Y1 outside, or Y1 in the trace.
  close_oooo(w.oooo, w.tvo, V2, X1, X1, 0, false, no, nv);
  const double q0 = trace_oo(w.oo, w.oooo, 1, 0, no);
  trace_vo(w.vo, w.oo, X1, no, nv);
  trace_vo(w.vo_y, w.oo, Y1, no, nv);
  auto Q = [&](Index a, Index i) { return w.vo[at2(a, i, nv)]; };
  auto Qy = [&](Index a, Index i) { return w.vo_y[at2(a, i, nv)]; };
  sweep([&](Index a, Index b, Index i, Index j) {
    return 3 * x * q0 * (Y(a, i) * X(b, j) + X(a, i) * Y(b, j) - Y(a, j) * X(b, i) - X(a, j) * Y(b, i)) +
           6 * x *
               (Qy(a, i) * X(b, j) + X(a, i) * Qy(b, j) + Y(a, i) * Q(b, j) + Q(a, i) * Y(b, j) - Y(a, j) * Q(b, i) -
                Q(a, j) * Y(b, i) - Qy(a, j) * X(b, i) - X(a, j) * Qy(b, i));
  });
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      ladder_half(w.tvo, w.oooo, X1, true, i, j, no, nv);
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const double u = 3 * x * ladder_close(w.tvo, Y1, a, b, no, nv);
          r2(b, a, i, j) += u;
          r2(a, b, j, i) += u;
          r2(a, b, i, j) -= u;
          r2(b, a, j, i) -= u;
        }
    }

  // Second pass: Y1 and X1 antisymmetrised around V2, two X1 outside.
  close_oooo(w.oooo, w.tvo, V2, Y1, X1, -1, false, no, nv);
  const double p0 = trace_oo(w.oo, w.oooo, 1, 0, no);
  trace_vo(w.vo, w.oo, X1, no, nv);
  sweep([&](Index a, Index b, Index i, Index j) {
    return 3 * x * p0 * (X(a, i) * X(b, j) - X(a, j) * X(b, i)) +
           6 * x * (X(a, i) * Q(b, j) + Q(a, i) * X(b, j) - X(a, j) * Q(b, i) - Q(a, j) * X(b, i));
  });
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      ladder_half(w.tvo, w.oooo, X1, true, i, j, no, nv);
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const double u = 3 * x * ladder_close(w.tvo, X1, a, b, no, nv);
          r2(b, a, i, j) += u;
          r2(a, b, i, j) -= u;
        }
    }
  arena_free(block);
}

void rci_H2T1111(double* R2, const double* X1, const double* Y1, const double* V2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  double* block = nullptr;
  const Scratch w = take_scratch(block, no, nv);
  auto X = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto Y = [&](Index a, Index i) { return Y1[at2(a, i, nv)]; };
  auto r2 = [&](Index a, Index b, Index i, Index j) -> double& { return R2[at4(a, b, i, j, nv, nv, no)]; };
  auto sweep = [&](auto term) {
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) r2(a, b, i, j) += term(a, b, i, j);
  };

  close_oooo(w.oooo, w.tvo, V2, X1, X1, 0, false, no, nv);
  const double q0 = 2 * trace_oo(w.oo, w.oooo, 2, 1, no);
  trace_vo(w.vo, w.oo, X1, no, nv);
  trace_vo(w.vo_y, w.oo, Y1, no, nv);
  auto Q = [&](Index a, Index i) { return w.vo[at2(a, i, nv)]; };
  auto Qy = [&](Index a, Index i) { return w.vo_y[at2(a, i, nv)]; };
  sweep([&](Index a, Index b, Index i, Index j) {
    return 3 * x * q0 * (Y(a, i) * X(b, j) + X(a, i) * Y(b, j)) +
           6 * x * (Qy(a, i) * X(b, j) + X(a, i) * Qy(b, j) + Y(a, i) * Q(b, j) + Q(a, i) * Y(b, j));
  });
  // Ladder: X1 on a and Y1 on b, then the exchange.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      ladder_half(w.tvo, w.oooo, Y1, false, i, j, no, nv);
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) r2(a, b, i, j) += 6 * x * ladder_close(w.tvo, X1, a, b, no, nv);
      ladder_half(w.tvo, w.oooo, X1, false, i, j, no, nv);
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) r2(a, b, i, j) += 6 * x * ladder_close(w.tvo, Y1, a, b, no, nv);
    }

  close_oooo(w.oooo, w.tvo, V2, Y1, X1, 0, false, no, nv);
  close_oooo(w.oooo, w.tvo, V2, X1, Y1, 0, true, no, nv);
  const double p0 = 2 * trace_oo(w.oo, w.oooo, 2, 1, no);
  trace_vo(w.vo, w.oo, X1, no, nv);
  sweep([&](Index a, Index b, Index i, Index j) {
    return 3 * x * p0 * X(a, i) * X(b, j) + 6 * x * (X(a, i) * Q(b, j) + Q(a, i) * X(b, j));
  });
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      ladder_half(w.tvo, w.oooo, X1, false, i, j, no, nv);
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) r2(a, b, i, j) += 6 * x * ladder_close(w.tvo, X1, a, b, no, nv);
    }
  arena_free(block);
}

namespace {

// The oooo closure over one spin pair: W(m,n,i,j) += sum(c,d) V(c,d,i,j) A(c,m) B(d,n),
// W of (o1, o2, o1, o2), V of (v1, v2, o1, o2), A of v1 x o1, B of v2 x o2;
// sign != 0 (same spins only) also adds sign times the product at (n,m,i,j).
void close_pair(double* W, double* Tvo, const double* V, const double* A, const double* B, double sign, Index o1,
                Index o2, Index v1, Index v2) {
  for (Index j = 0; j < o2; ++j)
    for (Index i = 0; i < o1; ++i) {
      for (Index n = 0; n < o2; ++n)
        for (Index c = 0; c < v1; ++c) {
          double s = 0;
          for (Index d = 0; d < v2; ++d) s += V[at4(c, d, i, j, v1, v2, o1)] * B[at2(d, n, v2)];
          Tvo[at2(c, n, v1)] = s;
        }
      for (Index n = 0; n < o2; ++n)
        for (Index m = 0; m < o1; ++m) {
          double s = 0;
          for (Index c = 0; c < v1; ++c) s += A[at2(c, m, v1)] * Tvo[at2(c, n, v1)];
          W[at4(m, n, i, j, o1, o2, o1)] += s;
          if (sign != 0) W[at4(n, m, i, j, o1, o2, o1)] += sign * s;
        }
    }
}

// The trace terms and ladders of one same-spin block (o, v of that spin),
// from the common scalar and that spin's traces: the first pass when Y is
// given (with Qvo_y), the second when it is null.
void same_spin_quartic(double* R2, const double* X, const double* Y, const double* W, const double* Zvo,
                       const double* Zvo_y, double z0, double x, Index o, Index v) {
  auto X1 = [&](Index a, Index i) { return X[at2(a, i, v)]; };
  auto Z = [&](Index a, Index i) { return Zvo[at2(a, i, v)]; };
  auto r2 = [&](Index a, Index b, Index i, Index j) -> double& { return R2[at4(a, b, i, j, v, v, o)]; };
  auto w = [&](Index i, Index j, Index n, Index m) { return W[at4(i, j, n, m, o, o, o)]; };
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double s;
          if (Y) {
            auto Y1 = [&](Index p, Index q) { return Y[at2(p, q, v)]; };
            auto Zy = [&](Index p, Index q) { return Zvo_y[at2(p, q, v)]; };
            s = 3 * x * z0 * (Y1(a, i) * X1(b, j) + X1(a, i) * Y1(b, j) - Y1(a, j) * X1(b, i) - X1(a, j) * Y1(b, i)) +
                6 * x *
                    (Zy(a, i) * X1(b, j) + X1(a, i) * Zy(b, j) + Y1(a, i) * Z(b, j) + Z(a, i) * Y1(b, j) -
                     Y1(a, j) * Z(b, i) - Z(a, j) * Y1(b, i) - Zy(a, j) * X1(b, i) - X1(a, j) * Zy(b, i));
          } else {
            s = 3 * x * z0 * (X1(a, i) * X1(b, j) - X1(a, j) * X1(b, i)) +
                6 * x * (X1(a, i) * Z(b, j) + Z(a, i) * X1(b, j) - X1(a, j) * Z(b, i) - Z(a, j) * X1(b, i));
          }
          r2(a, b, i, j) += s;
        }
  const double* A = Y ? Y : X;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double u = 0;
          for (Index m = 0; m < o; ++m)
            for (Index n = 0; n < o; ++n) u += A[at2(a, m, v)] * X1(b, n) * w(i, j, n, m);
          u *= 3 * x;
          r2(b, a, i, j) += u;
          r2(a, b, i, j) -= u;
          if (Y) {
            r2(a, b, j, i) += u;
            r2(b, a, j, i) -= u;
          }
        }
}

}  // namespace

void uci_H2T1111(double* R2aa, double* R2bb, double* R2ab, const double* X1a, const double* X1b, const double* Y1a,
                 double x, const double* Y1b, const double* V2aa, const double* V2bb, const double* V2ab, int Noa,
                 int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const Index om = oa > ob ? oa : ob, vm = va > vb ? va : vb;
  const Index sizes[8] = {oa * oa * oa * oa, ob * ob * ob * ob, oa * ob * oa * ob, oa * oa, ob * ob,
                          vm * om,           2 * va * oa,       2 * vb * ob};
  double* w[8];
  double* block = arena_carve(w, 8, [&](int k) { return sizes[k]; });
  double *Waa = w[0], *Wbb = w[1], *Wab = w[2], *Ooa = w[3], *Oob = w[4], *Tvo = w[5];
  double *Zva = w[6], *Zya = w[6] + va * oa, *Zvb = w[7], *Zyb = w[7] + vb * ob;
  auto wab = [&](Index m, Index n, Index i, Index j) { return Wab[at4(m, n, i, j, oa, ob, oa)]; };

  // Traces of the three oooo blocks into Ooa, Oob and the scalar.
  auto traces = [&]() {
    double z0 = 0;
    for (Index i = 0; i < oa; ++i)
      for (Index m = 0; m < oa; ++m) {
        double s = 0;
        for (Index k = 0; k < oa; ++k) s += Waa[at4(m, k, i, k, oa, oa, oa)];
        for (Index k = 0; k < ob; ++k) s += wab(m, k, i, k);
        Ooa[at2(m, i, oa)] = s;
      }
    for (Index i = 0; i < ob; ++i)
      for (Index m = 0; m < ob; ++m) {
        double s = 0;
        for (Index k = 0; k < ob; ++k) s += Wbb[at4(m, k, i, k, ob, ob, ob)];
        for (Index k = 0; k < oa; ++k) s += wab(k, m, k, i);
        Oob[at2(m, i, ob)] = s;
      }
    for (Index i = 0; i < oa; ++i) z0 += Ooa[at2(i, i, oa)];
    for (Index i = 0; i < ob; ++i) z0 += Oob[at2(i, i, ob)];
    return z0;
  };
  auto zero = [&]() {
    for (Index k = 0; k < sizes[0] + sizes[1] + sizes[2]; ++k) Waa[k] = 0;
  };

  // First pass.
  zero();
  close_pair(Waa, Tvo, V2aa, X1a, X1a, 0, oa, oa, va, va);
  close_pair(Wbb, Tvo, V2bb, X1b, X1b, 0, ob, ob, vb, vb);
  close_pair(Wab, Tvo, V2ab, X1a, X1b, 0, oa, ob, va, vb);
  const double q0 = traces();
  trace_vo(Zva, Ooa, X1a, oa, va);
  trace_vo(Zya, Ooa, Y1a, oa, va);
  trace_vo(Zvb, Oob, X1b, ob, vb);
  trace_vo(Zyb, Oob, Y1b, ob, vb);
  same_spin_quartic(R2aa, X1a, Y1a, Waa, Zva, Zya, q0, x, oa, va);
  same_spin_quartic(R2bb, X1b, Y1b, Wbb, Zvb, Zyb, q0, x, ob, vb);
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          const Index ai = at2(a, i, va), bj = at2(b, j, vb);
          double s = 3 * x * q0 * (X1a[ai] * Y1b[bj] + Y1a[ai] * X1b[bj]) +
                     6 * x * (X1a[ai] * Zyb[bj] + Y1a[ai] * Zvb[bj] + Zva[ai] * Y1b[bj] + Zya[ai] * X1b[bj]);
          double u = 0;
          for (Index n = 0; n < ob; ++n)
            for (Index m = 0; m < oa; ++m)
              u += (X1a[at2(a, m, va)] * Y1b[at2(b, n, vb)] + Y1a[at2(a, m, va)] * X1b[at2(b, n, vb)]) *
                   wab(i, j, m, n);
          R2ab[at4(a, b, i, j, va, vb, oa)] += s + 6 * x * u;
        }

  // Second pass.
  zero();
  close_pair(Waa, Tvo, V2aa, Y1a, X1a, -1, oa, oa, va, va);
  close_pair(Wbb, Tvo, V2bb, Y1b, X1b, -1, ob, ob, vb, vb);
  close_pair(Wab, Tvo, V2ab, Y1a, X1b, 0, oa, ob, va, vb);
  close_pair(Wab, Tvo, V2ab, X1a, Y1b, 0, oa, ob, va, vb);
  const double p0 = traces();
  trace_vo(Zva, Ooa, X1a, oa, va);
  trace_vo(Zvb, Oob, X1b, ob, vb);
  same_spin_quartic(R2aa, X1a, nullptr, Waa, Zva, nullptr, p0, x, oa, va);
  same_spin_quartic(R2bb, X1b, nullptr, Wbb, Zvb, nullptr, p0, x, ob, vb);
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          const Index ai = at2(a, i, va), bj = at2(b, j, vb);
          double s = 3 * x * p0 * X1a[ai] * X1b[bj] + 6 * x * (X1a[ai] * Zvb[bj] + Zva[ai] * X1b[bj]);
          double u = 0;
          for (Index n = 0; n < ob; ++n)
            for (Index m = 0; m < oa; ++m) u += X1a[at2(a, m, va)] * X1b[at2(b, n, vb)] * wab(i, j, m, n);
          R2ab[at4(a, b, i, j, va, vb, oa)] += s + 6 * x * u;
        }
  arena_free(block);
}

}  // namespace qv
