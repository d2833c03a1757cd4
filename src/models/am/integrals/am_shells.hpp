// The shells of one AM element as the reference integrals take them: the
// occupied or virtual set (one contracted shell per l, l = 0 .. L of the
// set) and the core shells, copied out of the element block of "am_data"
// (layout: am_data.hpp). Every shell of one l shares the element's
// exponents of that l; the coefficients are used as stored.
#pragma once
#include <cstdint>

#include "models/am/integrals/am_data.hpp"

namespace qv::am {

struct Shell {
  int l = 0;
  int n = 0;  // primitives
  double exps[amd::kMaxPrim];
  double coefs[amd::kMaxPrim];
};

// Highest l of a set (set 0 occupied, else virtual); -1 for an empty set.
inline int set_lmax(const unsigned char* el, int set) { return amd::get_i(el, set == 0 ? amd::kL : amd::kLv); }
// Functions of a set, (L + 1)^2.
inline int set_size(const unsigned char* el, int set) {
  const int L = set_lmax(el, set);
  return (L + 1) * (L + 1);
}
inline int prim_count(const unsigned char* el, int l) { return amd::get_i(el, amd::kNprim + 4 * l); }

inline void copy_shell(Shell* s, const unsigned char* el, int l, int64_t coef_at) {
  s->l = l;
  s->n = prim_count(el, l);
  for (int j = 0; j < s->n; ++j) {
    s->exps[j] = amd::get_d(el, amd::kAlpha + 256 * l + 8 * j);
    s->coefs[j] = amd::get_d(el, coef_at + 8 * j);
  }
}
// Shell l of a set.
inline void set_shell(Shell* s, const unsigned char* el, int set, int l) {
  copy_shell(s, el, l, (set == 0 ? amd::kCo : amd::kCv) + 256 * l);
}
// Highest l of the explicit core shells (-1 without core functions).
inline int core_lmax(const unsigned char* el) {
  return amd::get_i(el, amd::kNcoreFn) > 0 ? amd::get_i(el, amd::kLcore) : -1;
}
inline int core_count(const unsigned char* el, int l) { return amd::get_i(el, amd::kNc + 4 * l); }
inline void core_shell(Shell* s, const unsigned char* el, int l, int c) {
  copy_shell(s, el, l, amd::kCc + 1536 * l + 256 * c);
}
inline double core_energy(const unsigned char* el, int l, int c) { return amd::get_d(el, amd::kEc + 48 * l + 8 * c); }

// Places a (2li+1) x (2lj+1) shell block (row fastest) at rows li^2 and
// columns lj^2 of an ni x nj atom block.
inline void put_block(double* out, const double* blk, int li, int lj, int ni) {
  const int di = 2 * li + 1, dj = 2 * lj + 1;
  for (int b = 0; b < dj; ++b)
    for (int a = 0; a < di; ++a) out[li * li + a + int64_t{ni} * (lj * lj + b)] = blk[a + di * b];
}

}  // namespace qv::am
