// The writer of the "$dmdata" text. The formats fix the precision the text
// carries (6 decimals for aw and the ob weights, 9 for ab, the first ws and
// wv and the oa wc, 8 elsewhere); values equal to what the reader would
// rebuild anyway are left out: zero ub and vb rows, zb components of zero
// amplitude, rb values that are zero or the mean of the two radii, va, qb
// and vb components beyond the element's lmul and za beyond its lsh.
#include <cmath>
#include <cstdio>

#include "models/dm/drivers/dm_text.hpp"

namespace qv {

namespace {

// A bit field as a signed number of its width.
int signed_field(int v, int bits) { return v >= (1 << (bits - 1)) ? v - (1 << bits) : v; }

// Fields come out of the packed code unsigned, so each is read as a signed number of its width: a
// first field of 255 prints as -1, and so does 63 in one of the four 6-bit fields. The leading
// blank lets codes follow one another on one line.
void code_fields(int32_t c) {
  std::printf(" %2d %d %d %d %d", signed_field(dm_code_z(c), 8), signed_field(dm_code_shell(c), 6),
              signed_field(dm_code_prev(c), 6), signed_field(dm_code_same(c), 6), signed_field(dm_code_next(c), 6));
}

// NaN counts as non-zero, so a row holding one is still written and not taken for an absent row;
// -0.0 counts as zero.
bool nonzero(double x) { return x != 0 || std::isnan(x); }
bool four(const DmData* b, int e) { return b->n[e].lorb != 0; }

}  // namespace

// The list carries no count: it runs up to kDmCodeEnd, so a list without that end mark would be
// read past its end. An empty list prints just the newline.
void dm_p_c(const int32_t* codes) {
  for (const int32_t* c = codes; *c != kDmCodeEnd; ++c) code_fields(*c);
  std::printf("\n");
}

void dm_p_nq(const DmData* b, int e) {
  const DmElement& x = b->n[e];
  std::printf("n %2d %d %d %d %d %d\n", x.z, x.zcore, x.lorb, x.norb, x.lmul, x.lsh);
}

void dm_p_ta(const DmData* b, int t) { std::printf("t %2d %s\n", b->t[t].z, b->t[t].name); }

void dm_p_un(const DmData* b, int t) {
  std::printf("un %*s %12.8lf %12.8lf\n", b->nwidth, b->t[t].name, dm_un(b, t)[0], dm_un(b, t)[1]);
}

void dm_p_da(const DmData* b, int e) { std::printf("sa %3d %12.8lf %12.8lf\n", b->n[e].z, dm_sa(b, e)[0], dm_sa(b, e)[1]); }

void dm_p_ea(const DmData* b, int e) {
  using namespace dm_slot;
  const double* a = dm_ea(b, e);
  std::printf("ea %3d %2d %14.8lf %12.8lf %12.8lf %11.8lf %11.8lf", b->n[e].z, dm_ea_code(b, e), a[ea_e], a[ea_eu],
              a[ea_ev], a[ea_d2], a[ea_w4]);
  // The choice of branch fixes the number of columns: a four-orbital element ends with ea_h and
  // eight more values, another element with two.
  if (four(b, e)) {
    std::printf(" %11.8lf", a[ea_h]);
    std::printf(" %11.8lf %11.8lf %11.8lf %11.8lf %11.8lf %11.8lf %11.8lf %11.8lf\n", a[ea_o0], a[ea_oo0], a[ea_o01],
                a[ea_oo01], a[ea_o1], a[ea_oo1], a[ea_o11], a[ea_oo11]);
  } else {
    // A blank field as wide as the ea_h column, so that ea_o0 starts at the same place in both
    // kinds of row.
    std::printf(" %11s", "");
    std::printf(" %11.8lf %11.8lf\n", a[ea_o0], a[ea_oo0]);
  }
}

void dm_p_ua(const DmData* b, int e) {
  const double* u = dm_ua(b, e);
  std::printf("ua %3d %12.8lf %12.8lf %12.8lf %12.8lf %12.8lf %12.8lf %12.8lf\n", b->n[e].z, u[0], u[1], u[2], u[3],
              u[4], u[5], u[6]);
}

void dm_p_oa(const DmData* b, int e) {
  const double* o = dm_oa(b, e);
  std::printf("oa %3d %12.8lf %12.9lf %12.8lf %12.8lf\n", b->n[e].z, o[0], o[1], o[2], o[3]);
}

void dm_p_qa(const DmData* b, int e) { std::printf("qa %3d %12.8lf %12.8lf\n", b->n[e].z, dm_qa(b, e)[0], dm_qa(b, e)[1]); }

void dm_p_va(const DmData* b, int e) {
  const double* v = dm_va(b, e);
  // The record is four blocks of three, one entry per order, so lmul may not exceed 3. Order k = 2
  // reads v[1], v[4], v[7] and v[10]; an element with lmul 0 prints no row.
  for (int k = 1; k <= b->n[e].lmul; ++k)
    std::printf("va %3d %d %13.8lf %13.8lf %12.8lf %12.8lf\n", b->n[e].z, k, v[k - 1], v[3 + k - 1], v[6 + k - 1],
                v[9 + k - 1]);
}

void dm_p_za(const DmData* b, int e) {
  const double* z = dm_za(b, e);
  // Here k counts from 0 and includes lsh, over three blocks of four, so lsh may not exceed 3. An
  // lsh of 0 still gives one row, and k = 1 reads z[1], z[5] and z[9].
  for (int k = 0; k <= b->n[e].lsh; ++k)
    std::printf("za %3d %d %12.8lf %12.8lf %12.8lf\n", b->n[e].z, k, z[k], z[4 + k], z[8 + k]);
}

void dm_p_ra(const DmData* b, int e) { std::printf("ra %3d %11.8lf\n", b->n[e].z, b->ra[e]); }

void dm_p_ob(const DmData* b, int i, int j) {
  const double* o = dm_ob(b, i, j);
  std::printf("ob %3d %3d", b->n[i].z, b->n[j].z);
  // The second set is written when both elements have four orbitals. The record interleaves the
  // sets: the first is o[0], o[2], o[4] and the second o[1], o[3], o[5].
  const int sets = four(b, i) && four(b, j) ? 2 : 1;
  for (int s = 0; s < sets; ++s) std::printf(" %12.8lf %12.8lf %12.6lf", o[s], o[2 + s], o[4 + s]);
  std::printf("\n");
}

void dm_p_eb(const DmData* b, int i, int j) {
  const double* o = dm_eb(b, i, j);
  const int f = dm_eb_flag(b, i, j);
  std::printf("eb %3d %3d %2d", b->n[i].z, b->n[j].z, f);
  // Unlike ob, the flag has a say too: with flag 0 a single set is written even for two
  // four-orbital elements.
  const int sets = f != 0 && four(b, i) && four(b, j) ? 2 : 1;
  for (int s = 0; s < sets; ++s) std::printf(" %12.8lf %12.8lf %12.8lf", o[s], o[2 + s], o[4 + s]);
  std::printf("\n");
}

void dm_p_ub(const DmData* b, int i, int j) {
  const double* u = dm_ub(b, i, j);
  bool any = false;
  // One non-zero value keeps the whole row, zeros included, so the columns hold their positions.
  for (int k = 0; k < kDmUb; ++k) any = any || nonzero(u[k]);
  if (!any) return;
  std::printf("ub %3d %3d %12.8lf %12.8lf %12.8lf %12.8lf %12.8lf\n", b->n[i].z, b->n[j].z, u[0], u[1], u[2], u[3],
              u[4]);
}

void dm_p_qb(const DmData* b, int i, int j) {
  using namespace dm_slot;
  const double* q = dm_qb(b, i, j);
  // The pair is ordered: the rows run over the multipole orders of element i, so (i, j) and (j, i)
  // can differ in length as well as in values.
  for (int k = 1; k <= b->n[i].lmul; ++k) {
    std::printf("qb %3d %3d %d", b->n[i].z, b->n[j].z, k);
    std::printf(" %12.8lf", q[qb_c0 + k - 1]);
    if (four(b, i) && four(b, j)) {
      std::printf(" %12.8lf", q[qb_c1 + k - 1]);
      // The qb_c2 coefficients begin at order 2, hence the index k - 2: k = 2 reads the first and
      // k = 3 the second. A four-orbital pair thus has two columns at k = 1 and three above.
      if (k != 1) std::printf(" %12.8lf", q[qb_c2 + k - 2]);
    }
    std::printf("\n");
  }
}

void dm_p_vb(const DmData* b, int i, int j) {
  const double* v = dm_vb(b, i, j);
  for (int k = 1; k <= b->n[i].lmul; ++k) {
    const double* c = v + k - 1;
    // The first four columns decide whether the row is written; c[12] and c[15] are printed with
    // it but do not keep it in.
    if (!nonzero(c[0]) && !nonzero(c[3]) && !nonzero(c[6]) && !nonzero(c[9])) continue;
    std::printf("vb %3d %3d %d %12.8lf %12.8lf %12.8lf %12.8lf %12.8lf %12.8lf\n", b->n[i].z, b->n[j].z, k, c[0], c[3],
                c[6], c[9], c[12], c[15]);
  }
}

// Every component of non-zero amplitude: the neighbour field reads them up
// to the element's lsh, and a type without an element has no order to
// bound them.
void dm_p_zb(const DmData* b, int s, int t) {
  const double* z = dm_zb(b, s, t);
  for (int k = 0; k <= 3; ++k) {
    if (!nonzero(z[k])) continue;
    std::printf("zb %*s %*s %d %12.8lf %12.8lf %12.8lf\n", b->nwidth, b->t[s].name, b->nwidth, b->t[t].name, k, z[k],
                z[4 + k], z[8 + k]);
  }
}

void dm_p_rb(const DmData* b, int i, int j) {
  const double r = b->rb[dm_pair(i, j)];
  const double ri = b->ra[i], rj = b->ra[j];
  // Written as a negated comparison so that a NaN is dropped along with zero and negative values.
  if (!(r > 0)) return;
  // Twice the value is compared with the sum of the radii, so the row goes when r lies within
  // 2^-21 of their mean. Radii 1.0 and 2.0 with r = 1.5 print nothing, r = 1.501 prints. If either
  // radius is not positive there is no mean to rebuild from, and r is written.
  if (ri > 0 && rj > 0 && std::fabs(2 * r - ri - rj) < 0x1p-20) return;
  std::printf("rb %3d %3d %11.8lf\n", b->n[i].z, b->n[j].z, r);
}

void dm_p_ca(const DmData* b, int k) {
  const TypePattern& p = b->k[k];
  // The first code is read before p.count is looked at, so the pattern must hold at least one
  // code; dm_print checks this before the call.
  const int32_t c = p.codes[0];
  // A type index outside the table prints as a question mark instead of indexing past b->t.
  const char* name = p.type >= 0 && p.type < b->ntype ? b->t[p.type].name : "?";
  std::printf("k %3d %-*s %d", signed_field(dm_code_z(c), 8), b->nwidth, name, signed_field(dm_code_next(c), 6));
  for (int m = 1; m < p.count; ++m) code_fields(p.codes[m]);
  std::printf("\n");
}

void dm_print(const DmData* b, const char* title) {
  const int N = b->nelem, T = b->ntype;
  std::printf("%s\n", title);
  std::printf("m %d %d %d %d %d %d\n", b->me, N, T, b->ndepth, b->npat, b->ncode);
  for (int e = 0; e < N; ++e) dm_p_nq(b, e);
  for (int t = 0; t < T; ++t) dm_p_ta(b, t);
  std::printf("aw %11.6lf %11.6lf %11.6lf\n", b->aw[0], b->aw[1], b->aw[2]);
  std::printf("ab %11.9lf %11.9lf\n", b->ab[0], b->ab[1]);
  // The second value goes out in exponent form, which keeps nine significant digits however small
  // it is: 1.5e-7 would keep two digits with eight fixed decimals.
  std::printf("ws %11.9lf %14.8e\n", b->ws[0], b->ws[1]);
  std::printf("wv %11.9lf %12.8e\n", b->wv[0], b->wv[1]);
  for (int t = 0; t < T; ++t) dm_p_un(b, t);
  if (N > 0) {
    for (int e = 0; e < N; ++e) dm_p_da(b, e);
    for (int e = 0; e < N; ++e) dm_p_ea(b, e);
    for (int e = 0; e < N; ++e) dm_p_ua(b, e);
    for (int e = 0; e < N; ++e) dm_p_oa(b, e);
    // ob and eb rows are written once per unordered pair, in the order (0,0), (0,1), (1,1), (0,2)
    // and so on, while ub and vb run over both orders.
    for (int j = 0; j < N; ++j)
      for (int i = 0; i <= j; ++i) dm_p_ob(b, i, j);
    for (int j = 0; j < N; ++j)
      for (int i = 0; i <= j; ++i) dm_p_eb(b, i, j);
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) dm_p_ub(b, i, j);
    for (int e = 0; e < N; ++e) dm_p_qa(b, e);
    // Both orders of a pair stand next to each other and a diagonal pair appears once: two
    // elements give (0,0), (0,1), (1,0), (1,1).
    for (int o = 0; o < N; ++o)
      for (int u = 0; u <= o; ++u) {
        dm_p_qb(b, u, o);
        if (u != o) dm_p_qb(b, o, u);
      }
    for (int e = 0; e < N; ++e) dm_p_va(b, e);
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) dm_p_vb(b, i, j);
    for (int e = 0; e < N; ++e) dm_p_za(b, e);
  }
  // zb is indexed by type and not by element, so it stays outside the element guard and is written
  // even when N is 0.
  if (T > 0)
    for (int s = 0; s < T; ++s)
      for (int t = 0; t < T; ++t) dm_p_zb(b, s, t);
  if (N > 0) {
    for (int e = 0; e < N; ++e) dm_p_ra(b, e);
    for (int j = 0; j < N; ++j)
      for (int i = 0; i <= j; ++i) dm_p_rb(b, i, j);
  }
  for (int k = 0; k < b->npat; ++k)
    if (b->k[k].count > 0) dm_p_ca(b, k);  // patterns the text never filled stay out
  std::printf("$end\n");
  std::fflush(stdout);
}

}  // namespace qv
