// The block-part terms of the DDb1 variables. Blocks are worked as full
// symmetric 4x4 matrices; a gradient over a packed block is the matrix
// derivative S with its off-diagonal entries doubled (they stand for two
// matrix elements). Under trace fixing the block seen by C is Y + ((q - tr
// Y)/4) I, so directions lose their trace and gradients are projected onto
// the traceless matrices. The purified s-occupation term is differentiated
// in the trace-fixed form only, so bit 16 without bit 8 is refused. Tested
// by tests/models/dm/ddb1_block_part_test.cpp against central differences and
// closed forms.
#include "models/dm/density_optimisation/dm_fd0b1.hpp"

#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kBit1 = 1, kBit2 = 2, kTraceFix = 8, kPurified = 16, kMatrix = 32;

struct M4 {
  double a[16] = {};
  double& operator()(int i, int j) { return a[4 * i + j]; }
  double operator()(int i, int j) const { return a[4 * i + j]; }
};

M4 unpack(const double* p) {
  M4 m;
  for (int i = 0, k = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j, ++k) m(i, j) = m(j, i) = p[k];
  return m;
}

double trace(const M4& m) { return m(0, 0) + m(1, 1) + m(2, 2) + m(3, 3); }

void add_identity(M4& m, double s) {
  for (int i = 0; i < 4; ++i) m(i, i) += s;
}

M4 operator*(const M4& A, const M4& B) {
  M4 C;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) C(i, j) += A(i, k) * B(k, j);
  return C;
}

M4 operator+(const M4& A, const M4& B) {
  M4 C;
  for (int k = 0; k < 16; ++k) C.a[k] = A.a[k] + B.a[k];
  return C;
}

M4 operator*(double s, const M4& A) {
  M4 C;
  for (int k = 0; k < 16; ++k) C.a[k] = s * A.a[k];
  return C;
}

M4 transpose(const M4& A) {
  M4 C;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) C(i, j) = A(j, i);
  return C;
}

// The block Y' seen by the correction, and a direction V'.
M4 block(const double* y, double q, int flags) {
  M4 m = unpack(y);
  if (flags & kTraceFix) add_identity(m, (q - trace(m)) / 4);
  return m;
}

M4 direction(const double* v, int flags) {
  M4 m = unpack(v);
  if (flags & kTraceFix) add_identity(m, -trace(m) / 4);
  return m;
}

void project(M4& S, int flags) {
  if (flags & kTraceFix) add_identity(S, -trace(S) / 4);
}

// out += lower triangle of m.
void add_packed(double* out, const M4& m) {
  for (int i = 0, k = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j, ++k) out[k] += m(i, j);
}

// g += S as the matrix derivative (bit 32) or as the gradient over the packed values.
void add_gradient(double* g, const M4& S, bool matrix) {
  for (int i = 0, k = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j, ++k) g[k] += (matrix || i == j ? 1.0 : 2.0) * S(i, j);
}

template <class F>
void atoms(const int32_t* o, int n, F&& f) {
  for (int a = 0, i = 0; a < n; i += o[a] ? 10 : 1, ++a) f(a, i, o[a] != 0);
}

void refuse_unpurified(int flags) {
  if ((flags & kPurified) && !(flags & kTraceFix))
    stopf(" DDb1 block terms: flag word %d has the purified block without trace fixing\n", flags);
}

// d/dY' of tr(G0 P), P = 1.5 Y'^2 - 0.5 Y'^3, G0 = wA (I/4 - E_ss).
M4 occupation_weight(double wA) {
  M4 G0;
  add_identity(G0, wA / 4);
  G0(0, 0) -= wA;
  return G0;
}

}  // namespace

void dm_fD0b1(double* D, const double* y, const double* q, const int32_t* o, int n, int flags) {
  if (flags == 0 || n <= 0) return;
  atoms(o, n, [&](int a, int i, bool four) {
    if (four) {
      const M4 Y = block(y + i, q[a], flags);
      M4 C = Y * Y;
      if (flags & kBit2) C = C + (-2.0) * Y;
      if (flags & kBit1) add_identity(C, 1);
      add_packed(D + i, C);
    } else {
      const double yp = (flags & kTraceFix) ? q[a] : y[i];
      D[i] += yp * yp - ((flags & kBit2) ? 2 * yp : 0.0) + ((flags & kBit1) ? 1.0 : 0.0);
    }
  });
}

