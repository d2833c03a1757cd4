// The reader of the "$dmdata" section.
//
// Tokens are separated by white space and have at most 64 characters; a
// token beginning with "#" drops the rest of its line. Each line opens with
// its key (exact letters), then its operands:
//   m me N T ndepth K L      first and once: the block for these counts
//   n z zcore lorb norb lmul lsh      the next element (at most N)
//   t z name                 the next type (at most T)
//   aw x3 | ab x2 | ws x2 | wv x2     the global doubles
//   un name x2 | sa Z x2 | ua Z x7 | qa Z x2 | oa Z x4 | ra Z x
//   ea Z c e eu ev d2 w4 [h] o0 oo0 [o01 oo01 o1 oo1 o11 oo11]  (four orbitals: [..])
//   va Z k(1-3) v vs a c | za Z k(0-3) v vs y
//   ob Z1 Z2 a o w [a o w]   second triple when both have four orbitals
//   eb Z1 Z2 f c a o [c a o] second triple when also f != 0
//   qb Z1 Z2 k(1-3) c0 [c1 [c2]] | ub Z1 Z2 x5 | vb Z1 Z2 k(1-3) u ui uj v a o
//   zb name1 name2 k(0-3) c a o | rb Z1 Z2 x
//   k Z name c {z shell prev same next}   a typing pattern (at most K)
// "$end" in any case closes the section; another "$" word is skipped. A
// failing line prints "'key' !" (or the value it refuses) and nothing is
// returned. The limits refused here are those the kernels index fixed
// arrays with: lorb 0-1, lmul 0-3, lsh -1..3, ndepth at most 31, names of
// at most 31 characters; numbers must be finite.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "models/dm/drivers/dm_text.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"

namespace qv {

namespace {

constexpr int kTokenMax = 64;

struct DmReader {
  FILE* f = nullptr;
  int echo = 0;
  DmData* b = nullptr;
  char tok[kTokenMax + 1] = "";
  bool held = false;     // tok is pushed back
  bool at_end = false;   // the file ended
  bool too_long = false;
  bool refused = false;  // the failing line has printed its own reason

  // Next token; false at the end of the file or for an overlong token.
  bool next() {
    if (held) {
      held = false;
      return true;
    }
    for (;;) {
      int c;
      do c = std::fgetc(f);
      while (c != EOF && std::isspace(c));
      if (c == EOF) {
        at_end = true;
        tok[0] = '\0';
        return false;
      }
      if (c == '#') {
        do c = std::fgetc(f);
        while (c != EOF && c != '\n');
        continue;
      }
      int k = 0;
      while (c != EOF && !std::isspace(c)) {
        if (k == kTokenMax) {
          too_long = true;
          tok[k] = '\0';
          return false;
        }
        tok[k++] = static_cast<char>(c);
        c = std::fgetc(f);
      }
      tok[k] = '\0';
      return true;
    }
  }
  void push() { held = true; }

