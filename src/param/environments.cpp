// Atom environments for the statistics of atom types: what is bonded (pair
// radii against distances), how far (layers of a breadth-first walk within K
// bonds) and a canonical order in which equal environments compare equal.
#include "param/environments.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "numlib/numerics/sorting.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

// Turns bond radii and coordinates into signatures that let two atoms' surroundings be compared.
// The radii table decides which atoms are bonded, the bond matrix decides which atoms lie within K
// bonds of a centre, and a breadth-first walk over those members yields one record per member plus
// a terminator. Sorting the records, with the atomic numbers and bonds permuted alike, gives the
// order in which whole signatures are compared. The steps build on each other: radii, bond matrix,
// neighbourhood, records, sorting, comparison. The caller owns every array, and the record array
// needs m + 1 places.
int abt_rab_r(FILE* in, double* ra, double* rb, int* K, int n) {
  for (int z = 0; z < n; ++z) ra[z] = -1;
  for (int k = 0; k < n * (n + 1) / 2; ++k) rb[k] = -1;
  std::rewind(in);
  if (keyword(in, "rb", 1) == 0) return -2;
  std::string text;
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, got);
  const char* p = text.c_str();
  int most = -1;
  auto zcheck = [&](int z) {
    if (z < 0 || z >= n) stopf(" $rb: atomic number %d outside 0..%d\n", z, n - 1);
    most = std::max(most, z);
  };
  for (;;) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '$' || *p == '\0') break;
    int z1, z2, used = 0;
    double r;
    if (std::sscanf(p, "m%d%n", K, &used) == 1) {
    } else if (std::sscanf(p, "a%d%lf%n", &z1, &r, &used) == 2) {
      zcheck(z1);
      ra[z1] = r;
    } else if (std::sscanf(p, "b%d%d%lf%n", &z1, &z2, &r, &used) == 3) {
      zcheck(z1);
      zcheck(z2);
      abt_rb(rb, z1, z2) = r;
    } else {
      break;
    }
    p += used;
  }
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      double& v = abt_rb(rb, a, b);
      // Runs after the whole group is read, so the order of the a and b entries does not matter. A
      // pair given as 0 is kept and switches that bond off, while a negative one counts as unset.
      // Radii 1.4 and 0.6 without a pair entry give 1.0.
      if (v < 0) v = ra[a] >= 0 && ra[b] >= 0 ? 0.5 * (ra[a] + ra[b]) : 0;
    }
  return most;
}

void abt_rab_p(const double* ra, const double* rb, int n) {
  for (int z = 0; z < n; ++z)
    if (ra[z] >= 0) std::printf("ra %3d %10.7lf\n", z, ra[z]);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      const double v = rb[a * (a + 1) / 2 + b];
      const bool both = ra[a] >= 0 && ra[b] >= 0;
      // With both element radii present, a pair is printed only if it departs from their mean;
      // without both, the default is 0, so a positive value is printed.
      if ((both && std::fabs(v - 0.5 * (ra[a] + ra[b])) >= 9.5367431640625e-7) || (!both && v > 0))
        std::printf("rb %3d %3d %10.7lf\n", b, a, v);
    }
}

void abt_br(int32_t* bond, const int32_t* Z, const double* xyz, const double* rb, int n) {
  std::memset(bond, 0, sizeof(int32_t) * n * n);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int zi = std::abs(Z[i]), zj = std::abs(Z[j]);
      // The pair table ends at kEnvZ - 1; a larger number would index past it, so such atoms stay
      // unbonded.
      if (zi >= kEnvZ || zj >= kEnvZ) continue;
      const double r = rb[zi >= zj ? zi * (zi + 1) / 2 + zj : zj * (zj + 1) / 2 + zi];
      const double dx = xyz[3 * i] - xyz[3 * j], dy = xyz[3 * i + 1] - xyz[3 * j + 1], dz = xyz[3 * i + 2] - xyz[3 * j + 2];
      // The comparison is strict and needs a positive radius, so a pair with radius 0 is not
      // bonded even at zero distance. Both halves are set, and the diagonal stays 0.
      if (r > 0 && r > std::sqrt(dx * dx + dy * dy + dz * dz)) bond[i * n + j] = bond[j * n + i] = 1;
    }
}

