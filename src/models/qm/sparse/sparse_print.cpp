// Printers of the sparse matrices and their patterns.
// Tests: tests/models/qm/sparse/patterns_test.cpp.
#include "models/qm/sparse/sparse_print.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {

// Writes matrices, their patterns and statistics of block sizes to stdout as text. The matrix
// printers take block sizes from offsets, null offsets meaning size 1, and read the values through
// the pointer table; the pattern printers need only row starts and columns. The last three
// functions count how often a size, or a combination of sizes and values, occurs. Printed row and
// column indices count from 1, stored ones from 0.
int size_of(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }

}  // namespace

void mi_ann_print(double** table, const int32_t* co, const int32_t* ro, const int32_t* cols, const int32_t* rs, int n) {
  auto separator = [&] {
    for (int k = 0; k < n; ++k) {
      std::putchar('+');
      for (int c = 0; c < size_of(co, k); ++c) std::printf("--------");
    }
    std::printf("+\n");
  };
  separator();
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < size_of(ro, i); ++r) {
      // The search restarts for each line of the block row, and j then only moves forward with k,
      // so the columns of a row must be ascending. An entry that is not stored prints as blanks,
      // which sets it apart from a stored zero.
      int j = rs[i];
      for (int k = 0; k < n; ++k) {
        std::putchar('|');
        const int C = size_of(co, k);
        while (j < rs[i + 1] && cols[j] < k) ++j;
        // Each element takes 8 characters, matching the 8 dashes of the separator; a value such as
        // 100.0000 needs more and shifts the rest of its line.
        if (j < rs[i + 1] && cols[j] == k)
          for (int c = 0; c < C; ++c) std::printf(" %7.4lf", table[j][r * C + c]);
        else
          for (int c = 0; c < C; ++c) std::printf("        ");
      }
      std::printf("|\n");
    }
    separator();
  }
}

void mi_a0n_print(double** store, const int32_t* co, const int32_t* ro, int n) {
  for (int i = 0; i < n; ++i) {
    if (!co) {
      std::printf("%4d:\n", i + 1);
      prmat(store[i], size_of(ro, i), 0, 0);
    } else if (ro) {
      std::printf("%4d:\n", i + 1);
      // The column count goes in before the row count because the blocks are row-major, which is
      // the column-by-column layout of the transpose.
      prmat(store[i], size_of(co, i), size_of(ro, i), 0);
    } else {
      std::printf("%4d:", i + 1);
      for (int c = 0; c < size_of(co, i); ++c) std::printf(" %12.8lf", store[i][c]);
      std::printf("\n");
    }
  }
}

void mi_print1(const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i) {
    if (rs[i] == rs[i + 1]) continue;
    std::printf(" %3d :", i + 1);
    for (int j = rs[i]; j < rs[i + 1]; ++j) std::printf(" %3d", cols[j] + 1);
    std::printf("\n");
  }
  std::fflush(stdout);
}

void mi_print1i(const int32_t* list) {
  const int m = list[0];
  // The list holds the number of runs m, one slot not read here, m pairs (row, end of its columns)
  // and then the columns. With m = 2, pairs (0, 2), (3, 3) and columns 4, 5, 7, row 0 has 4 and 5
  // and row 3 has 7.
  const int32_t* cols = list + 2 + 2 * m;
  int before = 0;
  for (int q = 0; q < m; ++q) {
    const int row = list[2 + 2 * q], upto = list[3 + 2 * q];
    if (upto > before) {
      std::printf(" %3d :", row + 1);
      for (int j = before; j < upto; ++j) std::printf(" %3d", cols[j] + 1);
      std::printf("\n");
    }
    before = upto;
  }
  std::fflush(stdout);
}

void mi_print2(const int32_t* cols, const int32_t* code, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i) {
    std::printf(" %3d :", i + 1);
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      // Every negative code prints as the same minus sign, so its value is not shown. Unlike in
      // mi_print1, empty rows keep their line.
      if (code[j] < 0)
        std::printf(" %3d:-", cols[j] + 1);
      else
        std::printf(" %3d:%1d", cols[j] + 1, code[j]);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

void mi_print(const int32_t* cols, const int32_t* rs, int w, int n) {
  for (int i = 0; i < n; ++i) {
    // One character per column between two borders. A column below 0 turns the left border into
    // '<', one at or beyond w the right border into '>', so entries outside the window still leave
    // a trace.
    std::string line = "|" + std::string(w > 0 ? w : 0, ' ') + "|\n";
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int c = cols[j];
      if (c < 0)
        line[0] = '<';
      else if (c < w)
        line[1 + c] = '*';
      else
        line[1 + w] = '>';
    }
    std::fputs(line.c_str(), stdout);
  }
}

