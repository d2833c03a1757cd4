// A synthetic integral block record: every unique shell quartet of a model
// tensor with the eight-fold symmetry, each value times the writer's
// coincidence factor, quartet q on process q mod Nproc. Written byte by byte
// after the documented layout (integrals/two_electron/integral_block_record.hpp).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel_fixture.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// (pq|rs) of the model: a symmetric function of the two pair indices.
inline double model_integral(int64_t p, int64_t q, int64_t r, int64_t s) {
  const double P = static_cast<double>(pk(p, q)), Q = static_cast<double>(pk(r, s));
  return std::cos(0.3 * (P + Q)) + 0.1 * std::sin(0.01 * P * Q) + 1.0 / (1.0 + P + Q);
}

inline double coincidence(int i, int j, int k, int l) {
  return (i == j ? 0.5 : 1.0) * (k == l ? 0.5 : 1.0) * ((i == k && j == l) ? 0.5 : 1.0);
}

inline void write_quartets(const char* name, const std::vector<int32_t>& first) {
  const int S = static_cast<int>(first.size()) - 1;
  int widest = 0;
  for (int s = 0; s < S; ++s) widest = std::max(widest, first[s + 1] - first[s]);
  std::vector<double> stream;
  int64_t blocks = 0, values = 0, q = 0;
  for (int i = 0; i < S; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l, ++q) {
          if (q % Nproc != Iproc) continue;
          const uint32_t code[2] = {static_cast<uint32_t>(l) | (static_cast<uint32_t>(k) << 16),
                                    static_cast<uint32_t>(j) | (static_cast<uint32_t>(i) << 16)};
          double word;
          std::memcpy(&word, code, 8);
          stream.push_back(word);
          ++blocks;
          for (int a = first[i]; a < first[i + 1]; ++a)
            for (int b = first[j]; b < first[j + 1]; ++b)
              for (int c = first[k]; c < first[k + 1]; ++c)
                for (int d = first[l]; d < first[l + 1]; ++d, ++values)
                  stream.push_back(model_integral(a, b, c, d) * coincidence(i, j, k, l));
        }
  std::vector<unsigned char> bytes(24 + 4 * (S + 1) + 8 * stream.size());
  const int32_t largest = widest * widest * widest * widest;
  std::memcpy(bytes.data(), &blocks, 8);
  std::memcpy(bytes.data() + 8, &values, 8);
  std::memcpy(bytes.data() + 16, &largest, 4);
  std::memcpy(bytes.data() + 20, &S, 4);
  std::memcpy(bytes.data() + 24, first.data(), 4 * (S + 1));
  if (!stream.empty()) std::memcpy(bytes.data() + 24 + 4 * (S + 1), stream.data(), 8 * stream.size());
  disk_write(name, 0, bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace qv
