// Contracted fit of spin-orbital CI vectors. The operators, in six blocks:
// the identity; internal singles (empty q, fill p, non-virtual: 2 rank{p,q}
// + pattern); internal doubles (6 rank of the four + the places of the two
// emptied); external singles (b q + i); semi-external doubles (b (3 rank of
// the three non-virtual + pattern) + i); external doubles (C(b,2) rank of the
// emptied pair + rank of the virtual pair). Ranks colex; a pattern numbers
// the places of the emptied orbitals in the ascending set, lexicographically.
// The phase of tau|j> is the comparison phase of V and j, pads standing for
// the virtual spin orbitals. Proved on water in
// tests/correlation/configuration_ci/spin_fit_test.cpp.
#include "correlation/configuration_ci/spin_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "correlation/configuration_ci/record_broadcast.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kPasses = 128;
constexpr double kResidual = 1e-6;

int64_t C(int64_t n, int k) { return ncomb(static_cast<int>(n), k); }

int64_t rank(const int32_t* s, int n) {
  int64_t r = 0;
  for (int i = 0; i < n; ++i) r += C(s[i], i + 1);
  return r;
}

// Block offsets: identity, internal singles, internal doubles, external
// singles, semi-external doubles, external doubles, end.
void offsets(int64_t* o, int64_t a, int64_t b) {
  o[0] = 0;
  o[1] = 1;
  o[2] = o[1] + a * (a - 1);
  o[3] = o[2] + 6 * C(a, 4);
  o[4] = o[3] + a * b;
  o[5] = o[4] + 3 * b * C(a, 3);
  o[6] = o[5] + C(a, 2) * C(b, 2);
}

// Sorts the emptied (E, ne) and filled (F, nf) orbitals into U; the pattern
// ranks the places of the emptied ones among the patterns of their count.
int64_t merged(const int32_t* E, int ne, const int32_t* F, int nf, int32_t* U, int* pattern) {
  int pos[4], np = 0, n = 0;
  for (int i = 0, j = 0; i < ne || j < nf;) {
    const bool e = j >= nf || (i < ne && E[i] < F[j]);
    if (e) pos[np++] = n;
    U[n++] = e ? E[i++] : F[j++];
  }
  // Lexicographic order of the places: one of n, or a pair of four.
  if (np == 1)
    *pattern = pos[0];
  else if (n == 4) {
    static constexpr int kPairs[4][4] = {{-1, 0, 1, 2}, {-1, -1, 3, 4}, {-1, -1, -1, 5}, {-1, -1, -1, -1}};
    *pattern = kPairs[pos[0]][pos[1]];
  } else {  // two emptied of three: {0,1}, {0,2}, {1,2}
    *pattern = pos[0] == 0 ? pos[1] - 1 : 2;
  }
  return rank(U, n);
}

}  // namespace

int64_t gsci2_CX_count(int a, int b) {
  int64_t o[7];
  offsets(o, a, b);
  return o[6];
}

void gsci2_CX(const char* CI, const char* X, const char* T0, const char* Ko, const int32_t* NTo,
              const SpinExcitationClass* classes, int nclass, int a, int b, int Wn, int e, int f, int g,
              int direction) {
  if (direction != 1 && direction != -1) stop();
  int64_t o[7];
  offsets(o, a, b);
  const int64_t l = o[6], nto = NTo[nclass], NT0 = NTo[1];
  std::vector<int64_t> D(nclass), ci(nclass + 1, 0);
  for (int k = 0; k < nclass; ++k) {
    const int t = classes[k].nv;
    if (t > 2) stop();
    D[k] = t == 0 ? 1 : t == 1 ? b : C(b, 2);
    ci[k + 1] = ci[k] + D[k] * (NTo[k + 1] - NTo[k]);
  }
  const int64_t NT = ci[nclass];
  int32_t* list = arena_alloc<int32_t>(nto * Wn + 2 * Wn);
  int32_t *filled = list + nto * Wn, *emptied = filled + Wn;
  double* c0 = arena_alloc<double>(NT0 + l + 1);
  double* amp = c0 + NT0;
  gci_broadcast(Ko, list, nto * Wn);
  if (master && NT0 > 0) disk_read(T0, 8 * g * NT0, c0, 8 * NT0);
  mpi_message(c0, NT0, kMsgDouble, 0, 'b');
  if (direction > 0) {
    if (master) disk_read(X, 8 * f * l, amp, 8 * l);
    mpi_message(amp, l, kMsgDouble, 0, 'b');
  } else {
    std::fill(amp, amp + l, 0.0);
  }
  for (int k = 0; k < nclass; ++k) {
    const int t = classes[k].nv;
    const int64_t len = D[k] * (NTo[k + 1] - NTo[k]);
    double* block = arena_alloc<double>(std::max<int64_t>(len, 1));
    if (direction > 0) {
      std::fill(block, block + len, 0.0);
    } else {
      if (master && len > 0) disk_read(CI, 8 * (e * NT + ci[k]), block, 8 * len);
      mpi_message(block, len, kMsgDouble, 0, 'b');
    }
    for (int64_t V = NTo[k]; V < NTo[k + 1]; ++V) {
      if (V % Nproc != Iproc) continue;
      const int32_t* v = list + V * Wn;
      for (int64_t j = 0; j < NT0; ++j) {
        int s = 1;
        const int kd = cicmpn(v, list + j * Wn, filled, emptied, &s, Wn);
        int32_t U[4];
        int pattern = 0;
        int64_t x = -1;
        if (t == 0 && kd == 0) {
          x = 0;
        } else if (t == 0 && kd == 1) {
          x = o[1] + 2 * merged(emptied, 1, filled, 1, U, &pattern) + pattern;
        } else if (t == 0 && kd == 2) {
          x = o[2] + 6 * merged(emptied, 2, filled, 2, U, &pattern) + pattern;
        } else if (t == 1 && kd == 1) {
          x = o[3] + int64_t{b} * emptied[0];
        } else if (t == 1 && kd == 2) {
          x = o[4] + int64_t{b} * (3 * merged(emptied, 2, filled, 1, U, &pattern) + pattern);
        } else if (t == 2 && kd == 2) {
          x = o[5] + C(b, 2) * rank(emptied, 2);
        }
        if (x < 0) continue;
        const double w = s * c0[j];
        double* cfg = block + (V - NTo[k]) * D[k];
        if (direction > 0)
          for (int64_t i = 0; i < D[k]; ++i) cfg[i] += w * amp[x + i];
        else
          for (int64_t i = 0; i < D[k]; ++i) amp[x + i] += w * cfg[i];
      }
    }
    if (direction > 0) {
      mpi_message(block, len, kMsgDouble, 0, '+');
      if (master && len > 0) disk_write(CI, 8 * (e * NT + ci[k]), block, 8 * len);
    }
    arena_free(block);
  }
  if (direction < 0) {
    mpi_message(amp, l, kMsgDouble, 0, '+');
    if (master) disk_write(X, 8 * f * l, amp, 8 * l);
  }
  arena_free(list);
}

