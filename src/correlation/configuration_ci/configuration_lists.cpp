// Counting, enumeration and comparison of the configuration lists.
//
// Counts are closed forms (products of binomial coefficients), so a caller
// sizes every buffer before the lists are written; an entry is written by
// nested colex counters, each a strictly ascending tuple starting at
// (0 .. r-1), the first element advancing fastest, so its rank is
// sum_i C(c_i, i). The comparison is one merge of two sorted lists; the phase
// is (-1)^(sum of the positions of the differing orbitals in both lists),
// which brings the differing orbitals of both lists, in order, to the front.
// Proved by tests/correlation/configuration_ci/configuration_lists_test.cpp.
#include "correlation/configuration_ci/configuration_lists.hpp"

#include <algorithm>

#include "correlation/determinant_ci/string_space.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// no_a no_b nv_a nv_b ext: level 0, 1 and 2 take the first 1, 7 and 26 rows.
constexpr ExcitationClass kN36[kMaxClasses] = {
    {0, 0, 0, 0, 2}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}, {1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1}, {1, 0, 0, 1, 0}, {0, 1, 1, 0, 0}, {2, 0, 0, 0, 0}, {0, 2, 0, 0, 0}, {1, 1, 0, 0, 0},
    {0, 0, 2, 0, 0}, {0, 0, 0, 2, 0}, {0, 0, 1, 1, 0}, {2, 0, 1, 0, 0}, {0, 2, 0, 1, 0}, {1, 1, 1, 0, 0},
    {1, 1, 0, 1, 0}, {1, 0, 2, 0, 0}, {0, 1, 0, 2, 0}, {1, 0, 1, 1, 0}, {0, 1, 1, 1, 0}, {2, 0, 2, 0, 0},
    {0, 2, 0, 2, 0}, {1, 1, 1, 1, 0}, {2, 0, 0, 1, 0}, {0, 2, 1, 0, 0}, {1, 0, 0, 2, 0}, {0, 1, 2, 0, 0},
    {2, 0, 1, 1, 0}, {0, 2, 1, 1, 0}, {1, 1, 2, 0, 0}, {1, 1, 0, 2, 0}, {2, 0, 0, 2, 0}, {0, 2, 2, 0, 0}};
constexpr SpinExcitationClass kN9[kMaxSpinClasses] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0},
                                                      {0, 2}, {2, 1}, {1, 2}, {2, 2}};

// A colex counter over r-subsets of 0 .. range-1.
struct Counter {
  int32_t* t;
  int r, range;
  void reset() const {
    for (int i = 0; i < r; ++i) t[i] = i;
  }
  // Next tuple; false (and back at the first) after the last one.
  bool advance() const {
    for (int j = 0; j < r; ++j) {
      const int limit = j + 1 < r ? t[j + 1] : range;
      if (t[j] + 1 < limit) {
        ++t[j];
        for (int i = 0; i < j; ++i) t[i] = i;
        return true;
      }
    }
    reset();
    return false;
  }
};

// One part of an entry: fillers, o orbitals that are not holes, f orbitals,
// particles, pads up to the width.
int32_t* write_part(int32_t* out, int No, int Nf, int Nv, int c, int e, int w, const Counter& holes, const Counter& fs,
                    const Counter& particles) {
  int32_t* const end = out + w;
  for (int i = 0; i < e; ++i) *out++ = c - 1;
  for (int i = 0, h = 0; i < No; ++i) {
    if (h < holes.r && holes.t[h] == i) {
      ++h;
      continue;
    }
    *out++ = c + i;
  }
  for (int j = 0; j < fs.r; ++j) *out++ = c + No + fs.t[j];
  for (int a = 0; a < particles.r; ++a) *out++ = c + No + Nf + particles.t[a];
  while (out < end) *out++ = c + No + Nf + Nv;
  return end;
}

