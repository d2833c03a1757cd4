// Selection of the largest amplitudes: each process keeps a running list of
// its n largest entries slice by slice; the master merges the lists of
// processes 1, 2, ... in that order, so ties resolve the same way on any
// number of processes. Element numbers travel as 64-bit integers: No^2 Nv^2
// passes 2^31 for large virtual spaces.
//
// Tests: tests/correlation/sd/amplitude_print_test.cpp.
#include "correlation/sd/records/amplitude_print.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Selects the largest entries of amplitude vectors and prints them on the master, and also dumps
// whole sliced records block by block. An entry carries its value with its flat element number, so
// orbital indices are recovered only when printing. The singles and one-hole printers read a whole
// vector on the master, while the doubles printer and the record dump involve all processes and
// need every one of them to make the call. The three amplitude printers share one selection
// helper, whose descending order lets them stop at the first magnitude below the threshold.
struct Entry {
  double value;
  int64_t element;
};

// Appends the candidates to the list and keeps its n largest magnitudes;
// entries already in the list stay ahead of new ones of equal magnitude.
void keep_largest(std::vector<Entry>& list, const std::vector<Entry>& more, int64_t n) {
  // The list must arrive sorted by falling magnitude, and leaves the same way. With n = 2 and
  // magnitudes 0.5, 0.3 held, a new 0.4 lands at position 1 and pushes 0.3 out; a new 0.3 gets
  // position 2 and is dropped.
  for (const Entry& e : more) {
    const double a = std::fabs(e.value);
    size_t p = 0;
    while (p < list.size() && !(a > std::fabs(list[p].value))) ++p;
    if (static_cast<int64_t>(p) >= n) continue;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(p), e);
    if (static_cast<int64_t>(list.size()) > n) list.pop_back();
  }
}

}  // namespace

void rsd_print_vo(const char* T, int off, int No, int Nv, int nmax, double thr) {
  if (!master) return;
  const int64_t B = int64_t{No} * Nv, n = std::min<int64_t>(nmax, B);
  if (n <= 0) return;
  std::vector<double> t(B);
  disk_read(T, 0, t.data(), 8 * B);
  std::vector<Entry> list, all(B);
  // The flat number is a + Nv i, virtual index fastest, which the division and remainder below
  // undo.
  for (int64_t f = 0; f < B; ++f) all[f] = {t[f], f};
  keep_largest(list, all, n);
  for (const Entry& e : list) {
    if (std::fabs(e.value) < thr) break;
    const int64_t i = e.element / Nv, a = e.element % Nv;
    std::printf(" %2d    -> %3d     : %10.7lf\n", static_cast<int>(off + i + 1), static_cast<int>(off + No + a + 1),
                e.value);
  }
  std::fflush(stdout);
}

