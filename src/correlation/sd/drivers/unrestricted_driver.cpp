// usd_Energy: one call per energy evaluation, on every process alike. The
// records are created in one block and freed in exact reverse order (the
// store frees only its newest record); the transformation, to the
// four-virtual integrals with "v4" set (and for MP3 and CISD), else to
// three virtual indices with the ladder through the AO basis; then the
// method and, for the words with fourth-order parts, the singles and
// triples corrections; for the words with a density the multipliers, the
// density and the closing phase (the back-transformation with the orbital
// Lagrangians, the AO-ladder terms, the orbital response, for a gradient the
// AO two-particle density), as the closed-shell driver does.
//
// Tests: the decks tests/decks/correlation/usd_* (triplet CH2 against psi4,
// water with "restrict=0" against the restricted words, 1 and 2 processes,
// the OH radical's CCSD, CCSD(T) and MP3 gradients against psi4) and
// tests/decks/correlation/usd_gradient_differences.py (gradients against central
// differences of the energy).
#include "correlation/sd/drivers/unrestricted_driver.hpp"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "correlation/sd/ao/ao.hpp"
#include "correlation/sd/densities/densities.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/unrestricted_methods.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/spin_records.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/transform/unrestricted_transform.hpp"
#include "correlation/sd/triples/triples.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using sd_rec::SdName;
using sd_rec::spin_name;

// The method an unrestricted word runs.
enum class UsdMethod { none, mp3, cid, ccd, cisd, ccsd };

// What each unrestricted word asks of the driver; a word of no row takes
// the first row's defaults.
struct UsdWord {
  const char* word;
  UsdMethod method = UsdMethod::none;
  bool density = true;   // leaves its relaxed density
  bool singles = false;  // densities (not integrals) in the vooo and vvvo blocks
  bool triples = false;  // its densities in group P
  bool stored = false;   // the four-virtual integrals stored even without "v4"
  bool fourth = false;   // a fourth-order step on the converged amplitudes; the oo, vv diagonals only
  bool triples_connected = true;  // the triples over A = T - t t (else over T)
  bool triples_singles = false;   // the triples' singles part beside their doubles part
};

using M = UsdMethod;
constexpr UsdWord kUsdWords[] = {
    {.word = "", .density = false},
    {.word = "MP3", .method = M::mp3, .stored = true},
    {.word = "CID", .method = M::cid},
    {.word = "CISD", .method = M::cisd, .singles = true, .stored = true},
    {.word = "CCD", .method = M::ccd},
    {.word = "CCD4S", .method = M::ccd, .singles = true, .fourth = true},
    {.word = "CCD4ST", .method = M::ccd, .singles = true, .triples = true, .fourth = true},
    {.word = "CCSD", .method = M::ccsd, .singles = true},
    {.word = "CCSD4T", .method = M::ccsd, .singles = true, .triples = true, .fourth = true, .triples_singles = true},
    {.word = "CCSD4T#1", .method = M::ccsd, .singles = true, .triples = true, .fourth = true,
     .triples_connected = false},
    {.word = "CCSD4T#2", .method = M::ccsd, .singles = true, .triples = true, .fourth = true},
};

// Every word has its method.
constexpr bool rows_complete() {
  for (const UsdWord& r : kUsdWords)
    if ((r.word[0] == '\0') != (r.method == M::none)) return false;
  return true;
}
static_assert(rows_complete(), "an unrestricted word row without its method");

const UsdWord& usd_word(const char* w) {
  for (const UsdWord& r : kUsdWords)
    if (std::strcmp(w, r.word) == 0) return r;
  return kUsdWords[0];
}

bool leaves_density(const char* w) { return usd_word(w).density; }

struct Shape {
  const char* record;
  sd_rec::Spin spin;
  int rows, cols, m, Ns;
  int K = 1;
};