// Walks the counters (innermost first) and writes an entry per combination.
template <class Write>
int64_t walk(Counter* counters, int n, Write write) {
  for (int k = 0; k < n; ++k) counters[k].reset();
  int64_t entries = 0;
  for (;;) {
    write();
    ++entries;
    int k = 0;
    while (k < n && !counters[k].advance()) ++k;
    if (k == n) return entries;
  }
}

// Merge of two sorted lists; stops at limit + 1 differences in either list.
int compare(const int32_t* A, const int32_t* B, int32_t* outA, int32_t* outB, int* sign, int n, int limit) {
  int nA = 0, nB = 0, parity = 0, i = 0, j = 0;
  while (j < n && i < n) {
    if (A[j] == B[i]) {
      ++j;
      ++i;
    } else if (A[j] < B[i]) {
      if (nA == limit) return limit + 1;
      outA[nA++] = A[j];
      parity += j++;
    } else {
      if (nB == limit) return limit + 1;
      outB[nB++] = B[i];
      parity += i++;
    }
  }
  for (; j < n; ++j) {
    if (nA == limit) return limit + 1;
    outA[nA++] = A[j];
    parity += j;
  }
  for (; i < n; ++i) {
    if (nB == limit) return limit + 1;
    outB[nB++] = B[i];
    parity += i;
  }
  *sign = (parity & 1) ? -1 : 1;
  return nA;
}

}  // namespace

int64_t gci_list(int32_t* out, int No, int Nf, int Nv, int na, int nb, int no_a, int no_b, int nv_a, int nv_b, int c,
                 int ea, int eb, int wa, int wb) {
  const int ka = no_a + na - nv_a, kb = no_b + nb - nv_b;
  if (ka < 0 || kb < 0 || std::max(ka, kb) > Nf || std::max(no_a, no_b) > No || std::max(nv_a, nv_b) > Nv) return 0;
  int32_t* block = arena_alloc<int32_t>(ka + kb + no_a + no_b + nv_a + nv_b + 6);
  // Innermost first: alpha particles, beta particles, alpha holes, beta holes, alpha f, beta f.
  const int r[6] = {nv_a, nv_b, no_a, no_b, ka, kb}, range[6] = {Nv, Nv, No, No, Nf, Nf};
  Counter counters[6];
  int32_t* at = block;
  for (int k = 0; k < 6; ++k) {
    counters[k] = {at, r[k], range[k]};
    at[r[k]] = range[k];
    at += r[k] + 1;
  }
  const Counter &pa = counters[0], &pb = counters[1], &ha = counters[2], &hb = counters[3], &fa = counters[4],
                &fb = counters[5];
  const int64_t entries = walk(counters, 6, [&] {
    out = write_part(out, No, Nf, Nv, c, ea, wa, ha, fa, pa);
    out = write_part(out, No, Nf, Nv, c, eb, wb, hb, fb, pb);
  });
  arena_free(block);
  return entries;
}

int64_t gsci_list(int32_t* out, int No, int Nf, int Nv, int no, int ne, int nv, int c, int e, int w) {
  const int k = no + ne - nv;
  if (k < 0 || k > Nf || no > No || nv > Nv) return 0;
  int32_t* block = arena_alloc<int32_t>(k + no + nv + 3);
  // Innermost first: particles, holes, f.
  Counter counters[3] = {{block, nv, Nv}, {block + nv + 1, no, No}, {block + nv + no + 2, k, Nf}};
  for (const Counter& x : counters) x.t[x.r] = x.range;
  const int64_t entries =
      walk(counters, 3, [&] { out = write_part(out, No, Nf, Nv, c, e, w, counters[1], counters[2], counters[0]); });
  arena_free(block);
  return entries;
}