void gsci2_XT(const char* T, const char* T0, const char* Y, const char* X, const char* G, const char* S, const char* Ko,
              const int32_t* NTo, const SpinExcitationClass* classes, int nclass, int a, int b, int Wn, int64_t NT,
              int r, int out) {
  const int64_t l = gsci2_CX_count(a, b), NT0 = NTo[1];
  double *x = nullptr, *p = nullptr, *pold = nullptr, *gv = nullptr, *y = nullptr, *t = nullptr;
  if (master) {
    disk_alloc(Y, 8 * l);
    disk_alloc(X, 24 * l);
    disk_alloc(G, 8 * l);
    disk_alloc(S, 8 * NT);
    x = arena_alloc<double>(5 * l + NT);
    p = x + l;
    pold = p + l;
    gv = pold + l;
    y = gv + l;
    t = y + l;
    disk_read(T, 8 * r * NT, t, 8 * NT0);
    disk_write(T0, 8 * r * NT0, t, 8 * NT0);
  }
  gsci2_CX(T, G, T0, Ko, NTo, classes, nclass, a, b, Wn, r, 0, r, -1);
  double gamma_old = 0;
  if (master) {
    std::fill(x, x + l, 0.0);
    disk_read(G, 0, gv, 8 * l);
  }
  auto dot = [&](const double* u, const double* w) {
    double d = 0;
    for (int64_t i = 0; i < l; ++i) d += u[i] * w[i];
    return d;
  };
  for (int i = 0; i < kPasses; ++i) {
    if (master) {
      std::copy(gv, gv + l, p);
      if (i > 0) {
        const double beta = dot(p, y) / gamma_old;
        for (int64_t q = 0; q < l; ++q) p[q] -= beta * pold[q];
      }
      disk_write(X, 8 * l, p, 8 * l);
    }
    gsci2_CX(S, X, T0, Ko, NTo, classes, nclass, a, b, Wn, 0, 1, r, 1);
    gsci2_CX(S, Y, T0, Ko, NTo, classes, nclass, a, b, Wn, 0, 0, r, -1);
    int end = 0;
    if (master) {
      disk_read(Y, 0, y, 8 * l);
      const double gamma = dot(p, y);
      const double alpha = gamma > 0 ? dot(p, gv) / gamma : 0;
      for (int64_t q = 0; q < l; ++q) {
        x[q] += alpha * p[q];
        gv[q] -= alpha * y[q];
      }
      const double gn = std::sqrt(dot(gv, gv));
      std::printf(" iter=%3d: g=%10.8lf\n", i, gn);
      std::fflush(stdout);
      end = !(gamma > 0) || gn <= kResidual;
      std::copy(p, p + l, pold);
      gamma_old = gamma;
    }
    mpi_message(&end, 1, kMsgInt32, 0, 'b');
    if (end) break;
  }
  if (master) disk_write(X, 0, x, 8 * l);
  gsci2_CX(S, X, T0, Ko, NTo, classes, nclass, a, b, Wn, 0, 0, r, 1);
  if (master) {
    double nn = 0;
    disk_read(T, 8 * r * NT, t, 8 * NT);
    double* diff = arena_alloc<double>(NT);
    disk_read(S, 0, diff, 8 * NT);
    for (int64_t q = 0; q < NT; ++q) {
      diff[q] = t[q] - diff[q];
      nn += diff[q] * diff[q];
    }
    disk_write(T, 8 * int64_t{out} * NT, diff, 8 * NT);
    std::printf(" G=%10.8lf\n", std::sqrt(nn));
    std::fflush(stdout);
    arena_free(x);
    disk_free(S);
    disk_free(G);
    disk_free(X);
    disk_free(Y);
  }
}

}  // namespace qv
