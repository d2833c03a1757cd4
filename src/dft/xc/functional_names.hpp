// The exchange-correlation functional descriptor (record "functional") and
// the table that turns a functional name into its fields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dft/xc/records.hpp"

namespace qv {

inline constexpr double kRhoFloor = 8.881784197001252e-16;  // 2^-50: damped density at vanishing density

// 480 bytes, no pointers: stored, broadcast and copied as plain bytes.
// Exchange codes: 0 none, 1 Slater, 2 PBE, 4 mPBE, 5 rPW86, 8 Becke 88 with
// p(1), p(2), 9 B1, 10 OPTX, 12 PBE with p, 13 A, 16 attenuated Slater, 17
// attenuated PBE with p, 18 attenuated PBE, 32 and 33 the two long-range PBE
// forms, 128 parametrised forms. Correlation codes: 0 none, 1 LSD, 2 VWN3,
// 3 PBE, 4 LYP, 5 p(3) PBE, 6 p(3) LYP + (1 - p(3)) VWN3, 7 p(3) LYP +
// (1 - p(3)) LSD, 8 VWN5, 9 LYP0.
struct FunctionalDescriptor {
  double hf_frac;   // exact exchange added by the SCF
  double dft_frac;  // factor on the DFT exchange and its derivatives
  double range;     // attenuation parameter of codes 16, 17, 18, 32, 33
  double pw86[3];   // a, b, c of the rPW86 enhancement factor
  double reserved0[5];
  double c6_par[5];    // C, b, spare, two model parameters of the C6 model
  double p[32];        // form parameters p(1) .. p(32), input key "p"
  double zero[2];      // small-density damping thresholds, input key "zero"
  double rho_floor;    // kRhoFloor
  int32_t xcode;       // exchange code
  int32_t ccode;       // correlation code
  int32_t c6_type;     // C6 model, 0 none, 1 to 4
  int32_t c6_variant;  // local-response variant
  int32_t c6_kernel;   // pair-kernel variant
  int32_t c6_local;    // 1: VV1 local term, else the VV10 beta term
  int32_t reserved1;
  int32_t level;    // -1 unknown name, 0 local, 1 gradients (2 "VT2")
  int32_t vgga;     // 1: parametrised form, evaluated apart from GGA
  int32_t variant;  // 1 or 2 for the "_1" and "_2" names
  int32_t n[5];     // sizes of the parametrised form, input key "n"
  int32_t reserved2;
  int32_t nvgga;  // parameters of the parametrised form
  int32_t reserved3;
};
static_assert(sizeof(FunctionalDescriptor) == 480);
static_assert(offsetof(FunctionalDescriptor, c6_par) == 88 && offsetof(FunctionalDescriptor, p) == 128);
static_assert(offsetof(FunctionalDescriptor, zero) == 384 && offsetof(FunctionalDescriptor, xcode) == 408);
static_assert(offsetof(FunctionalDescriptor, level) == 436 && offsetof(FunctionalDescriptor, n) == 448);
static_assert(offsetof(FunctionalDescriptor, nvgga) == 472);

// Sets the fields of the upper-case name (with its optional "(a, b, ...)"
// suffix) in a descriptor whose p, n, zero and rho_floor are already filled.
// Returns 0, or -1 for an unknown name (level then -1): also for a suffix
// with anything but numbers, commas, blanks and a closing parenthesis or
// with more numbers than the name reads, and for a range, C6 damping length
// or kappa scale that is not positive where a form divides by it. Neither
// prints nor stops.
int32_t xcname(FunctionalDescriptor* f, const char* name);
// The names of the table, comma-separated ("NAME(...)" where a name takes
// numbers in parentheses), for the line that refuses an unknown one.
const char* xcname_list();
// The table's name for a common other name of one of its functionals
// ("PBE0" is "PBE1"), or null.
const char* xcname_alias(const char* name);

}  // namespace qv