int64_t gci_conf(int32_t* full, int32_t* of, int32_t* f, int32_t* NT, int32_t* NTo, int32_t* NTf,
                 ExcitationClass* classes, int* nclass, int No, int Nf, int Na, int Nb, int Nv, int level) {
  *nclass = level == 0 ? 1 : level == 1 ? 7 : level == 2 ? 26 : 36;
  NT[0] = NTo[0] = NTf[0] = 0;
  int64_t total = 0;
  for (int k = 0; k < *nclass; ++k) {
    const ExcitationClass& x = classes[k] = kN36[k];
    const int64_t cf = int64_t{ncomb(Nf, Na + x.no_a - x.nv_a)} * ncomb(Nf, Nb + x.no_b - x.nv_b);
    const int64_t co = cf * ncomb(No, x.no_a) * ncomb(No, x.no_b);
    const int64_t cn = co * ncomb(Nv, x.nv_a) * ncomb(Nv, x.nv_b);
    NTf[k + 1] = static_cast<int32_t>(NTf[k] + cf);
    NTo[k + 1] = static_cast<int32_t>(NTo[k] + co);
    NT[k + 1] = static_cast<int32_t>(NT[k] + cn);
    total += cn;
  }
  const int64_t Wn = 2 * No + Na + Nb, Wf = Na + Nb + 4;
  for (int k = 0; k < *nclass; ++k) {
    const ExcitationClass& x = classes[k];
    if (f)
      gci_list(f + Wf * NTf[k], 0, Nf, 0, Na + x.no_a - x.nv_a, Nb + x.no_b - x.nv_b, 0, 0, 0, 0, No, 2 - x.no_a,
               2 - x.no_b, Na + 2, Nb + 2);
    if (of)
      gci_list(of + Wn * NTo[k], No, Nf, 0, Na - x.nv_a, Nb - x.nv_b, x.no_a, x.no_b, 0, 0, 0, 0, 0, No + Na, No + Nb);
    if (full)
      gci_list(full + Wn * NT[k], No, Nf, Nv, Na, Nb, x.no_a, x.no_b, x.nv_a, x.nv_b, 0, 0, 0, No + Na, No + Nb);
  }
  return total;
}

int64_t gsci_conf(int32_t* full, int32_t* of, int32_t* f, int32_t* NT, int32_t* NTo, int32_t* NTf,
                  SpinExcitationClass* classes, int* nclass, int n, int a, int ne, int v, int level) {
  *nclass = level == 0 ? 1 : level == 1 ? 4 : 9;
  NT[0] = NTo[0] = NTf[0] = 0;
  int64_t total = 0;
  for (int k = 0; k < *nclass; ++k) {
    const SpinExcitationClass& x = classes[k] = kN9[k];
    const int64_t cf = ncomb(a, ne + x.no - x.nv), co = cf * ncomb(n, x.no), cn = co * ncomb(v, x.nv);
    NTf[k + 1] = static_cast<int32_t>(NTf[k] + cf);
    NTo[k + 1] = static_cast<int32_t>(NTo[k] + co);
    NT[k + 1] = static_cast<int32_t>(NT[k] + cn);
    total += cn;
  }
  const int64_t Wn = n + ne, Wf = ne + 2;
  for (int k = 0; k < *nclass; ++k) {
    const SpinExcitationClass& x = classes[k];
    if (f) gsci_list(f + Wf * NTf[k], 0, a, 0, 0, ne + x.no - x.nv, 0, n, 2 - x.no, ne + 2);
    if (of) gsci_list(of + Wn * NTo[k], n, a, 0, x.no, ne - x.nv, 0, 0, 0, n + ne);
    if (full) gsci_list(full + Wn * NT[k], n, a, v, x.no, ne, x.nv, 0, 0, n + ne);
  }
  return total;
}

void cicmp(const int32_t* A, const int32_t* B, int32_t* outA, int32_t* outB, int* ndiff, int* sign, int n) {
  *ndiff = compare(A, B, outA, outB, sign, n, n);
}

int cicmpn(const int32_t* A, const int32_t* B, int32_t* outA, int32_t* outB, int* sign, int n) {
  return compare(A, B, outA, outB, sign, n, n);
}

int cicmp2(const int32_t* A, const int32_t* B, int32_t* outA, int32_t* outB, int* sign, int n) {
  return compare(A, B, outA, outB, sign, n, 2);
}

}  // namespace qv
