// The product H T by excitation classes: the integrals are read once and cut
// into dense blocks, then every pair of classes (j <= i) is handed to its
// class routine, X the class of the lower external code; the all-external
// terms follow the diagonal pair of the 20, 02 and 11 classes. Only the T and
// HT blocks of the two classes of a pair are in memory; a pair whose T blocks
// are both zero is skipped, so the first products of a subspace iteration
// (start vectors in class 0) are cheap. Block i of the output is written
// fresh at the end of pass i and afterwards only read, incremented and
// rewritten, so the output record needs no clearing. Work is dealt inside the
// class routines by configuration of Y and inside the all-external kernels by
// rows; the partial blocks are summed on the master. Proved against the
// explicit matrix in tests/correlation/configuration_ci/class_products_test.cpp.
#include "correlation/configuration_ci/class_products.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "correlation/configuration_ci/class_kernels.hpp"
#include "correlation/configuration_ci/class_routines.hpp"
#include "correlation/configuration_ci/integral_blocks.hpp"
#include "correlation/configuration_ci/record_broadcast.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr char kProductTimer[] = "H";

using Routine = void (*)(const GciClass&, const GciClass&, const GciBlocks&, bool, int, int);

// What a pair of classes does: its routine, whether X is class i, the
// all-external kernel of the diagonal pair.
struct Coupling {
  Routine routine = nullptr;
  bool x_is_i = false;
};

void gsci_wrap_H0000(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool d, int s, int) {
  gsci2_H0000(X, Y, b, d, s);
}
void gsci_wrap_H0010(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool d, int s, int) {
  gsci2_H0010(X, Y, b, d, s);
}
void gsci_wrap_H1010(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool d, int s, int) {
  gsci2_H1010(X, Y, b, d, s);
}
void gsci_wrap_H0020(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool d, int s, int) {
  gsci2_H0020(X, Y, b, d, s);
}
void gsci_wrap_H1020(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool d, int s, int) {
  gsci2_H1020(X, Y, b, d, s);
}
void gsci_wrap_H2020(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool d, int s, int) {
  gsci2_H2020(X, Y, b, d, s);
}

// Restricted dispatch by (code of class i, code of class j).
Coupling restricted(int ci, int cj) {
  static const struct {
    int ci, cj;
    Routine r;
    bool x_is_i;
  } kTable[] = {
      {0, 0, gci2_H0000, false}, {1, 1, gci2_H1010, false}, {2, 2, gci2_H0101, false}, {3, 3, gci2_H2020, false},
      {4, 4, gci2_H1111, false}, {5, 5, gci2_H0202, false}, {1, 0, gci2_H0010, false}, {0, 1, gci2_H0010, true},
      {2, 0, gci2_H0001, false}, {0, 2, gci2_H0001, true},  {2, 1, gci2_H1001, false}, {1, 2, gci2_H1001, true},
      {3, 0, gci2_H0020, false}, {5, 0, gci2_H0002, false}, {4, 0, gci2_H0011, false}, {4, 1, gci2_H1011, false},
      {1, 4, gci2_H1011, true},  {4, 2, gci2_H0111, false}, {2, 4, gci2_H0111, true},  {3, 1, gci2_H1020, false},
      {5, 2, gci2_H0102, false}, {4, 3, gci2_H2011, false}, {3, 4, gci2_H2011, true},  {4, 5, gci2_H0211, false},
      {5, 4, gci2_H0211, true}};
  for (const auto& x : kTable)
    if (x.ci == ci && x.cj == cj) return {x.r, x.x_is_i};
  return {};
}

// Spin-orbital dispatch by (nv of class j, nv of class i).
Coupling spin_orbital(int nj, int ni) {
  static const struct {
    int nj, ni;
    Routine r;
    bool x_is_i;
  } kTable[] = {{0, 0, gsci_wrap_H0000, false}, {1, 1, gsci_wrap_H1010, false}, {2, 2, gsci_wrap_H2020, false},
                {0, 1, gsci_wrap_H0010, false}, {1, 0, gsci_wrap_H0010, true},  {0, 2, gsci_wrap_H0020, false},
                {1, 2, gsci_wrap_H1020, false}};
  for (const auto& x : kTable)
    if (x.nj == nj && x.ni == ni) return {x.r, x.x_is_i};
  return {};
}

// What the restricted and spin-orbital products share; per class: its
// configurations, width, code and the digits of its pair timer name.
struct ClassInfo {
  int n, code;
  int64_t w, offset;
  int da, db;
};

