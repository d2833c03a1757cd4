// The transition graph of a sequence of class indices: occurrences of each
// class and, in compressed rows, the distinct classes that directly follow it
// with the number of such transitions. Tested by
// tests/geometry/drivers/transition_graph_test.cpp.
#include <cstdint>

#include "geometry/drivers/drivers.hpp"
#include "numlib/numerics/sorting.hpp"

namespace qv {

void trajgraph(int32_t* cnt, int32_t* succ, int32_t* row, int32_t* occ, const int32_t* seq, int K, int L) {
  for (int c = 0; c < K; ++c) occ[c] = 0;
  for (int i = 0; i < L; ++i) ++occ[seq[i]];
  // Counting sort of the transitions by their first class: row[c + 1] counts,
  // then row[c] serves as the fill position of class c and ends at the start
  // of class c + 1, so the offsets are shifted back afterwards.
  for (int c = 0; c <= K; ++c) row[c] = 0;
  for (int i = 0; i + 1 < L; ++i) ++row[seq[i] + 1];
  for (int c = 0; c < K; ++c) row[c + 1] += row[c];
  for (int i = 0; i + 1 < L; ++i) succ[row[seq[i]]++] = seq[i + 1];
  for (int c = K; c > 0; --c) row[c] = row[c - 1];
  row[0] = 0;
  for (int c = 0; c < K; ++c) nsort(succ + row[c], cnt, row[c + 1] - row[c]);
  // Equal neighbours merged; the lists packed in class order.
  int out = 0;
  for (int c = 0; c < K; ++c) {
    const int begin = row[c], end = row[c + 1];
    row[c] = out;
    for (int i = begin; i < end;) {
      int j = i;
      while (j < end && succ[j] == succ[i]) ++j;
      succ[out] = succ[i];
      cnt[out] = j - i;
      ++out;
      i = j;
    }
  }
  row[K] = out;
}

}  // namespace qv