int abt_bn(int32_t* memberZ, const int32_t* Z, int32_t* sub, const int32_t* bond, int c, int n, int K) {
  std::vector<char> reach(n, 0), next;
  reach[c] = 1;
  for (int k = 0; k < K; ++k) {
    // New atoms go into a copy, so one pass extends the reach by exactly one bond; K = 0 leaves
    // the centre alone.
    next = reach;
    for (int p = 0; p < n; ++p)
      if (reach[p] != 0)
        for (int q = 0; q < n; ++q)
          if (bond[p * n + q] != 0) next[q] = 1;
    reach.swap(next);
  }
  std::vector<int> members = {c};
  for (int a = 0; a < n; ++a)
    if (reach[a] != 0 && a != c) members.push_back(a);
  const int m = static_cast<int>(members.size());
  // With sub null only the size is returned and memberZ is untouched, so a caller can ask for m
  // first and allocate m and m x m entries.
  if (sub != nullptr)
    for (int l = 0; l < m; ++l) {
      memberZ[l] = Z[members[l]];
      for (int k = 0; k < m; ++k) sub[l * m + k] = bond[members[l] * n + members[k]];
    }
  return m;
}

void abt_ca(EnvRecord* records, const int32_t* memberZ, const int32_t* sub, int m) {
  for (int l = 0; l < m; ++l) records[l] = {l == 0 ? 0 : -1, memberZ[l], 0, 0, 0};
  records[m] = {-1, -1, -1, -1, -1};
  for (int i = 0;; ++i) {
    bool grew = false;
    for (int r = 0; r < m; ++r) {
      if (records[r].layer != i) continue;
      for (int s = 0; s < m; ++s) {
        if (sub[r * m + s] == 0) continue;
        // Tested before the layer i - 1, because for i = 0 that value is also -1, the mark of an
        // unreached member.
        if (records[s].layer == -1) {
          records[s].layer = i + 1;
          grew = true;
        } else if (records[s].layer == i - 1) {
          // A bond between layers is counted here for both ends, once, when its outer end is
          // visited. For water around O, the records become (0,8,0,0,2) and twice (1,1,1,0,0).
          ++records[r].prev;
          ++records[s].next;
        } else if (records[s].layer == i) {
          ++records[r].same;
        }
      }
    }
    if (!grew) break;
  }
}

int abt_cmp(const void* a, const void* b) {
  // Reads the record as five consecutive integers, so the field order in EnvRecord is the sort
  // priority; with layer first, the centre stays in front.
  const int32_t* x = &static_cast<const EnvRecord*>(a)->layer;
  const int32_t* y = &static_cast<const EnvRecord*>(b)->layer;
  for (int k = 0; k < 5; ++k)
    if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  return 0;
}

void abt_oa(EnvRecord* records, int32_t* memberZ, int32_t* sub, int m) {
  std::vector<int32_t> idx(m), tmp(m);
  for (int l = 0; l < m; ++l) idx[l] = l;
  icsort(records, idx.data(), tmp.data(), abt_cmp, sizeof(EnvRecord), m);
  // Copies are needed because the loop overwrites the arrays while it still reads old positions.
  // The terminator at index m is not moved.
  std::vector<EnvRecord> r(records, records + m);
  std::vector<int32_t> z(memberZ, memberZ + m), s(sub, sub + static_cast<size_t>(m) * m);
  for (int l = 0; l < m; ++l) {
    records[l] = r[idx[l]];
    memberZ[l] = z[idx[l]];
    for (int k = 0; k < m; ++k) sub[l * m + k] = s[static_cast<size_t>(idx[l]) * m + idx[k]];
  }
}

int abt_cmpn(const void* pa, const void* pb) {
  const EnvRecord* a = *static_cast<const EnvRecord* const*>(pa);
  const EnvRecord* b = *static_cast<const EnvRecord* const*>(pb);
  for (;; ++a, ++b) {
    // The terminator's layer -1 is below every real layer, so a signature that is a prefix of
    // another sorts first, and neither is read past its end.
    const int c = abt_cmp(a, b);
    if (c != 0) return c;
    if (a->layer == -1 && a->z == -1) return 0;
  }
}

void abt_pab(const int32_t* memberZ, const int32_t* sub, int m) {
  if (m > 0) std::printf(" %2d", memberZ[0]);
  for (int l = 1; l < m; ++l) {
    std::printf(" %2d", memberZ[l]);
    char sep = ':';
    for (int j = 0; j < l; ++j)
      if (sub[l * m + j] != 0) {
        std::printf("%c%d", sep, j + 1);
        sep = ',';
      }
  }
  std::printf("\n");
}

}  // namespace qv