void rsd_print_vvoo(const char* T, int off, int No, int Nv, int nmax, double thr) {
  const int64_t o = No, v = Nv, S = v * v * o, n = std::min<int64_t>(nmax, S * o);
  std::vector<Entry> list;
  if (n > 0 && S > 0) {
    double* s = arena_alloc<double>(S);
    std::vector<Entry> slice(S);
    for (int64_t j = 0; j < o; ++j) {
      // Owned slices are visited with j rising and f rising inside, so among equal magnitudes the
      // lower element number is met first and stays ahead.
      if (!rsd_owns(j)) continue;
      disk_read(T, 8 * rsd_slice_slot(j) * S, s, 8 * S);
      std::vector<Entry> best;
      // Adding j S makes the number unique over the whole record, not just within the slice, so
      // lists of different processes can be merged.
      for (int64_t f = 0; f < S; ++f) slice[f] = {s[f], f + j * S};
      keep_largest(best, slice, n);
      keep_largest(list, best, n);
    }
    arena_free(s);
  }
  // Blocking messages in a fixed order: the count, the values, the elements.
  for (int p = 1; p < Nproc; ++p) {
    // Only the sender p and the master take part in a round; the rest move on to their own.
    if (Iproc != p && !master) continue;
    int32_t count = static_cast<int32_t>(list.size());
    if (Iproc == p) {
      std::vector<double> values(count);
      std::vector<int64_t> elements(count);
      for (int32_t k = 0; k < count; ++k) values[k] = list[k].value, elements[k] = list[k].element;
      // The count goes even when it is zero, since the master always waits for it; both sides then
      // skip the two arrays.
      mpi_message(&count, 1, kMsgInt32, 0, 's');
      if (count > 0) {
        mpi_message(values.data(), count, kMsgDouble, 0, 's');
        mpi_message(elements.data(), count, kMsgInt64, 0, 's');
      }
    } else {
      mpi_message(&count, 1, kMsgInt32, p, 'r');
      std::vector<double> values(count);
      std::vector<int64_t> elements(count);
      if (count > 0) {
        mpi_message(values.data(), count, kMsgDouble, p, 'r');
        mpi_message(elements.data(), count, kMsgInt64, p, 'r');
      }
      std::vector<Entry> more(count);
      for (int32_t k = 0; k < count; ++k) more[k] = {values[k], elements[k]};
      keep_largest(list, more, n);
    }
  }
  if (!master) return;
  for (const Entry& e : list) {
    if (std::fabs(e.value) < thr) break;
    // Undoes g = a + v (b + v (i + o j)). With v = 3, o = 2, g = 23 gives a = 2, b = 1, i = 0, j =
    // 1, printed with off = 0 as 1,2 -> 5,4.
    const int64_t g = e.element, a = g % v, b = (g / v) % v, i = (g / (v * v)) % o, j = g / (o * v * v);
    std::printf(" %2d,%2d -> %3d,%3d : %10.7lf\n", static_cast<int>(off + i + 1), static_cast<int>(off + j + 1),
                static_cast<int>(off + No + a + 1), static_cast<int>(off + No + b + 1), e.value);
  }
}

void rsd_print_o(const char* X, int off, int No, int nmax, double thr) {
  if (!master) return;
  const int64_t n = std::min<int64_t>(nmax, No);
  if (n <= 0) return;
  std::vector<double> x(No);
  disk_read(X, 0, x.data(), 8 * int64_t{No});
  std::vector<Entry> list, all(No);
  for (int64_t i = 0; i < No; ++i) all[i] = {x[i], i};
  keep_largest(list, all, n);
  for (const Entry& e : list) {
    if (std::fabs(e.value) < thr) break;
    std::printf(" %2d    -> *     : %10.7lf\n", static_cast<int>(off + e.element + 1), e.value);
  }
  std::fflush(stdout);
}

void rsd_print(const char* R, int rows, int cols, int m, int Ns) {
  // B is the doubles in one block: a packed triangle with rows = 4 holds 10.
  const int64_t B = cols < 1 ? int64_t{rows} * (rows + 1) / 2 : int64_t{rows} * cols, S = B * m;
  if (S <= 0 || Ns <= 0) return;
  double* s = arena_alloc<double>(S);
  for (int64_t i = 0; i < Ns; ++i) {
    // All processes walk the slices in the same order, so each send meets its receive and the
    // output order does not depend on how slices are distributed.
    const int owner = rsd_slice_owner(i);
    if (Iproc == owner) {
      disk_read(R, 8 * rsd_slice_slot(i) * S, s, 8 * S);
      if (!master) mpi_message(s, S, kMsgDouble, 0, 's');
    } else if (master) {
      mpi_message(s, S, kMsgDouble, owner, 'r');
    }
    if (!master) continue;
    for (int j = 0; j < m; ++j) {
      std::printf("%s(%d,%d):\n", R, j, static_cast<int>(i));
      prmat(s + B * j, rows, cols < 1 ? 0 : cols, 0);
    }
  }
  arena_free(s);
}

}  // namespace qv
