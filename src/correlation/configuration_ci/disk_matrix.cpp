// The whole configuration-list Hamiltonian as a list of elements on the
// record store. Pairs of o+f configurations are screened first (more than two
// differing entries, pads included, connect nothing); the virtual strings of
// a screened pair are paired through connection tables, so the full
// comparison runs on candidates only. Table u + 6v pairs a class of virtual
// kind u with a later one of kind v: for different kinds the strings nested
// with each other spin by spin (the pairs (4, 1) and (4, 2) included, which
// classes 21/26 and 22/27 reach when No >= 2 and the f space has room), for
// equal kinds those that differ by at most one orbital. Every element of the
// lower triangle that differs in at most two orbitals is written exactly
// once, by the process j mod Nproc. Proved against the dense matrix of
// gci_Hnn in tests/correlation/configuration_ci/configuration_matrix_test.cpp.
#include <algorithm>
#include <cstdio>

#include "correlation/configuration_ci/explicit_matrices.hpp"
#include "correlation/configuration_ci/record_broadcast.hpp"
#include "correlation/configuration_ci/slater_condon.hpp"
#include "correlation/configuration_ci/virtual_strings.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr char kClassPairTimer[] = "ci_matrix";

// A virtual string as its alpha and beta sets (virtual orbitals from 0, -1 unused).
struct VString {
  int a[2], b[2], na, nb;
};

VString decode(int kind, int s, int Nv) {
  VString x{{-1, -1}, {-1, -1}, 0, 0};
  auto pair = [](int s, int* out) {
    int c = 1;
    while ((c + 1) * c / 2 <= s) ++c;
    out[0] = s - c * (c - 1) / 2;
    out[1] = c;
  };
  switch (kind) {
    case 1:
      x.a[0] = s, x.na = 1;
      break;
    case 2:
      x.b[0] = s, x.nb = 1;
      break;
    case 3:
      pair(s, x.a), x.na = 2;
      break;
    case 4:
      x.a[0] = s % Nv, x.b[0] = s / Nv, x.na = x.nb = 1;
      break;
    case 5:
      pair(s, x.b), x.nb = 2;
      break;
    default:
      break;
  }
  return x;
}

// Members of the set p absent from q.
int missing(const int* p, int np, const int* q, int nq) {
  int m = 0;
  for (int i = 0; i < np; ++i) m += std::find(q, q + nq, p[i]) == q + nq;
  return m;
}

// Whether string t (of the lower class) is listed in the row of string s.
bool connected(const VString& t, const VString& s, bool same) {
  const int ma = missing(s.a, s.na, t.a, t.na), mb = missing(s.b, s.nb, t.b, t.nb);
  if (same) return ma + mb <= 1;
  const bool alpha = ma == 0 || missing(t.a, t.na, s.a, s.na) == 0;
  const bool beta = mb == 0 || missing(t.b, t.nb, s.b, s.nb) == 0;
  return alpha && beta;
}

// The pairs of kinds (u, v) that have a table.
bool has_table(int u, int v) {
  static constexpr bool kTable[6][6] = {
      // v = 0 .. 5, one row per u
      {true, true, true, true, true, true},  {true, true, true, true, true, false},
      {true, true, true, false, true, true}, {false, false, false, true, true, false},
      {false, true, true, true, true, true}, {false, false, false, false, true, true}};
  return kTable[u][v];
}

}  // namespace

void gci_iv1(int32_t** pointers, int32_t* counts, int Nv) {
  int64_t total = 0;
  for (int t = 0; t < 36; ++t) {
    const int u = t % 6, v = t / 6;
    pointers[t] = nullptr;
    counts[t] = 1;
    if (!has_table(u, v)) continue;
    const int64_t rows = gci_strings(v, Nv), cols = gci_strings(u, Nv);
    int32_t n = 0;
    if (rows > 0) {
      const VString s = decode(v, 0, Nv);
      for (int64_t e = 0; e < cols; ++e) n += connected(decode(u, static_cast<int>(e), Nv), s, u == v);
    }
    counts[t] = n;
    total += rows * n;
  }
  int32_t* block = arena_alloc<int32_t>(std::max<int64_t>(total, 1));
  int32_t* at = block;
  for (int t = 0; t < 36; ++t) {
    const int u = t % 6, v = t / 6;
    if (!has_table(u, v)) continue;
    pointers[t] = at;
    const int64_t rows = gci_strings(v, Nv), cols = gci_strings(u, Nv);
    for (int64_t r = 0; r < rows; ++r) {
      const VString s = decode(v, static_cast<int>(r), Nv);
      int32_t* row = at;
      for (int64_t e = 0; e < cols; ++e)
        if (connected(decode(u, static_cast<int>(e), Nv), s, u == v)) *at++ = static_cast<int32_t>(e);
      if (at - row != counts[t]) stop();  // every row of a table has the same length
    }
  }
}

