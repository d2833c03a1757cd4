// The doubles residual of CCD inside an inner virtual space embedded in MP2
// over a larger one: the large-space records carry u (Nu virtuals), the
// inner space is their first Nv. Collective.
#pragma once

namespace qv {

// Gb <- P[Kb + 2 fu T - 2 T fo] over (No, Nu), its inner block replaced by
// the CCD residual of the inner amplitudes, energy term -E T included (E =
// <T|K>, printed "E(CCD)=" on the master). fo, fu the Fock blocks "ci.Foo",
// "ci.Fuu"; eo, eu their diagonals; Kb, Tb "ci.Ruuoo", "ci.Tuuoo"; W, K, J, V
// the inner "ci.Roooo", "ci.Rvvoo", "ci.Rvovo", "ci.Rvvvv"; T, G inner
// scratch vvoo records (T gets the inner amplitudes); Qo, Qv, Q4, Q2 the
// scratch of r_HT_CCD.
void r_HT_CCD_MP2(const char* fo, const char* fu, const char* eo, const char* eu, const char* Kb, const char* Tb,
                  const char* Gb, const char* W, const char* K, const char* J, const char* V, const char* T,
                  const char* G, const char* Qo, const char* Qv, const char* Q4, const char* Q2, int No, int Nv,
                  int Nu);

}  // namespace qv

namespace qv {

// The local embedding: the inner space is the first No occupied and first
// Nv virtual orbitals of the outer one (NO, NV). Gb <- P[Kb + 2 fv Tb - 2 Tb
// fo] over the outer space, with the inner block in addition carrying the
// CCD terms of the inner amplitudes past the Fock ones and -E T (E = <K|T>,
// printed "E(CCD)="). fo, fv "ci.FOO", "ci.FVV"; eo, ev their diagonals
// (the inner ones lead); W, K, J, V the inner integrals; T, G inner scratch.
void r_HT_LCCD_MP2(const char* fo, const char* fv, const char* eo, const char* ev, const char* Kb, const char* Tb,
                   const char* Gb, const char* W, const char* K, const char* J, const char* V, const char* T,
                   const char* G, const char* Qo, const char* Qv, const char* Q4, const char* Q2, int NO, int NV,
                   int No, int Nv);
// Its left-hand form for the multipliers Zb at amplitudes Tb: Gb <- P[Kb + 2
// fv Zb - 2 Zb fo], the inner block in addition (1 - <Z|T>) K - K - E Z and
// the bilinear CCD terms of the inner Z and T. Z is inner scratch too.
void r_TH_LCCD_MP2(const char* fo, const char* fv, const char* eo, const char* ev, const char* Kb, const char* Tb,
                   const char* Zb, const char* Gb, const char* W, const char* K, const char* J, const char* V,
                   const char* T, const char* Z, const char* G, const char* Qo, const char* Qv, const char* Q4,
                   const char* Q2, int NO, int NV, int No, int Nv);

}  // namespace qv