void dm_fxD0b1(double* Dv, const double* y, const double* v, const double* q, const int32_t* o, int n, int flags) {
  if (flags == 0 || n <= 0) return;
  atoms(o, n, [&](int a, int i, bool four) {
    if (four) {
      const M4 Y = block(y + i, q[a], flags), V = direction(v + i, flags);
      M4 C = V * Y + Y * V;
      if (flags & kBit2) C = C + (-2.0) * V;
      add_packed(Dv + i, C);
    } else if (!(flags & kTraceFix)) {
      Dv[i] += 2 * y[i] * v[i] - ((flags & kBit2) ? 2 * v[i] : 0.0);
    }
  });
}

void dm_fxxD0b1(double* Duv, const double* u, const double* v, const double*, const int32_t* o, int n, int flags) {
  if (flags == 0 || n <= 0) return;
  atoms(o, n, [&](int, int i, bool four) {
    if (four) {
      const M4 U = direction(u + i, flags), V = direction(v + i, flags);
      add_packed(Duv + i, V * U + U * V);
    } else if (!(flags & kTraceFix)) {
      Duv[i] += 2 * u[i] * v[i];
    }
  });
}

void dm_gD0b1(const double* W, double* g, const double* y, const double* q, const int32_t* o, int n, int flags) {
  if (flags == 0 || n <= 0) return;
  atoms(o, n, [&](int a, int i, bool four) {
    if (four) {
      const M4 Y = block(y + i, q[a], flags), Wm = unpack(W + i);
      M4 S = Wm * Y + Y * Wm;
      if (flags & kBit2) S = S + (-2.0) * Wm;
      project(S, flags);
      add_gradient(g + i, S, flags & kMatrix);
    } else if (!(flags & kTraceFix)) {
      g[i] += 2 * y[i] * W[i] - ((flags & kBit2) ? 2 * W[i] : 0.0);
    }
  });
}

void dm_yD0b1(const double* W, double* g, const double* v, const double*, const int32_t* o, int n, int flags) {
  if (flags == 0 || n <= 0) return;
  atoms(o, n, [&](int, int i, bool four) {
    if (four) {
      const M4 V = direction(v + i, flags), Wm = unpack(W + i);
      M4 S = Wm * V + V * Wm;
      project(S, flags);
      add_gradient(g + i, S, flags & kMatrix);
    } else if (!(flags & kTraceFix)) {
      g[i] += 2 * v[i] * W[i];
    }
  });
}

void dm_f00b1(double* f, double* g, const double* y, const double* q, const int32_t* o, int n, double wA, double wB,
              int flags) {
  if (flags == 0 || n <= 0) return;
  refuse_unpurified(flags);
  atoms(o, n, [&](int a, int i, bool four) {
    if (four) {
      const M4 Y = block(y + i, q[a], flags);
      const M4 Y2 = Y * Y;
      const M4 P = (flags & kPurified) ? 1.5 * Y2 + (-0.5) * (Y2 * Y) : Y;
      f[0] += wA * (trace(P) / 4 - P(0, 0));
      const double d = trace(unpack(y + i)) - q[a];
      f[0] += wB * d * d;
      if (g == nullptr) return;
      const M4 G0 = occupation_weight(wA);
      M4 G = G0;
      if (flags & kPurified) {
        const M4 Gf = 1.5 * G0 + (-0.5) * (G0 * Y) + (-0.25) * (Y * G0);
        G = Gf * Y + Y * transpose(Gf);
      }
      project(G, flags);
      add_gradient(g + i, G, false);
      for (int k : {0, 2, 5, 9}) g[i + k] += 2 * wB * d;
    } else {
      const double d = y[i] - q[a];
      f[0] += wB * d * d;
      if (g != nullptr) g[i] += 2 * wB * d;
    }
  });
}

void dm_fx00b1(double* g, const double* y, const double* v, const double* q, const int32_t* o, int n, double wA,
               double wB, int flags) {
  if (flags == 0 || n <= 0) return;
  refuse_unpurified(flags);
  atoms(o, n, [&](int a, int i, bool four) {
    if (!four) {
      g[i] += 2 * wB * v[i];
      return;
    }
    if (flags & kPurified) {
      const M4 Y = block(y + i, q[a], flags), V = direction(v + i, flags), G0 = occupation_weight(wA);
      const M4 P2 = 1.5 * G0 + (-0.5) * (G0 * Y) + (-0.25) * (Y * G0);
      const M4 Q = (-0.5) * (G0 * V) + (-0.25) * (V * G0);
      M4 H = P2 * V + V * transpose(P2) + Q * Y + Y * transpose(Q);
      project(H, flags);
      add_gradient(g + i, H, false);
    }
    const double tv = trace(unpack(v + i));
    for (int k : {0, 2, 5, 9}) g[i + k] += 2 * wB * tv;
  });
}

}  // namespace qv
