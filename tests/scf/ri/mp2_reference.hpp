// Synthetic three-index factors for the MP2 pair-energy kernels and the
// four-index formulas they must reproduce: (ai|bj) = sum_PQ B_i(P, a)
// V^-1(P, Q) B_j(Q, b) built directly, then the textbook closed-shell and
// spin-orbital MP2 sums, amplitudes, intermediates and occupation changes.
#pragma once
#include <cstdint>
#include <vector>

#include "kernel_fixture.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

struct Mp2Spin {
  int nc, no, nv, M;
  std::vector<double> e;               // N orbital energies
  std::vector<std::vector<double>> B;  // per occupied orbital k: B[k][a M + P] = (P|a k)
};

inline Mp2Spin mp2_spin(int nc, int no, int nv, int M, double seed) {
  Mp2Spin s{nc, no, nv, M, {}, {}};
  for (int k = 0; k < nc + no; ++k) s.e.push_back(-2.0 + 0.3 * k + 0.05 * wave(seed, k));
  for (int a = 0; a < nv; ++a) s.e.push_back(0.25 + 0.2 * a + 0.05 * wave(seed, 50 + a));
  for (int k = 0; k < nc + no; ++k) s.B.push_back(waves(seed + 1.3 * k, int64_t{nv} * M));
  return s;
}

// A symmetric positive matrix standing in for V^-1 (packed).
inline std::vector<double> mp2_metric(int M) {
  std::vector<double> V(M * (M + 1) / 2);
  for (int p = 0; p < M; ++p)
    for (int q = 0; q <= p; ++q) V[pk(p, q)] = (p == q ? 1.5 : 0.0) + 0.2 * wave(0.5, p + q) / (1 + p - q);
  return V;
}

// (a i|b j) with i of spin s and j of spin t (active indices).
inline std::vector<double> mp2_integrals(const Mp2Spin& s, const Mp2Spin& t, const std::vector<double>& V, int i,
                                         int j) {
  const int M = s.M;
  std::vector<double> K(s.nv * t.nv, 0.0);
  const auto& Bi = s.B[s.nc + i];
  const auto& Bj = t.B[t.nc + j];
  for (int a = 0; a < s.nv; ++a)
    for (int b = 0; b < t.nv; ++b) {
      double x = 0.0;
      for (int P = 0; P < M; ++P)
        for (int Q = 0; Q < M; ++Q) x += Bi[a * M + P] * V[pk(P, Q)] * Bj[b * M + Q];
      K[a * t.nv + b] = x;
    }
  return K;
}

// Every process writes its blocks (orbital k on process k mod Nproc).
inline void mp2_put(const char* name, const Mp2Spin& s) {
  const int64_t block = int64_t{s.nv} * s.M;
  const int64_t blocks = (Nproc + s.nc + s.no - Iproc - 1) / Nproc;
  disk_alloc(name, 8 * block * blocks);
  for (int k = Iproc; k < s.nc + s.no; k += Nproc) disk_write(name, 8 * (k / Nproc) * block, s.B[k].data(), 8 * block);
}

// F_j = 2 V Gamma_j and G = -1/2 sum_j F_j (V B_j)^T over the active j.
inline void mp2_finish(const Mp2Spin& s, const std::vector<double>& V, const std::vector<std::vector<double>>& Gam,
                       std::vector<std::vector<double>>& Fout, std::vector<double>& G) {
  const int M = s.M, nv = s.nv;
  G.assign(M * (M + 1) / 2, 0.0);
  for (int j = 0; j < s.no; ++j) {
    std::vector<double> F(int64_t{nv} * M, 0.0), VB(int64_t{nv} * M, 0.0);
    for (int b = 0; b < nv; ++b)
      for (int P = 0; P < M; ++P)
        for (int Q = 0; Q < M; ++Q) {
          F[b * M + P] += 2.0 * V[pk(P, Q)] * Gam[j][b * M + Q];
          VB[b * M + P] += V[pk(P, Q)] * s.B[s.nc + j][b * M + Q];
        }
    for (int P = 0; P < M; ++P)
      for (int Q = 0; Q <= P; ++Q)
        for (int b = 0; b < nv; ++b) G[pk(P, Q)] -= 0.5 * F[b * M + P] * VB[b * M + Q];
    Fout.push_back(F);
  }
}