// The records of the call in creation order: group V (the four-virtual
// integrals) when they are stored, else group L (the AO pair records of
// the ladder; with a density those of the multipliers too); with a density
// the multipliers, the density blocks and the work of the orbital response,
// for the triples words group P last.
std::vector<Shape> record_list(bool stored, bool density, bool group_p, int N, int Nc, int oa, int ob, int va, int vb) {
  std::vector<Shape> r = {{sd_rec::kFno, "a", N, oa, 0, 0},       {sd_rec::kFno, "b", N, ob, 0, 0},
                          {sd_rec::kFnv, "a", N, va, 0, 0},       {sd_rec::kFnv, "b", N, vb, 0, 0},
                          {sd_rec::kFoo, "a", oa, oa, 0, 0},      {sd_rec::kFoo, "b", ob, ob, 0, 0},
                          {sd_rec::kFvo, "a", va, oa, 0, 0},      {sd_rec::kFvo, "b", vb, ob, 0, 0},
                          {sd_rec::kFvv, "a", va, va, 0, 0},      {sd_rec::kFvv, "b", vb, vb, 0, 0},
                          {sd_rec::kEo, "a", 1, oa, 0, 0},        {sd_rec::kEo, "b", 1, ob, 0, 0},
                          {sd_rec::kEv, "a", 1, va, 0, 0},        {sd_rec::kEv, "b", 1, vb, 0, 0},
                          {sd_rec::kRnnno, "a", N, -1, N, oa},    {sd_rec::kRnnno, "b", N, -1, N, ob},
                          {sd_rec::kRnono, "a", N, -1, oa, oa},   {sd_rec::kRnono, "b", N, -1, ob, ob},
                          {sd_rec::kRnvno, "a", N, -1, va, oa},   {sd_rec::kRnvno, "b", N, -1, vb, ob},
                          {sd_rec::kRnooo, "aa", N, oa, oa, oa},  {sd_rec::kRnooo, "bb", N, ob, ob, ob},
                          {sd_rec::kRnooo, "ab", N, ob, oa, ob},  {sd_rec::kRnooo, "ba", N, oa, ob, oa},
                          {sd_rec::kRnvoo, "aa", N, va, oa, oa},  {sd_rec::kRnvoo, "bb", N, vb, ob, ob},
                          {sd_rec::kRnvoo, "ab", N, vb, oa, ob},  {sd_rec::kRnovo, "aa", N, va, oa, oa},
                          {sd_rec::kRnovo, "bb", N, vb, ob, ob},  {sd_rec::kRnovo, "ab", N, va, ob, ob},
                          {sd_rec::kRnovo, "ba", N, vb, oa, oa},  {sd_rec::kRnvvo, "aa", N, va, va, oa},
                          {sd_rec::kRnvvo, "bb", N, vb, vb, ob},  {sd_rec::kRnvvo, "ab", N, vb, va, ob},
                          {sd_rec::kRnvvo, "ba", N, va, vb, oa},  {sd_rec::kRoooo, "aa", oa, oa, oa, oa},
                          {sd_rec::kRoooo, "bb", ob, ob, ob, ob}, {sd_rec::kRoooo, "ab", oa, ob, oa, ob},
                          {sd_rec::kRvooo, "aa", va, oa, oa, oa}, {sd_rec::kRvooo, "bb", vb, ob, ob, ob},
                          {sd_rec::kRvooo, "ab", va, ob, oa, ob}, {sd_rec::kRvooo, "ba", vb, oa, ob, oa},
                          {sd_rec::kRvvoo, "aa", va, va, oa, oa}, {sd_rec::kRvvoo, "bb", vb, vb, ob, ob},
                          {sd_rec::kRvvoo, "ab", va, vb, oa, ob}, {sd_rec::kRvvoo, "ba", vb, va, ob, oa},
                          {sd_rec::kRvovo, "aa", va, va, oa, oa}, {sd_rec::kRvovo, "bb", vb, vb, ob, ob},
                          {sd_rec::kRvovo, "ab", va, va, ob, ob}, {sd_rec::kRvovo, "ba", vb, vb, oa, oa},
                          {sd_rec::kRvvvo, "aa", va, va, va, oa}, {sd_rec::kRvvvo, "bb", vb, vb, vb, ob},
                          {sd_rec::kRvvvo, "ab", va, vb, va, ob}, {sd_rec::kRvvvo, "ba", vb, va, vb, oa}};
  if (stored)
    for (const Shape& x : {Shape{sd_rec::kRnnnv, "a", N, -1, N, va}, Shape{sd_rec::kRnnnv, "b", N, -1, N, vb},
                           Shape{sd_rec::kRnvnv, "a", N, -1, va, va}, Shape{sd_rec::kRnvnv, "b", N, -1, vb, vb},
                           Shape{sd_rec::kRnvvv, "aa", N, va, va, va}, Shape{sd_rec::kRnvvv, "bb", N, vb, vb, vb},
                           Shape{sd_rec::kRnvvv, "ab", N, vb, va, vb}, Shape{sd_rec::kRvvvv, "aa", va, va, va, va},
                           Shape{sd_rec::kRvvvv, "bb", vb, vb, vb, vb}, Shape{sd_rec::kRvvvv, "ab", va, vb, va, vb}})
      r.push_back(x);
  else
    for (const Shape& x : {Shape{sd_rec::kTnnoo, "aa", N, N, oa, oa}, Shape{sd_rec::kTnnoo, "bb", N, N, ob, ob},
                           Shape{sd_rec::kTnnoo, "ab", N, N, oa, ob}, Shape{sd_rec::kGnnoo, "aa", N, N, oa, oa},
                           Shape{sd_rec::kGnnoo, "bb", N, N, ob, ob}, Shape{sd_rec::kGnnoo, "ab", N, N, oa, ob}})
      r.push_back(x);
  if (!stored && density)
    for (const char* x : {sd_rec::kZnnoo, sd_rec::kYnnoo})
      for (const Shape& y : {Shape{x, "aa", N, N, oa, oa}, Shape{x, "bb", N, N, ob, ob}, Shape{x, "ab", N, N, oa, ob}})
        r.push_back(y);
  const char* const singles[2] = {sd_rec::kTvo, sd_rec::kZvo};
  const char* const doubles[2] = {sd_rec::kTvvoo, sd_rec::kZvvoo};
  const int kinds = density ? 2 : 1;  // amplitudes, then multipliers
  for (int k = 0; k < kinds; ++k)
    for (const Shape& y : {Shape{singles[k], "a", va, oa, 0, 0}, Shape{singles[k], "b", vb, ob, 0, 0}}) r.push_back(y);
  for (int k = 0; k < kinds; ++k)
    for (const Shape& y : {Shape{doubles[k], "aa", va, va, oa, oa}, Shape{doubles[k], "bb", vb, vb, ob, ob},
                           Shape{doubles[k], "ab", va, vb, oa, ob}, Shape{doubles[k], "ba", vb, va, ob, oa}})
      r.push_back(y);
  if (!density) return r;
  for (const Shape& x :
       {Shape{sd_rec::kDo, "a", 1, oa, 0, 0}, Shape{sd_rec::kDo, "b", 1, ob, 0, 0},
        Shape{sd_rec::kDv, "a", 1, va, 0, 0}, Shape{sd_rec::kDv, "b", 1, vb, 0, 0},
        Shape{sd_rec::kDoo, "a", oa, oa, 0, 0}, Shape{sd_rec::kDoo, "b", ob, ob, 0, 0},
        Shape{sd_rec::kDvo, "a", va, oa, 0, 0}, Shape{sd_rec::kDvo, "b", vb, ob, 0, 0},
        Shape{sd_rec::kDvv, "a", va, va, 0, 0}, Shape{sd_rec::kDvv, "b", vb, vb, 0, 0},
        Shape{sd_rec::kWno, "a", N, N, 0, 0}, Shape{sd_rec::kWno, "b", N, N, 0, 0},
        Shape{sd_rec::kWvo, "a", va, Nc + oa, 0, 0, 3}, Shape{sd_rec::kWvo, "b", vb, Nc + ob, 0, 0, 3},
        Shape{sd_rec::kXvo, "a", va, Nc + oa, 0, 0, 2}, Shape{sd_rec::kXvo, "b", vb, Nc + ob, 0, 0, 2}})
    r.push_back(x);
  for (const char* x : {sd_rec::kWnn, sd_rec::kD0nn, sd_rec::kD1nn, sd_rec::kF1nn})
    for (const char* spin : {"a", "b"}) r.push_back(Shape{x, spin, N, -1, 0, 0});
  // The triples words keep their two-particle densities apart from the
  // integrals the multipliers still read.
  if (group_p)
    for (const Shape& x : {Shape{sd_rec::kPvvoo, "aa", va, va, oa, oa}, Shape{sd_rec::kPvvoo, "bb", vb, vb, ob, ob},
                           Shape{sd_rec::kPvvoo, "ab", va, vb, oa, ob}, Shape{sd_rec::kPvooo, "aa", va, oa, oa, oa},
                           Shape{sd_rec::kPvooo, "bb", vb, ob, ob, ob}, Shape{sd_rec::kPvooo, "ab", va, ob, oa, ob},
                           Shape{sd_rec::kPvooo, "ba", vb, oa, ob, oa}, Shape{sd_rec::kPvvvo, "aa", va, va, va, oa},
                           Shape{sd_rec::kPvvvo, "bb", vb, vb, vb, ob}, Shape{sd_rec::kPvvvo, "ab", va, vb, va, ob},
                           Shape{sd_rec::kPvvvo, "ba", vb, va, vb, oa}})
      r.push_back(x);
  return r;
}

// The records of the triples' derivatives: the P group (vvoo aa, bb, ab;
// vooo and vvvo aa, bb, ab, ba), the multipliers' sources Y (vo a, b; vvoo
// aa, bb, ab, ba), the orbital-energy diagonals.
struct TriplesOut {
  SdName Pvvoo[3], Pvooo[4], Pvvvo[4], Yvo[2], Yvvoo[4], d[4];
};

TriplesOut triples_out() {
  auto n = [](const char* record, sd_rec::Spin spin) { return spin_name(record, spin); };
  return TriplesOut{
      {n(sd_rec::kPvvoo, "aa"), n(sd_rec::kPvvoo, "bb"), n(sd_rec::kPvvoo, "ab")},
      {n(sd_rec::kPvooo, "aa"), n(sd_rec::kPvooo, "bb"), n(sd_rec::kPvooo, "ab"), n(sd_rec::kPvooo, "ba")},
      {n(sd_rec::kPvvvo, "aa"), n(sd_rec::kPvvvo, "bb"), n(sd_rec::kPvvvo, "ab"), n(sd_rec::kPvvvo, "ba")},
      {n(sd_rec::kYvo, "a"), n(sd_rec::kYvo, "b")},
      {n(sd_rec::kYvvoo, "aa"), n(sd_rec::kYvvoo, "bb"), n(sd_rec::kYvvoo, "ab"), n(sd_rec::kYvvoo, "ba")},
      {n(sd_rec::kDo, "a"), n(sd_rec::kDo, "b"), n(sd_rec::kDv, "a"), n(sd_rec::kDv, "b")}};
}

