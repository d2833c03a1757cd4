// Record fixtures and the finite-difference check of the bench drivers'
// densities: every density element is the derivative of the driver's
// energy by the block element of the same letters, the square Fock blocks
// moved in symmetric pairs and each integral with its images under the
// real-orbital symmetries that stay in its block.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "correlation/mo_methods/mo_blocks.hpp"
#include "runtime/record_store.hpp"

namespace qv_test {

using qv::disk_alloc;
using qv::disk_inquire;
using qv::disk_read;
using qv::disk_write;

inline void put(const char* name, const std::vector<double>& x) {
  if (!disk_inquire(name)) disk_alloc(name, 8 * static_cast<int64_t>(x.size()));
  disk_write(name, 0, x.data(), 8 * static_cast<int64_t>(x.size()));
}
inline std::vector<double> get(const char* name, size_t n) {
  std::vector<double> x(n);
  disk_read(name, 0, x.data(), 8 * static_cast<int64_t>(n));
  return x;
}
// Sizes the output records of a driver once.
inline void outputs(std::initializer_list<const char*> names, int64_t doubles) {
  for (const char* n : names)
    if (!disk_inquire(n)) disk_alloc(n, 8 * doubles);
}

// The images of <pq|rs> under p<->r, q<->s and the exchange of the pairs
// (pr|qs) = (qs|pr) that stay in the block's classes.
inline std::vector<int64_t> images(const char* cls, const int* x, int No, int Nv) {
  const int perms[8][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {0, 3, 2, 1}, {2, 3, 0, 1},
                           {1, 0, 3, 2}, {1, 2, 3, 0}, {3, 0, 1, 2}, {3, 2, 1, 0}};
  std::vector<int64_t> at;
  for (const auto& p : perms) {
    bool fits = true;
    int64_t pos = 0, stride = 1;
    for (int k = 0; k < 4; ++k) {
      const int src = p[k];
      if (cls[src] != cls[k]) fits = false;
      pos += stride * x[src];
      stride *= cls[k] == 'o' ? No : Nv;
    }
    if (fits && std::find(at.begin(), at.end(), pos) == at.end()) at.push_back(pos);
  }
  return at;
}

// Central differences of energy(blocks) by every Fock element (symmetric
// pairs of the square blocks) and integral orbit against the densities the
// driver wrote with the unperturbed blocks.
struct Check {
  std::vector<const char*> F, D, fcls;  // Fock records, their densities, classes ("oo", "vo", "vv")
  std::vector<const char*> R, P, cls;   // integral records, densities, classes
};

inline std::vector<double> fock(const MoModel& m, const char* cls) {
  return cls[0] == 'o' ? m.Foo : cls[1] == 'o' ? m.Fvo : m.Fvv;
}

inline void finite_differences(const MoModel& m, const Check& c, const std::function<double()>& energy, double tol) {
  const int No = m.No, Nv = m.Nv;
  const double h = 1e-5;
  // The densities of the unperturbed blocks, before any run overwrites them.
  energy();
  std::vector<std::vector<double>> Ds, Ps;
  for (size_t f = 0; f < c.F.size(); ++f) Ds.push_back(get(c.D[f], fock(m, c.fcls[f]).size()));
  for (size_t b = 0; b < c.R.size(); ++b) Ps.push_back(get(c.P[b], m.block(c.cls[b]).size()));
  for (size_t f = 0; f < c.F.size(); ++f) {
    const int rows = c.fcls[f][0] == 'o' ? No : Nv, cols = c.fcls[f][1] == 'o' ? No : Nv;
    const bool square = rows == cols;
    const std::vector<double> F0 = fock(m, c.fcls[f]), &D = Ds[f];
    put(c.F[f], F0);
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i) {
        if (square && j > i) continue;
        double e[2];
        for (int s = 0; s < 2; ++s) {
          std::vector<double> F = F0;
          F[i + rows * j] += s == 0 ? h : -h;
          if (square && i != j) F[j + rows * i] += s == 0 ? h : -h;
          put(c.F[f], F);
          e[s] = energy();
        }
        put(c.F[f], F0);
        const double want = !square || i == j ? D[i + rows * j] : D[i + rows * j] + D[j + rows * i];
        EXPECT_NEAR((e[0] - e[1]) / (2 * h), want, tol) << c.D[f] << " " << i << j;
      }
  }
  for (size_t b = 0; b < c.R.size(); ++b) {
    const char* cls = c.cls[b];
    int n[4];
    for (int k = 0; k < 4; ++k) n[k] = cls[k] == 'o' ? No : Nv;
    const std::vector<double> R0 = m.block(cls), &P = Ps[b];
    put(c.R[b], R0);
    int x[4];
    for (x[3] = 0; x[3] < n[3]; ++x[3])
      for (x[2] = 0; x[2] < n[2]; ++x[2])
        for (x[1] = 0; x[1] < n[1]; ++x[1])
          for (x[0] = 0; x[0] < n[0]; ++x[0]) {
            const std::vector<int64_t> at = images(cls, x, No, Nv);
            double e[2];
            for (int s = 0; s < 2; ++s) {
              std::vector<double> R = R0;
              for (int64_t p : at) R[p] += s == 0 ? h : -h;
              put(c.R[b], R);
              e[s] = energy();
            }
            put(c.R[b], R0);
            double want = 0.0;
            for (int64_t p : at) want += P[p];
            EXPECT_NEAR((e[0] - e[1]) / (2 * h), want, tol) << c.P[b] << " " << x[0] << x[1] << x[2] << x[3];
          }
  }
}

}  // namespace qv_test
