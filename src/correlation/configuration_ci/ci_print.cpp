// Tables of the dominant configurations. The o+f printers expand each o+f
// entry into its particle placements in full-list order (alpha particle
// innermost, pairs in colex order), so only one entry's coefficients are in
// memory at a time and the full list is never built.
#include "correlation/configuration_ci/ci_print.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "correlation/configuration_ci/virtual_strings.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Indexed by 1 for an alpha electron plus 2 for a beta one, so a doubly occupied orbital has index
// 3.
constexpr char kOccupation[4] = {'.', '+', '-', '*'};

// Writes m occupation characters, two bars and the terminator, hence the m + 3 bytes callers
// reserve. With No=1, Nf=2, Nv=1 and counters 3,1,2,0 the picture is "*|+-|.".
void picture(char* buf, const int* counter, int No, int Nf, int Nv) {
  char* p = buf;
  const int m = No + Nf + Nv;
  for (int i = 0; i < m; ++i) {
    if (i == No) *p++ = '|';
    if (i == No + Nf) *p++ = '|';
    *p++ = kOccupation[counter[i]];
  }
  // The loop stops before i == m, so a bar that belongs after the last orbital (Nv = 0, or Nf = Nv
  // = 0) is added here.
  if (No == m) *p++ = '|';
  if (No + Nf == m) *p++ = '|';
  *p = '\0';
}

// Callers pass the orbital count plus 17: 14 characters before the picture in line(), its two
// inner bars and the closing bar. Both functions use 12 characters per root, which keeps the
// columns aligned.
void header(const double* energies, int n, int width) {
  std::printf("\n%*s", width, "");
  for (int r = 0; r < n; ++r) std::printf(" %11.5lf", energies[r]);
  std::printf("\n");
}

// Coefficients are stored root after root, so root r of one configuration lies r * stride further
// on.
void line(int cls, int64_t index, const char* pic, const double* c, int n, int64_t stride) {
  std::printf(" %2d: %7lld |%s|", cls, static_cast<long long>(index), pic);
  for (int r = 0; r < n; ++r) std::printf("  %10.7lf", c[r * stride]);
  std::printf("\n");
}

double largest(const double* c, int n, int64_t stride) {
  double f = 0;
  for (int r = 0; r < n; ++r) f = std::max(f, std::fabs(c[r * stride]));
  return f;
}

}  // namespace

// Each list may hold an orbital only once and below m; otherwise the counter leaves the range 0 to
// 3 of the occupation table.
void gci_str(char* buf, const int32_t* alpha, const int32_t* beta, int na, int nb, int No, int Nf, int Nv) {
  const int m = No + Nf + Nv;
  int* counter = arena_alloc<int>(m + 1);
  std::fill(counter, counter + m, 0);
  for (int i = 0; i < na; ++i) counter[alpha[i]] += 1;
  for (int i = 0; i < nb; ++i) counter[beta[i]] += 2;
  picture(buf, counter, No, Nf, Nv);
  arena_free(counter);
}

void gsci_str(char* buf, const int32_t* list, int n, int a, int b, int c) {
  const int m = (a + b + c) / 2;
  int* counter = arena_alloc<int>(m + 1);
  std::fill(counter, counter + m, 0);
  // Even spin orbitals are alpha and odd ones beta of orbital list[i] / 2: entry 5 is beta in
  // orbital 2.
  for (int i = 0; i < n; ++i) counter[list[i] / 2] += list[i] % 2 ? 2 : 1;
  picture(buf, counter, a / 2, b / 2, c / 2);
  arena_free(counter);
}

void gci_print(const double* vectors, const double* energies, const int32_t* full, const int32_t* NT, int No, int Nf,
               double thr, int Na, int Nb, int Nv, int nclass, int nroots) {
  // A row of the list is the alpha list followed by the beta list: No=2, Na=1, Nb=0 gives rows of
  // 5 with beta starting at 3.
  const int La = No + Na, Lb = No + Nb, W = La + Lb;
  const int64_t n = NT[nclass];
  char* buf = arena_alloc<char>(No + Nf + Nv + 3);
  header(energies, nroots, No + Nf + Nv + 17);
  for (int i = 0; i < nclass; ++i)
    for (int64_t j = NT[i]; j < NT[i + 1]; ++j) {
      // One root reaching thr is enough to print the coefficients of all roots.
      if (largest(vectors + j, nroots, n) < thr) continue;
      gci_str(buf, full + j * W, full + j * W + La, La, Lb, No, Nf, Nv);
      line(i, j, buf, vectors + j, nroots, n);
    }
  arena_free(buf);
}