// The records of an open-shell pair of spins: (m|vo) blocks, the metric,
// the energies and occupation changes filled with a marker.
inline void mp2_put_open(const Mp2Spin& a, const Mp2Spin& b, const std::vector<double>& V, double marker) {
  mp2_put("mvoA", a);
  mp2_put("mvoB", b);
  disk_write("VMM", 0, V.data(), 8 * static_cast<int64_t>(V.size()));
  disk_write("ea", 0, a.e.data(), 8 * static_cast<int64_t>(a.e.size()));
  disk_write("eb", 0, b.e.data(), 8 * static_cast<int64_t>(b.e.size()));
  const std::vector<double> p(a.e.size(), marker);
  disk_write("ri.pa", 0, p.data(), 8 * static_cast<int64_t>(p.size()));
  disk_write("ri.pb", 0, p.data(), 8 * static_cast<int64_t>(p.size()));
}

struct Mp2Closed {
  double Eos = 0.0, Ess = 0.0;
  std::vector<double> p;                   // N occupation changes (core 0)
  std::vector<std::vector<double>> F;      // per active j: F_j(P, b) at b M + P
  std::vector<double> G;                   // packed M x M
};

inline Mp2Closed mp2_closed(const Mp2Spin& s, const std::vector<double>& V) {
  const int nc = s.nc, no = s.no, nv = s.nv, M = s.M;
  Mp2Closed r;
  r.p.assign(nc + no + nv, 0.0);
  std::vector<std::vector<double>> Gam(no, std::vector<double>(int64_t{nv} * M, 0.0));
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j) {
      const auto K = mp2_integrals(s, s, V, i, j);
      const double eij = s.e[nc + i] + s.e[nc + j];
      auto t = [&](int a, int b) { return K[a * nv + b] / (eij - s.e[nc + no + a] - s.e[nc + no + b]); };
      for (int a = 0; a < nv; ++a)
        for (int b = 0; b < nv; ++b) {
          const double D = eij - s.e[nc + no + a] - s.e[nc + no + b];
          const double x = K[a * nv + b], y = K[b * nv + a];
          r.Eos += x * x / D;
          r.Ess += x * (x - y) / D;
          const double w = 2.0 * t(a, b) * t(a, b) - t(a, b) * t(b, a);
          r.p[nc + i] -= 2.0 * w;  // -2 sum_j sum_ab over pairs (i, j)
          r.p[nc + no + a] += 2.0 * w;
          for (int P = 0; P < M; ++P) Gam[j][b * M + P] += 2.0 * s.B[nc + i][a * M + P] * (2.0 * t(a, b) - t(b, a));
        }
    }
  mp2_finish(s, V, Gam, r.F, r.G);
  return r;
}

// Target spin t, other spin o: half the opposite-spin energy, the target's
// same-spin energy, its F blocks, its part of G and its occupation changes.
struct Mp2Target {
  double Eos = 0.0, Ess = 0.0;
  std::vector<double> p;
  std::vector<std::vector<double>> F;
  std::vector<double> G;
};

inline Mp2Target mp2_target(const Mp2Spin& o, const Mp2Spin& t, const std::vector<double>& V) {
  const int nc = t.nc, M = t.M;
  Mp2Target r;
  r.p.assign(nc + t.no + t.nv, 0.0);
  std::vector<std::vector<double>> Gam(t.no, std::vector<double>(int64_t{t.nv} * M, 0.0));
  for (int j = 0; j < t.no; ++j) {
    const double ej = t.e[nc + j];
    for (int i = 0; i < o.no; ++i) {
      const auto K = mp2_integrals(o, t, V, i, j);
      for (int x = 0; x < o.nv; ++x)
        for (int y = 0; y < t.nv; ++y) {
          const double tt = K[x * t.nv + y] / (o.e[nc + i] + ej - o.e[nc + o.no + x] - t.e[nc + t.no + y]);
          r.Eos += 0.5 * K[x * t.nv + y] * tt;
          r.p[nc + j] -= tt * tt;
          r.p[nc + t.no + y] += tt * tt;
          for (int P = 0; P < M; ++P) Gam[j][y * M + P] += o.B[nc + i][x * M + P] * tt;
        }
    }
    for (int i = 0; i < t.no; ++i) {
      const auto K = mp2_integrals(t, t, V, i, j);
      for (int x = 0; x < t.nv; ++x)
        for (int y = 0; y < t.nv; ++y) {
          const double D = t.e[nc + i] + ej - t.e[nc + t.no + x] - t.e[nc + t.no + y];
          const double L = (K[x * t.nv + y] - K[y * t.nv + x]) / D;
          r.Ess += 0.5 * K[x * t.nv + y] * L;
          r.p[nc + j] -= 0.5 * L * L;
          r.p[nc + t.no + y] += 0.5 * L * L;
          for (int P = 0; P < M; ++P) Gam[j][y * M + P] += t.B[nc + i][x * M + P] * L;
        }
    }
  }
  mp2_finish(t, V, Gam, r.F, r.G);
  return r;
}

}  // namespace qv