void zero_triples_out(const TriplesOut& o, int Noa, int Nob, int Nva, int Nvb) {
  rsd_add_vo(o.Yvo[0], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Nva);
  rsd_add_vo(o.Yvo[1], nullptr, nullptr, 0, 0, 0, 0.0, Nob, Nvb);
  usd_add_vvoo(o.Yvvoo[0], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Noa, Nva, Nva);
  usd_add_vvoo(o.Yvvoo[1], nullptr, nullptr, 0, 0, 0, 0.0, Nob, Nob, Nvb, Nvb);
  usd_add_vvoo(o.Yvvoo[2], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Nob, Nva, Nvb);
  usd_add_vvoo(o.Yvvoo[3], nullptr, nullptr, 0, 0, 0, 0.0, Nob, Noa, Nvb, Nva);
  rsd_add_vo(o.d[0], nullptr, nullptr, 0, 0, 0, 0.0, Noa, 1);
  rsd_add_vo(o.d[1], nullptr, nullptr, 0, 0, 0, 0.0, Nob, 1);
  rsd_add_vo(o.d[2], nullptr, nullptr, 0, 0, 0, 0.0, Nva, 1);
  rsd_add_vo(o.d[3], nullptr, nullptr, 0, 0, 0, 0.0, Nvb, 1);
  usd_add_vvoo(o.Pvvoo[0], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Noa, Nva, Nva);
  usd_add_vvoo(o.Pvvoo[1], nullptr, nullptr, 0, 0, 0, 0.0, Nob, Nob, Nvb, Nvb);
  usd_add_vvoo(o.Pvvoo[2], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Nob, Nva, Nvb);
  usd_add_vvoo(o.Pvooo[0], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Noa, Nva, Noa);
  usd_add_vvoo(o.Pvooo[1], nullptr, nullptr, 0, 0, 0, 0.0, Nob, Nob, Nvb, Nob);
  usd_add_vvoo(o.Pvooo[2], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Nob, Nva, Nob);
  usd_add_vvoo(o.Pvooo[3], nullptr, nullptr, 0, 0, 0, 0.0, Nob, Noa, Nvb, Noa);
  usd_add_vvoo(o.Pvvvo[0], nullptr, nullptr, 0, 0, 0, 0.0, Nva, Noa, Nva, Nva);
  usd_add_vvoo(o.Pvvvo[1], nullptr, nullptr, 0, 0, 0, 0.0, Nvb, Nob, Nvb, Nvb);
  usd_add_vvoo(o.Pvvvo[2], nullptr, nullptr, 0, 0, 0, 0.0, Nva, Nob, Nva, Nvb);
  usd_add_vvoo(o.Pvvvo[3], nullptr, nullptr, 0, 0, 0, 0.0, Nvb, Noa, Nvb, Nva);
}

// The doubles triples over X (aa, bb, ab, ba), both directions, added to
// *E (master) with the printed parts; with o their derivatives.
void doubles_triples(const UsdRecords& r, const TriplesOut* o, const char* const X[4], double* E, int Noa, int Nob,
                     int Nva, int Nvb) {
  auto w = [o](auto member, int k) -> const char* { return o != nullptr ? (o->*member)[k].c_str() : nullptr; };
  timer("vvvvooo terms", '0');
  double e[4] = {};
  usd_E32(r.Yaa, r.Yab, r.Yba, r.Xaa, r.Xab, r.Xba, X[0], X[2], X[3], r.eoa, r.eob, r.eva, r.evb,
          w(&TriplesOut::Pvvvo, 0), w(&TriplesOut::Pvvvo, 2), w(&TriplesOut::Pvvvo, 3),
          w(&TriplesOut::Pvooo, 0), w(&TriplesOut::Pvooo, 2), w(&TriplesOut::Pvooo, 3),
          w(&TriplesOut::Yvvoo, 0), w(&TriplesOut::Yvvoo, 2), w(&TriplesOut::Yvvoo, 3),
          w(&TriplesOut::d, 0), w(&TriplesOut::d, 1), w(&TriplesOut::d, 2), w(&TriplesOut::d, 3), &e[0],
          &e[1], Noa, Nob, Nva, Nvb);
  usd_E32(r.Ybb, r.Yba, r.Yab, r.Xbb, r.Xba, r.Xab, X[1], X[3], X[2], r.eob, r.eoa, r.evb, r.eva,
          w(&TriplesOut::Pvvvo, 1), w(&TriplesOut::Pvvvo, 3), w(&TriplesOut::Pvvvo, 2),
          w(&TriplesOut::Pvooo, 1), w(&TriplesOut::Pvooo, 3), w(&TriplesOut::Pvooo, 2),
          w(&TriplesOut::Yvvoo, 1), w(&TriplesOut::Yvvoo, 3), w(&TriplesOut::Yvvoo, 2),
          w(&TriplesOut::d, 1), w(&TriplesOut::d, 0), w(&TriplesOut::d, 3), w(&TriplesOut::d, 2), &e[2],
          &e[3], Nob, Noa, Nvb, Nva);
  if (master) {
    const double e3 = e[0] + e[1] + e[2] + e[3];
    *E += e3;
    std::printf(" E(4)aaa = %15.10lf\n E(4)bbb = %15.10lf\n", e[0], e[2]);
    std::printf(" E(4)aab = %15.10lf\n E(4)bba = %15.10lf\n", e[1], e[3]);
    std::printf(" E(4)3   = %15.10lf\n E       = %15.10lf\n", e3, *E);
    std::fflush(stdout);
  }
  timer("vvvvooo terms", 'r');
}

// The doubles derivative of the triples as the multipliers' source: the
// "ba" part folded into "ab", the same-spin blocks antisymmetrised, the
// integrals added.
void doubles_source(const TriplesOut& o, int Noa, int Nob, int Nva, int Nvb) {
  usd_tpos(o.Yvvoo[2], o.Yvvoo[3], Nob, Noa, Nvb, Nva, 1.0, 1.0);
  usd_Xbaji(o.Yvvoo[0], Noa, Nva);
  usd_Xbaji(o.Yvvoo[1], Nob, Nvb);
}

void add_integrals(const UsdRecords& r, const TriplesOut& o, int Noa, int Nob, int Nva, int Nvb) {
  const double one = 1.0;
  usd_add_vvoo(o.Yvvoo[0], r.Kaa, &one, 0, 0, 1, 1.0, Noa, Noa, Nva, Nva);
  usd_add_vvoo(o.Yvvoo[1], r.Kbb, &one, 0, 0, 1, 1.0, Nob, Nob, Nvb, Nvb);
  usd_add_vvoo(o.Yvvoo[2], r.Kab, &one, 0, 0, 1, 1.0, Noa, Nob, Nva, Nvb);
}