void mi_krrc_print(const int32_t* cols, const int32_t* rs, const int32_t* order, const int32_t* gs, int n, int c) {
  std::vector<int32_t> position(n);
  // Inverts order, which must be a permutation of 0 .. n-1: order 2, 0, 1 gives row 0 position 1.
  // Rows and columns are then both drawn in the new order, with group g at positions gs[g] .. gs[g
  // + 1] - 1.
  for (int p = 0; p < n; ++p) position[order[p]] = p;
  auto separator = [&] {
    std::putchar('+');
    for (int g = 0; g < c; ++g) {
      if (g > 0) std::putchar('+');
      for (int p = gs[g]; p < gs[g + 1]; ++p) std::putchar('-');
    }
    std::printf("+\n");
  };
  std::vector<char> mark(n);
  separator();
  for (int g = 0; g < c; ++g) {
    for (int p = gs[g]; p < gs[g + 1]; ++p) {
      const int row = order[p];
      std::fill(mark.begin(), mark.end(), 0);
      for (int j = rs[row]; j < rs[row + 1]; ++j) mark[position[cols[j]]] = 1;
      for (int h = 0; h < c; ++h) {
        std::putchar('|');
        for (int q = gs[h]; q < gs[h + 1]; ++q) std::putchar(mark[q] ? '#' : ' ');
      }
      std::printf("|\n");
    }
    separator();
  }
}

void mi_n_print(const int32_t* offsets, int n, int w1, int w2) {
  std::vector<int> count;
  for (int i = 0; i < n; ++i) {
    // Descending offsets count as size 0, which keeps the index into count valid.
    const int s = std::max(0, offsets[i + 1] - offsets[i]);
    if (s >= static_cast<int>(count.size())) count.resize(s + 1, 0);
    ++count[s];
  }
  for (size_t s = 0; s < count.size(); ++s)
    if (count[s]) std::printf("%*d %*d\n", w1, static_cast<int>(s), w2, count[s]);
}

void mi_no_print(const int32_t* offsets, const int32_t* values, int n, int w1, int w2) {
  std::vector<int> count;
  for (int i = 0; i < n; ++i) {
    const int s = std::max(0, offsets[i + 1] - offsets[i]);
    // Pairs (s, v) are numbered along a triangle, s + 1 slots for size s, so (3, 1) goes to 6 + 1
    // = 7. This needs 0 <= v <= s; a larger v would fall into the slots of another size.
    const size_t at = static_cast<size_t>(s) * (s + 1) / 2 + values[i];
    if (at >= count.size()) count.resize(static_cast<size_t>(s + 1) * (s + 2) / 2, 0);
    ++count[at];
  }
  for (int s = 0; static_cast<size_t>(s) * (s + 1) / 2 < count.size(); ++s)
    for (int v = 0; v <= s; ++v) {
      const size_t at = static_cast<size_t>(s) * (s + 1) / 2 + v;
      if (at < count.size() && count[at]) std::printf("%*d %*d %*d\n", w1, s, w1, v, w2, count[at]);
    }
}

void mi_nom_print(const int32_t* oA, const int32_t* values, const int32_t* oB, int n, int w1, int w2) {
  if (n < 1) return;
  std::vector<std::tuple<int, int, int>> t(n);
  for (int i = 0; i < n; ++i) t[i] = {oA[i + 1] - oA[i], values[i], oB[i + 1] - oB[i]};
  // Sorting brings equal triples together, so the length of each run is its count, and lines come
  // out ordered by the first size, then the value, then the second size.
  std::sort(t.begin(), t.end());
  for (int i = 0; i < n;) {
    int j = i;
    while (j < n && t[j] == t[i]) ++j;
    std::printf("%*d %*d %*d %*d\n", w1, std::get<0>(t[i]), w1, std::get<1>(t[i]), w1, std::get<2>(t[i]), w2, j - i);
    i = j;
  }
}

}  // namespace qv
