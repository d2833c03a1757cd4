// The functional-name table: a name of the group "dft" (upper case, with an
// optional suffix of numbers in parentheses) becomes the exchange and
// correlation codes, weights and parameters of the descriptor. Every entry
// is tested in table order; a later match overwrites an earlier one (only the
// rPW86 family uses this: its general entry runs before the specific ones).
// A suffix must be well formed (numbers, commas, blanks, one closing
// parenthesis), and the lengths that forms divide by (range, C6 damping
// length, kappa scale) must be positive; otherwise the name is unknown.
// Tested by tests/dft/xc/functional_names_test.cpp.
#include "dft/xc/functional_names.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dft/xc/functional_codes.hpp"

namespace qv {

namespace {

using F = FunctionalDescriptor;

enum class Match {
  kExact,   // the name alone
  kSuffix,  // the name alone or the name directly followed by "("
  kPrefix,  // every name that begins with the entry's characters
  kRpw86,   // the names of the rPW86 family
};

// Byte offsets of the doubles that a suffix fills.
constexpr int kHf = offsetof(F, hf_frac);
constexpr int kRange = offsetof(F, range);
constexpr int kP1 = offsetof(F, p);
constexpr int c6(int k) { return static_cast<int>(offsetof(F, c6_par)) + 8 * k; }
constexpr int kMaxTargets = 5;

struct NameEntry {
  const char* name;
  Match match;
  bool form;  // false: the entry adds fields to an earlier match only
  int32_t xcode;
  int32_t ccode;
  int32_t level;
  double hf;
  double dft;
  int32_t c6_model[4];       // c6_type, c6_variant, c6_kernel, c6_local
  void (*fields)(F&);        // other fields, before the suffix is read
  const char* suffix;        // scanf format of the whole name
  int targets[kMaxTargets];  // byte offsets of the suffix's numbers
  void (*after)(F&);         // fields that depend on the suffix
};

// Attenuated and long-range PBE forms: range 3 bohr^-1, the PBE kappa 0.804.
void lpbe(F& f) {
  f.range = 3.0;
  f.p[0] = 0.804;
}
// VV10-type C6 parameters C and b.
void vv(F& f) {
  f.c6_par[0] = 0.0093;
  f.c6_par[1] = 5.9;
}
void lpbevv(F& f) {
  lpbe(f);
  vv(f);
}
void lpbevv_a4(F& f) {
  lpbevv(f);
  f.c6_par[3] = 4.0;
}
void lpbevv_a4c(F& f) {
  lpbevv_a4(f);
  f.c6_par[4] = 1.3853985113968192;
}
void lpbevvv(F& f) {
  lpbevv_a4(f);
  f.c6_par[4] = 4.0;
}
void lpbevv1(F& f) {
  lpbe(f);
  f.c6_par[0] = 0.0093;
  f.c6_par[3] = 4.0;
}
void rpw86(F& f) {
  f.pw86[0] = 10.0 / 81.0;
  f.pw86[1] = 17.33;
  f.pw86[2] = 0.1634706085807311;
}
void rpw86_vv1(F& f) {
  f.c6_par[0] = 0.0093;
  f.c6_par[3] = 4.0;
}
void hf6(F& f) {
  f.c6_par[0] = 1.0;
  f.c6_par[1] = 1.0;
  f.c6_par[3] = 1.0;
}
void variant1(F& f) { f.variant = 1; }
void variant2(F& f) { f.variant = 2; }
// PBE0 with p(1) as the exact-exchange share when given, else 1/4.
void pbe0_share(F& f) {
  if (f.p[0] != 0.0) {
    f.hf_frac = f.p[0];
    f.dft_frac = 1.0 - f.p[0];
  }
}
void pbe1_1(F& f) {
  variant1(f);
  pbe0_share(f);
}
void pbe1_2(F& f) {
  variant2(f);
  pbe0_share(f);
}
void dft_rest(F& f) { f.dft_frac = 1.0 - f.hf_frac; }
// Becke 88 parameters p(1), p(2) and the correlation weight p(3); 0.00378 =
// 0.9 x 0.0042 gives 0.72 of the gradient correction at dft_frac 0.8.
void b_1_1(F& f) {
  f.p[0] = 0.0042;
  f.p[1] = 0.0042;
  f.p[2] = 1.0;
}
void b_2_1(F& f) {
  f.p[0] = 0.00378;
  f.p[1] = 0.0042;
  f.p[2] = 1.0;
}
void b_3(F& f) {
  f.p[0] = 0.00378;
  f.p[1] = 0.0042;
  f.p[2] = 0.81;
}
// Parametrised forms: the parameter count from the sizes n.
int32_t product(int64_t a, int64_t b) { return static_cast<int32_t>(a * b); }
void vgga(F& f) {
  f.vgga = 1;
  f.n[4] = 0;
  f.nvgga = product(product(f.n[0], f.n[1]), f.n[2]) + 2;
}
void vgga1(F& f) {
  f.vgga = 1;
  f.n[4] = 1;
  f.nvgga = product(f.n[2], int64_t{product(f.n[0], f.n[1])} + 1) + 2;
}
void vt2(F& f) {
  f.vgga = 1;
  f.n[4] = 2;
  f.nvgga = product(f.n[0], f.n[1]);
}

#define QV_NO_SUFFIX nullptr, {-1, -1, -1, -1, -1}, nullptr

// clang-format off
const NameEntry kNames[] = {
    // Local and plain gradient-corrected names.
    {"HF",       Match::kExact, true, xc::kNoExchange, xc::kNoCorrelation, 0, 1.0, 0.0, {0, 0, 0, 0}, nullptr,
     QV_NO_SUFFIX},
    {"S",        Match::kExact, true, xc::kSlater, xc::kNoCorrelation, 0, 0.0, 1.0, {0, 0, 0, 0}, nullptr,
     QV_NO_SUFFIX},
    {"S_1",      Match::kExact, true, xc::kSlater, xc::kNoCorrelation, 0, 0.0, 1.0, {0, 0, 0, 0}, variant1,
     QV_NO_SUFFIX},
    {"S_2",      Match::kExact, true, xc::kSlater, xc::kNoCorrelation, 0, 0.0, 1.0, {0, 0, 0, 0}, variant2,
     QV_NO_SUFFIX},
    {"LSD",      Match::kExact, true, xc::kSlater, xc::kLsd, 0, 0.0, 1.0, {0, 0, 0, 0}, nullptr, QV_NO_SUFFIX},
    {"VWN",      Match::kExact, true, xc::kSlater, xc::kVwn, 0, 0.0, 1.0, {0, 0, 0, 0}, nullptr, QV_NO_SUFFIX},
    {"VWN5",     Match::kExact, true, xc::kSlater, xc::kVwn5, 0, 0.0, 1.0, {0, 0, 0, 0}, nullptr, QV_NO_SUFFIX},
    {"B",        Match::kExact, true, xc::kBecke88, xc::kNoCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, nullptr,
     QV_NO_SUFFIX},
    {"A",        Match::kExact, true, xc::kAExchange, xc::kNoCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, nullptr,
     QV_NO_SUFFIX},
    {"BLYP",     Match::kExact, true, xc::kBecke88, xc::kLyp, 1, 0.0, 1.0, {0, 0, 0, 0}, nullptr, QV_NO_SUFFIX},
    {"SLYP0",    Match::kExact, true, xc::kSlater, xc::kLypLocal, 0, 0.0, 1.0, {0, 0, 0, 0}, nullptr, QV_NO_SUFFIX},
    {"OLYP",     Match::kExact, true, xc::kOptx, xc::kLyp, 1, 0.0, 1.0, {0, 0, 0, 0}, nullptr, QV_NO_SUFFIX},
    {"PBEX0C",   Match::kExact, true, xc::kPbeExchange, xc::kNoCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, nullptr,
     QV_NO_SUFFIX},
    {"PBE",      Match::kExact, true, xc::kPbeExchange, xc::kPbeCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, nullptr,
     QV_NO_SUFFIX},
    {"PBE_1",    Match::kExact, true, xc::kPbeExchange, xc::kPbeCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, variant1,
     QV_NO_SUFFIX},
    {"PBE_2",    Match::kExact, true, xc::kPbeExchange, xc::kPbeCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, variant2,
     QV_NO_SUFFIX},
    {"MPBE",     Match::kExact, true, xc::kModifiedPbe, xc::kPbeCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, nullptr,
     QV_NO_SUFFIX},
    {"BPBE",     Match::kExact, true, xc::kBeckePbe, xc::kPbeCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, nullptr,
     QV_NO_SUFFIX},
    // The rPW86 family: the general entry first, then what each name adds.
    {"RPW86PBE", Match::kRpw86, true, xc::kRpw86, xc::kPbeCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, rpw86, QV_NO_SUFFIX},
    {"RPW86PBEVV",   Match::kExact,  false, 0, 0, 0, 0, 0, {3, 0, 0, 0}, vv, QV_NO_SUFFIX},
    {"RPW86PBEVV2",  Match::kExact,  false, 0, 0, 0, 0, 0, {2, 0, 0, 0}, vv, QV_NO_SUFFIX},
    {"RPW86PBEVV2A", Match::kSuffix, false, 0, 0, 0, 0, 0, {2, 1, 1, 0}, vv,
     "RPW86PBEVV2A(%lf ,%lf)", {c6(0), c6(1), -1, -1, -1}, nullptr},
    {"RPW86PBEVV1",  Match::kSuffix, false, 0, 0, 0, 0, 0, {1, 0, 0, 1}, rpw86_vv1,
     "RPW86PBEVV1(%lf ,%lf)", {c6(0), c6(3), -1, -1, -1}, nullptr},
    // Hybrid and attenuated names.
    {"PBE1",   Match::kSuffix, true, xc::kPbeAdjusted, xc::kPbeCorrelation, 1, 0.25, 0.75, {0, 0, 0, 0},
     [](F& f) { f.p[0] = 0.804; },
     "PBE1(%lf ,%lf)", {kHf, kP1, -1, -1, -1}, dft_rest},
    {"PBE1_1", Match::kExact, true, xc::kPbeExchange, xc::kPbeCorrelation, 1, 0.25, 0.75, {0, 0, 0, 0}, pbe1_1,
     QV_NO_SUFFIX},
    {"PBE1_2", Match::kExact, true, xc::kPbeExchange, xc::kPbeCorrelation, 1, 0.25, 0.75, {0, 0, 0, 0}, pbe1_2,
     QV_NO_SUFFIX},
    {"AS(",    Match::kPrefix, true, xc::kAttenuatedSlater, xc::kNoCorrelation, 0, 1.0, 1.0, {0, 0, 0, 0},
     [](F& f) { f.range = 3.0; },
     "AS(%lf)", {kRange, -1, -1, -1, -1}, nullptr},
    {"ASPBE",  Match::kSuffix, true, xc::kAttenuatedSlater, xc::kPbeCorrelation, 1, 1.0, 1.0, {0, 0, 0, 0},
     [](F& f) { f.range = 3.0; },
     "ASPBE(%lf)", {kRange, -1, -1, -1, -1}, nullptr},
    {"LPBE",   Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {0, 0, 0, 0}, lpbe,
     "LPBE(%lf)", {kRange, -1, -1, -1, -1}, nullptr},
    {"LRPBE",  Match::kSuffix, true, xc::kLongRangeRpbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {0, 0, 0, 0}, lpbe,
     "LRPBE(%lf)", {kRange, -1, -1, -1, -1}, nullptr},
    {"APBE",   Match::kSuffix, true, xc::kAttenuatedPbeAdjusted, xc::kPbeCorrelation, 1, 1.0, 1.0, {0, 0, 0, 0}, lpbe,
     "APBE(%lf ,%lf)", {kRange, kP1, -1, -1, -1}, nullptr},
    {"A1PBE",  Match::kSuffix, true, xc::kAttenuatedPbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {0, 0, 0, 0}, lpbe,
     "A1PBE(%lf ,%lf)", {kRange, kP1, -1, -1, -1}, nullptr},
    // Names with a C6 dispersion model.
    {"PBEVV",      Match::kSuffix, true, xc::kPbeExchange, xc::kPbeCorrelation, 1, 0.0, 1.0, {3, 0, 0, 0}, vv,
     "PBEVV(%lf ,%lf)", {c6(0), c6(1), -1, -1, -1}, nullptr},
    {"LPBEVV",     Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {3, 0, 0, 0}, lpbevv,
     "LPBEVV(%lf)", {kRange, -1, -1, -1, -1}, nullptr},
    {"LPBEVV2",    Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {2, 0, 0, 0}, lpbevv,
     "LPBEVV2(%lf)", {kRange, -1, -1, -1, -1}, nullptr},
    {"LPBEVV2A",   Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {2, 1, 1, 0}, lpbevv,
     "LPBEVV2A(%lf ,%lf ,%lf)", {kRange, c6(0), c6(1), -1, -1}, nullptr},
    {"LPBEVV2AC",  Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {2, 2, 1, 0}, lpbevv_a4,
     "LPBEVV2AC(%lf ,%lf ,%lf ,%lf)", {c6(3), kRange, c6(0), c6(1), -1}, nullptr},
    {"LPBEVV2A1",  Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {2, 1, 2, 0}, lpbevv,
     "LPBEVV2A1(%lf ,%lf ,%lf)", {kRange, c6(0), c6(1), -1, -1}, nullptr},
    {"LPBEVV2A3",  Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {2, 1, 3, 0}, lpbevv_a4,
     "LPBEVV2A3(%lf ,%lf ,%lf ,%lf)", {c6(3), kRange, c6(0), c6(1), -1}, nullptr},
    {"LPBEVV2A4",  Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {4, 1, 4, 0}, lpbevv_a4,
     "LPBEVV2A4(%lf ,%lf ,%lf ,%lf)", {c6(3), kRange, c6(0), c6(1), -1}, nullptr},
    {"LPBEVVV0",   Match::kExact, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {4, 1, 4, 0}, lpbevv_a4,
     QV_NO_SUFFIX},
    {"LPBEVV2A4C", Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {4, 2, 4, 0}, lpbevv_a4c,
     "LPBEVV2A4C(%lf ,%lf ,%lf ,%lf ,%lf)", {c6(3), c6(4), kRange, c6(0), c6(1)}, nullptr},
    {"LPBEVVV",    Match::kExact, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {4, 2, 4, 0}, lpbevvv,
     QV_NO_SUFFIX},
    {"LPBEVV1",    Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {1, 0, 0, 1}, lpbevv1,
     "LPBEVV1(%lf ,%lf ,%lf)", {kRange, c6(0), c6(3), -1, -1}, nullptr},
    {"LPBEVV2E",   Match::kSuffix, true, xc::kLongRangePbe, xc::kPbeCorrelation, 1, 1.0, 1.0, {2, 1, 8, 0}, lpbevv,
     "LPBEVV2E(%lf ,%lf ,%lf)", {kRange, c6(0), c6(1), -1, -1}, nullptr},
    {"HF6",        Match::kSuffix, true, xc::kNoExchange, xc::kNoCorrelation, 0, 1.0, 0.0, {1, 0, 0, 0}, hf6,
     "HF6(%lf ,%lf ,%lf)", {c6(0), c6(1), c6(3), -1, -1}, nullptr},
    // Exact exchange with fixed weights.
    {"HFLSD",    Match::kExact, true, xc::kNoExchange, xc::kLsd, 0, 1.0, 0.0, {0, 0, 0, 0}, nullptr, QV_NO_SUFFIX},
    {"HFPBE",    Match::kExact, true, xc::kNoExchange, xc::kPbeCorrelation, 1, 1.0, 0.0, {0, 0, 0, 0}, nullptr,
     QV_NO_SUFFIX},
    {"B2PBE",    Match::kExact, true, xc::kBecke88, xc::kPbeScaled, 1, 0.2, 0.8, {0, 0, 0, 0}, b_2_1, QV_NO_SUFFIX},
    {"B3PBE",    Match::kExact, true, xc::kBecke88, xc::kPbeScaled, 1, 0.2, 0.8, {0, 0, 0, 0}, b_3, QV_NO_SUFFIX},
    {"HFLYP",    Match::kExact, true, xc::kNoExchange, xc::kLyp, 1, 1.0, 0.0, {0, 0, 0, 0}, nullptr, QV_NO_SUFFIX},
    {"B1LYP",    Match::kExact, true, xc::kBecke88, xc::kLypVwn, 1, 0.2, 0.8, {0, 0, 0, 0}, b_1_1, QV_NO_SUFFIX},
    {"B2LYP",    Match::kExact, true, xc::kBecke88, xc::kLypVwn, 1, 0.2, 0.8, {0, 0, 0, 0}, b_2_1, QV_NO_SUFFIX},
    {"B3LYP",    Match::kExact, true, xc::kBecke88, xc::kLypVwn, 1, 0.2, 0.8, {0, 0, 0, 0}, b_3, QV_NO_SUFFIX},
    {"B3LYP_PW", Match::kExact, true, xc::kBecke88, xc::kLypLsd, 1, 0.2, 0.8, {0, 0, 0, 0}, b_3, QV_NO_SUFFIX},
    // Parametrised forms (evaluated apart from the point evaluator).
    {"VGGA",   Match::kExact, true, xc::kParametrised, xc::kNoCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, vgga,
     QV_NO_SUFFIX},
    {"VGGA#1", Match::kExact, true, xc::kParametrised, xc::kNoCorrelation, 1, 0.0, 1.0, {0, 0, 0, 0}, vgga1,
     QV_NO_SUFFIX},
    {"VT2",    Match::kExact, true, xc::kParametrised, xc::kNoCorrelation, 2, 0.0, 1.0, {0, 0, 0, 0}, vt2,
     QV_NO_SUFFIX},
};
// clang-format on
#undef QV_NO_SUFFIX

// The forms that the general rPW86 entry covers.
constexpr const char* kRpw86Names[] = {"RPW86PBE", "RPW86PBEVV", "RPW86PBEVV2", "RPW86PBEVV2A", "RPW86PBEVV1"};
constexpr const char* kRpw86Suffixed[] = {"RPW86PBEVV2A(", "RPW86PBEVV1("};

bool begins(const char* name, const char* head) { return std::strncmp(name, head, std::strlen(head)) == 0; }

bool matches(const NameEntry& e, const char* name) {
  switch (e.match) {
    case Match::kExact:
      return std::strcmp(name, e.name) == 0;
    case Match::kSuffix: {
      const size_t n = std::strlen(e.name);
      return std::strncmp(name, e.name, n) == 0 && (name[n] == '\0' || name[n] == '(');
    }
    case Match::kPrefix:
      return begins(name, e.name);
    case Match::kRpw86:
      for (const char* w : kRpw86Names)
        if (std::strcmp(name, w) == 0) return true;
      for (const char* w : kRpw86Suffixed)
        if (begins(name, w)) return true;
      return false;
  }
  return false;
}

int target_count(const NameEntry& e) {
  int n = 0;
  while (n < kMaxTargets && e.targets[n] >= 0) ++n;
  return n;
}

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// The text after the opening parenthesis: numbers separated by commas,
// blanks anywhere between them, an optional closing parenthesis at the end,
// and no more numbers than the entry reads. A number is what strtod reads
// from digits, sign, point and exponent only (no names such as "inf"), and
// finite in double precision (no "1e400", no "1e-320": strtod's ERANGE).
bool suffix_well_formed(const char* p, int targets) {
  p = skip_blanks(p);
  if (*p == '\0') return true;
  if (*p == ')') return *skip_blanks(p + 1) == '\0';
  for (int count = 1;; ++count) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    if (end == p || count > targets || errno == ERANGE || !std::isfinite(v)) return false;
    for (const char* c = p; c < end; ++c)
      if (std::strchr("0123456789+-.eE", *c) == nullptr) return false;
    p = skip_blanks(end);
    if (*p == ',') {
      p = skip_blanks(p + 1);
      continue;
    }
    if (*p == ')') p = skip_blanks(p + 1);
    return *p == '\0';
  }
}

// The suffix of a matching name, if it has one, is well formed.
bool suffix_ok(const NameEntry& e, const char* name) {
  if (e.suffix == nullptr) return true;
  const char* open = std::strchr(name, '(');
  if (open == nullptr) return true;
  return suffix_well_formed(open + 1, target_count(e));
}

// Every number of a well-formed suffix is read; those it lacks keep the defaults.
void read_suffix(F& f, const NameEntry& e, const char* name) {
  double* t[kMaxTargets];
  double unused = 0.0;
  for (int k = 0; k < kMaxTargets; ++k)
    t[k] = e.targets[k] < 0 ? &unused : reinterpret_cast<double*>(reinterpret_cast<char*>(&f) + e.targets[k]);
  std::sscanf(name, e.suffix, t[0], t[1], t[2], t[3], t[4]);
}

// Lengths that the forms and the C6 models divide by: the range of
// attenuated Slater and of the closed-form attenuated PBE, the damping
// length of C6 models 1 and 4 and of model 2's fallback kernel, the centre of
// the capped ratio, and the kappa scale b of models 2 to 4.
bool lengths_ok(const F& f) {
  if ((f.xcode == xc::kAttenuatedSlater || f.xcode == xc::kAttenuatedPbe) && !(f.range > 0.0)) return false;
  if (f.c6_type == 0) return true;
  const int k = f.c6_kernel;
  const bool fallback = f.c6_type == 2 && k != 0 && k != 1 && k != 2 && k != 8;
  const bool capped = (f.c6_type == 2 || f.c6_type == 4) && f.c6_variant >= 2;
  if ((f.c6_type == 1 || f.c6_type == 4 || fallback || capped) && !(f.c6_par[3] > 0.0)) return false;
  if (f.c6_type >= 2 && !(f.c6_par[1] > 0.0)) return false;
  return true;
}

void apply(F& f, const NameEntry& e, const char* name) {
  if (e.form) {
    f.xcode = e.xcode;
    f.ccode = e.ccode;
    f.level = e.level;
    f.hf_frac = e.hf;
    f.dft_frac = e.dft;
  }
  f.c6_type = e.c6_model[0];
  f.c6_variant = e.c6_model[1];
  f.c6_kernel = e.c6_model[2];
  f.c6_local = e.c6_model[3];
  if (e.fields != nullptr) e.fields(f);
  if (e.suffix != nullptr) read_suffix(f, e, name);
  if (e.after != nullptr) e.after(f);
}

}  // namespace

