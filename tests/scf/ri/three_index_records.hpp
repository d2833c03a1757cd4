// A synthetic set of three-index records (three orbital shells, three fit
// shells, one shell pair and one fit shell not listed; shell s on process
// s mod Nproc) and the values they hold, for the three-index kernels.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel_fixture.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::tri {

using Vec = std::vector<double>;

// Orbital shells of 1, 3, 2 functions; fit shells of 2, 1, 3.
inline const std::vector<int32_t> kOff = {0, 1, 4, 6}, kFit = {0, 2, 3, 6};
constexpr int ns = 3, nfs = 3, N = 6, M = 6, no = 2;
// Listed partners and fit shells per shell (shells 0 and 2 are not partners).
inline const std::vector<std::vector<int>> kPartners = {{0, 1}, {0, 1, 2}, {1, 2}};
inline const std::vector<std::vector<int>> kFits = {{0, 2}, {0, 1, 2}, {1}};

inline int shell(const std::vector<int32_t>& off, int f) {
  int s = 0;
  while (off[s + 1] <= f) ++s;
  return s;
}
inline bool partner(int nu, int mu) {
  for (int s : kPartners[shell(kOff, nu)])
    if (s == shell(kOff, mu)) return true;
  return false;
}
inline bool fits(int nu, int m) {
  for (int s : kFits[shell(kOff, nu)])
    if (s == shell(kFit, m)) return true;
  return false;
}
inline double integral(int m, int nu, int mu) { return wave(0.3 + 0.1 * m, pk(nu, mu)); }
inline double xval(int m, int nu, int k) { return wave(1.7 + 0.2 * k, 7 * m + nu); }
// Component c of a three-component quantity, and a density-like quantity.
inline double hval(int c, int m, int nu, int k) { return wave(3.1 + 0.3 * c + 0.2 * k, 5 * m + nu); }
inline double pval(int m, int nu, int k) { return wave(4.2 + 0.1 * k, 3 * m + nu); }

// The index record, the value record and the half-transformed records X, H
// (three components) and P of this process: shell s on process s mod Nproc.
inline void write_records() {
  std::vector<int32_t> idx = {ns, nfs};
  idx.insert(idx.end(), kOff.begin(), kOff.end());
  idx.insert(idx.end(), kFit.begin(), kFit.end());
  std::vector<int> mine;
  for (int s = Iproc; s < ns; s += Nproc) mine.push_back(s);
  idx.push_back(static_cast<int32_t>(mine.size()));
  for (int s = 0; s < ns; ++s) idx.push_back(s < static_cast<int>(mine.size()) ? mine[s] : 0);
  std::vector<int32_t> xhead = idx;
  Vec vals;
  std::vector<unsigned char> xbytes(4 * xhead.size());
  std::memcpy(xbytes.data(), xhead.data(), xbytes.size());
  std::vector<unsigned char> hbytes = xbytes, pbytes = xbytes;
  auto to = [](std::vector<unsigned char>& bytes, const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), c, c + n);
  };
  auto append = [&](const void* p, size_t n) { to(xbytes, p, n); };
  for (int s : mine) {
    std::vector<int32_t> e(ns + nfs + 2, 0);
    e[0] = static_cast<int32_t>(kPartners[s].size());
    for (size_t t = 0; t < kPartners[s].size(); ++t) e[1 + t] = kPartners[s][t];
    e[ns + 1] = static_cast<int32_t>(kFits[s].size());
    for (size_t t = 0; t < kFits[s].size(); ++t) e[ns + 2 + t] = kFits[s][t];
    idx.insert(idx.end(), e.begin(), e.end());
    append(e.data() + ns + 1, 4 * (nfs + 1));
    to(hbytes, e.data() + ns + 1, 4 * (nfs + 1));
    to(pbytes, e.data() + ns + 1, 4 * (nfs + 1));
    for (int nu = kOff[s]; nu < kOff[s + 1]; ++nu) {
      for (int mu = 0; mu < N; ++mu)
        if (partner(nu, mu))
          for (int m = 0; m < M; ++m)
            if (fits(nu, m)) vals.push_back(integral(m, nu, mu));
      for (int k = 0; k < no; ++k)
        for (int m = 0; m < M; ++m)
          if (fits(nu, m)) {
            const double x = xval(m, nu, k), y = pval(m, nu, k);
            append(&x, 8);
            to(pbytes, &y, 8);
          }
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < no; ++k)
          for (int m = 0; m < M; ++m)
            if (fits(nu, m)) {
              const double x = hval(c, m, nu, k);
              to(hbytes, &x, 8);
            }
    }
  }
  disk_write("IMNN", 0, idx.data(), 4 * static_cast<int64_t>(idx.size()));
  if (!vals.empty()) disk_write("VMNN", 0, vals.data(), 8 * static_cast<int64_t>(vals.size()));
  disk_write("X", 0, xbytes.data(), static_cast<int64_t>(xbytes.size()));
  disk_write("H", 0, hbytes.data(), static_cast<int64_t>(hbytes.size()));
  disk_write("P", 0, pbytes.data(), static_cast<int64_t>(pbytes.size()));
}

// Every stored element of this process's half-transformed record of one
// component, in stored order: f(nu, k, m, value) (one process).
template <class F>
void for_each_half(const char* name, F f) {
  int64_t at = 4 * (2 * ns + nfs + 5);
  for (int s = 0; s < ns; ++s) {
    at += 4 * (nfs + 1);
    for (int nu = kOff[s]; nu < kOff[s + 1]; ++nu)
      for (int k = 0; k < no; ++k)
        for (int m = 0; m < M; ++m) {
          if (!fits(nu, m)) continue;
          double x;
          disk_read(name, at, &x, 8);
          f(nu, k, m, x);
          at += 8;
        }
  }
}

inline Vec metric() {
  Vec V(M * (M + 1) / 2);
  for (int m = 0; m < M; ++m)
    for (int n = 0; n <= m; ++n) V[pk(m, n)] = (m == n) + 0.1 * wave(0.8, m + 2 * n);
  return V;
}

}  // namespace qv::tri