void gci2_print(const char* T, const char* E, const char* Ko, const int32_t* NTo, const ExcitationClass* classes,
                int No, double thr, int Nf, int Na, int Nb, int Nv, int nclass, int64_t NT, int nroots) {
  const int La = No + Na, Lb = No + Nb, W = La + Lb;
  const int64_t nto = NTo[nclass], G1 = std::max(1, Nv * Nv);
  // The extra W integers at the end are the working copy of one configuration.
  int32_t* list = arena_alloc<int32_t>(nto * W + W);
  int32_t* entry = list + nto * W;
  disk_read(Ko, 0, list, 4 * nto * W);
  double* c = arena_alloc<double>(nroots * G1);
  char* buf = arena_alloc<char>(No + Nf + Nv + 3);
  double* e = arena_alloc<double>(nroots);
  disk_read(E, 0, e, 8 * nroots);
  header(e, nroots, No + Nf + Nv + 17);
  arena_free(e);
  int64_t D = 0;
  for (int i = 0; i < nclass; ++i) {
    const int k = gci_kind(classes[i]);
    if (k > 5) stop();
    const int64_t G = gci_strings(k, Nv);
    // A class without placements, such as two same-spin particles with Nv = 1, takes no room in
    // the vector, so D stays put.
    if (G == 0) continue;
    for (int64_t j = NTo[i]; j < NTo[i + 1]; ++j) {
      // D is the full-list index of the entry's first placement. Root r is read from r * NT + D
      // into c + r * G, which makes G the stride below.
      for (int r = 0; r < nroots; ++r) disk_read(T, 8 * (r * NT + D), c + r * G, 8 * G);
      std::copy(list + j * W, list + (j + 1) * W, entry);
      int64_t g = 0;
      gci_each_string(entry, La, Lb, k, No + Nf, Nv, [&] {
        if (largest(c + g, nroots, G) >= thr) {
          gci_str(buf, entry, entry + La, La, Lb, No, Nf, Nv);
          line(i, D + g, buf, c + g, nroots, G);
        }
        // Counted for skipped placements too, so that D + g remains the full-list index.
        ++g;
      });
      D += G;
    }
  }
  std::fflush(stdout);
  // Also releases c and buf, which were taken after list.
  arena_free(list);
}

void gsci2_print_energies(const char* T, const double* energies, const char* Ko, const int32_t* NTo,
                          const SpinExcitationClass* classes, int nclass, double thr, int a, int b, int c, int ne,
                          int64_t NT, int count) {
  const int W = a + ne;
  const int64_t nto = NTo[nclass], G2 = std::max<int64_t>(1, int64_t{c} * (c - 1) / 2);
  int32_t* list = arena_alloc<int32_t>(nto * W + W);
  int32_t* entry = list + nto * W;
  disk_read(Ko, 0, list, 4 * nto * W);
  // For c below 3 the single placements outnumber the pairs (c = 2: 2 against 1), hence the larger
  // of both.
  double* co = arena_alloc<double>(count * std::max<int64_t>(G2, c));
  char* buf = arena_alloc<char>((a + b + c) / 2 + 3);
  header(energies, count, (a + b + c) / 2 + 17);
  int64_t D = 0;
  for (int i = 0; i < nclass; ++i) {
    const int t = classes[i].nv;
    if (t > 2) stop();
    // Kind 3 is two particles in the same list; kinds 2, 4 and 5 involve a beta list, which is
    // empty here.
    const int kind = t == 0 ? 0 : t == 1 ? 1 : 3;
    const int64_t G = gci_strings(kind, c);
    if (G == 0) continue;
    for (int64_t j = NTo[i]; j < NTo[i + 1]; ++j) {
      for (int r = 0; r < count; ++r) disk_read(T, 8 * (r * NT + D), co + r * G, 8 * G);
      std::copy(list + j * W, list + (j + 1) * W, entry);
      int64_t g = 0;
      // The whole configuration is passed as the alpha list, with external spin orbitals starting
      // at a + b.
      gci_each_string(entry, W, 0, kind, a + b, c, [&] {
        if (largest(co + g, count, G) >= thr) {
          gsci_str(buf, entry, W, a, b, c);
          line(i, D + g, buf, co + g, count, G);
        }
        ++g;
      });
      D += G;
    }
  }
  std::fflush(stdout);
  arena_free(list);
}

void gsci2_print(const char* T, const char* E, const char* Ko, const int32_t* NTo, const SpinExcitationClass* classes,
                 int nclass, double thr, int a, int b, int c, int ne, int64_t NT, int count) {
  double* e = arena_alloc<double>(count);
  disk_read(E, 0, e, 8 * count);
  gsci2_print_energies(T, e, Ko, NTo, classes, nclass, thr, a, b, c, ne, NT, count);
  arena_free(e);
}

}  // namespace qv
