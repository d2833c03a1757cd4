// The "$bmdata" group.
//
// Words are separated by white space and have at most 64 characters (a longer
// one fails its line rather than being cut); a word beginning with "#" drops
// the rest of its line. Keywords are exact and case-sensitive; "$end" in any
// case ends the group and other "$" words in keyword position are skipped.
//   m me K                   first, once: the block for K elements
//   n Z k1 k2 k3             the next element row
//   c0 x                     smoothing width of the Ec angle
//   ea Z 11 reals            ea[0..6], ea[8..11] (ea[7] stays 0)
//   ac Z 14 | az Z 5 | ua Z 9
//   oa Z 7 reals, then 3 when k1 != 0 else 1    oa[3..9], oa[0..2] or oa[0]
//   ob Z1 Z2 k, 3 triples when both k1 != 0 else 1   (ob[m], ob[3+m], ob[6+m])
//   eb Z1 Z2 3 reals, then for two three-component elements 3 reals, an
//      optional eb[6] and, when it is nonzero, eb[7..11]; else eb[0]
//   ub Z1 Z2 3 | ec Za Zb Zc 7 | ey Z1 Z2 Z3 4 | ez Z1 Z2 Z3 Z4 5
// A line holds exactly its values: the word after it must not be a number.
// Values must be finite.
#include "models/bm/bm_text.hpp"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "models/bm/bm.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kWordMax = 64;

struct Reader {
  FILE* f;
  int echo;
  char word[kWordMax + 1] = "";
  bool pushed = false;
  bool too_long = false;
  BmData* b = nullptr;

  // Next word; false at the end of the file or for an overlong word.
  bool next() {
    if (pushed) {
      pushed = false;
      return !too_long;
    }
    for (;;) {
      int c;
      do c = std::fgetc(f);
      while (c != EOF && std::isspace(c));
      if (c == EOF) {
        word[0] = '\0';
        return false;
      }
      if (c == '#') {
        do c = std::fgetc(f);
        while (c != EOF && c != '\n');
        continue;
      }
      int n = 0;
      too_long = false;
      while (c != EOF && !std::isspace(c)) {
        if (n == kWordMax) {
          too_long = true;
          break;
        }
        word[n++] = static_cast<char>(c);
        c = std::fgetc(f);
      }
      word[n] = '\0';
      if (too_long) {
        while (c != EOF && !std::isspace(c)) c = std::fgetc(f);
        return false;
      }
      return true;
    }
  }
  void push() { pushed = true; }