// The perturbative triples on the converged CCSD amplitudes, added to *E
// (master): CCSD4T#1 the doubles part over the stored doubles T, CCSD4T#2
// over the connected doubles A = T - t t, CCSD4T both parts over A. Each
// energy is one call alpha-first and one beta-first. With o (a density
// follows) their derivatives: the P group, the diagonals, and the sources
// of the multipliers, which are then solved.
void triples_correction(const UsdRecords& r, const UsdWord& w, double* E, const TriplesOut* o, const UsdLadder* aoZ,
                        int Noa, int Nob, int Nva, int Nvb, int maxit, double thr) {
  const bool connected = w.triples_connected, both = w.triples_singles;
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  const SdName Pba = spin_name(sd_rec::kPvvoo, "ba");
  if (o != nullptr) {
    rsd_alloc(o->Yvo[0], Nva, Noa, 0, 0, 1);
    rsd_alloc(o->Yvo[1], Nvb, Nob, 0, 0, 1);
    rsd_alloc(o->Yvvoo[0], Nva, Nva, Noa, Noa, 1);
    rsd_alloc(o->Yvvoo[1], Nvb, Nvb, Nob, Nob, 1);
    rsd_alloc(o->Yvvoo[2], Nva, Nvb, Noa, Nob, 1);
    rsd_alloc(o->Yvvoo[3], Nvb, Nva, Nob, Noa, 1);
    if (both) rsd_alloc(Pba, Nvb, Nva, Nob, Noa, 1);
    zero_triples_out(*o, Noa, Nob, Nva, Nvb);
    if (both) usd_add_vvoo(Pba, nullptr, nullptr, 0, 0, 0, 0.0, Nob, Noa, Nvb, Nva);
  }
  if (connected) {
    const double one = 1.0;
    rsd_alloc(r.Aaa, Nva, Nva, Noa, Noa, 1);
    rsd_alloc(r.Abb, Nvb, Nvb, Nob, Nob, 1);
    rsd_alloc(r.Aab, Nva, Nvb, Noa, Nob, 1);
    rsd_alloc(r.Aba, Nvb, Nva, Nob, Noa, 1);
    usd_add_vvoo(r.Aaa, r.Taa, &one, 0, 0, 1, 0.0, Noa, Noa, Nva, Nva);
    usd_add_vvoo(r.Abb, r.Tbb, &one, 0, 0, 1, 0.0, Nob, Nob, Nvb, Nvb);
    usd_add_vvoo(r.Aab, r.Tab, &one, 0, 0, 1, 0.0, Noa, Nob, Nva, Nvb);
    usd_XaiYbj(r.Aaa, r.T1a, r.T1a, Noa, Noa, Nva, -1.0, 1.0, Nva, 0);
    usd_XaiYbj(r.Abb, r.T1b, r.T1b, Nob, Nob, Nvb, -1.0, 1.0, Nvb, 0);
    usd_XaiYbj(r.Aab, r.T1a, r.T1b, Noa, Nob, Nva, -1.0, 1.0, Nvb, 1);
    usd_tpos(r.Aba, r.Aab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  }
  const char* const X[4] = {connected ? r.Aaa : r.Taa, connected ? r.Abb : r.Tbb, connected ? r.Aab : r.Tab,
                            connected ? r.Aba : r.Tba};
  if (both) {
    timer("vvvvooo terms", '0');
    double e[8] = {};  // aaa, aab, bbb, bba doubles; then their singles parts
    auto w = [o](auto member, int k) -> const char* { return o != nullptr ? (o->*member)[k].c_str() : nullptr; };
    const char* pba = o != nullptr ? Pba.c_str() : nullptr;
    usd_tpos(r.Kba, r.Kab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
    usd_E321(UsdTriplesRecords{r.Kaa, r.Kab, r.Yaa, r.Yab, r.Yba, r.Xaa, r.Xab, r.Xba, r.T1a, r.T1b, X[0], X[2], X[3],
                               r.eoa, r.eob, r.eva, r.evb},
             UsdTriplesRecords{w(&TriplesOut::Pvvoo, 0), w(&TriplesOut::Pvvoo, 2), w(&TriplesOut::Pvvvo, 0),
                               w(&TriplesOut::Pvvvo, 2), w(&TriplesOut::Pvvvo, 3), w(&TriplesOut::Pvooo, 0),
                               w(&TriplesOut::Pvooo, 2), w(&TriplesOut::Pvooo, 3), w(&TriplesOut::Yvo, 0),
                               w(&TriplesOut::Yvo, 1), w(&TriplesOut::Yvvoo, 0), w(&TriplesOut::Yvvoo, 2),
                               w(&TriplesOut::Yvvoo, 3), w(&TriplesOut::d, 0), w(&TriplesOut::d, 1),
                               w(&TriplesOut::d, 2), w(&TriplesOut::d, 3)},
             &e[4], &e[5], &e[0], &e[1], Noa, Nob, Nva, Nvb);
    usd_E321(UsdTriplesRecords{r.Kbb, r.Kba, r.Ybb, r.Yba, r.Yab, r.Xbb, r.Xba, r.Xab, r.T1b, r.T1a, X[1], X[3], X[2],
                               r.eob, r.eoa, r.evb, r.eva},
             UsdTriplesRecords{w(&TriplesOut::Pvvoo, 1), pba, w(&TriplesOut::Pvvvo, 1), w(&TriplesOut::Pvvvo, 3),
                               w(&TriplesOut::Pvvvo, 2), w(&TriplesOut::Pvooo, 1), w(&TriplesOut::Pvooo, 3),
                               w(&TriplesOut::Pvooo, 2), w(&TriplesOut::Yvo, 1), w(&TriplesOut::Yvo, 0),
                               w(&TriplesOut::Yvvoo, 1), w(&TriplesOut::Yvvoo, 3), w(&TriplesOut::Yvvoo, 2),
                               w(&TriplesOut::d, 1), w(&TriplesOut::d, 0), w(&TriplesOut::d, 3), w(&TriplesOut::d, 2)},
             &e[6], &e[7], &e[2], &e[3], Nob, Noa, Nvb, Nva);
    if (master) {
      const double e32 = e[0] + e[1] + e[2] + e[3], e31 = e[4] + e[5] + e[6] + e[7];
      *E += e32 + e31;
      std::printf(" E(4)aaa = %15.10lf\n E(4)bbb = %15.10lf\n", e[0] + e[4], e[2] + e[6]);
      std::printf(" E(4)aab = %15.10lf\n E(4)bba = %15.10lf\n", e[1] + e[5], e[3] + e[7]);
      std::printf(" E(4)32  = %15.10lf\n E(4)31  = %15.10lf\n", e32, e31);
      std::printf(" E(4)3   = %15.10lf\n E       = %15.10lf\n", e32 + e31, *E);
      std::fflush(stdout);
    }
    timer("vvvvooo terms", 'r');
  } else {
    doubles_triples(r, o, X, E, Noa, Nob, Nva, Nvb);
  }
  if (connected)
    for (const char* x : {r.Aba, r.Aab, r.Abb, r.Aaa}) disk_free(x);
  if (o == nullptr) return;
  if (both) {
    usd_tpos(o->Pvvoo[2], Pba, Nob, Noa, Nvb, Nva, 1.0, 1.0);
    usd_Xbaji(o->Pvvoo[0], Noa, Nva);
    usd_Xbaji(o->Pvvoo[1], Nob, Nvb);
    disk_free(Pba);
  }
  doubles_source(*o, Noa, Nob, Nva, Nvb);
  if (connected) {
    // Through A = T - t t the doubles derivative reaches the singles.
    const double e = both ? 1.0 : 0.0;
    usd_XabijYbj(o->Yvvoo[0], r.T1a, o->Yvo[0], Noa, Noa, Nva, -1.0, e, Nva, 1);
    usd_XabijYbj(o->Yvvoo[1], r.T1b, o->Yvo[1], Nob, Nob, Nvb, -1.0, e, Nvb, 1);
    usd_XabijYbj(o->Yvvoo[2], r.T1b, o->Yvo[0], Noa, Nob, Nva, -1.0, 1.0, Nvb, 1);
    usd_XabijYai(o->Yvvoo[2], r.T1a, o->Yvo[1], Noa, Nob, Nva, -1.0, 1.0, Nvb, 1);
  }
  add_integrals(r, *o, Noa, Nob, Nva, Nvb);
  const char* const S[5] = {o->Yvo[0], o->Yvo[1], o->Yvvoo[0], o->Yvvoo[1], o->Yvvoo[2]};
  u_E1_CCSD(r, aoZ, S, Noa, Nob, Nva, Nvb, maxit, thr);
  for (int k = 3; k >= 0; --k) disk_free(o->Yvvoo[k]);
  disk_free(o->Yvo[1]);
  disk_free(o->Yvo[0]);
}

// The fourth-order singles (and for CCD4ST the doubles triples over the
// CCD doubles) after CCD, added to *E (master); with Y the singles' doubles
// feedback there (u_E_4S), with o (CCD4ST with a density) the triples'
// derivatives added to it and to the P group and diagonals, which the
// singles' density has written first.
void fourth_order_ccd(const UsdRecords& r, const UsdWord& w, double* E, const char* const* Y, const TriplesOut* o,
                      const UsdDensity* singles, int Noa, int Nob, int Nva, int Nvb) {
  double e41 = 0.0;
  const bool triples = w.triples;
  if (triples) usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  u_E_4S(r, &e41, Y, Noa, Nob, Nva, Nvb);
  if (singles != nullptr) u_D_4S(*singles, r, Noa, Nob, Nva, Nvb, 0, 0);
  if (master) {
    *E += e41;
    if (triples)
      std::printf("\n E(4)1   = %15.10lf\n E       = %15.10lf\n", e41, *E);
    else
      std::printf("\n E(4)1 = %15.10lf\n E     = %15.10lf\n", e41, *E);
    std::fflush(stdout);
  }
  if (!triples) return;
  if (o != nullptr) usd_add_vvoo(o->Yvvoo[3], nullptr, nullptr, 0, 0, 0, 0.0, Nob, Noa, Nvb, Nva);
  const char* const X[4] = {r.Taa, r.Tbb, r.Tab, r.Tba};
  doubles_triples(r, o, X, E, Noa, Nob, Nva, Nvb);
  if (o != nullptr) doubles_source(*o, Noa, Nob, Nva, Nvb);
}


// The two-particle densities back to the AO basis with the orbital
// Lagrangians, the AO-ladder terms, the orbital response into the caller's
// densities, and for a gradient the AO two-particle density over the
// integral record.
void closing_phase(const UsdReference& ref, const UsdWord& w, bool stored, bool gradient, const SdName* R1,
                   const SdName* R2, const SdName* R3, const UsdRecords& r, int Nc, int Noa, int Nob, int Nva, int Nvb,
                   int N, int maxit, double thr) {
  auto n = [](const char* record, sd_rec::Spin spin) { return spin_name(record, spin); };
  auto v = [stored](const SdName& x) -> const char* { return stored ? x.c_str() : nullptr; };
  const SdName Wnoa = n(sd_rec::kWno, "a"), Wnob = n(sd_rec::kWno, "b");
  // The intermediates of the transformation in its order, null where group
  // V is not stored.
  const char* const R[28] = {R1[0],  R1[1],    v(R1[2]), v(R1[3]), R1[4],     R1[5],     R1[6],
                             R1[7],  v(R1[8]), v(R1[9]), R2[0],    R2[1],     R2[2],     R2[3],
                             R2[4],  R2[5],    R2[6],    R2[7],    R2[8],     R2[9],     R2[10],
                             R2[11], R2[12],   R2[13],   R2[14],   v(R2[15]), v(R2[16]), v(R2[17])};
  // The densities lie in the integral records of their shape.
  const char* P[21] = {R3[0],  R3[1],  R3[2],  R3[3],  R3[4],     R3[5],     R3[6],
                       R3[7],  R3[8],  R3[9],  R3[10], R3[11],    R3[12],    R3[13],
                       R3[14], R3[15], R3[16], R3[17], v(R3[18]), v(R3[19]), v(R3[20])};
  // The triples words' group P in place of the vooo, vvoo and vvvo blocks.
  const TriplesOut o = triples_out();
  if (w.triples)
    for (int k = 0; k < 4; ++k) {
      P[3 + k] = o.Pvooo[k];
      P[14 + k] = o.Pvvvo[k];
      if (k < 3) P[7 + k] = o.Pvvoo[k];
    }
  const unsigned uN = static_cast<unsigned>(N), uc = static_cast<unsigned>(Nc), uoa = static_cast<unsigned>(Noa),
                 uob = static_cast<unsigned>(Nob), uva = static_cast<unsigned>(Nva), uvb = static_cast<unsigned>(Nvb);
  // Only the singles words leave densities in the vooo and vvvo blocks; the
  // others keep integrals there.
  const int singles = w.singles ? 1 : 0;
  usd_Pnnno(ref.ints, ref.Ca, ref.Cb, Wnoa, Wnob, R, R, P, uN, uc, uoa, uob, uva, uvb, singles, stored ? 4 : 3);
  const SdName Tnn[3] = {n(sd_rec::kTnnoo, "aa"), n(sd_rec::kTnnoo, "bb"), n(sd_rec::kTnnoo, "ab")};
  const SdName Znn[3] = {n(sd_rec::kZnnoo, "aa"), n(sd_rec::kZnnoo, "bb"), n(sd_rec::kZnnoo, "ab")};
  if (!stored) {
    // The ladder <Z|V T> through the AO basis: Z with the ladder of T, T with
    // that of Z; W = 2 dE/dC weighs the mixed pairs 4 against 1.
    const SdName Gnn[3] = {n(sd_rec::kGnnoo, "aa"), n(sd_rec::kGnnoo, "bb"), n(sd_rec::kGnnoo, "ab")};
    const SdName Ynn[3] = {n(sd_rec::kYnnoo, "aa"), n(sd_rec::kYnnoo, "bb"), n(sd_rec::kYnnoo, "ab")};
    // CID's Z = f T of the normalised vector makes the two terms one.
    const bool cid = w.method == M::cid;
    const double same = cid ? 1.0 : 0.5, mixed = cid ? 4.0 : 2.0;
    usd_XnbijYabij(r.Zaa, Gnn[0], ref.Ca, ref.Ca, Wnoa, Wnoa, same, N, Nc, Noa, Noa, Nva, Nva, 0);
    if (!cid) usd_XnbijYabij(r.Taa, Ynn[0], ref.Ca, ref.Ca, Wnoa, Wnoa, same, N, Nc, Noa, Noa, Nva, Nva, 0);
    usd_XnbijYabij(r.Zbb, Gnn[1], ref.Cb, ref.Cb, Wnob, Wnob, same, N, Nc, Nob, Nob, Nvb, Nvb, 0);
    if (!cid) usd_XnbijYabij(r.Tbb, Ynn[1], ref.Cb, ref.Cb, Wnob, Wnob, same, N, Nc, Nob, Nob, Nvb, Nvb, 0);
    usd_XnbijYabij(r.Zab, Gnn[2], ref.Ca, ref.Cb, Wnoa, Wnob, mixed, N, Nc, Noa, Nob, Nva, Nvb, 1);
    if (!cid) usd_XnbijYabij(r.Tab, Ynn[2], ref.Ca, ref.Cb, Wnoa, Wnob, mixed, N, Nc, Noa, Nob, Nva, Nvb, 1);
  }
  const SdName Dooa = n(sd_rec::kDoo, "a"), Doob = n(sd_rec::kDoo, "b"), Dvva = n(sd_rec::kDvv, "a"),
               Dvvb = n(sd_rec::kDvv, "b");
  const SdName Xvoa = n(sd_rec::kXvo, "a"), Xvob = n(sd_rec::kXvo, "b"), Wvoa = n(sd_rec::kWvo, "a"),
               Wvob = n(sd_rec::kWvo, "b");
  const SdName Wnna = n(sd_rec::kWnn, "a"), Wnnb = n(sd_rec::kWnn, "b"), D0a = n(sd_rec::kD0nn, "a"),
               D0b = n(sd_rec::kD0nn, "b");
  const SdName D1a = n(sd_rec::kD1nn, "a"), D1b = n(sd_rec::kD1nn, "b"), F1a = n(sd_rec::kF1nn, "a"),
               F1b = n(sd_rec::kF1nn, "b");
  if (w.fourth) {
    // The fourth-order corrections leave the oo and vv diagonals only: the
    // response of the canonical orbitals inside each space completes them.
    const SdName doa = n(sd_rec::kDo, "a"), dob = n(sd_rec::kDo, "b"), dva = n(sd_rec::kDv, "a"),
                 dvb = n(sd_rec::kDv, "b");
    rsd_Doo(Dooa, Wnoa, ref.Ca, doa, r.eoa, N, 0.5, ref.eemin, Noa, Nc);
    rsd_Doo(Doob, Wnob, ref.Cb, dob, r.eob, N, 0.5, ref.eemin, Nob, Nc);
    rsd_Doo(Dvva, Wnoa, ref.Ca, dva, r.eva, N, 0.5, ref.eemin, Nva, Nc + Noa);
    rsd_Doo(Dvvb, Wnob, ref.Cb, dvb, r.evb, N, 0.5, ref.eemin, Nvb, Nc + Nob);
  }
  u_D_HF(UsdResponse{ref.Da, ref.Db, ref.D, Wnna, Wnnb,   ref.W,  Dooa, Doob, Dvva, Dvvb, ref.ea, ref.eb, Xvoa,    Xvob,
                     Wvoa,   Wvob,   Wnoa,  Wnob, ref.Ca, ref.Cb, D0a,  D0b,  D1a,  D1b,  F1a,    F1b,    ref.ints},
         thr, N, Nc, Noa, Nob, Nva, Nvb, maxit);
  if (!gradient) return;
  usd_Pnnnn(ref.ints, ref.Ca, ref.Cb, D0a, D0b, D1a, D1b, R1[0], R1[1], v(R1[2]), v(R1[3]), Tnn[0], Tnn[1], Tnn[2],
            Znn[0], Znn[1], Znn[2], uN, uc, uoa, uob, uva, uvb, stored ? 0 : 1);
}

// The CID ladder's pairs in the multipliers' records: Z = f T with f = 1 /
// <1 + T|1 + T> (same-spin pairs counted once), and its AO form, so that
// the CID ladder density f T T takes the CC words' form Z T.
void cid_pairs(const UsdReference& ref, const UsdRecords& r, const SdName* Znn, int Nc, int Noa, int Nob, int Nva,
               int Nvb, int N) {
  double n[3] = {0.0, 0.0, 0.0};
  usd_dot_vvoo(r.Taa, r.Taa, n, 0, 0, 1, Noa, Noa, Nva, Nva);
  usd_dot_vvoo(r.Tbb, r.Tbb, n + 1, 0, 0, 1, Nob, Nob, Nvb, Nvb);
  usd_dot_vvoo(r.Tab, r.Tab, n + 2, 0, 0, 1, Noa, Nob, Nva, Nvb);
  const double f[1] = {master ? 1.0 / (1.0 + 0.25 * n[0] + 0.25 * n[1] + n[2]) : 0.0};
  usd_add_vvoo(r.Zaa, r.Taa, f, 0, 0, 1, 0.0, Noa, Noa, Nva, Nva);
  usd_add_vvoo(r.Zbb, r.Tbb, f, 0, 0, 1, 0.0, Nob, Nob, Nvb, Nvb);
  usd_add_vvoo(r.Zab, r.Tab, f, 0, 0, 1, 0.0, Noa, Nob, Nva, Nvb);
  usd_CnaCnbXabij(r.Zaa, Znn[0], ref.Ca, ref.Ca, N, Nc, Noa, Noa, Nva, Nva);
  usd_CnaCnbXabij(r.Zbb, Znn[1], ref.Cb, ref.Cb, N, Nc, Nob, Nob, Nvb, Nvb);
  usd_CnaCnbXabij(r.Zab, Znn[2], ref.Ca, ref.Cb, N, Nc, Noa, Nob, Nva, Nvb);
}

}  // namespace

int usd_word_gradient(const char* w) { return leaves_density(w) ? 1 : 0; }

int usd_profile_words(const char** words, int size) {
  int n = 0;
  for (const UsdWord& r : kUsdWords)
    if (r.word[0] != '\0' && n++ < size) words[n - 1] = r.word;
  return n;
}

void usd_Energy(const UsdReference& ref, const double* eref, double* E, const char* word, int Nc, int Noa, int Nob,
                int Nva, int Nvb, int N, int gradient, int niter, int v4, const double* conv) {
  const char* ints = ref.ints;
  const UsdWord& w = usd_word(word);
  const bool density = w.density;
  // The AO ladder unless "v4" asks for the stored four-virtual integrals;
  // MP3 and CISD always store them.
  const bool stored = v4 != 0 || w.stored;
  const bool group_p = density && w.triples;
  const std::vector<Shape> shapes = record_list(stored, density, group_p, N, Nc, Noa, Nob, Nva, Nvb);
  std::vector<SdName> names;
  names.reserve(shapes.size());
  for (const Shape& s : shapes) {
    names.push_back(spin_name(s.record, s.spin));
    rsd_alloc(names.back(), s.rows, s.cols, s.m, s.Ns, s.K);
  }
  auto n = [](const char* record, sd_rec::Spin spin) { return spin_name(record, spin); };
  const SdName Fnoa = n(sd_rec::kFno, "a"), Fnob = n(sd_rec::kFno, "b"), Fnva = n(sd_rec::kFnv, "a"),
               Fnvb = n(sd_rec::kFnv, "b");
  const SdName Fooa = n(sd_rec::kFoo, "a"), Foob = n(sd_rec::kFoo, "b"), Fvoa = n(sd_rec::kFvo, "a"),
               Fvob = n(sd_rec::kFvo, "b");
  const SdName Fvva = n(sd_rec::kFvv, "a"), Fvvb = n(sd_rec::kFvv, "b"), eoa = n(sd_rec::kEo, "a"),
               eob = n(sd_rec::kEo, "b");
  const SdName eva = n(sd_rec::kEv, "a"), evb = n(sd_rec::kEv, "b");
  const SdName R1[] = {n(sd_rec::kRnnno, "a"), n(sd_rec::kRnnno, "b"), n(sd_rec::kRnnnv, "a"), n(sd_rec::kRnnnv, "b"),
                       n(sd_rec::kRnono, "a"), n(sd_rec::kRnono, "b"), n(sd_rec::kRnvno, "a"), n(sd_rec::kRnvno, "b"),
                       n(sd_rec::kRnvnv, "a"), n(sd_rec::kRnvnv, "b")};
  const SdName R2[] = {n(sd_rec::kRnooo, "aa"), n(sd_rec::kRnooo, "bb"), n(sd_rec::kRnooo, "ab"),
                       n(sd_rec::kRnooo, "ba"), n(sd_rec::kRnvoo, "aa"), n(sd_rec::kRnvoo, "bb"),
                       n(sd_rec::kRnvoo, "ab"), n(sd_rec::kRnovo, "aa"), n(sd_rec::kRnovo, "bb"),
                       n(sd_rec::kRnovo, "ab"), n(sd_rec::kRnovo, "ba"), n(sd_rec::kRnvvo, "aa"),
                       n(sd_rec::kRnvvo, "bb"), n(sd_rec::kRnvvo, "ab"), n(sd_rec::kRnvvo, "ba"),
                       n(sd_rec::kRnvvv, "aa"), n(sd_rec::kRnvvv, "bb"), n(sd_rec::kRnvvv, "ab")};
  const SdName R3[] = {n(sd_rec::kRoooo, "aa"), n(sd_rec::kRoooo, "bb"), n(sd_rec::kRoooo, "ab"),
                       n(sd_rec::kRvooo, "aa"), n(sd_rec::kRvooo, "bb"), n(sd_rec::kRvooo, "ab"),
                       n(sd_rec::kRvooo, "ba"), n(sd_rec::kRvvoo, "aa"), n(sd_rec::kRvvoo, "bb"),
                       n(sd_rec::kRvvoo, "ab"), n(sd_rec::kRvovo, "aa"), n(sd_rec::kRvovo, "bb"),
                       n(sd_rec::kRvovo, "ab"), n(sd_rec::kRvovo, "ba"), n(sd_rec::kRvvvo, "aa"),
                       n(sd_rec::kRvvvo, "bb"), n(sd_rec::kRvvvo, "ab"), n(sd_rec::kRvvvo, "ba"),
                       n(sd_rec::kRvvvv, "aa"), n(sd_rec::kRvvvv, "bb"), n(sd_rec::kRvvvv, "ab")};
  const auto u = [](int x) { return static_cast<unsigned>(x); };
  auto v = [stored](const SdName& x) -> const char* { return stored ? x.c_str() : nullptr; };
  const UsdTransformRecords blocks{
      Fnoa,     Fnob,     Fnva,   Fnvb,   Fooa,   Foob,      Fvoa,      Fvob,      Fvva,      Fvvb,   eoa,
      eob,      eva,      evb,    R1[0],  R1[1],  v(R1[2]),  v(R1[3]),  R1[4],     R1[5],     R1[6],  R1[7],
      v(R1[8]), v(R1[9]), R2[0],  R2[1],  R2[2],  R2[3],     R2[4],     R2[5],     R2[6],     R2[7],  R2[8],
      R2[9],    R2[10],   R2[11], R2[12], R2[13], R2[14],    v(R2[15]), v(R2[16]), v(R2[17]), R3[0],  R3[1],
      R3[2],    R3[3],    R3[4],  R3[5],  R3[6],  R3[7],     R3[8],     R3[9],     R3[10],    R3[11], R3[12],
      R3[13],   R3[14],   R3[15], R3[16], R3[17], v(R3[18]), v(R3[19]), v(R3[20])};
  usd_Rnnnn(ints, ref.Fa, ref.Fb, ref.Ca, ref.Cb, blocks, u(N), u(Nc), u(Noa), u(Nob), u(Nva), u(Nvb), stored ? 4 : 3);

  const UsdRecords r = usd_records();
  const SdName Tnn[3] = {n(sd_rec::kTnnoo, "aa"), n(sd_rec::kTnnoo, "bb"), n(sd_rec::kTnnoo, "ab")};
  const SdName Gnn[3] = {n(sd_rec::kGnnoo, "aa"), n(sd_rec::kGnnoo, "bb"), n(sd_rec::kGnnoo, "ab")};
  const UsdLadder ladder{ints, ref.Ca, ref.Cb, Tnn[0], Tnn[1], Tnn[2], Gnn[0], Gnn[1], Gnn[2], N, Nc};
  const UsdLadder* ao = stored ? nullptr : &ladder;
  // The multipliers' AO pairs and ladders in records of their own, so that
  // the amplitudes' stay for the closing phase.
  const SdName Znn[3] = {n(sd_rec::kZnnoo, "aa"), n(sd_rec::kZnnoo, "bb"), n(sd_rec::kZnnoo, "ab")};
  const SdName Ynn[3] = {n(sd_rec::kYnnoo, "aa"), n(sd_rec::kYnnoo, "bb"), n(sd_rec::kYnnoo, "ab")};
  const UsdLadder multipliers{ints, ref.Ca, ref.Cb, Znn[0], Znn[1], Znn[2], Ynn[0], Ynn[1], Ynn[2], N, Nc};
  const UsdLadder* aoZ = stored ? nullptr : &multipliers;
  const SdName Dooa = n(sd_rec::kDoo, "a"), Doob = n(sd_rec::kDoo, "b"), Dvva = n(sd_rec::kDvv, "a"),
               Dvvb = n(sd_rec::kDvv, "b");
  const SdName Dvoa = n(sd_rec::kDvo, "a"), Dvob = n(sd_rec::kDvo, "b");
  const UsdDensity d{Dooa,
                     Doob,
                     Dvva,
                     Dvvb,
                     r.Waa,
                     r.Wbb,
                     r.Wab,
                     r.Kaa,
                     r.Kbb,
                     r.Kab,
                     r.Jaa,
                     r.Jbb,
                     r.Jba,
                     r.Jab,
                     stored ? r.Vaa : nullptr,
                     stored ? r.Vbb : nullptr,
                     stored ? r.Vab : nullptr,
                     Dvoa,
                     Dvob,
                     r.Xaa,
                     r.Xbb,
                     r.Xab,
                     r.Xba,
                     r.Yaa,
                     r.Ybb,
                     r.Yab,
                     r.Yba};
  const int skip = stored ? 0 : 1;
  const double thr = conv[1];
  if (w.method == M::mp3) {
    // The density over the integral records of its shape.
    const char* const P[17] = {d.Dooa, d.Doob, d.Dvva, d.Dvvb, d.Waa, d.Wbb, d.Wab, d.Paa, d.Pbb,
                               d.Pab,  d.Jaa,  d.Jbb,  d.Jba,  d.Jab, d.Vaa, d.Vbb, d.Vab};
    u_E_MP3(r, eref, E, Noa, Nob, Nva, Nvb, density ? P : nullptr);
  }
  if (w.method == M::cid) {
    u_E_cid(r, ao, eref, E, Noa, Nob, Nva, Nvb, niter, thr);
    u_D_cid(d, r, Noa, Nob, Nva, Nvb, skip);
    if (!stored) cid_pairs(ref, r, Znn, Nc, Noa, Nob, Nva, Nvb, N);
  }
  if (w.method == M::ccd) u_E_CCD(r, ao, eref, E, Noa, Nob, Nva, Nvb, niter, thr);
  if (w.method == M::ccd && !w.fourth) {
    const char* const X[3] = {r.Kaa, r.Kbb, r.Kab};
    u_E1_CCD(r, aoZ, X, Noa, Nob, Nva, Nvb, niter, thr);
    u_D_CCD(d, r, Noa, Nob, Nva, Nvb, 1, skip, 0);
  }
  if (w.method == M::ccd && w.fourth && !w.triples) {
    // The multipliers of CCD with E(4)1: the integrals plus the singles'
    // feedback as their source; the singles' diagonals and vooo, vvvo
    // blocks first, CCD's diagonals added.
    const SdName Y[3] = {n(sd_rec::kYvvoo, "aa"), n(sd_rec::kYvvoo, "bb"), n(sd_rec::kYvvoo, "ab")};
    rsd_alloc(Y[0], Nva, Nva, Noa, Noa, 1);
    rsd_alloc(Y[1], Nvb, Nvb, Nob, Nob, 1);
    rsd_alloc(Y[2], Nva, Nvb, Noa, Nob, 1);
    const char* const X[3] = {Y[0], Y[1], Y[2]};
    fourth_order_ccd(r, w, E, X, nullptr, nullptr, Noa, Nob, Nva, Nvb);
    const double one = 1.0;
    usd_add_vvoo(Y[0], r.Kaa, &one, 0, 0, 1, 1.0, Noa, Noa, Nva, Nva);
    usd_add_vvoo(Y[1], r.Kbb, &one, 0, 0, 1, 1.0, Nob, Nob, Nvb, Nvb);
    usd_add_vvoo(Y[2], r.Kab, &one, 0, 0, 1, 1.0, Noa, Nob, Nva, Nvb);
    u_E1_CCD(r, aoZ, X, Noa, Nob, Nva, Nvb, niter, thr);
    for (int k = 2; k >= 0; --k) disk_free(Y[k]);
    UsdDensity diagonal = d;
    const SdName doa = n(sd_rec::kDo, "a"), dob = n(sd_rec::kDo, "b"), dva = n(sd_rec::kDv, "a"),
                 dvb = n(sd_rec::kDv, "b");
    diagonal.Dooa = doa;
    diagonal.Doob = dob;
    diagonal.Dvva = dva;
    diagonal.Dvvb = dvb;
    u_D_4S(diagonal, r, Noa, Nob, Nva, Nvb, 0, 0);
    u_D_CCD(diagonal, r, Noa, Nob, Nva, Nvb, 0, skip, 1);
  }
  const TriplesOut o = triples_out();
  // The diagonals and group P take the triples words' densities.
  UsdDensity dp = d;
  dp.Dooa = o.d[0];
  dp.Doob = o.d[1];
  dp.Dvva = o.d[2];
  dp.Dvvb = o.d[3];
  dp.Paa = o.Pvvoo[0];
  dp.Pbb = o.Pvvoo[1];
  dp.Pab = o.Pvvoo[2];
  dp.Xaa = o.Pvooo[0];
  dp.Xbb = o.Pvooo[1];
  dp.Xab = o.Pvooo[2];
  dp.Xba = o.Pvooo[3];
  dp.Yaa = o.Pvvvo[0];
  dp.Ybb = o.Pvvvo[1];
  dp.Yab = o.Pvvvo[2];
  dp.Yba = o.Pvvvo[3];
  if (w.method == M::ccd && w.triples && !group_p) fourth_order_ccd(r, w, E, nullptr, nullptr, nullptr, Noa, Nob, Nva, Nvb);
  if (w.method == M::ccd && w.triples && group_p) {
    rsd_alloc(o.Yvvoo[0], Nva, Nva, Noa, Noa, 1);
    rsd_alloc(o.Yvvoo[1], Nvb, Nvb, Nob, Nob, 1);
    rsd_alloc(o.Yvvoo[2], Nva, Nvb, Noa, Nob, 1);
    rsd_alloc(o.Yvvoo[3], Nvb, Nva, Nob, Noa, 1);
    const char* const Y[3] = {o.Yvvoo[0], o.Yvvoo[1], o.Yvvoo[2]};
    fourth_order_ccd(r, w, E, Y, &o, &dp, Noa, Nob, Nva, Nvb);
    add_integrals(r, o, Noa, Nob, Nva, Nvb);
    u_E1_CCD(r, aoZ, Y, Noa, Nob, Nva, Nvb, niter, thr);
    for (int k = 3; k >= 0; --k) disk_free(o.Yvvoo[k]);
    u_D_CCD(dp, r, Noa, Nob, Nva, Nvb, 0, skip, 1);
  }
  if (w.method == M::cisd) {
    u_E_cisd(r, eref, E, Noa, Nob, Nva, Nvb, niter, thr);
    u_D_cisd(d, r, Noa, Nob, Nva, Nvb);
  }
  if (w.method == M::ccsd) u_E_CCSD(r, ao, eref, E, Noa, Nob, Nva, Nvb, niter, thr);
  if (w.method == M::ccsd && !w.fourth) {
    const char* const X[5] = {r.Fva, r.Fvb, r.Kaa, r.Kbb, r.Kab};
    u_E1_CCSD(r, aoZ, X, Noa, Nob, Nva, Nvb, niter, thr);
    u_D_CCSD(d, r, Noa, Nob, Nva, Nvb, 1, 0);
  }
  if (w.method == M::ccsd && w.fourth) {
    triples_correction(r, w, E, group_p ? &o : nullptr, aoZ, Noa, Nob, Nva, Nvb, niter, thr);
    if (group_p) {
      // The oooo, vovo (and vvvv) integrals become density records.
      usd_add_vvoo(R3[0], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Noa, Noa, Noa);
      usd_add_vvoo(R3[1], nullptr, nullptr, 0, 0, 0, 0.0, Nob, Nob, Nob, Nob);
      usd_add_vvoo(R3[2], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Nob, Noa, Nob);
      usd_add_vvoo(r.Jaa, nullptr, nullptr, 0, 0, 0, 0.0, Noa, Noa, Nva, Nva);
      usd_add_vvoo(r.Jbb, nullptr, nullptr, 0, 0, 0, 0.0, Nob, Nob, Nvb, Nvb);
      usd_add_vvoo(r.Jab, nullptr, nullptr, 0, 0, 0, 0.0, Nob, Nob, Nva, Nva);
      usd_add_vvoo(r.Jba, nullptr, nullptr, 0, 0, 0, 0.0, Noa, Noa, Nvb, Nvb);
      if (stored) {
        usd_add_vvoo(r.Vaa, nullptr, nullptr, 0, 0, 0, 0.0, Nva, Nva, Nva, Nva);
        usd_add_vvoo(r.Vbb, nullptr, nullptr, 0, 0, 0, 0.0, Nvb, Nvb, Nvb, Nvb);
        usd_add_vvoo(r.Vab, nullptr, nullptr, 0, 0, 0, 0.0, Nva, Nvb, Nva, Nvb);
      }
      const double q = 0.25, e = w.triples_singles ? 1.0 : 0.0;
      usd_add_vvoo(o.Pvvoo[0], r.Taa, &q, 0, 0, 1, e, Noa, Noa, Nva, Nva);
      usd_add_vvoo(o.Pvvoo[1], r.Tbb, &q, 0, 0, 1, e, Nob, Nob, Nvb, Nvb);
      usd_add_vvoo(o.Pvvoo[2], r.Tab, &q, 0, 0, 1, e, Noa, Nob, Nva, Nvb);
      u_D_CCSD(dp, r, Noa, Nob, Nva, Nvb, 0, 1);
    }
  }
  if (density)
    closing_phase(ref, w, stored, gradient != 0, R1, R2, R3, r, Nc, Noa, Nob, Nva, Nvb, N, niter, conv[0]);
  for (auto x = names.rbegin(); x != names.rend(); ++x) disk_free(*x);
}

}  // namespace qv