template <class Dispatch, class Name>
double product(const char* HTrec, const char* Trec, const char* hrec, const char* Rrec, const char* Krec,
               const int32_t* NTo, const std::vector<ClassInfo>& info, int Nm, int sa, int sb, int Ni, int vout,
               int vin, Dispatch dispatch, Name name, bool spin) {
  timer(kProductTimer, '-');
  const int count = static_cast<int>(info.size()), W = sa + sb, Nv = Nm - Ni;
  const int64_t NT = info.empty() ? 0 : info.back().offset + info.back().n * info.back().w;
  const int64_t nto = NTo[count], M = int64_t{Nm} * (Nm + 1) / 2, MM = M * (M + 1) / 2;
  int32_t* list = arena_alloc<int32_t>(nto * W + count + 1);
  int32_t* zero = list + nto * W;
  double* store = arena_alloc<double>(M + MM + gci2_blocks_size(Ni, Nv));
  gci_broadcast(Krec, list, nto * W);
  gci_broadcast(hrec, store, M);
  gci_broadcast(Rrec, store + M, MM);
  const GciBlocks b = gci2_blocks(store + M + MM, store, store + M, Ni, Nv);
  auto take = [&](const ClassInfo& c, bool with_ht) {
    const int64_t len = c.n * c.w;
    double* block = arena_alloc<double>(std::max<int64_t>(2 * len, 1));
    std::fill(block, block + len, 0.0);
    if (master && len > 0) {
      if (with_ht) disk_read(HTrec, 8 * (vout * NT + c.offset), block, 8 * len);
      disk_read(Trec, 8 * (vin * NT + c.offset), block + len, 8 * len);
    }
    mpi_message(block + len, len, kMsgDouble, 0, 'b');
    return block;
  };
  auto give = [&](const ClassInfo& c, double* block) {
    const int64_t len = c.n * c.w;
    mpi_message(block, len, kMsgDouble, 0, '+');
    if (master && len > 0) disk_write(HTrec, 8 * (vout * NT + c.offset), block, 8 * len);
    arena_free(block);
  };
  for (int i = 0; i < count; ++i) {
    const ClassInfo& ci = info[i];
    double* bi = take(ci, false);
    const int64_t li = ci.n * ci.w;
    zero[i] = absmax(bi + li, static_cast<int>(li)) == 0;
    const GciClass Ci{bi, bi + li, list + int64_t{NTo[i]} * W, ci.n, ci.w};
    for (int j = 0; j <= i; ++j) {
      if (zero[i] && zero[j]) continue;
      const ClassInfo& cj = info[j];
      double* bj = j < i ? take(cj, true) : bi;
      const GciClass Cj{bj, bj + cj.n * cj.w, list + int64_t{NTo[j]} * W, cj.n, cj.w};
      char timer_name[16];
      name(timer_name, ci, cj);
      timer(timer_name, '0');
      timer(timer_name, '-');
      const Coupling c = dispatch(ci, cj);
      if (c.routine) {
        if (c.x_is_i)
          c.routine(Ci, Cj, b, false, sa, sb);
        else
          c.routine(Cj, Ci, b, i == j, sa, sb);
      }
      if (i == j) {
        if (ci.code == (spin ? 2 : 3) || (!spin && ci.code == 5))
          gci2_H2020RN(Ci.HT, Ci.T, b.R, Ni, Nv, ci.n);
        else if (!spin && ci.code == 4)
          gci2_H1111RN(Ci.HT, Ci.T, b.R, Ni, Nv, ci.n);
        else if (!spin && ci.code > 5)
          stop();
      } else {
        give(cj, bj);
      }
      timer(timer_name, '+');
    }
    give(ci, bi);
    if (master) {
      std::printf(".");
      std::fflush(stdout);
    }
  }
  if (master) {
    std::printf("\n");
    std::fflush(stdout);
  }
  arena_free(list);  // and the integrals taken after it
  return timer(kProductTimer, '+');
}

}  // namespace

double gci2_HTn(const char* HT, const char* T, const char* h, const char* R, const char* K, const int32_t* NTo,
                const ExcitationClass* classes, int Nm, int sa, int sb, int Ni, int count, int vout, int vin) {
  const int64_t Nv = Nm - Ni, m[3] = {1, Nv, Nv * (Nv - 1) / 2};
  std::vector<ClassInfo> info(count);
  int64_t offset = 0;
  for (int c = 0; c < count; ++c) {
    const ExcitationClass& x = classes[c];
    info[c] = {NTo[c + 1] - NTo[c],
               x.nv_b + (x.nv_a + x.nv_b) * (x.nv_a + x.nv_b + 1) / 2,
               m[x.nv_a] * m[x.nv_b],
               offset,
               x.nv_a,
               x.nv_b};
    offset += info[c].n * info[c].w;
  }
  return product(
      HT, T, h, R, K, NTo, info, Nm, sa, sb, Ni, vout, vin,
      [](const ClassInfo& i, const ClassInfo& j) { return restricted(i.code, j.code); },
      [](char* out, const ClassInfo& i, const ClassInfo& j) {
        const ClassInfo& lo = i.code < j.code ? i : j;
        const ClassInfo& hi = i.code < j.code ? j : i;
        std::snprintf(out, 16, "%d%d:%d%d", lo.da, lo.db, hi.da, hi.db);
      },
      false);
}

double gsci2_HTn(const char* HT, const char* T, const char* h, const char* R, const char* K, const int32_t* NTo,
                 const SpinExcitationClass* classes, int count, int ms, int ni, int s, int vout, int vin) {
  const int64_t Nv = ms - ni, m[3] = {1, Nv, Nv * (Nv - 1) / 2};
  std::vector<ClassInfo> info(count);
  int64_t offset = 0;
  for (int c = 0; c < count; ++c) {
    info[c] = {NTo[c + 1] - NTo[c], classes[c].nv, m[classes[c].nv], offset, classes[c].nv, 0};
    offset += info[c].n * info[c].w;
  }
  return product(
      HT, T, h, R, K, NTo, info, ms, s, 0, ni, vout, vin,
      [](const ClassInfo& i, const ClassInfo& j) { return spin_orbital(j.code, i.code); },
      [](char* out, const ClassInfo& i, const ClassInfo& j) {
        std::snprintf(out, 16, "%d:%d", std::min(i.code, j.code), std::max(i.code, j.code));
      },
      true);
}

}  // namespace qv