  static bool int_text(const char* w, int* v) {
    if (*w == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long x = std::strtol(w, &end, 10);
    if (*end != '\0' || errno == ERANGE || x < INT_MIN || x > INT_MAX) return false;
    *v = static_cast<int>(x);
    return true;
  }
  bool integer(int* v) { return next() && int_text(tok, v); }
  bool real(double* x) {
    const char* end = nullptr;
    return next() && parse_real(tok, x, &end) && *end == '\0';
  }
  bool reals(double* x, int count) {
    for (int i = 0; i < count; ++i)
      if (!real(x + i)) return false;
    return true;
  }
  // A name of at most 31 characters.
  bool name(char* out) {
    if (!next()) return false;
    if (std::strlen(tok) >= kDmTypeName) {
      std::printf(" $dmdata: type name '%s' longer than %d characters\n", tok, kDmTypeName - 1);
      refused = true;
      return false;
    }
    std::strcpy(out, tok);
    return true;
  }
  // An element by its atomic number.
  int element() {
    int z;
    if (!integer(&z)) return -1;
    return dm_iq(b, z);
  }
  int type() {
    char nm[kDmTypeName];
    if (!name(nm)) return -1;
    return dm_iqs(b, nm, 0);
  }
  bool four(int e) const { return b->n[e].lorb != 0; }
  // An index in lo..hi.
  bool index(int* k, int lo, int hi) { return integer(k) && *k >= lo && *k <= hi; }
};

int dm_i_nq(DmReader& r, DmData* b, int i, int echo) {
  if (i >= b->nelem) return -1;
  int v[6];
  for (int& x : v)
    if (!r.integer(&x)) return -1;
  // The kernels size fixed arrays by these.
  const char* bad = v[2] < 0 || v[2] > 1 ? "lorb" : v[4] < 0 || v[4] > 3 ? "lmul" : v[5] < -1 || v[5] > 3 ? "lsh"
                    : v[3] < 0                                                          ? "norb"
                                                                                        : nullptr;
  if (bad != nullptr) {
    const int val = bad[1] == 'o' ? v[2] : bad[1] == 'm' ? v[4] : bad[1] == 's' ? v[5] : v[3];
    std::printf(" $dmdata: element %d: %s = %d (lorb 0-1, norb >= 0, lmul 0-3, lsh -1..3)\n", v[0], bad, val);
    r.refused = true;
    return -1;
  }
  b->n[i] = DmElement{v[0], v[1], v[2], v[3], v[4], v[5]};
  if (echo) std::printf("n %3d\n", v[0]);
  return 0;
}

int dm_i_ta(DmReader& r, DmData* b, int i, int echo) {
  if (i >= b->ntype) return -1;
  int z;
  char nm[kDmTypeName];
  if (!r.integer(&z) || !r.name(nm)) return -1;
  DmType& t = b->t[i];
  std::memset(t.name, 0, sizeof t.name);
  std::strcpy(t.name, nm);
  t.z = z;
  t.elem = dm_iq(b, z);
  const int len = static_cast<int>(std::strlen(nm));
  if (len > b->nwidth) b->nwidth = len;
  if (echo) std::printf("t %3d %3d %s\n", i + 1, z, nm);
  return 0;
}

int dm_i_un(DmReader& r, DmData* b, int echo) {
  const int t = r.type();
  if (t < 0 || !r.reals(dm_un(b, t), kDmUn)) return -1;
  if (echo) std::printf("un %d %s\n", t + 1, b->t[t].name);
  return 0;
}

// Element lines of a fixed count of reals.
int dm_i_row(DmReader& r, double* (*row)(const DmData*, int), int count, const char* key, int echo) {
  const int e = r.element();
  if (e < 0 || !r.reals(row(r.b, e), count)) return -1;
  if (echo) std::printf("%s %d\n", key, e + 1);
  return 0;
}
int dm_i_da(DmReader& r, DmData*, int echo) { return dm_i_row(r, dm_sa, kDmSa, "sa", echo); }
int dm_i_ua(DmReader& r, DmData*, int echo) { return dm_i_row(r, dm_ua, kDmUa, "ua", echo); }
int dm_i_qa(DmReader& r, DmData*, int echo) { return dm_i_row(r, dm_qa, kDmQa, "qa", echo); }
int dm_i_oa(DmReader& r, DmData*, int echo) { return dm_i_row(r, dm_oa, kDmOa, "oa", echo); }

int dm_i_ra(DmReader& r, DmData* b, int echo) {
  const int e = r.element();
  if (e < 0 || !r.real(b->ra + e)) return -1;
  if (echo) std::printf("ra %d\n", e + 1);
  return 0;
}

int dm_i_ea(DmReader& r, DmData* b, int echo) {
  using namespace dm_slot;
  const int e = r.element();
  int c;
  if (e < 0 || !r.integer(&c)) return -1;
  double v[14] = {};
  double* ea = dm_ea(b, e);
  const int m = r.four(e) ? 8 : 2;
  if (!r.reals(v, 5) || (r.four(e) && !r.real(v + 5)) || !r.reals(v + 6, m)) return -1;
  ea[ea_e] = v[0];
  ea[ea_eu] = v[1];
  ea[ea_ev] = v[2];
  ea[ea_d2] = v[3];
  ea[ea_w4] = v[4];
  ea[ea_h] = v[5];
  for (int k = 0; k < 8; ++k) ea[ea_o0 + k] = v[6 + k];
  dm_ea_code(b, e) = c;
  if (echo) std::printf("ea %d\n", e + 1);
  return 0;
}

int dm_i_va(DmReader& r, DmData* b, int echo) {
  const int e = r.element();
  int k;
  double v[4];
  if (e < 0 || !r.index(&k, 1, 3) || !r.reals(v, 4)) return -1;
  for (int g = 0; g < 4; ++g) dm_va(b, e)[3 * g + k - 1] = v[g];
  if (echo) std::printf("va %d %d\n", e + 1, k);
  return 0;
}

int dm_i_za(DmReader& r, DmData* b, int echo) {
  const int e = r.element();
  int k;
  double v[3];
  if (e < 0 || !r.index(&k, 0, 3) || !r.reals(v, 3)) return -1;
  for (int g = 0; g < 3; ++g) dm_za(b, e)[4 * g + k] = v[g];
  if (echo) std::printf("za %d %d\n", e + 1, k);
  return 0;
}

int dm_i_ob(DmReader& r, DmData* b, int echo) {
  const int i = r.element();
  if (i < 0) return -1;
  const int j = r.element();
  if (j < 0) return -1;
  double* ob = dm_ob(b, i, j);
  const int sets = r.four(i) && r.four(j) ? 2 : 1;
  for (int s = 0; s < sets; ++s)
    for (int q = 0; q < 3; ++q)
      if (!r.real(ob + 2 * q + s)) return -1;
  if (echo) std::printf("ob %d %d\n", i + 1, j + 1);
  return 0;
}

int dm_i_eb(DmReader& r, DmData* b, int echo) {
  const int i = r.element();
  if (i < 0) return -1;
  const int j = r.element();
  int f;
  if (j < 0 || !r.integer(&f)) return -1;
  double* eb = dm_eb(b, i, j);
  const int sets = f != 0 && r.four(i) && r.four(j) ? 2 : 1;
  for (int s = 0; s < sets; ++s)
    for (int q = 0; q < 3; ++q)
      if (!r.real(eb + 2 * q + s)) return -1;
  dm_eb_flag(b, i, j) = f;
  if (echo) std::printf("eb %d %d\n", i + 1, j + 1);
  return 0;
}

int dm_i_qb(DmReader& r, DmData* b, int echo) {
  using namespace dm_slot;
  const int i = r.element();
  if (i < 0) return -1;
  const int j = r.element();
  int k;
  if (j < 0 || !r.index(&k, 1, 3)) return -1;
  double* qb = dm_qb(b, i, j);
  if (!r.real(qb + qb_c0 + k - 1)) return -1;
  if (r.four(i) && r.four(j)) {
    if (!r.real(qb + qb_c1 + k - 1)) return -1;
    if (k > 1 && !r.real(qb + qb_c2 + k - 2)) return -1;
  }
  if (echo) std::printf("qb %d %d\n", i + 1, j + 1);
  return 0;
}

int dm_i_ub(DmReader& r, DmData* b, int echo) {
  const int i = r.element();
  if (i < 0) return -1;
  const int j = r.element();
  if (j < 0 || !r.reals(dm_ub(b, i, j), kDmUb)) return -1;
  if (echo) std::printf("ub %d %d\n", i + 1, j + 1);
  return 0;
}

int dm_i_vb(DmReader& r, DmData* b, int echo) {
  const int i = r.element();
  if (i < 0) return -1;
  const int j = r.element();
  int k;
  double v[6];
  if (j < 0 || !r.index(&k, 1, 3) || !r.reals(v, 6)) return -1;
  for (int g = 0; g < 6; ++g) dm_vb(b, i, j)[3 * g + k - 1] = v[g];
  if (echo) std::printf("vb %d %d %d\n", i + 1, j + 1, k);
  return 0;
}

int dm_i_zb(DmReader& r, DmData* b, int echo) {
  const int s = r.type();
  if (s < 0) return -1;
  const int t = r.type();
  int k;
  double v[3];
  if (t < 0 || !r.index(&k, 0, 3) || !r.reals(v, 3)) return -1;
  for (int g = 0; g < 3; ++g) dm_zb(b, s, t)[4 * g + k] = v[g];
  if (echo) std::printf("zb %d %d %d %s %s\n", s + 1, t + 1, k, b->t[s].name, b->t[t].name);
  return 0;
}

int dm_i_rb(DmReader& r, DmData* b, int echo) {
  const int i = r.element();
  if (i < 0) return -1;
  const int j = r.element();
  if (j < 0 || !r.real(b->rb + dm_pair(i, j))) return -1;
  if (echo) std::printf("rb %d %d\n", i + 1, j + 1);
  return 0;
}

// Typing pattern i; the pool ends K + L ints after its start.
int dm_i_ca(DmReader& r, DmData* b, int i, int) {
  if (i >= b->npat) return -1;
  int z, c;
  char nm[kDmTypeName];
  if (!r.integer(&z) || !r.name(nm) || !r.integer(&c)) return -1;
  const int t = dm_iqs(b, nm, z);
  if (t < 0) return -1;
  TypePattern& p = b->k[i];
  int32_t* pool = reinterpret_cast<int32_t*>(b->k + b->npat);
  int32_t* start = i == 0 ? pool : b->k[i - 1].codes + b->k[i - 1].count + 1;
  // Codes of the earlier patterns (their terminators apart): with this
  // pattern's they must stay within L, so that every pattern keeps room
  // for its terminator.
  const int64_t before = (start - pool) - i;
  auto room = [&](int count) {
    if (before + count <= b->ncode) return true;
    std::printf(" $dmdata: typing pattern %d overflows the %d codes of the 'm' line\n", i + 1, b->ncode);
    r.refused = true;
    return false;
  };
  p.codes = start;
  p.type = t;
  p.count = 1;
  if (!room(1)) return -1;
  start[0] = dm_code(z, 0, 0, 0, c);
  for (;;) {
    int g[5];
    if (!r.next()) {
      if (r.too_long) return -1;
      break;  // the section reader reports the end of the file
    }
    if (!DmReader::int_text(r.tok, g)) {
      r.push();
      break;
    }
    for (int m = 1; m < 5; ++m)
      if (!r.integer(g + m)) return -1;
    if (!room(p.count + 1)) return -1;
    start[p.count++] = dm_code(g[0], g[1], g[2], g[3], g[4]);
  }
  start[p.count] = kDmCodeEnd;
  return 0;
}

// The m line: the block and its settings.
int dm_i_m(DmReader& r, int echo) {
  int v[6];
  for (int& x : v)
    if (!r.integer(&x)) return -1;
  const int me = v[0], N = v[1], T = v[2], depth = v[3], K = v[4], L = v[5];
  if (N < 0 || T < 0 || K < 0 || L < 0 || depth > 31) {
    std::printf(" $dmdata: m %d %d %d %d %d %d: counts must not be negative and ndepth at most 31\n", me, N, T, depth,
                K, L);
    r.refused = true;
    return -1;
  }
  if (dm_psize(N, T, K, L) > INT32_MAX) {
    std::printf(" $dmdata: m %d %d %d %d %d %d: the block would exceed 2 GiB\n", me, N, T, depth, K, L);
    r.refused = true;
    return -1;
  }
  DmData* b = dm_pset(N, T, K, L);
  b->me = me;
  b->ndepth = depth;
  b->nwidth = 0;
  for (int e = 0; e < N; ++e) b->ra[e] = 0;
  for (int p = 0; p < N * (N + 1) / 2; ++p) b->rb[p] = -1;
  r.b = b;
  if (echo) std::printf("me=%d\n", me);
  return 0;
}

// The typing patterns end in the terminator; the pattern entries follow the
// counts, which dm_pmem reads after a copy.
void close_patterns(DmData* b, int read) {
  int32_t* pool = reinterpret_cast<int32_t*>(b->k + b->npat);
  for (int i = read; i < b->npat; ++i) {
    TypePattern& p = b->k[i];
    p.codes = i == 0 ? pool : b->k[i - 1].codes + b->k[i - 1].count + 1;
    p.type = -1;
    p.count = 0;
    p.codes[0] = kDmCodeEnd;
  }
}

}  // namespace

DmData* dm_input(FILE* f, const char* section, int echo) {
  std::rewind(f);
  if (keyword(f, section, 1) == 0) {
    std::printf("'%s' ?\n", section);
    return nullptr;
  }
  DmReader r;
  r.f = f;
  r.echo = echo;
  int ne = 0, nt = 0, nk = 0;
  auto fail = [&r](const char* key) -> DmData* {
    if (!r.refused) std::printf("'%s' !\n", key);
    if (r.b != nullptr) arena_free(r.b);
    return nullptr;
  };
  for (;;) {
    if (!r.next()) {
      if (r.too_long) return fail(r.tok);
      std::printf(" $%s: the file ends before $end\n", section);
      if (r.b != nullptr) arena_free(r.b);
      return nullptr;
    }
    char key[kTokenMax + 1];
    std::strcpy(key, r.tok);
    if (key[0] == '$') {
      char w[kTokenMax + 1];
      int k = 0;
      for (const char* p = key + 1; *p != '\0'; ++p) w[k++] = static_cast<char>(std::tolower(*p));
      w[k] = '\0';
      if (std::strcmp(w, "end") != 0) continue;
      if (r.b == nullptr) return fail(key);
      break;
    }
    if (std::strcmp(key, "m") == 0) {
      if (r.b != nullptr || dm_i_m(r, echo) != 0) return fail(key);
      continue;
    }
    if (r.b == nullptr) return fail(key);
    DmData* b = r.b;
    int rc = -1;
    if (std::strcmp(key, "n") == 0) {
      rc = dm_i_nq(r, b, ne, echo);
      if (rc == 0) ++ne;
    } else if (std::strcmp(key, "t") == 0) {
      rc = dm_i_ta(r, b, nt, echo);
      if (rc == 0) ++nt;
    } else if (std::strcmp(key, "k") == 0) {
      rc = dm_i_ca(r, b, nk, echo);
      if (rc == 0) ++nk;
    } else if (std::strcmp(key, "aw") == 0) {
      rc = r.reals(b->aw, 3) ? 0 : -1;
    } else if (std::strcmp(key, "ab") == 0) {
      rc = r.reals(b->ab, 2) ? 0 : -1;
    } else if (std::strcmp(key, "ws") == 0) {
      rc = r.reals(b->ws, 2) ? 0 : -1;
    } else if (std::strcmp(key, "wv") == 0) {
      rc = r.reals(b->wv, 2) ? 0 : -1;
    } else if (std::strcmp(key, "un") == 0) {
      rc = dm_i_un(r, b, echo);
    } else if (std::strcmp(key, "sa") == 0) {
      rc = dm_i_da(r, b, echo);
    } else if (std::strcmp(key, "ea") == 0) {
      rc = dm_i_ea(r, b, echo);
    } else if (std::strcmp(key, "ua") == 0) {
      rc = dm_i_ua(r, b, echo);
    } else if (std::strcmp(key, "va") == 0) {
      rc = dm_i_va(r, b, echo);
    } else if (std::strcmp(key, "qa") == 0) {
      rc = dm_i_qa(r, b, echo);
    } else if (std::strcmp(key, "za") == 0) {
      rc = dm_i_za(r, b, echo);
    } else if (std::strcmp(key, "oa") == 0) {
      rc = dm_i_oa(r, b, echo);
    } else if (std::strcmp(key, "ob") == 0) {
      rc = dm_i_ob(r, b, echo);
    } else if (std::strcmp(key, "eb") == 0) {
      rc = dm_i_eb(r, b, echo);
    } else if (std::strcmp(key, "qb") == 0) {
      rc = dm_i_qb(r, b, echo);
    } else if (std::strcmp(key, "ub") == 0) {
      rc = dm_i_ub(r, b, echo);
    } else if (std::strcmp(key, "vb") == 0) {
      rc = dm_i_vb(r, b, echo);
    } else if (std::strcmp(key, "zb") == 0) {
      rc = dm_i_zb(r, b, echo);
    } else if (std::strcmp(key, "ra") == 0) {
      rc = dm_i_ra(r, b, echo);
    } else if (std::strcmp(key, "rb") == 0) {
      rc = dm_i_rb(r, b, echo);
    }
    if (rc != 0) return fail(key);
  }
  DmData* b = r.b;
  close_patterns(b, nk);
  if (echo) std::printf("nd=%d\n", b->nd);
  dm_rba(b->rb, b->ra, b->nelem);
  return b;
}

}  // namespace qv