int32_t xcname(FunctionalDescriptor* f, const char* name) {
  f->hf_frac = 0.0;
  f->dft_frac = 1.0;
  f->range = 0.0;
  f->c6_type = 0;
  f->c6_variant = 0;
  f->c6_kernel = 0;
  f->c6_local = 0;
  f->reserved1 = 0;
  f->level = -1;
  f->vgga = 0;
  f->variant = 0;
  bool well_formed = true;
  for (const NameEntry& e : kNames) {
    if (!matches(e, name)) continue;
    if (!suffix_ok(e, name)) {
      well_formed = false;
      continue;
    }
    apply(*f, e, name);
  }
  if (!well_formed || !lengths_ok(*f)) f->level = -1;
  return f->level == -1 ? -1 : 0;
}

const char* xcname_list() {
  static std::string list;
  if (list.empty()) {
    for (const NameEntry& e : kNames) {
      std::string name = e.name;
      if (e.match == Match::kPrefix)
        name += "...)";
      else if (e.suffix != nullptr)
        name += "(...)";
      if ((", " + list + ", ").find(", " + name + ", ") == std::string::npos) list += (list.empty() ? "" : ", ") + name;
    }
  }
  return list.c_str();
}

const char* xcname_alias(const char* name) {
  // The hybrid of PBE with a quarter of exact exchange goes by both names.
  const char* const kAliases[][2] = {{"PBE0", "PBE1"}, {"PBEH", "PBE1"}};
  for (const auto& a : kAliases) {
    const std::size_t n = std::strlen(a[0]);
    if (std::strncmp(name, a[0], n) == 0 && (name[n] == '\0' || name[n] == '(')) return a[1];
  }
  return nullptr;
}

}  // namespace qv