void gci2_HI(const char* HI, const char* Fm, const char* Rmm, const char* Kn, const char* Ko, const int32_t* NT,
             const int32_t* NTo, const ExcitationClass* classes, int Nm, int La, int Lb, int Nv, int nclass) {
  const int Wn = La + Lb;
  const int64_t nt = NT[nclass], nto = NTo[nclass], M = int64_t{Nm} * (Nm + 1) / 2;
  int32_t* full = arena_alloc<int32_t>(nt * Wn + nto * Wn + 4 * Wn);
  int32_t* of = full + nt * Wn;
  int32_t *pA = of + nto * Wn, *pB = pA + Wn;
  double* h = arena_alloc<double>(M + M * (M + 1) / 2);
  double* R = h + M;
  gci_broadcast(Kn, full, nt * Wn);
  gci_broadcast(Ko, of, nto * Wn);
  gci_broadcast(Fm, h, M);
  gci_broadcast(Rmm, R, M * (M + 1) / 2);
  const int64_t B = std::max<int64_t>(nt, 1024);
  GciElement* buffer = arena_alloc<GciElement>(B);
  int32_t* tables[36];
  int32_t counts[36];
  gci_iv1(tables, counts, Nv);
  int64_t total = 0, held = 0;
  disk_alloc(HI, 16);
  disk_write(HI, 0, &total, 8);
  auto flush = [&] {
    if (held == 0) return;
    disk_alloc(HI, 16 * (total + held + 1));
    disk_write(HI, 8 + 16 * total, buffer, 16 * held);
    total += held;
    held = 0;
  };
  auto add = [&](int64_t i, int64_t j, int64_t& count) {
    if (j % Nproc != Iproc) return;
    buffer[held++] = {gci_element(h, R, full + i * Wn, full + j * Wn, La, Lb), static_cast<int32_t>(i),
                      static_cast<int32_t>(j)};
    ++count;
    if (held == B) flush();
  };
  for (int J = 0; J < nclass; ++J)
    for (int I = 0; I <= J; ++I) {
      timer(kClassPairTimer, '0');
      timer(kClassPairTimer, '-');
      int64_t count = 0;
      const int vJ = gci_kind(classes[J]), vI = gci_kind(classes[I]);
      const int64_t D = gci_strings(vJ, Nv), E = gci_strings(vI, Nv);
      const bool same = vI == vJ;
      for (int64_t kJ = NTo[J]; kJ < NTo[J + 1]; ++kJ)
        for (int64_t K = NTo[I]; K < NTo[I + 1] && K <= kJ; ++K) {
          int ka = 0, kb = 0, sign = 1;
          const int32_t *X = of + K * Wn, *Y = of + kJ * Wn;
          cicmp(X, Y, pA, pB, &ka, &sign, La);
          if (ka > 2) continue;
          cicmp(X + La, Y + La, pA, pB, &kb, &sign, Lb);
          const int kd = ka + kb;
          if (kd > 2) continue;
          const int64_t cK = NT[I] + (K - NTo[I]) * E, cJ = NT[J] + (kJ - NTo[J]) * D;
          if (kd == 2 && !same) {
            const int t = vI + 6 * vJ;
            if (!tables[t]) stop_together("ivv,jvv=%d,%d\n", vI, vJ);
            for (int64_t r = 0; r < D; ++r) {
              const int32_t* row = tables[t] + r * counts[t];
              for (int e = 0; e < counts[t]; ++e) {
                if (cK + row[e] > cJ + r) break;
                add(cK + row[e], cJ + r, count);
              }
            }
          } else if (kd == 2) {
            for (int64_t r = 0; r < D; ++r) add(cK + r, cJ + r, count);
          } else if (kd == 1 && same) {
            const int t = 7 * vI;
            for (int64_t r = 0; r < D; ++r) {
              const int32_t* row = tables[t] + r * counts[t];
              for (int e = 0; e < counts[t] && cK + row[e] <= cJ + r; ++e) add(cK + row[e], cJ + r, count);
            }
          } else {
            for (int64_t r = 0; r < D; ++r)
              for (int64_t e = 0; e < E && cK + e <= cJ + r; ++e) add(cK + e, cJ + r, count);
          }
        }
      mpi_message(&count, 1, kMsgInt64, 0, '+');
      const double seconds = timer(kClassPairTimer, '+');
      if (master) {
        const ExcitationClass &x = classes[I], &y = classes[J];
        std::printf(" %d%d%d%d,%d%d%d%d %10lld  %5.1lf\n", x.no_a, x.no_b, x.nv_a, x.nv_b, y.no_a, y.no_b, y.nv_a,
                    y.nv_b, static_cast<long long>(count), seconds);
        std::fflush(stdout);
      }
    }
  flush();
  disk_write(HI, 0, &total, 8);
  arena_free(full);  // and the integrals, the buffer and the tables taken after it
}

}  // namespace qv
