// The virtual strings of a class: their kind, their number and the
// configurations of one o+f configuration, made by writing each string into
// the particle pads at the ends of its alpha and beta lists, in string order
// (kind 3: pair a < c, index c(c-1)/2 + a; kind 4: b Nv + a, beta outer).
#pragma once
#include <cstdint>

#include "correlation/configuration_ci/configuration_lists.hpp"

namespace qv {

// kind = nv_b + (nv_a + nv_b)(nv_a + nv_b + 1)/2: 0 none, 1 alpha, 2 beta, 3 alpha pair, 4 alpha and beta, 5 beta pair.
constexpr int gci_kind(const ExcitationClass& x) { return x.nv_b + (x.nv_a + x.nv_b) * (x.nv_a + x.nv_b + 1) / 2; }
// Strings of a kind over Nv virtual orbitals.
constexpr int64_t gci_strings(int kind, int64_t Nv) {
  return kind == 0 ? 1 : kind <= 2 ? Nv : kind == 4 ? Nv * Nv : Nv * (Nv - 1) / 2;
}

// Calls visit() once per virtual string of the kind, in string order, with the
// strings written into conf (alpha list of La entries, then the beta list):
// orbitals nov .. nov+Nv-1. A kind outside 0 .. 5 returns false.
template <class Visit>
bool gci_each_string(int32_t* conf, int La, int Lb, int kind, int nov, int Nv, Visit visit) {
  int32_t* const a = conf + La;  // one past the alpha list
  int32_t* const b = conf + La + Lb;
  const int end = nov + Nv;
  switch (kind) {
    case 0:
      visit();
      return true;
    case 1:
      for (int p = nov; p < end; ++p) a[-1] = p, visit();
      return true;
    case 2:
      for (int p = nov; p < end; ++p) b[-1] = p, visit();
      return true;
    case 3:
      for (int c = nov + 1; c < end; ++c)
        for (int p = nov; p < c; ++p) a[-2] = p, a[-1] = c, visit();
      return true;
    case 4:
      for (int q = nov; q < end; ++q)
        for (int p = nov; p < end; ++p) a[-1] = p, b[-1] = q, visit();
      return true;
    case 5:
      for (int c = nov + 1; c < end; ++c)
        for (int q = nov; q < c; ++q) b[-2] = q, b[-1] = c, visit();
      return true;
    default:
      return false;
  }
}

}  // namespace qv
