// The unrestricted CID, CISD and CCD densities and that of the
// fourth-order singles. For CCD the density is that of the Lagrangian
// E + <Z|R(T)> at the multipliers Z, so that <D|X> is the derivative of
// the energy with the amplitudes relaxed.
//
// The CID and CISD densities. With N = 1 + <T|T> (same-spin
// doubles weighted 1/4) and f = 1/N the CI energy is the sum over the
// blocks of the densities times their integrals: the reference cross term f/2 T
// pairs with the vvoo integrals, the T T products with the oooo, vovo and
// vvvv ones, and the one-particle blocks with the orbital energies. CISD
// adds 2 f t1 (and the t2 t1 products) in Dvo against the vo Fock block and
// the t2 t1 products against the vooo and vvvo integrals.
//
// Tests: tests/correlation/sd/unrestricted_residuals_test.cpp (against
// differences of the CI, CCD and fourth-order singles energies in the
// orbital energies and integrals).
#include "correlation/sd/densities/unrestricted_densities.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/diagonal_densities.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/spin_records.hpp"
#include "correlation/sd/records/unrestricted_diagonal_densities.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The doubles-doubles terms of the CI densities with factor f; the
// one-particle and same-spin vovo blocks keep e times their old contents.
void ci_doubles(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, double f, double e,
                bool vvvv) {
  // In each block the first call scales the old contents by e and the next one adds with 1.0, so
  // the two can't be swapped when e is 0. Same-spin T runs over both orders of a pair, hence half
  // the mixed factor.
  usd_XabikYabjk(r.Taa, r.Taa, d.Dooa, Noa, Noa, Nva, -0.5 * f, e, Nva);
  usd_XabikYabjk(r.Tab, r.Tab, d.Dooa, Noa, Nob, Nva, -f, 1.0, Nvb);
  usd_XabikYabjk(r.Tbb, r.Tbb, d.Doob, Nob, Nob, Nvb, -0.5 * f, e, Nvb);
  // The beta occupied block sums over the alpha index k of Tab, so i and j stay beta. The kernel
  // differs from the one for Dooa just in which occupied letter is free.
  usd_XabkiYabkj(r.Tab, r.Tab, d.Doob, Noa, Nob, Nva, -f, 1.0, Nvb);
  // The vv blocks repeat the oo factors with opposite sign, so what the occupied orbitals lose the
  // virtual ones gain. With <Taa|Taa> = 0.4 and <Tab|Tab> = 0.1 the alpha traces are -(0.2 + 0.1)
  // f and +(0.2 + 0.1) f.
  usd_XacijYbcij(r.Taa, r.Taa, d.Dvva, Noa, Noa, Nva, 0.5 * f, e, Nva, 1);
  usd_XacijYbcij(r.Tab, r.Tab, d.Dvva, Noa, Nob, Nva, f, 1.0, Nvb, 1);
  usd_XacijYbcij(r.Tbb, r.Tbb, d.Dvvb, Nob, Nob, Nvb, 0.5 * f, e, Nvb, 1);
  // Here the free virtual letter of Tab is its second one: the beta size comes first, the alpha
  // size goes last, and the closing flag turns from 1 to -1. These three arguments change
  // together.
  usd_XacijYbcij(r.Tab, r.Tab, d.Dvvb, Noa, Nob, Nvb, f, 1.0, Nva, -1);
  // The oooo blocks are written over whatever e is, since the callers put nothing into them
  // beforehand. The same holds for Jab, Jba and the vvvv blocks below.
  usd_XabklYabij(d.Waa, r.Taa, r.Taa, Noa, Noa, Nva, f / 8.0, 0.0, Nva);
  usd_XabklYabij(d.Wbb, r.Tbb, r.Tbb, Nob, Nob, Nvb, f / 8.0, 0.0, Nvb);
  usd_XabklYabij(d.Wab, r.Tab, r.Tab, Noa, Nob, Nva, f / 4.0, 0.0, Nvb);
  // With e = 1 the singles products that u_D_cisd has already put into Jaa and Jbb survive; with e
  // = 0 the first call of each block clears it. The second call adds the part summed over the
  // other spin.
  usd_XacikYcbkj(d.Jaa, r.Taa, r.Taa, Noa, Noa, Noa, -f, e, Nva, Nva, Nva, 1, 1, -1);
  // The summed pair c, k is beta in both factors, which is why the second factor is Tba. The
  // caller has to write Tba from the current Tab before it comes here.
  usd_XacikYcbkj(d.Jaa, r.Tab, r.Tba, Noa, Noa, Nob, -f, 1.0, Nva, Nva, Nvb, 1, 1, -1);
  usd_XacikYcbkj(d.Jbb, r.Tbb, r.Tbb, Nob, Nob, Nob, -f, e, Nvb, Nvb, Nvb, 1, 1, -1);
  usd_XcakiYcbkj(d.Jbb, r.Tab, r.Tab, Nob, Nob, Noa, -f, 1.0, Nvb, Nvb, Nva, 1, 1, -1);
  usd_XcakiYcbkj(d.Jab, r.Tab, r.Tab, Nob, Nob, Noa, -f, 0.0, Nva, Nva, Nvb, -1, -1, 1);
  usd_XacikYcbkj(d.Jba, r.Tab, r.Tba, Noa, Noa, Nob, -f, 0.0, Nvb, Nvb, Nva, -1, -1, 1);
  // Pab is added to with scale 1.0, so the caller must have written its reference cross term
  // first. The same-spin ring products have no such line: they are carried by Jaa and Jbb.
  usd_XacikYcbkj(d.Pab, r.Tab, r.Tbb, Noa, Nob, Nob, 0.5 * f, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYcbkj(d.Pab, r.Taa, r.Tab, Noa, Nob, Noa, 0.5 * f, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  // Without vvvv the three V records are neither written nor cleared, so a caller that skips them
  // must not read them afterwards.
  if (!vvvv) return;
  usd_XabijYcdij(d.Vaa, r.Taa, r.Taa, Noa, Noa, Nva, f / 8.0, 0.0, Nva);
  usd_XabijYcdij(d.Vbb, r.Tbb, r.Tbb, Nob, Nob, Nvb, f / 8.0, 0.0, Nvb);
  usd_XabijYcdij(d.Vab, r.Tab, r.Tab, Noa, Nob, Nva, f / 4.0, 0.0, Nvb);
}

// The quadratic doubles density through the ring intermediates Q2 = Z T / 2,
// their oo and vv traces and the ladder intermediates Q4 = T Z / 2: A
// overwritten with them; reads Tba as well as Tab.
void ring_ladder_A(const UsdRecords& r, int oa, int ob, int va, int vb) {
  // The factor 0.5 makes Q2 = Z T / 2. Both transposed records, Zba and Tba, are inputs, so they
  // must be up to date on entry.
  sd::u_ring_intermediates(r, {r.Zaa, r.Zbb, r.Zab, r.Zba}, {r.Taa, r.Tbb, r.Tab, r.Tba}, 0.5, oa, ob, va, vb);
  // The same-spin rings start the four trace matrices with scale 0.0 and the mixed rings below add
  // to them with 1.0. Q2abab has alpha virtual and beta occupied pairs, so it feeds Qob and Qva,
  // while Q2baba feeds Qoa and Qvb.
  rsd_Xaiaj(r.Q2aaaa, r.Qoa, oa, va, 1, 1.0, 0.0);
  rsd_Xaibi(r.Q2aaaa, r.Qva, oa, va, 1, 1.0, 0.0);
  rsd_Xaiaj(r.Q2bbbb, r.Qob, ob, vb, 1, 1.0, 0.0);
  rsd_Xaibi(r.Q2bbbb, r.Qvb, ob, vb, 1, 1.0, 0.0);
  rsd_Xaiaj(r.Q2abab, r.Qob, ob, va, 1, 1.0, 1.0);
  rsd_Xaibi(r.Q2abab, r.Qva, ob, va, 1, 1.0, 1.0);
  rsd_Xaiaj(r.Q2baba, r.Qoa, oa, vb, 1, 1.0, 1.0);
  rsd_Xaibi(r.Q2baba, r.Qvb, oa, vb, 1, 1.0, 1.0);
  double qa = 0.0, qb = 0.0;
  rsd_Xii(r.Qoa, &qa, oa);
  rsd_Xii(r.Qob, &qb, ob);
  // Half the sum of both occupied traces multiplies T in the disconnected term. With qa = 0.2 and
  // qb = 0.4 the factor is 0.3.
  const double qab[1] = {0.5 * (qa + qb)};
  // Scale 0.0 starts A afresh, so nothing a caller left in it survives. All later calls in this
  // function add to it.
  usd_add_vvoo(r.Aaa, r.Taa, qab, 0, 0, 1, 0.0, oa, oa, va, va);
  usd_add_vvoo(r.Abb, r.Tbb, qab, 0, 0, 1, 0.0, ob, ob, vb, vb);
  usd_add_vvoo(r.Aab, r.Tab, qab, 0, 0, 1, 0.0, oa, ob, va, vb);
  // The same-spin blocks get a single placement of the trace matrix with factor -2, while Aab gets
  // both placements with -1. Aaa and Abb are therefore unfinished on return: the callers still run
  // usd_Xbaji over them, or over the block they are added to.
  usd_XcbijYca(r.Aaa, r.Taa, r.Qva, oa, oa, va, -2.0, va, 1);
  usd_XcbijYca(r.Abb, r.Tbb, r.Qvb, ob, ob, vb, -2.0, vb, 1);
  usd_XcbijYca(r.Aab, r.Tab, r.Qva, oa, ob, va, -1.0, vb, 1);
  usd_XacijYcb(r.Aab, r.Tab, r.Qvb, oa, ob, va, -1.0, vb, 1);
  // The occupied traces follow the same scheme as the virtual ones: one placement at -2 for equal
  // spins, and for Aab one call on each occupied letter at -1.
  usd_XabkjYki(r.Aaa, r.Taa, r.Qoa, oa, oa, va, -2.0, va);
  usd_XabkjYki(r.Abb, r.Tbb, r.Qob, ob, ob, vb, -2.0, vb);
  usd_XabkjYki(r.Aab, r.Tab, r.Qoa, oa, ob, va, -1.0, vb);
  usd_XabikYkj(r.Aab, r.Tab, r.Qob, oa, ob, va, -1.0, vb);
  // The ring terms of equal spin put one of four index placements in with factor 4, again relying
  // on the later usd_Xbaji. Aab has no equivalent letters to exchange, so its ring products are
  // written out one by one with factor 1.
  usd_XcakiYcbkj(r.Aaa, r.Q2aaaa, r.Taa, oa, oa, oa, 4.0, 1.0, va, va, va, 1, 1, 1);
  usd_XcakiYcbkj(r.Abb, r.Q2bbbb, r.Tbb, ob, ob, ob, 4.0, 1.0, vb, vb, vb, 1, 1, 1);
  usd_XcakiYcbkj(r.Aaa, r.Q2bbaa, r.Tba, oa, oa, ob, 4.0, 1.0, va, va, vb, 1, 1, 1);
  usd_XcakiYcbkj(r.Abb, r.Q2aabb, r.Tab, ob, ob, oa, 4.0, 1.0, vb, vb, va, 1, 1, 1);
  usd_XcakiYcbkj(r.Aab, r.Q2aaaa, r.Tab, oa, ob, oa, 1.0, 1.0, va, vb, va, 1, 1, 1);
  usd_XcakiYcbkj(r.Aab, r.Taa, r.Q2aabb, oa, ob, oa, 1.0, 1.0, va, vb, va, 1, 1, 1);
  usd_XcakiYcbkj(r.Aab, r.Q2bbaa, r.Tbb, oa, ob, ob, 1.0, 1.0, va, vb, vb, 1, 1, 1);
  usd_XcakiYcbkj(r.Aab, r.Tba, r.Q2bbbb, oa, ob, ob, 1.0, 1.0, va, vb, vb, 1, 1, 1);
  // A_abij += sum_ck Q2baba_cbki Tab_ackj and Tba_bcki Q2abab_cakj: the
  // kernel's letters a, b exchanged and the result stored transposed.
  usd_XcakiYcbkj(r.Aab, r.Q2baba, r.Tab, oa, ob, oa, 1.0, 1.0, vb, va, vb, 1, -1, -1);
  // The virtual sizes stand exchanged here, vb before va, to match the exchanged letters. Changing
  // the sizes without the three sign flags would address the wrong elements.
  usd_XcakiYcbkj(r.Aab, r.Tba, r.Q2abab, oa, ob, ob, 1.0, 1.0, vb, va, va, -1, 1, -1);
  // Q4 is overwritten and then read by the next three calls, so it holds T Z / 2 on return.
  // ccsd_quadratic goes on from these contents. Equal spins take 0.5 because their virtual pair is
  // summed in both orders.
  usd_XabklYabij(r.Q4aa, r.Taa, r.Zaa, oa, oa, va, 0.5, 0.0, va);
  usd_XabklYabij(r.Q4bb, r.Tbb, r.Zbb, ob, ob, vb, 0.5, 0.0, vb);
  usd_XabklYabij(r.Q4ab, r.Tab, r.Zab, oa, ob, va, 1.0, 0.0, vb);
  usd_XijklYabkl(r.Aaa, r.Q4aa, r.Taa, oa, oa, va, 0.5, va);
  usd_XijklYabkl(r.Abb, r.Q4bb, r.Tbb, ob, ob, vb, 0.5, vb);
  usd_XijklYabkl(r.Aab, r.Q4ab, r.Tab, oa, ob, va, 1.0, vb);
}

}  // namespace

// Forms the norm first, then the reference cross term in P, and last the products of doubles
// through ci_doubles. The records for Dvo and for the X and Y blocks are not touched. A nonzero
// skip leaves the vvvv blocks out.
void u_D_cid(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int skip) {
  double n[3] = {0.0, 0.0, 0.0};
  usd_dot_vvoo(r.Taa, r.Taa, n, 0, 0, 1, Noa, Noa, Nva, Nva);
  usd_dot_vvoo(r.Tbb, r.Tbb, n + 1, 0, 0, 1, Nob, Nob, Nvb, Nvb);
  usd_dot_vvoo(r.Tab, r.Tab, n + 2, 0, 0, 1, Noa, Nob, Nva, Nvb);
  // ci_doubles reads Tba for the J and Jba rings. It is made here from Tab on each call, so a
  // stale Tba does no harm.
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  // Away from the master w and f stay zero: the norm is evaluated on the master alone.
  double w[1] = {0.0}, f = 0.0;
  if (master) {
    // The denominator is at least 1, as it adds squares to 1, so zero amplitudes give w = 0.5 and
    // f = 1. With n = 0.4, 0.4, 0.1 it is 1.3, so w is about 0.385 and f about 0.769.
    w[0] = 0.5 / (1.0 + 0.25 * n[0] + 0.25 * n[1] + n[2]);
    f = 2.0 * w[0];
  }
  // Scale 0.0 clears P, so this has to come before ci_doubles, which adds the ring products to
  // Pab.
  usd_add_vvoo(d.Paa, r.Taa, w, 0, 0, 1, 0.0, Noa, Noa, Nva, Nva);
  usd_add_vvoo(d.Pbb, r.Tbb, w, 0, 0, 1, 0.0, Nob, Nob, Nvb, Nvb);
  usd_add_vvoo(d.Pab, r.Tab, w, 0, 0, 1, 0.0, Noa, Nob, Nva, Nvb);
  // The kernels in ci_doubles take f as a plain number on every process, so the master's value is
  // sent out before they start. Without it the other processes would work with f = 0.
  mpi_message(&f, 1, kMsgDouble, 0, 'b');
  // The scale e = 0 makes the one-particle and same-spin J blocks start from nothing, as no
  // singles terms were written to them.
  ci_doubles(d, r, Noa, Nob, Nva, Nvb, f, 0.0, skip == 0);
}

// The singles terms are written first, with scale 0.0 wherever they are the first to touch a
// block, and ci_doubles then adds to them. The vvvv blocks are written in every call, so d must
// name them.
void u_D_cisd(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb) {
  double s1[2] = {0.0, 0.0}, n[3] = {0.0, 0.0, 0.0};
  rsd_dot_vo(r.T1a, r.T1a, s1, 0, 0, 1, Noa, Nva);
  rsd_dot_vo(r.T1b, r.T1b, s1 + 1, 0, 0, 1, Nob, Nvb);
  usd_dot_vvoo(r.Taa, r.Taa, n, 0, 0, 1, Noa, Noa, Nva, Nva);
  usd_dot_vvoo(r.Tbb, r.Tbb, n + 1, 0, 0, 1, Nob, Nob, Nvb, Nvb);
  usd_dot_vvoo(r.Tab, r.Tab, n + 2, 0, 0, 1, Noa, Nob, Nva, Nvb);
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  double f = 0.0;
  // With s1 = 0.2, 0.2 and n = 0.4, 0.4, 0.1 the five weighted terms are 0.1 each, the sum is 1.5
  // and f is about 0.667. The value depends on the master's sums and is broadcast next, before any
  // block is formed.
  if (master) f = 1.0 / (1.0 + 0.5 * s1[0] + 0.5 * s1[1] + 0.25 * n[0] + 0.25 * n[1] + n[2]);
  mpi_message(&f, 1, kMsgDouble, 0, 'b');
  // The vo block pairs with 2 f and the cross term of the doubles with f / 2: for f = 0.667 these
  // are 1.333 and 0.333.
  const double w2[1] = {2.0 * f}, wh[1] = {0.5 * f};
  rsd_add_vo(d.Dvoa, r.T1a, w2, 0, 0, 1, 0.0, Noa, Nva);
  rsd_add_vo(d.Dvob, r.T1b, w2, 0, 0, 1, 0.0, Nob, Nvb);
  usd_add_vvoo(d.Paa, r.Taa, wh, 0, 0, 1, 0.0, Noa, Noa, Nva, Nva);
  usd_add_vvoo(d.Pbb, r.Tbb, wh, 0, 0, 1, 0.0, Nob, Nob, Nvb, Nvb);
  usd_add_vvoo(d.Pab, r.Tab, wh, 0, 0, 1, 0.0, Noa, Nob, Nva, Nvb);
  // The one-particle singles products open the oo and vv blocks with scale 0.0. The final
  // ci_doubles call must then keep them, which is what its e = 1 is for.
  rsd_XaiYaj(d.Dooa, r.T1a, r.T1a, Noa, Nva, -f, 0.0);
  rsd_XaiYaj(d.Doob, r.T1b, r.T1b, Nob, Nvb, -f, 0.0);
  rsd_XaiYbi(d.Dvva, r.T1a, r.T1a, Noa, Nva, f, 0.0);
  rsd_XaiYbi(d.Dvvb, r.T1b, r.T1b, Nob, Nvb, f, 0.0);
  // -f t_bi t_aj as f (t_ai t_bj - t_bi t_aj) - f t_ai t_bj.
  usd_XaiYbj(d.Jaa, r.T1a, r.T1a, Noa, Noa, Nva, f, 0.0, Nva, 0);
  // The last argument selects the product: 0 the antisymmetrised one, 1 the plain one. The second
  // call with -f and scale 1.0 cancels the direct part of the first and leaves the exchange part
  // alone.
  usd_XaiYbj(d.Jaa, r.T1a, r.T1a, Noa, Noa, Nva, -f, 1.0, Nva, 1);
  usd_XaiYbj(d.Jbb, r.T1b, r.T1b, Nob, Nob, Nvb, f, 0.0, Nvb, 0);
  usd_XaiYbj(d.Jbb, r.T1b, r.T1b, Nob, Nob, Nvb, -f, 1.0, Nvb, 1);
  // The plain product of both spins' singles goes straight into Pab on top of the cross term.
  // Equal spins need no such line, because their product already sits in Jaa and Jbb.
  usd_XaiYbj(d.Pab, r.T1a, r.T1b, Noa, Nob, Nva, 0.5 * f, 1.0, Nvb, 1);
  // Contracting doubles with singles gives a further vo term, added to the 2 f T1 already stored.
  // The alpha block sums over beta b, j of Tab, the beta block over alpha a, i, hence the other
  // kernel in the last of the four calls.
  usd_XabijYbj(r.Taa, r.T1a, d.Dvoa, Noa, Noa, Nva, 2.0 * f, 1.0, Nva, 1);
  usd_XabijYbj(r.Tbb, r.T1b, d.Dvob, Nob, Nob, Nvb, 2.0 * f, 1.0, Nvb, 1);
  usd_XabijYbj(r.Tab, r.T1b, d.Dvoa, Noa, Nob, Nva, 2.0 * f, 1.0, Nvb, 1);
  usd_XabijYai(r.Tab, r.T1a, d.Dvob, Noa, Nob, Nva, 2.0 * f, 1.0, Nvb, 1);
  // The vooo blocks are written here and nowhere else in this function. Equal spins take half the
  // mixed factor, and the ba block uses Tba so that its free virtual letter is beta.
  usd_XabijYbk(d.Xaa, r.Taa, r.T1a, Noa, Noa, Nva, -f, 0.0, Nva);
  usd_XabijYbk(d.Xbb, r.Tbb, r.T1b, Nob, Nob, Nvb, -f, 0.0, Nvb);
  usd_XabijYbk(d.Xab, r.Tab, r.T1b, Noa, Nob, Nva, -2.0 * f, 0.0, Nvb);
  usd_XabijYbk(d.Xba, r.Tba, r.T1a, Nob, Noa, Nvb, -2.0 * f, 0.0, Nva);
  // The vvvo blocks mirror the vooo ones with the sign reversed: the contracted letter is now
  // occupied instead of virtual.
  usd_XabijYci(d.Yaa, r.Taa, r.T1a, Noa, Noa, Nva, f, 0.0, Nva);
  usd_XabijYci(d.Ybb, r.Tbb, r.T1b, Nob, Nob, Nvb, f, 0.0, Nvb);
  usd_XabijYci(d.Yab, r.Tab, r.T1a, Noa, Nob, Nva, 2.0 * f, 0.0, Nvb);
  usd_XabijYci(d.Yba, r.Tba, r.T1b, Nob, Noa, Nvb, 2.0 * f, 0.0, Nva);
  // Scale 1 keeps the singles terms in Doo, Dvv, Jaa and Jbb. Moving this call up would let the
  // 0.0 scales above wipe out its results.
  ci_doubles(d, r, Noa, Nob, Nva, Nvb, f, 1.0, true);
}

// Builds the cross terms, the products of Z and T in both orders, and last the quadratic part
// through work records that it allocates and frees itself. Here accumulate keeps the old
// one-particle blocks only; the two-particle blocks are written over in any case. A nonzero skip
// leaves the vvvv blocks alone, and full picks between complete kernels and usd_dvvoo for the oo
// and vv blocks.
void u_D_CCD(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int full, int skip,
             int accumulate) {
  const int oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  double n[3] = {0.0, 0.0, 0.0};
  usd_dot_vvoo(r.Zaa, r.Taa, n, 0, 0, 1, oa, oa, va, va);
  usd_dot_vvoo(r.Zbb, r.Tbb, n + 1, 0, 0, 1, ob, ob, vb, vb);
  usd_dot_vvoo(r.Zab, r.Tab, n + 2, 0, 0, 1, oa, ob, va, vb);
  // Both transposes are needed: the loop over Z T and T Z reads Tba in its first pass and Zba in
  // its second, and the ring intermediates read both.
  usd_tpos(r.Tba, r.Tab, oa, ob, va, vb, 0.0, 1.0);
  usd_tpos(r.Zba, r.Zab, oa, ob, va, vb, 0.0, 1.0);
  const double x = accumulate != 0 ? 1.0 : 0.0;
  // The reference cross terms: (1 - s)/4 T + Z/4, s = <Z|T>.
  const double w[1] = {0.25 * (1.0 - 0.25 * n[0] - 0.25 * n[1] - n[2])}, q[1] = {0.25};
  // For n = 0.4, 0.4, 0.1 the overlap s is 0.3 and the factor 0.25 * 0.7 = 0.175. These calls
  // clear P, so the Z / 4 terms must follow them.
  usd_add_vvoo(d.Paa, r.Taa, w, 0, 0, 1, 0.0, oa, oa, va, va);
  usd_add_vvoo(d.Pbb, r.Tbb, w, 0, 0, 1, 0.0, ob, ob, vb, vb);
  usd_add_vvoo(d.Pab, r.Tab, w, 0, 0, 1, 0.0, oa, ob, va, vb);
  usd_add_vvoo(d.Paa, r.Zaa, q, 0, 0, 1, 1.0, oa, oa, va, va);
  usd_add_vvoo(d.Pbb, r.Zbb, q, 0, 0, 1, 1.0, ob, ob, vb, vb);
  usd_add_vvoo(d.Pab, r.Zab, q, 0, 0, 1, 1.0, oa, ob, va, vb);
  if (full != 0) {
    // Z T and T Z, so that the blocks come out symmetric.
    for (int k = 0; k < 2; ++k) {
      // The second pass exchanges the roles of Z and T. As each pass carries half the weight, Z =
      // T would give -0.25 - 0.25 = -0.5, the factor of the CI density at f = 1.
      const char* X[3] = {k == 0 ? r.Zaa : r.Taa, k == 0 ? r.Zbb : r.Tbb, k == 0 ? r.Zab : r.Tab};
      const char* Y[3] = {k == 0 ? r.Taa : r.Zaa, k == 0 ? r.Tbb : r.Zbb, k == 0 ? r.Tab : r.Zab};
      // The caller's old contents are scaled once, in the first pass. From then on the scale is
      // 1.0, or the T Z pass would discard the Z T one.
      const double e = k == 0 ? x : 1.0;
      usd_XabikYabjk(X[0], Y[0], d.Dooa, oa, oa, va, -0.25, e, va);
      usd_XabikYabjk(X[2], Y[2], d.Dooa, oa, ob, va, -0.5, 1.0, vb);
      usd_XabikYabjk(X[1], Y[1], d.Doob, ob, ob, vb, -0.25, e, vb);
      usd_XabkiYabkj(X[2], Y[2], d.Doob, oa, ob, va, -0.5, 1.0, vb);
      usd_XacijYbcij(X[0], Y[0], d.Dvva, oa, oa, va, 0.25, e, va, 1);
      usd_XacijYbcij(X[2], Y[2], d.Dvva, oa, ob, va, 0.5, 1.0, vb, 1);
      usd_XacijYbcij(X[1], Y[1], d.Dvvb, ob, ob, vb, 0.25, e, vb, 1);
      usd_XacijYbcij(X[2], Y[2], d.Dvvb, oa, ob, vb, 0.5, 1.0, va, -1);
    }
  } else {
    // The equal-spin calls come first because they apply x to the old contents of their own spin's
    // two blocks; null names stand for the other spin. The mixed call then adds to all four blocks
    // with scale 1.0.
    usd_dvvoo(r.Zaa, r.Taa, d.Dooa, nullptr, d.Dvva, nullptr, oa, oa, va, va, 0.25, x, 1);
    usd_dvvoo(r.Zbb, r.Tbb, d.Doob, nullptr, d.Dvvb, nullptr, ob, ob, vb, vb, 0.25, x, 1);
    usd_dvvoo(r.Zab, r.Tab, d.Dooa, d.Doob, d.Dvva, d.Dvvb, oa, ob, va, vb, 1.0, 1.0, 0);
  }
  // The two-particle blocks of Z T, then of T Z added.
  for (int k = 0; k < 2; ++k) {
    const bool zt = k == 0;
    const char *Xaa = zt ? r.Zaa : r.Taa, *Xbb = zt ? r.Zbb : r.Tbb, *Xab = zt ? r.Zab : r.Tab;
    const char *Yaa = zt ? r.Taa : r.Zaa, *Ybb = zt ? r.Tbb : r.Zbb, *Yab = zt ? r.Tab : r.Zab;
    const char* Yba = zt ? r.Tba : r.Zba;
    // Unlike the one-particle blocks, these start from 0.0 in the first pass without regard to
    // accumulate.
    const double e = zt ? 0.0 : 1.0;
    // Two passes of 1/16 add up to the 1/8 of the CI density, and two of 1/8 to its 1/4.
    usd_XabklYabij(d.Waa, Xaa, Yaa, oa, oa, va, 0.0625, e, va);
    usd_XabklYabij(d.Wbb, Xbb, Ybb, ob, ob, vb, 0.0625, e, vb);
    usd_XabklYabij(d.Wab, Xab, Yab, oa, ob, va, 0.125, e, vb);
    usd_XacikYcbkj(d.Jaa, Xaa, Yaa, oa, oa, oa, -0.5, e, va, va, va, 1, 1, -1);
    // The mixed ring part always adds, because the line before has just applied e to Jaa. The
    // summed pair is beta, so the second factor is the transposed record of whichever quantity Y
    // stands for.
    usd_XacikYcbkj(d.Jaa, Xab, Yba, oa, oa, ob, -0.5, 1.0, va, va, vb, 1, 1, -1);
    usd_XacikYcbkj(d.Jbb, Xbb, Ybb, ob, ob, ob, -0.5, e, vb, vb, vb, 1, 1, -1);
    usd_XcakiYcbkj(d.Jbb, Xab, Yab, ob, ob, oa, -0.5, 1.0, vb, vb, va, 1, 1, -1);
    // Jab and Jba each get a single product per pass, so e is applied right here instead of in an
    // earlier equal-spin call.
    usd_XcakiYcbkj(d.Jab, Xab, Yab, ob, ob, oa, -0.5, e, va, va, vb, -1, -1, 1);
    usd_XacikYcbkj(d.Jba, Xab, Yba, oa, oa, ob, -0.5, e, vb, vb, va, -1, -1, 1);
    // Pab already holds the cross terms, so both passes add with 1.0 and e must not be used.
    usd_XacikYcbkj(d.Pab, Xab, Ybb, oa, ob, ob, 0.25, 1.0, va, vb, vb, 1, 1, 1);
    usd_XacikYcbkj(d.Pab, Xaa, Yab, oa, ob, oa, 0.25, 1.0, va, vb, va, 1, 1, 1);
    if (skip == 0) {
      // usd_XabijYcdij takes the first factor second.
      usd_XabijYcdij(d.Vaa, Yaa, Xaa, oa, oa, va, 0.0625, e, va);
      usd_XabijYcdij(d.Vbb, Ybb, Xbb, ob, ob, vb, 0.0625, e, vb);
      usd_XabijYcdij(d.Vab, Yab, Xab, oa, ob, va, 0.125, e, vb);
    }
  }
  // The quadratic part through the ring intermediates Q2 = Z T / 2, their
  // traces and the ladder intermediates Q4 = T Z / 2 into A.
  rsd_alloc(r.Aaa, va, va, oa, oa, 1);
  rsd_alloc(r.Abb, vb, vb, ob, ob, 1);
  rsd_alloc(r.Aab, va, vb, oa, ob, 1);
  // The ladder intermediates carry four occupied letters, the rings below two virtual and two
  // occupied ones. Each ring name gives the spins of its four letters in that order, so Q2bbaa has
  // sizes vb, va, ob, oa.
  rsd_alloc(r.Q4aa, oa, oa, oa, oa, 1);
  rsd_alloc(r.Q4bb, ob, ob, ob, ob, 1);
  rsd_alloc(r.Q4ab, oa, ob, oa, ob, 1);
  rsd_alloc(r.Q2aaaa, va, va, oa, oa, 1);
  rsd_alloc(r.Q2bbbb, vb, vb, ob, ob, 1);
  rsd_alloc(r.Q2aabb, va, vb, oa, ob, 1);
  rsd_alloc(r.Q2bbaa, vb, va, ob, oa, 1);
  rsd_alloc(r.Q2abab, va, va, ob, ob, 1);
  rsd_alloc(r.Q2baba, vb, vb, oa, oa, 1);
  rsd_alloc(r.Qoa, oa, oa, 0, 0, 1);
  rsd_alloc(r.Qob, ob, ob, 0, 0, 1);
  rsd_alloc(r.Qva, va, va, 0, 0, 1);
  rsd_alloc(r.Qvb, vb, vb, 0, 0, 1);
  // Must run while the work records exist and after the two transposes. It leaves the equal-spin
  // blocks of A with one index placement per term, which the next two calls complete.
  ring_ladder_A(r, oa, ob, va, vb);
  usd_Xbaji(r.Aaa, oa, va);
  usd_Xbaji(r.Abb, ob, vb);
  // The quadratic part enters with 1/4, the same factor as Z and T in the cross terms, and is
  // added to what P holds.
  usd_add_vvoo(d.Paa, r.Aaa, q, 0, 0, 1, 1.0, oa, oa, va, va);
  usd_add_vvoo(d.Pbb, r.Abb, q, 0, 0, 1, 1.0, ob, ob, vb, vb);
  usd_add_vvoo(d.Pab, r.Aab, q, 0, 0, 1, 1.0, oa, ob, va, vb);
  // The names stand in the reverse order of their allocation above. A record added to one list has
  // to be added to the other.
  const char* made[] = {r.Qvb,    r.Qva,    r.Qob,    r.Qoa,    r.Q2baba, r.Q2abab, r.Q2bbaa, r.Q2aabb,
                        r.Q2bbbb, r.Q2aaaa, r.Q4ab,   r.Q4bb,   r.Q4aa,   r.Aab,    r.Abb,    r.Aaa};
  for (const char* name : made) disk_free(name);
}

namespace {

// The CCSD density steps, in their order: the work records, the singles
// and linear terms, the doubles, the terms through A, the quadratic
// multiplier part and the vo Fock block terms.
void ccsd_alloc(const UsdRecords& r, const char* Q4ba, int oa, int ob, int va, int vb) {
  // Beyond the records the CCD density uses, this set has the transposed Aba and Q4ba, the
  // vooo-shaped Q3 and the vo-shaped Q1. All must exist before ccsd_tau_terms, and u_D_CCSD frees
  // them.
  rsd_alloc(r.Aaa, va, va, oa, oa, 1);
  rsd_alloc(r.Abb, vb, vb, ob, ob, 1);
  rsd_alloc(r.Aab, va, vb, oa, ob, 1);
  rsd_alloc(r.Aba, vb, va, ob, oa, 1);
  rsd_alloc(r.Q4aa, oa, oa, oa, oa, 1);
  rsd_alloc(r.Q4bb, ob, ob, ob, ob, 1);
  rsd_alloc(r.Q4ab, oa, ob, oa, ob, 1);
  // Q4ba comes as a separate argument because its name is made by u_D_CCSD and is not taken from
  // r. Its sizes are those of Q4ab with the spins exchanged.
  rsd_alloc(Q4ba, ob, oa, ob, oa, 1);
  rsd_alloc(r.Q3aa, va, oa, oa, oa, 1);
  rsd_alloc(r.Q3bb, vb, ob, ob, ob, 1);
  rsd_alloc(r.Q3ab, va, ob, oa, ob, 1);
  rsd_alloc(r.Q3ba, vb, oa, ob, oa, 1);
  rsd_alloc(r.Q2aaaa, va, va, oa, oa, 1);
  rsd_alloc(r.Q2bbbb, vb, vb, ob, ob, 1);
  rsd_alloc(r.Q2aabb, va, vb, oa, ob, 1);
  rsd_alloc(r.Q2bbaa, vb, va, ob, oa, 1);
  rsd_alloc(r.Q2abab, va, va, ob, ob, 1);
  rsd_alloc(r.Q2baba, vb, vb, oa, oa, 1);
  rsd_alloc(r.Qoa, oa, oa, 0, 0, 1);
  rsd_alloc(r.Qob, ob, ob, 0, 0, 1);
  rsd_alloc(r.Q1a, va, oa, 0, 0, 1);
  rsd_alloc(r.Q1b, vb, ob, 0, 0, 1);
  rsd_alloc(r.Qva, va, va, 0, 0, 1);
  rsd_alloc(r.Qvb, vb, vb, 0, 0, 1);
}

// Scalars, transposes, linear terms and singles-singles terms.
void ccsd_singles(const UsdDensity& d, const UsdRecords& r, int oa, int ob, int va, int vb, int full, double e1,
                  double* n) {
  // The three doubles overlaps go to the caller's n, not to a local array, since ccsd_vo_fock
  // needs them again at the end. The transposes made here serve all later steps.
  double s1[2] = {0.0, 0.0};
  rsd_dot_vo(r.Z1a, r.T1a, s1, 0, 0, 1, oa, va);
  rsd_dot_vo(r.Z1b, r.T1b, s1 + 1, 0, 0, 1, ob, vb);
  usd_dot_vvoo(r.Zaa, r.Taa, n, 0, 0, 1, oa, oa, va, va);
  usd_dot_vvoo(r.Zbb, r.Tbb, n + 1, 0, 0, 1, ob, ob, vb, vb);
  usd_dot_vvoo(r.Zab, r.Tab, n + 2, 0, 0, 1, oa, ob, va, vb);
  usd_tpos(r.Tba, r.Tab, oa, ob, va, vb, 0.0, 1.0);
  usd_tpos(r.Zba, r.Zab, oa, ob, va, vb, 0.0, 1.0);
  const double s = 0.5 * s1[0] + 0.5 * s1[1] + 0.25 * n[0] + 0.25 * n[1] + n[2];
  // In P the old contents are kept when e1 is 1 and the reference's 1 then drops out of the
  // factor. For s = 0.3 the T factor w4 is 0.25 * 0.7 = 0.175 in a fresh run and 0.25 * (-0.3) =
  // -0.075 in an accumulating one.
  const double w[1] = {(1.0 - e1) - s}, w4[1] = {0.25 * w[0]}, one[1] = {1.0}, q[1] = {0.25};
  rsd_add_vo(d.Dvoa, r.T1a, w, 0, 0, 1, 0.0, oa, va);
  rsd_add_vo(d.Dvob, r.T1b, w, 0, 0, 1, 0.0, ob, vb);
  rsd_add_vo(d.Dvoa, r.Z1a, one, 0, 0, 1, 1.0, oa, va);
  rsd_add_vo(d.Dvob, r.Z1b, one, 0, 0, 1, 1.0, ob, vb);
  usd_add_vvoo(d.Paa, r.Taa, w4, 0, 0, 1, e1, oa, oa, va, va);
  usd_add_vvoo(d.Pbb, r.Tbb, w4, 0, 0, 1, e1, ob, ob, vb, vb);
  usd_add_vvoo(d.Pab, r.Tab, w4, 0, 0, 1, e1, oa, ob, va, vb);
  usd_add_vvoo(d.Paa, r.Zaa, q, 0, 0, 1, 1.0, oa, oa, va, va);
  usd_add_vvoo(d.Pbb, r.Zbb, q, 0, 0, 1, 1.0, ob, ob, vb, vb);
  usd_add_vvoo(d.Pab, r.Zab, q, 0, 0, 1, 1.0, oa, ob, va, vb);
  if (full != 0) {
    // One order of the product, z with t, is formed at full weight and rsd_Xji is run over the
    // block afterwards. u_D_CCD instead forms both orders at half weight.
    rsd_XaiYaj(d.Dooa, r.Z1a, r.T1a, oa, va, -1.0, e1);
    rsd_XaiYaj(d.Doob, r.Z1b, r.T1b, ob, vb, -1.0, e1);
    rsd_XaiYbi(d.Dvva, r.Z1a, r.T1a, oa, va, 1.0, e1);
    rsd_XaiYbi(d.Dvvb, r.Z1b, r.T1b, ob, vb, 1.0, e1);
    rsd_Xji(d.Dooa, oa);
    rsd_Xji(d.Doob, ob);
    rsd_Xji(d.Dvva, va);
    rsd_Xji(d.Dvvb, vb);
  } else {
    rsd_dvo(r.Z1a, r.T1a, d.Dooa, d.Dvva, oa, va, 1.0, e1);
    rsd_dvo(r.Z1b, r.T1b, d.Doob, d.Dvvb, ob, vb, 1.0, e1);
  }
  // -c x_bi y_aj as c (x_ai y_bj - x_bi y_aj) - c x_ai y_bj.
  usd_XaiYbj(d.Jaa, r.Z1a, r.T1a, oa, oa, va, 0.5, e1, va, 0);
  // Each order of z and t carries 0.5, against f for the single product in the CISD density. The
  // first call on each J block applies e1; everything after it adds, including the t z products
  // further down.
  usd_XaiYbj(d.Jaa, r.Z1a, r.T1a, oa, oa, va, -0.5, 1.0, va, 1);
  usd_XaiYbj(d.Jbb, r.Z1b, r.T1b, ob, ob, vb, 0.5, e1, vb, 0);
  usd_XaiYbj(d.Jbb, r.Z1b, r.T1b, ob, ob, vb, -0.5, 1.0, vb, 1);
  usd_XaiYbj(d.Pab, r.Z1a, r.T1b, oa, ob, va, 0.25, 1.0, vb, 1);
  usd_XaiYbj(d.Jaa, r.T1a, r.Z1a, oa, oa, va, 0.5, 1.0, va, 0);
  usd_XaiYbj(d.Jaa, r.T1a, r.Z1a, oa, oa, va, -0.5, 1.0, va, 1);
  usd_XaiYbj(d.Jbb, r.T1b, r.Z1b, ob, ob, vb, 0.5, 1.0, vb, 0);
  usd_XaiYbj(d.Jbb, r.T1b, r.Z1b, ob, ob, vb, -0.5, 1.0, vb, 1);
  usd_XaiYbj(d.Pab, r.T1a, r.Z1b, oa, ob, va, 0.25, 1.0, vb, 1);
}

// Singles-doubles terms: T with z, then Z with t.
void ccsd_doubles(const UsdDensity& d, const UsdRecords& r, int oa, int ob, int va, int vb, int full, double e1) {
  for (int k = 0; k < 2; ++k) {
    const bool tz = k == 0;
    const char *Xaa = tz ? r.Taa : r.Zaa, *Xbb = tz ? r.Tbb : r.Zbb, *Xab = tz ? r.Tab : r.Zab,
               *Xba = tz ? r.Tba : r.Zba;
    const char *ya = tz ? r.Z1a : r.T1a, *yb = tz ? r.Z1b : r.T1b;
    // The X and Y blocks are first touched in this loop, so the first pass applies e1 to them. Dvo
    // has been started by ccsd_singles and is added to with 1.0 in both passes.
    const double e = tz ? e1 : 1.0;
    // The two passes contribute T z and Z t with weight 1 each. Equal Z and T would give the
    // factor 2 that the CISD density has at f = 1.
    usd_XabijYbj(Xaa, ya, d.Dvoa, oa, oa, va, 1.0, 1.0, va, 1);
    usd_XabijYbj(Xbb, yb, d.Dvob, ob, ob, vb, 1.0, 1.0, vb, 1);
    usd_XabijYbj(Xab, yb, d.Dvoa, oa, ob, va, 1.0, 1.0, vb, 1);
    usd_XabijYai(Xab, ya, d.Dvob, oa, ob, va, 1.0, 1.0, vb, 1);
    usd_XabijYbk(d.Xaa, Xaa, ya, oa, oa, va, -0.5, e, va);
    usd_XabijYbk(d.Xbb, Xbb, yb, ob, ob, vb, -0.5, e, vb);
    usd_XabijYbk(d.Xab, Xab, yb, oa, ob, va, -1.0, e, vb);
    // The ba block needs the transposed doubles of the current pass, Tba first and Zba second, so
    // that the contracted virtual letter is alpha.
    usd_XabijYbk(d.Xba, Xba, ya, ob, oa, vb, -1.0, e, va);
    usd_XabijYci(d.Yaa, Xaa, ya, oa, oa, va, 0.5, e, va);
    usd_XabijYci(d.Ybb, Xbb, yb, ob, ob, vb, 0.5, e, vb);
    usd_XabijYci(d.Yab, Xab, ya, oa, ob, va, 1.0, e, vb);
    usd_XabijYci(d.Yba, Xba, yb, ob, oa, vb, 1.0, e, va);
  }

  // Doubles-doubles terms.
  if (full != 0) {
    // The doubles part is added to the singles part with 1.0. It has the full factor and one order
    // of Z and T, and is again followed by rsd_Xji over all four blocks.
    usd_XabikYabjk(r.Zaa, r.Taa, d.Dooa, oa, oa, va, -0.5, 1.0, va);
    usd_XabikYabjk(r.Zab, r.Tab, d.Dooa, oa, ob, va, -1.0, 1.0, vb);
    usd_XabikYabjk(r.Zbb, r.Tbb, d.Doob, ob, ob, vb, -0.5, 1.0, vb);
    usd_XabkiYabkj(r.Zab, r.Tab, d.Doob, oa, ob, va, -1.0, 1.0, vb);
    usd_XacijYbcij(r.Zaa, r.Taa, d.Dvva, oa, oa, va, 0.5, 1.0, va, 1);
    usd_XacijYbcij(r.Zab, r.Tab, d.Dvva, oa, ob, va, 1.0, 1.0, vb, 1);
    usd_XacijYbcij(r.Zbb, r.Tbb, d.Dvvb, ob, ob, vb, 0.5, 1.0, vb, 1);
    usd_XacijYbcij(r.Zab, r.Tab, d.Dvvb, oa, ob, vb, 1.0, 1.0, va, -1);
    rsd_Xji(d.Dooa, oa);
    rsd_Xji(d.Doob, ob);
    rsd_Xji(d.Dvva, va);
    rsd_Xji(d.Dvvb, vb);
  } else {
    // Scale 1.0 throughout, because rsd_dvo has already applied e1 to these blocks in
    // ccsd_singles. The two functions must be given the same value of full.
    usd_dvvoo(r.Zaa, r.Taa, d.Dooa, nullptr, d.Dvva, nullptr, oa, oa, va, va, 0.25, 1.0, 1);
    usd_dvvoo(r.Zbb, r.Tbb, d.Doob, nullptr, d.Dvvb, nullptr, ob, ob, vb, vb, 0.25, 1.0, 1);
    usd_dvvoo(r.Zab, r.Tab, d.Dooa, d.Doob, d.Dvva, d.Dvvb, oa, ob, va, vb, 1.0, 1.0, 0);
  }
  for (int k = 0; k < 2; ++k) {
    const bool zt = k == 0;
    const char *Xaa = zt ? r.Zaa : r.Taa, *Xbb = zt ? r.Zbb : r.Tbb, *Xab = zt ? r.Zab : r.Tab;
    const char *Yaa = zt ? r.Taa : r.Zaa, *Ybb = zt ? r.Tbb : r.Zbb, *Yab = zt ? r.Tab : r.Zab;
    const char* Yba = zt ? r.Tba : r.Zba;
    // Two scales are needed: e applies e1 to the W and V blocks, while ex clears Jab and Jba in
    // the first pass whatever e1 is. Jaa, Jbb and Pab use neither, since ccsd_singles has filled
    // them.
    const double e = zt ? e1 : 1.0, ex = zt ? 0.0 : 1.0;
    usd_XabklYabij(d.Waa, Xaa, Yaa, oa, oa, va, 0.0625, e, va);
    usd_XabklYabij(d.Wbb, Xbb, Ybb, ob, ob, vb, 0.0625, e, vb);
    usd_XabklYabij(d.Wab, Xab, Yab, oa, ob, va, 0.125, e, vb);
    usd_XacikYcbkj(d.Jaa, Xaa, Yaa, oa, oa, oa, -0.5, 1.0, va, va, va, 1, 1, -1);
    usd_XacikYcbkj(d.Jaa, Xab, Yba, oa, oa, ob, -0.5, 1.0, va, va, vb, 1, 1, -1);
    usd_XacikYcbkj(d.Jbb, Xbb, Ybb, ob, ob, ob, -0.5, 1.0, vb, vb, vb, 1, 1, -1);
    usd_XcakiYcbkj(d.Jbb, Xab, Yab, ob, ob, oa, -0.5, 1.0, vb, vb, va, 1, 1, -1);
    usd_XcakiYcbkj(d.Jab, Xab, Yab, ob, ob, oa, -0.5, ex, va, va, vb, -1, -1, 1);
    usd_XacikYcbkj(d.Jba, Xab, Yba, oa, oa, ob, -0.5, ex, vb, vb, va, -1, -1, 1);
    usd_XacikYcbkj(d.Pab, Xab, Ybb, oa, ob, ob, 0.25, 1.0, va, vb, vb, 1, 1, 1);
    usd_XacikYcbkj(d.Pab, Xaa, Yab, oa, ob, oa, 0.25, 1.0, va, vb, va, 1, 1, 1);
    // A null name for Vaa switches off all three vvvv blocks, in place of the skip argument of
    // u_D_CCD. The other two names are not tested, so they have to be given whenever Vaa is.
    if (d.Vaa != nullptr) {
      // usd_XabijYcdij takes the first factor second.
      usd_XabijYcdij(d.Vaa, Yaa, Xaa, oa, oa, va, 0.0625, e, va);
      usd_XabijYcdij(d.Vbb, Ybb, Xbb, ob, ob, vb, 0.0625, e, vb);
      usd_XabijYcdij(d.Vab, Yab, Xab, oa, ob, va, 0.125, e, vb);
    }
  }
}

// Terms through A = T - (2/3) tau, tau the singles product.
void ccsd_tau_terms(const UsdDensity& d, const UsdRecords& r, int oa, int ob, int va, int vb, const char* Q4ba) {
  const double one[1] = {1.0};
  // A starts as a copy of T, the ba block included, and T itself stays unchanged for the later
  // steps. The singles products then go in with -2/3, antisymmetrised (flag 0) for equal spins and
  // plain (flag 1) for mixed ones.
  usd_add_vvoo(r.Aaa, r.Taa, one, 0, 0, 1, 0.0, oa, oa, va, va);
  usd_add_vvoo(r.Abb, r.Tbb, one, 0, 0, 1, 0.0, ob, ob, vb, vb);
  usd_add_vvoo(r.Aab, r.Tab, one, 0, 0, 1, 0.0, oa, ob, va, vb);
  usd_add_vvoo(r.Aba, r.Tba, one, 0, 0, 1, 0.0, ob, oa, vb, va);
  usd_XaiYbj(r.Aaa, r.T1a, r.T1a, oa, oa, va, -2.0 / 3.0, 1.0, va, 0);
  usd_XaiYbj(r.Abb, r.T1b, r.T1b, ob, ob, vb, -2.0 / 3.0, 1.0, vb, 0);
  usd_XaiYbj(r.Aab, r.T1a, r.T1b, oa, ob, va, -2.0 / 3.0, 1.0, vb, 1);
  usd_XaiYbj(r.Aba, r.T1b, r.T1a, ob, oa, vb, -2.0 / 3.0, 1.0, va, 1);
  // Q1 is A contracted with the singles multipliers. The calls alternate between the spins, but
  // for each one the equal-spin call with scale 0.0 comes before the mixed call that adds.
  usd_XabijYbj(r.Aaa, r.Z1a, r.Q1a, oa, oa, va, 1.0, 0.0, va, 1);
  usd_XabijYbj(r.Aab, r.Z1b, r.Q1a, oa, ob, va, 1.0, 1.0, vb, 1);
  usd_XabijYbj(r.Abb, r.Z1b, r.Q1b, ob, ob, vb, 1.0, 0.0, vb, 1);
  usd_XabijYai(r.Aab, r.Z1a, r.Q1b, oa, ob, va, 1.0, 1.0, vb, 1);
  // At this stage Qv and Qo are products of z and t. They are rewritten further down, so the P
  // terms that read them have to stay above that point.
  rsd_XaiYbi(r.Qva, r.Z1a, r.T1a, oa, va, 1.0, 0.0);
  rsd_XaiYbi(r.Qvb, r.Z1b, r.T1b, ob, vb, 1.0, 0.0);
  rsd_XaiYaj(r.Qoa, r.Z1a, r.T1a, oa, va, 1.0, 0.0);
  rsd_XaiYaj(r.Qob, r.Z1b, r.T1b, ob, vb, 1.0, 0.0);
  double qa = 0.0, qb = 0.0;
  rsd_Xii(r.Qoa, &qa, oa);
  rsd_Xii(r.Qob, &qb, ob);
  // A quarter of the summed traces is the weight of A in P: qa = 0.2 and qb = 0.2 give 0.1.
  const double qs[1] = {0.25 * (qa + qb)};
  usd_add_vvoo(d.Paa, r.Aaa, qs, 0, 0, 1, 1.0, oa, oa, va, va);
  usd_add_vvoo(d.Pbb, r.Abb, qs, 0, 0, 1, 1.0, ob, ob, vb, vb);
  usd_add_vvoo(d.Pab, r.Aab, qs, 0, 0, 1, 1.0, oa, ob, va, vb);
  // Both orders of the product with Q1 are added, which keeps the two electron pairs on an equal
  // footing. This is the last use of Q1 as A contracted with z.
  usd_XaiYbj(d.Paa, r.T1a, r.Q1a, oa, oa, va, 0.25, 1.0, va, 0);
  usd_XaiYbj(d.Paa, r.Q1a, r.T1a, oa, oa, va, 0.25, 1.0, va, 0);
  usd_XaiYbj(d.Pbb, r.T1b, r.Q1b, ob, ob, vb, 0.25, 1.0, vb, 0);
  usd_XaiYbj(d.Pbb, r.Q1b, r.T1b, ob, ob, vb, 0.25, 1.0, vb, 0);
  usd_XaiYbj(d.Pab, r.T1a, r.Q1b, oa, ob, va, 0.25, 1.0, vb, 1);
  usd_XaiYbj(d.Pab, r.Q1a, r.T1b, oa, ob, va, 0.25, 1.0, vb, 1);
  // As in ring_ladder_A, equal spins take one placement at double weight, -0.5, and Pab both
  // placements at -0.25. Paa and Pbb are completed by usd_Xbaji at the end of ccsd_quadratic.
  usd_XcbijYca(d.Paa, r.Aaa, r.Qva, oa, oa, va, -0.5, va, 1);
  usd_XcbijYca(d.Pbb, r.Abb, r.Qvb, ob, ob, vb, -0.5, vb, 1);
  usd_XcbijYca(d.Pab, r.Aab, r.Qva, oa, ob, va, -0.25, vb, 1);
  usd_XacijYcb(d.Pab, r.Aab, r.Qvb, oa, ob, va, -0.25, vb, 1);
  usd_XabkjYki(d.Paa, r.Aaa, r.Qoa, oa, oa, va, -0.5, va);
  usd_XabkjYki(d.Pbb, r.Abb, r.Qob, ob, ob, vb, -0.5, vb);
  usd_XabkjYki(d.Pab, r.Aab, r.Qoa, oa, ob, va, -0.25, vb);
  usd_XabikYkj(d.Pab, r.Aab, r.Qob, oa, ob, va, -0.25, vb);
  // Qo now changes its meaning to Z contracted with A and is overwritten by the equal-spin calls.
  // The z t products it held are used up by the P terms above.
  usd_XabikYabjk(r.Zaa, r.Aaa, r.Qoa, oa, oa, va, 1.0, 0.0, va);
  usd_XabikYabjk(r.Zab, r.Aab, r.Qoa, oa, ob, va, 2.0, 1.0, vb);
  usd_XabikYabjk(r.Zbb, r.Abb, r.Qob, ob, ob, vb, 1.0, 0.0, vb);
  usd_XabkiYabkj(r.Zab, r.Aab, r.Qob, oa, ob, va, 2.0, 1.0, vb);
  // For equal spins the product is added twice with opposite signs and flags 1 and -1, giving
  // direct and exchanged placement. Mixed spins have no exchange, so one call at -0.5 is enough.
  usd_XajYik(d.Xaa, r.T1a, r.Qoa, oa, oa, va, -0.25, 1);
  usd_XajYik(d.Xaa, r.T1a, r.Qoa, oa, oa, va, 0.25, -1);
  usd_XajYik(d.Xbb, r.T1b, r.Qob, ob, ob, vb, -0.25, 1);
  usd_XajYik(d.Xbb, r.T1b, r.Qob, ob, ob, vb, 0.25, -1);
  usd_XajYik(d.Xab, r.T1a, r.Qob, oa, ob, va, -0.5, 1);
  usd_XajYik(d.Xba, r.T1b, r.Qoa, ob, oa, vb, -0.5, 1);
  // The ring intermediates are formed with A in place of T and with factor 1.0, not the 0.5 of
  // ring_ladder_A. This is what the transposed Aba was built for.
  sd::u_ring_intermediates(r, {r.Zaa, r.Zbb, r.Zab, r.Zba}, {r.Aaa, r.Abb, r.Aab, r.Aba}, 1.0, oa, ob, va, vb);
  // Qv is replaced by the traces of these rings, equal spins first with scale 0.0. The Y terms
  // below read this version.
  rsd_Xaibi(r.Q2aaaa, r.Qva, oa, va, 1, 1.0, 0.0);
  rsd_Xaibi(r.Q2abab, r.Qva, ob, va, 1, 1.0, 1.0);
  rsd_Xaibi(r.Q2bbbb, r.Qvb, ob, vb, 1, 1.0, 0.0);
  rsd_Xaibi(r.Q2baba, r.Qvb, oa, vb, 1, 1.0, 1.0);
  // Q3 is Z with one virtual letter contracted with t, and its traces over an occupied letter
  // replace Q1. The order Q3, Q1, then the Y and X terms is therefore fixed.
  usd_XabijYbk(r.Q3aa, r.Zaa, r.T1a, oa, oa, va, 1.0, 0.0, va);
  usd_XabijYbk(r.Q3bb, r.Zbb, r.T1b, ob, ob, vb, 1.0, 0.0, vb);
  usd_XabijYbk(r.Q3ab, r.Zab, r.T1b, oa, ob, va, 1.0, 0.0, vb);
  usd_XabijYbk(r.Q3ba, r.Zba, r.T1a, ob, oa, vb, 1.0, 0.0, va);
  usd_Xajij(r.Q3aa, r.Q1a, oa, oa, va, 1.0, 0.0);
  usd_Xajij(r.Q3ab, r.Q1a, oa, ob, va, 1.0, 1.0);
  usd_Xajij(r.Q3bb, r.Q1b, ob, ob, vb, 1.0, 0.0);
  usd_Xajij(r.Q3ba, r.Q1b, ob, oa, vb, 1.0, 1.0);
  // The same scheme as for X above: two calls of opposite sign for equal spins at 0.25, one call
  // at 0.5 for mixed spins.
  usd_XacYbi(d.Yaa, r.Qva, r.T1a, oa, va, va, 0.25, -1, 1);
  usd_XacYbi(d.Yaa, r.Qva, r.T1a, oa, va, va, -0.25, -1, -1);
  usd_XacYbi(d.Ybb, r.Qvb, r.T1b, ob, vb, vb, 0.25, -1, 1);
  usd_XacYbi(d.Ybb, r.Qvb, r.T1b, ob, vb, vb, -0.25, -1, -1);
  usd_XacYbi(d.Yab, r.Qva, r.T1b, ob, va, vb, 0.5, -1, 1);
  usd_XacYbi(d.Yba, r.Qvb, r.T1a, oa, vb, va, 0.5, -1, 1);
  usd_XabijYci(d.Yaa, r.Aaa, r.Q1a, oa, oa, va, 0.5, 1.0, va);
  usd_XabijYci(d.Ybb, r.Abb, r.Q1b, ob, ob, vb, 0.5, 1.0, vb);
  usd_XabijYci(d.Yab, r.Aab, r.Q1a, oa, ob, va, 1.0, 1.0, vb);
  usd_XabijYci(d.Yba, r.Aba, r.Q1b, ob, oa, vb, 1.0, 1.0, va);
  // Equal spins use one ring record twice, with flags 1 and -1 for the direct and the exchanged
  // term. For Yab and Yba the two terms need different records, the second with equal-spin virtual
  // pairs, such as Q2abab.
  usd_XcbijYai(d.Yaa, r.Q2aaaa, r.T1a, oa, oa, va, 0.5, 1.0, va, va, 1);
  usd_XcbijYai(d.Yaa, r.Q2aaaa, r.T1a, oa, oa, va, -0.5, 1.0, va, va, -1);
  usd_XcbijYai(d.Ybb, r.Q2bbbb, r.T1b, ob, ob, vb, 0.5, 1.0, vb, vb, 1);
  usd_XcbijYai(d.Ybb, r.Q2bbbb, r.T1b, ob, ob, vb, -0.5, 1.0, vb, vb, -1);
  usd_XcbijYai(d.Yab, r.Q2aabb, r.T1a, oa, ob, va, 1.0, 1.0, vb, va, 1);
  usd_XcbijYai(d.Yab, r.Q2abab, r.T1b, ob, ob, vb, -1.0, 1.0, va, va, -1);
  usd_XcbijYai(d.Yba, r.Q2bbaa, r.T1b, ob, oa, vb, 1.0, 1.0, va, vb, 1);
  usd_XcbijYai(d.Yba, r.Q2baba, r.T1a, oa, oa, va, -1.0, 1.0, vb, vb, -1);
  usd_XabjkYcijk(d.Yaa, r.Aaa, r.Q3aa, oa, oa, va, -0.25, va);
  usd_XabjkYcijk(d.Ybb, r.Abb, r.Q3bb, ob, ob, vb, -0.25, vb);
  usd_XabjkYcijk(d.Yab, r.Aab, r.Q3ab, oa, ob, va, -1.0, vb);
  usd_XabjkYcijk(d.Yba, r.Aba, r.Q3ba, ob, oa, vb, -1.0, va);
  // Q4 is here built from Z and A, in that order, and with 1 and 2 as factors. ring_ladder_A later
  // refills the same records with T and Z.
  usd_XabklYabij(r.Q4aa, r.Zaa, r.Aaa, oa, oa, va, 1.0, 0.0, va);
  usd_XabklYabij(r.Q4bb, r.Zbb, r.Abb, ob, ob, vb, 1.0, 0.0, vb);
  usd_XabklYabij(r.Q4ab, r.Zab, r.Aab, oa, ob, va, 2.0, 0.0, vb);
  // Must follow the line that fills Q4ab and precede the Xba term, which needs the occupied
  // letters in ba order.
  usd_tpos(Q4ba, r.Q4ab, oa, ob, oa, ob, 0.0, 1.0);
  usd_XlijkYal(d.Xaa, r.Q4aa, r.T1a, oa, oa, va, 0.25);
  usd_XlijkYal(d.Xbb, r.Q4bb, r.T1b, ob, ob, vb, 0.25);
  usd_XlijkYal(d.Xab, r.Q4ab, r.T1a, oa, ob, va, 0.5);
  usd_XlijkYal(d.Xba, Q4ba, r.T1b, ob, oa, vb, 0.5);
  // Reads Q1 in its second meaning, the trace of Q3. The ring terms that follow split into a
  // positive and a negative call, with separate ring records for the mixed blocks.
  usd_XabijYbk(d.Xaa, r.Aaa, r.Q1a, oa, oa, va, -0.5, 1.0, va);
  usd_XabijYbk(d.Xbb, r.Abb, r.Q1b, ob, ob, vb, -0.5, 1.0, vb);
  usd_XabijYbk(d.Xab, r.Aab, r.Q1b, oa, ob, va, -1.0, 1.0, vb);
  usd_XabijYbk(d.Xba, r.Aba, r.Q1a, ob, oa, vb, -1.0, 1.0, va);
  usd_XbaikYbj(d.Xaa, r.Q2aaaa, r.T1a, oa, oa, va, 0.5, va);
  usd_XbaijYbk(d.Xaa, r.Q2aaaa, r.T1a, oa, oa, va, -0.5, va);
  usd_XbaikYbj(d.Xbb, r.Q2bbbb, r.T1b, ob, ob, vb, 0.5, vb);
  usd_XbaijYbk(d.Xbb, r.Q2bbbb, r.T1b, ob, ob, vb, -0.5, vb);
  usd_XbaikYbj(d.Xab, r.Q2abab, r.T1a, oa, ob, va, 1.0, va);
  usd_XbaijYbk(d.Xab, r.Q2bbaa, r.T1b, oa, ob, va, -1.0, vb);
  usd_XbaikYbj(d.Xba, r.Q2baba, r.T1b, ob, oa, vb, 1.0, vb);
  usd_XbaijYbk(d.Xba, r.Q2aabb, r.T1a, ob, oa, vb, -1.0, va);
}

// The quadratic multiplier part of Pvvoo: A rebuilt from the ring
// intermediates Q2 = Z T / 2, their traces, the ladder intermediates
// Q4 = T Z / 2 and the cubic terms with two singles.
void ccsd_quadratic(const UsdDensity& d, const UsdRecords& r, int oa, int ob, int va, int vb) {
  const double q[1] = {0.25};
  double qa = 0.0, qb = 0.0;
  // Refills A, Q2, Q4, Qo and Qv from T and Z, so nothing of the A = T - (2/3) tau stage survives.
  // All steps that need that version must be finished by now.
  ring_ladder_A(r, oa, ob, va, vb);
  // Adds the part with two singles to Q4. It must come after ring_ladder_A has multiplied Q4 into
  // A, because the terms below use the enlarged Q4 with singles products only.
  usd_XaiYbjZabkl(r.Q4aa, r.Zaa, r.T1a, r.T1a, oa, oa, va, va);
  usd_XaiYbjZabkl(r.Q4bb, r.Zbb, r.T1b, r.T1b, ob, ob, vb, vb);
  usd_XaiYbjZabkl(r.Q4ab, r.Zab, r.T1a, r.T1b, oa, ob, va, vb);
  // Qo is overwritten by partial traces of Q4: Qoa collects the aa and ab parts, Qob the bb and ab
  // parts. Their full traces then give f.
  usd_Xilkl(r.Q4aa, r.Qoa, oa, oa, 1.0, 0.0);
  usd_Xilkl(r.Q4ab, r.Qoa, oa, ob, 1.0, 1.0);
  usd_Xilkl(r.Q4bb, r.Qob, ob, ob, 1.0, 0.0);
  usd_Xlilk(r.Q4ab, r.Qob, oa, ob, 1.0, 1.0);
  rsd_Xii(r.Qoa, &qa, oa);
  rsd_Xii(r.Qob, &qb, ob);
  // The traces are summed on the master and broadcast, since usd_XaiYbj takes its factor as a
  // plain number on every process.
  double f = 0.0;
  if (master) f = qa + qb;
  mpi_message(&f, 1, kMsgDouble, 0, 'b');
  // Plain products (flag 1) are used for equal spins too, at twice the mixed factor. The missing
  // placements come from usd_Xbaji at the end.
  usd_XaiYbj(r.Aaa, r.T1a, r.T1a, oa, oa, va, -2.0 * f, 1.0, va, 1);
  usd_XaiYbj(r.Abb, r.T1b, r.T1b, ob, ob, vb, -2.0 * f, 1.0, vb, 1);
  usd_XaiYbj(r.Aab, r.T1a, r.T1b, oa, ob, va, -f, 1.0, vb, 1);
  // Q1 takes a third meaning here, Qo applied to t. Equal spins then use one placement with factor
  // 8, the mixed block both placements with 2.
  rsd_XjiYaj(r.Q1a, r.Qoa, r.T1a, oa, va, -1, 1.0, 0.0);
  rsd_XjiYaj(r.Q1b, r.Qob, r.T1b, ob, vb, -1, 1.0, 0.0);
  usd_XaiYbj(r.Aaa, r.Q1a, r.T1a, oa, oa, va, 8.0, 1.0, va, 1);
  usd_XaiYbj(r.Abb, r.Q1b, r.T1b, ob, ob, vb, 8.0, 1.0, vb, 1);
  usd_XaiYbj(r.Aab, r.Q1a, r.T1b, oa, ob, va, 2.0, 1.0, vb, 1);
  usd_XaiYbj(r.Aab, r.T1a, r.Q1b, oa, ob, va, 2.0, 1.0, vb, 1);
  usd_ZijklXakYbl(r.Aaa, r.Q4aa, r.T1a, r.T1a, oa, oa, -2.0, va, va);
  usd_ZijklXakYbl(r.Abb, r.Q4bb, r.T1b, r.T1b, ob, ob, -2.0, vb, vb);
  usd_ZijklXakYbl(r.Aab, r.Q4ab, r.T1a, r.T1b, oa, ob, -2.0, va, vb);
  usd_add_vvoo(d.Paa, r.Aaa, q, 0, 0, 1, 1.0, oa, oa, va, va);
  usd_add_vvoo(d.Pbb, r.Abb, q, 0, 0, 1, 1.0, ob, ob, vb, vb);
  usd_add_vvoo(d.Pab, r.Aab, q, 0, 0, 1, 1.0, oa, ob, va, vb);
  // Run over P itself, not over A as in u_D_CCD, because the one-placement terms that
  // ccsd_tau_terms added to Paa and Pbb need it as well. It therefore has to come after the last
  // addition to them.
  usd_Xbaji(d.Paa, oa, va);
  usd_Xbaji(d.Pbb, ob, vb);
}

// The vo Fock block f_me also enters the doubles residual through
// -P(ab) tau_ijae t_mb - P(ij) tau_imab t_je and through the singles
// residual the doubles carry. With Qv = Z tau over three letters (vv), Qo
// likewise (oo) and y = Z t (vo): Dvo += (<Z|tau>/4 - <y|t>) t - Qv^T t /
// 2 - t (Qo / 2 - 2 y^T t) + tau y. Without these terms Dvo is not the
// derivative of the energy (checked by differences in each element).
void ccsd_vo_fock(const UsdDensity& d, const UsdRecords& r, int oa, int ob, int va, int vb, const double* n) {
  // Q1 becomes y, the contraction of Z with t, and keeps that meaning to the end of the function.
  usd_XabijYbj(r.Zaa, r.T1a, r.Q1a, oa, oa, va, 1.0, 0.0, va, 1);
  usd_XabijYbj(r.Zab, r.T1b, r.Q1a, oa, ob, va, 1.0, 1.0, vb, 1);
  usd_XabijYbj(r.Zbb, r.T1b, r.Q1b, ob, ob, vb, 1.0, 0.0, vb, 1);
  usd_XabijYai(r.Zab, r.T1a, r.Q1b, oa, ob, va, 1.0, 1.0, vb, 1);
  double yt[2] = {0.0, 0.0};
  rsd_dot_vo(r.Q1a, r.T1a, yt, 0, 0, 1, oa, va);
  rsd_dot_vo(r.Q1b, r.T1b, yt + 1, 0, 0, 1, ob, vb);
  // n must still be the overlaps of Z with T from ccsd_singles. With n = 0.4, 0.4, 0.1 and yt =
  // 0.1, 0.1 the factor is 0.3 - 0.1 = 0.2.
  const double sz[1] = {0.25 * n[0] + 0.25 * n[1] + n[2] - 0.5 * (yt[0] + yt[1])};
  rsd_add_vo(d.Dvoa, r.T1a, sz, 0, 0, 1, 1.0, oa, va);
  rsd_add_vo(d.Dvob, r.T1b, sz, 0, 0, 1, 1.0, ob, vb);
  // Qv and Qo are built once more, now from Z and T directly. Qo gets negative factors, which is
  // why it is applied to t with +1 below while Qv is applied with -1.
  usd_XacijYbcij(r.Zaa, r.Taa, r.Qva, oa, oa, va, 0.5, 0.0, va, 1);
  usd_XacijYbcij(r.Zab, r.Tab, r.Qva, oa, ob, va, 1.0, 1.0, vb, 1);
  usd_XacijYbcij(r.Zbb, r.Tbb, r.Qvb, ob, ob, vb, 0.5, 0.0, vb, 1);
  usd_XacijYbcij(r.Zab, r.Tab, r.Qvb, oa, ob, vb, 1.0, 1.0, va, -1);
  usd_XabikYabjk(r.Zaa, r.Taa, r.Qoa, oa, oa, va, -0.5, 0.0, va);
  usd_XabikYabjk(r.Zab, r.Tab, r.Qoa, oa, ob, va, -1.0, 1.0, vb);
  usd_XabikYabjk(r.Zbb, r.Tbb, r.Qob, ob, ob, vb, -0.5, 0.0, vb);
  usd_XabkiYabkj(r.Zab, r.Tab, r.Qob, oa, ob, va, -1.0, 1.0, vb);
  // The y t product has to be in Qo before Qo is applied to t, so these two lines can't move below
  // the next block.
  rsd_XaiYaj(r.Qoa, r.Q1a, r.T1a, oa, va, 2.0, 1.0);
  rsd_XaiYaj(r.Qob, r.Q1b, r.T1b, ob, vb, 2.0, 1.0);
  rsd_XbaYbi(d.Dvoa, r.Qva, r.T1a, oa, va, 1, -1.0);
  rsd_XbaYbi(d.Dvob, r.Qvb, r.T1b, ob, vb, 1, -1.0);
  rsd_XjiYaj(d.Dvoa, r.Qoa, r.T1a, oa, va, 1, 1.0, 1.0);
  rsd_XjiYaj(d.Dvob, r.Qob, r.T1b, ob, vb, 1, 1.0, 1.0);
  // The last term contracts T with y and follows the pattern of the other doubles-singles
  // products: beta b, j for the alpha block, alpha a, i for the beta one.
  usd_XabijYbj(r.Taa, r.Q1a, d.Dvoa, oa, oa, va, 1.0, 1.0, va, 1);
  usd_XabijYbj(r.Tab, r.Q1b, d.Dvoa, oa, ob, va, 1.0, 1.0, vb, 1);
  usd_XabijYbj(r.Tbb, r.Q1b, d.Dvob, ob, ob, vb, 1.0, 1.0, vb, 1);
  usd_XabijYai(r.Tab, r.Q1a, d.Dvob, oa, ob, va, 1.0, 1.0, vb, 1);
}

}  // namespace

// Runs the steps in a fixed order, because they share the work records and several of these change
// meaning on the way: Q1 and Qo are rewritten in ccsd_tau_terms, ccsd_quadratic and ccsd_vo_fock.
// The vvvv blocks are left out when d.Vaa is null.
void u_D_CCSD(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int full, int accumulate) {
  const int oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // The name is held in this local object, and the steps and the list of records below use it as a
  // plain pointer. It has to live until the last record is freed.
  const sd_rec::SdName Q4ba = sd_rec::spin_name(sd_rec::kQoooo, "ba");
  ccsd_alloc(r, Q4ba, oa, ob, va, vb);
  const double e1 = accumulate != 0 ? 1.0 : 0.0;
  // Filled by ccsd_singles and read by ccsd_vo_fock; the steps in between do not see it.
  double n[3] = {0.0, 0.0, 0.0};
  ccsd_singles(d, r, oa, ob, va, vb, full, e1, n);
  ccsd_doubles(d, r, oa, ob, va, vb, full, e1);
  ccsd_tau_terms(d, r, oa, ob, va, vb, Q4ba);
  ccsd_quadratic(d, r, oa, ob, va, vb);
  ccsd_vo_fock(d, r, oa, ob, va, vb, n);
  // Again the exact reverse of the allocation order, here that of ccsd_alloc, with Q4ba among the
  // records to free.
  const char* made[] = {r.Qvb,    r.Qva,    r.Q1b,    r.Q1a,    r.Qob,  r.Qoa,  r.Q2baba, r.Q2abab,
                        r.Q2bbaa, r.Q2aabb, r.Q2bbbb, r.Q2aaaa, r.Q3ba, r.Q3ab, r.Q3bb,   r.Q3aa,
                        Q4ba,     r.Q4ab,   r.Q4bb,   r.Q4aa,   r.Aba,  r.Aab,  r.Abb,    r.Aaa};
  for (const char* name : made) disk_free(name);
}

// Writes the oo and vv blocks from products of the singles and the X and Y blocks from doubles
// with singles. P, J, W, V and Dvo are not touched, so what they hold stays as it was. With
// accumulate set, e = 1 adds to all blocks written here; otherwise they start afresh.
void u_D_4S(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int full, int accumulate) {
  const double e = accumulate != 0 ? 1.0 : 0.0;
  if (full != 0) {
    rsd_XaiYaj(d.Dooa, r.T1a, r.T1a, Noa, Nva, -1.0, e);
    rsd_XaiYaj(d.Doob, r.T1b, r.T1b, Nob, Nvb, -1.0, e);
    rsd_XaiYbi(d.Dvva, r.T1a, r.T1a, Noa, Nva, 1.0, e);
    rsd_XaiYbi(d.Dvvb, r.T1b, r.T1b, Nob, Nvb, 1.0, e);
  } else {
    // Both factors are the same singles, so there is no second order of the product to add, unlike
    // the z and t terms of the CCSD density.
    rsd_dvo(r.T1a, r.T1a, d.Dooa, d.Dvva, Noa, Nva, 1.0, e);
    rsd_dvo(r.T1b, r.T1b, d.Doob, d.Dvvb, Nob, Nvb, 1.0, e);
  }
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  // The factors are those of the CISD density at f = 1: -1 and -2 for vooo, +1 and +2 for vvvo.
  // Each block gets one call, so e can be applied directly. The ba blocks depend on the Tba
  // written just above.
  usd_XabijYbk(d.Xaa, r.Taa, r.T1a, Noa, Noa, Nva, -1.0, e, Nva);
  usd_XabijYbk(d.Xbb, r.Tbb, r.T1b, Nob, Nob, Nvb, -1.0, e, Nvb);
  usd_XabijYbk(d.Xab, r.Tab, r.T1b, Noa, Nob, Nva, -2.0, e, Nvb);
  usd_XabijYbk(d.Xba, r.Tba, r.T1a, Nob, Noa, Nvb, -2.0, e, Nva);
  usd_XabijYci(d.Yaa, r.Taa, r.T1a, Noa, Noa, Nva, 1.0, e, Nva);
  usd_XabijYci(d.Ybb, r.Tbb, r.T1b, Nob, Nob, Nvb, 1.0, e, Nvb);
  usd_XabijYci(d.Yab, r.Tab, r.T1a, Noa, Nob, Nva, 2.0, e, Nvb);
  usd_XabijYci(d.Yba, r.Tba, r.T1b, Nob, Noa, Nvb, 2.0, e, Nva);
}

}  // namespace qv