  static bool real_text(const char* w, double* x) {
    if (*w == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(w, &end);
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    *x = v;
    return true;
  }
  static bool int_text(const char* w, int* k) {
    if (*w == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(w, &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *k = static_cast<int>(v);
    return true;
  }
  bool real(double* x) { return next() && real_text(word, x); }
  bool integer(int* k) { return next() && int_text(word, k); }
  bool reals(double* x, int count) {
    for (int i = 0; i < count; ++i)
      if (!real(x + i)) return false;
    return true;
  }
  // An element named by its atomic number: its index, or -1.
  int element() {
    int Z;
    if (!integer(&Z)) return -1;
    return bm_iq(b, Z);
  }
  // The line is complete: the next word must not be a number.
  bool ends() {
    if (!next()) return !too_long;
    double x;
    if (real_text(word, &x)) return false;
    push();
    return true;
  }
  bool three(int e) const { return bm_nrow(b, e)[1] != 0; }
};

int bm_i_oa(Reader& r) {
  const int e = r.element();
  if (e < 0) return -1;
  double* oa = bm_oa(r.b, e);
  if (!r.reals(oa + 3, 7) || !r.reals(oa, r.three(e) ? 3 : 1) || !r.ends()) return -1;
  if (r.echo) std::printf("oa %d\n", e + 1);
  return 0;
}

int bm_i_ob(Reader& r) {
  const int i = r.element();
  if (i < 0) return -1;
  const int j = r.element();
  int k;
  if (j < 0 || !r.integer(&k)) return -1;
  double* ob = bm_ob(r.b, i, j);
  const int m = r.three(i) && r.three(j) ? 3 : 1;
  for (int c = 0; c < m; ++c)
    if (!r.real(ob + c) || !r.real(ob + 3 + c) || !r.real(ob + 6 + c)) return -1;
  if (!r.ends()) return -1;
  bm_ob_k(r.b, i, j) = k;
  if (r.echo) std::printf("ob %d %d\n", i + 1, j + 1);
  return 0;
}

int bm_i_eb(Reader& r) {
  const int i = r.element();
  if (i < 0) return -1;
  const int j = r.element();
  if (j < 0) return -1;
  double* eb = bm_eb(r.b, i, j);
  if (!r.reals(eb + 3, 3)) return -1;
  if (r.three(i) && r.three(j)) {
    if (!r.reals(eb, 3)) return -1;
    if (!r.next()) {
      if (r.too_long) return -1;
    } else if (!Reader::real_text(r.word, eb + 6)) {
      r.push();
    } else if (eb[6] != 0 && !r.reals(eb + 7, 5)) {
      return -1;
    }
  } else if (!r.real(eb)) {
    return -1;
  }
  if (!r.ends()) return -1;
  if (r.echo) std::printf("eb %d %d\n", i + 1, j + 1);
  return 0;
}

// The element sections with a fixed count.
int bm_i_row(Reader& r, const char* key, double* (*row)(const BmData*, int), int count) {
  const int e = r.element();
  if (e < 0 || !r.reals(row(r.b, e), count) || !r.ends()) return -1;
  if (r.echo) std::printf("%s %d\n", key, e + 1);
  return 0;
}
int bm_i_ua(Reader& r) { return bm_i_row(r, "ua", bm_ua, kBmUa); }
int bm_i_ac(Reader& r) { return bm_i_row(r, "ac", bm_ac, kBmAc); }
int bm_i_az(Reader& r) { return bm_i_row(r, "az", bm_az, kBmAz); }

int bm_i_ea(Reader& r) {
  const int e = r.element();
  if (e < 0) return -1;
  double* ea = bm_ea(r.b, e);
  if (!r.reals(ea, 7) || !r.reals(ea + 8, 4) || !r.ends()) return -1;
  if (r.echo) std::printf("ea %d\n", e + 1);
  return 0;
}

int bm_i_ub(Reader& r) {
  const int i = r.element();
  if (i < 0) return -1;
  const int j = r.element();
  if (j < 0 || !r.reals(bm_ub(r.b, i, j), kBmUb) || !r.ends()) return -1;
  if (r.echo) std::printf("ub %d %d\n", i + 1, j + 1);
  return 0;
}

int bm_i_ec(Reader& r) {
  int e[3];
  for (int& x : e)
    if ((x = r.element()) < 0) return -1;
  if (!r.reals(bm_ec(r.b, e[0], e[1], e[2]), kBmEc) || !r.ends()) return -1;
  if (r.echo) std::printf("ec %d %d\n", e[0] + 1, e[2] + 1);
  return 0;
}

int bm_i_ey(Reader& r) {
  int e[3];
  for (int& x : e)
    if ((x = r.element()) < 0) return -1;
  if (!r.reals(bm_ey(r.b, e[0], e[1], e[2]), kBmEy) || !r.ends()) return -1;
  if (r.echo) std::printf("ey %d %d\n", e[0] + 1, e[2] + 1);
  return 0;
}

int bm_i_ez(Reader& r) {
  int e[4];
  for (int& x : e)
    if ((x = r.element()) < 0) return -1;
  if (!r.reals(bm_ez(r.b, e[0], e[1], e[2], e[3]), 5) || !r.ends()) return -1;
  bm_ez_present(r.b, e[0], e[1], e[2], e[3]) = 1;
  return 0;
}

// "n Z k1 k2 k3" into element e.
int bm_i_nq(Reader& r, int e) {
  if (e >= r.b->K) return -1;
  int v[4];
  for (int& x : v)
    if (!r.integer(&x)) return -1;
  if (!r.ends()) return -1;
  std::memcpy(r.b->n + kBmN * e, v, sizeof v);
  if (r.echo) std::printf("n %3d\n", v[0]);
  return 0;
}

// "m me K": K with a block size that fits the header's 32-bit field.
bool bm_i_m(Reader& r) {
  int me, K;
  if (!r.integer(&me) || !r.integer(&K) || K < 0 || bm_size(K) > INT_MAX || !r.ends()) return false;
  r.b = bm_pset(K);
  r.b->me = me;
  if (r.echo) std::printf("me=%d\n", me);
  return true;
}

int section(Reader& r, const char* key) {
  struct Line {
    const char* key;
    int (*read)(Reader&);
  };
  static constexpr Line lines[] = {{"oa", bm_i_oa}, {"ob", bm_i_ob}, {"ua", bm_i_ua}, {"ea", bm_i_ea},
                                   {"ac", bm_i_ac}, {"az", bm_i_az}, {"eb", bm_i_eb}, {"ub", bm_i_ub},
                                   {"ec", bm_i_ec}, {"ey", bm_i_ey}, {"ez", bm_i_ez}};
  for (const Line& l : lines)
    if (std::strcmp(l.key, key) == 0) return l.read(r);
  return -1;
}

}  // namespace

BmData* bm_input(FILE* f, const char* group, int echo) {
  std::rewind(f);
  if (keyword(f, group, 1) == 0) {
    std::printf("'%s' ?\n", group);
    return nullptr;
  }
  Reader r{f, echo};
  int elements = 0;
  for (;;) {
    if (!r.next()) break;
    if (strcasecmp(r.word, "$end") == 0) {
      if (r.b != nullptr && echo) std::printf("nd=%d\n", r.b->size);
      return r.b;
    }
    if (r.word[0] == '$') continue;
    char key[kWordMax + 1];
    std::memcpy(key, r.word, sizeof key);
    bool ok;
    if (std::strcmp(key, "m") == 0) {
      ok = r.b == nullptr && bm_i_m(r);
    } else if (r.b == nullptr) {
      ok = false;
    } else if (std::strcmp(key, "n") == 0) {
      ok = bm_i_nq(r, elements) == 0;
      elements += ok;
    } else if (std::strcmp(key, "c0") == 0) {
      ok = r.real(&r.b->c0) && r.ends();
    } else {
      ok = section(r, key) == 0;
    }
    if (!ok) break;
  }
  std::printf("'%s' !\n", r.word);
  if (r.b != nullptr) arena_free(r.b);
  return nullptr;
}

// Printed form. A not-a-number value counts as nonzero in the omission tests.
namespace {
bool nonzero(double x) { return !(x == 0); }
int Zof(const BmData* b, int e) { return bm_nrow(b, e)[0]; }
bool three(const BmData* b, int e) { return bm_nrow(b, e)[1] != 0; }
}  // namespace

void bm_p_nq(const BmData* b, int e) {
  const int32_t* n = bm_nrow(b, e);
  std::printf("n %2d %d %d %d\n", n[0], n[1], n[2], n[3]);
}

void bm_p_oa(const BmData* b, int e) {
  const double* oa = bm_oa(b, e);
  std::printf("oa %2d %10.8lf %10.8lf %11.8lf %11.8lf %11.8lf %11.8lf %11.8lf", Zof(b, e), oa[3], oa[4], oa[5], oa[6],
              oa[7], oa[8], oa[9]);
  if (!three(b, e))
    std::printf(" %10.8lf\n", oa[0]);
  else
    std::printf(" %10.8lf %10.8lf %10.8lf\n", oa[0], oa[1], oa[2]);
}

void bm_p_ob(const BmData* b, int i, int j) {
  const double* ob = bm_ob(b, i, j);
  std::printf("ob %2d %2d %d", Zof(b, j), Zof(b, i), bm_ob_k(b, i, j));
  const int m = three(b, i) && three(b, j) ? 3 : 1;
  for (int c = 0; c < m; ++c) std::printf(" %10.8lf %11.8lf %11.8lf", ob[c], ob[3 + c], ob[6 + c]);
  std::printf("\n");
}

void bm_p_ea(const BmData* b, int e) {
  const double* ea = bm_ea(b, e);
  std::printf(
      "ea %2d %14.8lf  %10.8lf %11.8lf %11.8lf\n      %10.8lf %10.8lf %10.8lf %11.8lf %11.8lf %11.8lf %11.8lf\n",
      Zof(b, e), ea[0], ea[1], ea[2], ea[3], ea[4], ea[5], ea[6], ea[8], ea[9], ea[10], ea[11]);
}

void bm_p_eb(const BmData* b, int i, int j) {
  const double* eb = bm_eb(b, i, j);
  std::printf("eb %2d %2d %11.8lf %11.8lf %11.8lf", Zof(b, j), Zof(b, i), eb[3], eb[4], eb[5]);
  if (!(three(b, i) && three(b, j))) {
    std::printf(" %10.8lf\n", eb[0]);
    return;
  }
  std::printf(" %10.8lf %10.8lf %10.8lf", eb[0], eb[1], eb[2]);
  if (nonzero(eb[6]))
    std::printf(" %10.8lf %10.8lf %10.8lf %10.8lf %10.8lf %10.8lf", eb[6], eb[7], eb[8], eb[9], eb[10], eb[11]);
  std::printf("\n");
}

void bm_p_ua(const BmData* b, int e) {
  const double* ua = bm_ua(b, e);
  std::printf("ua %2d %11.8lf %10.8lf %10.8lf %14.12lf %10.8lf %11.8lf %10.8lf %10.8lf %11.8lf\n", Zof(b, e), ua[0],
              ua[1], ua[2], ua[3], ua[4], ua[5], ua[6], ua[7], ua[8]);
}

void bm_p_ub(const BmData* b, int i, int j) {
  const double* ub = bm_ub(b, i, j);
  if (nonzero(ub[0]) || nonzero(ub[1]) || nonzero(ub[2]))
    std::printf("ub %2d %2d %11.8lf %11.8lf %11.8lf\n", Zof(b, j), Zof(b, i), ub[0], ub[1], ub[2]);
}

void bm_p_ac(const BmData* b, int e) {
  const double* ac = bm_ac(b, e);
  std::printf(
      "ac %2d %10.8lf %10.8lf %11.8lf %10.8lf %10.8lf %10.8lf %10.8lf %10.8lf %10.8lf %10.8lf %10.8lf %11.8lf %10.8lf "
      "%10.8lf\n",
      Zof(b, e), ac[0], ac[1], ac[2], ac[3], ac[4], ac[5], ac[6], ac[7], ac[8], ac[9], ac[10], ac[11], ac[12], ac[13]);
}

void bm_p_ec(const BmData* b, int a, int m, int c) {
  const double* ec = bm_ec(b, a, m, c);
  if (nonzero(ec[0]) || nonzero(ec[1]) || nonzero(ec[2]))
    std::printf("ec %2d %2d %2d %10.8lf %11.8lf %11.8lf %10.8lf %10.8lf %10.8lf %10.8lf\n", Zof(b, a), Zof(b, m),
                Zof(b, c), ec[0], ec[1], ec[2], ec[3], ec[4], ec[5], ec[6]);
}

void bm_p_ey(const BmData* b, int i1, int i2, int i3) {
  const double* ey = bm_ey(b, i1, i2, i3);
  if (nonzero(ey[0]))
    std::printf("ey %2d %2d %2d %11.8lf %10.8lf %10.8lf %10.8lf\n", Zof(b, i1), Zof(b, i2), Zof(b, i3), ey[0], ey[1],
                ey[2], ey[3]);
}

void bm_p_az(const BmData* b, int e) {
  const double* az = bm_az(b, e);
  std::printf("az %2d %11.8lf %10.8lf %10.8lf %10.8lf %10.8lf\n", Zof(b, e), az[0], az[1], az[2], az[3], az[4]);
}

void bm_p_ez(const BmData* b, int i1, int i2, int i3, int i4) {
  const double* ez = bm_ez(b, i1, i2, i3, i4);
  if (bm_ez_present(b, i1, i2, i3, i4) != 0 && (nonzero(ez[0]) || nonzero(ez[1]) || nonzero(ez[2]) || nonzero(ez[4])))
    std::printf("ez %2d %2d %2d %2d %11.8lf %11.8lf %11.8lf %10.8lf %11.8lf\n", Zof(b, i1), Zof(b, i2), Zof(b, i3),
                Zof(b, i4), ez[0], ez[1], ez[2], ez[3], ez[4]);
}

void bm_print(const BmData* b, const char* title) {
  const int K = b->K;
  std::printf("%s\nm %d %d\n", title, b->me, K);
  if (K > 0) {
    for (int e = 0; e < K; ++e) bm_p_nq(b, e);
    for (int e = 0; e < K; ++e) bm_p_oa(b, e);
    for (int i = 0; i < K; ++i)
      for (int j = 0; j <= i; ++j) bm_p_ob(b, i, j);
    for (int e = 0; e < K; ++e) bm_p_ea(b, e);
    for (int i = 0; i < K; ++i)
      for (int j = 0; j <= i; ++j) bm_p_eb(b, i, j);
    for (int e = 0; e < K; ++e) bm_p_ua(b, e);
    for (int i = 0; i < K; ++i)
      for (int j = 0; j <= i; ++j) bm_p_ub(b, i, j);
  }
  std::printf("c0 %a\n", b->c0);
  if (K > 0) {
    for (int e = 0; e < K; ++e) bm_p_ac(b, e);
    for (int m = 0; m < K; ++m)
      for (int c = 0; c < K; ++c)
        for (int a = 0; a <= c; ++a) bm_p_ec(b, a, m, c);
    for (int i2 = 0; i2 < K; ++i2)
      for (int i3 = 0; i3 < K; ++i3)
        for (int i1 = 0; i1 <= i3; ++i1) {
          bm_p_ey(b, i1, i2, i3);
          if (i1 < i3) bm_p_ey(b, i3, i2, i1);
        }
    for (int e = 0; e < K; ++e) bm_p_az(b, e);
    for (int i3 = 0; i3 < K; ++i3)
      for (int i2 = 0; i2 <= i3; ++i2)
        for (int i4 = 0; i4 < K; ++i4)
          for (int i1 = 0; i1 < (i2 != i3 ? K : i4 + 1); ++i1) bm_p_ez(b, i1, i2, i3, i4);
  }
  std::printf("$end\n");
  std::fflush(stdout);
}

}  // namespace qv

namespace qv {

// Every process reads the file; the master alone echoes it, since the
// launcher interleaves the processes' output in pieces, not in lines.
void inpbm(const char* library, const char* record, int flag) {
  if (master) std::printf(":%s\n", library);
  const bool standard = library == nullptr || library[0] == '\0';
  FILE* f = standard ? stdin : std::fopen(library, "r");
  if (f == nullptr) stopf("'%s' ?\n", library);
  BmData* b = bm_input(f, "bmdata", flag);
  if (b == nullptr) stop();
  disk_write(record, 0, b, b->size);
  if (master) bm_print(b, "bmdata");
  arena_free(b);
  if (!standard) std::fclose(f);
}

}  // namespace qv
