// Products of distributed sparse block matrices: C += alpha Y X for the
// blocks of C stored here, with the X and Y blocks that these need fetched
// from their holders (global patterns with a holder per entry, fetched in
// the copy modes of mi_movmm2). Block shapes: X inner x columns, Y rows x
// inner, C rows x columns (offset arrays co, inner, ro).
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// Block products over the given patterns; with norms (squared Frobenius per
// entry of X and Y) a product is skipped when screen2 >= |X|^2 |Y|^2.
void mi_mulmm1(double** X, double** Y, double** C, const double* xnorm, const double* ynorm, const int32_t* co,
               double alpha, double screen2, const int32_t* inner, const int32_t* ro, const int32_t* xc,
               const int32_t* yc, const int32_t* cc, const int32_t* xrs, const int32_t* yrs, const int32_t* crs, int n);
// C += alpha Y X over this process's C; collective.
void mi_mulmm(double** X, double** Y, double** C, const int32_t* co, const int32_t* inner, const int32_t* ro,
              double alpha, double screen, const int32_t* xlc, const int32_t* ylc, const int32_t* cc,
              const int32_t* xlrs, const int32_t* ylrs, const int32_t* crs, const int32_t* xgc, const int32_t* ygc,
              const int32_t* xh, const int32_t* yh, const int32_t* xgrs, const int32_t* ygrs, int n, int xmode,
              int ymode);

// C = alpha B A (+ beta R) as a new matrix over the domains: the result's
// domain pattern from the global domain patterns of A and B, divided by the
// domain owners (general result word 1: whole domain rows; word 0 or 2:
// the owned lower domain pairs), the products on domain blocks; filtered by
// mi_kmz and mi_amz with the drop measure when drop >= 0. Operand words 1
// (general), 0 (symmetric by half), 2 (antisymmetric by half); the atom
// blocks of one domain pair (unordered for a store by half) lie on one
// process, as the domain owners divide them; collective.
// Offsets: co columns of A and C, inner rows of A and columns of B, ro rows
// of B and C.
SparseBlockMatrix* mi_mulmma(double** A, double** B, double** R, const int32_t* acols, const int32_t* bcols,
                             double alpha, double beta, double drop, double screen, const int32_t* rcols,
                             const int32_t* ars, const int32_t* brs, const int32_t* rrs, const int32_t* co,
                             const int32_t* inner, const int32_t* ro, const int32_t* domain, const int32_t* owner,
                             int na, int nd, int wordA, int wordB, int wordC, int measure);

// C += alpha B A into the existing pattern of C; collective.
void mi_mulmmo(double** A, double** B, double** C, const int32_t* acols, const int32_t* bcols, const int32_t* ccols,
               double alpha, double screen, const int32_t* ars, const int32_t* brs, const int32_t* crs,
               const int32_t* co, const int32_t* inner, const int32_t* ro, const int32_t* domain,
               const int32_t* owner_unused, int na, int nd, int wordA, int wordB, int wordC);
// C = alpha P + beta Q as a new matrix over the union of their domain
// patterns (a null P or Q: its pattern only); filtered when drop >= 0.
SparseBlockMatrix* mi_addmma(double** P, double** Q, const int32_t* pcols, const int32_t* qcols, const int32_t* prs,
                             double alpha, double beta, double drop, const int32_t* qrs, const int32_t* co,
                             const int32_t* ro, const int32_t* domain, const int32_t* owner, int na, int nd, int wordP,
                             int wordQ, int wordC, int measure);
// C += alpha P into the existing pattern of C; collective.
void mi_addmmo(double** C, double** P, const int32_t* ccols, const int32_t* pcols, const int32_t* crs,
               const int32_t* prs, double alpha, const int32_t* co, const int32_t* ro, const int32_t* domain,
               const int32_t* owner_unused, int na, int nd, int wordC, int wordP);

// A copy of P laid out anew over its domain pattern, divided and stored as
// word C asks (1 general, 0 or 2 by half); collective.
SparseBlockMatrix* mi_movmma(double** P, const int32_t* pcols, const int32_t* prs, const int32_t* co, const int32_t* ro,
                             const int32_t* domain, const int32_t* owner, int na, int nd, int wordC, int wordP);

// Products over fixed patterns with their operands kept on domain blocks,
// for a sequence of products over the same patterns (the steps of an
// iterative solver): the patterns, holders and needs of a product are found
// once (mi_kmulmmd, collective); an operand is put on domain blocks once
// (mi_movmmd) and serves every product that reads it; the blocks the
// products need are gathered from their holders in one exchange for several
// products (mi_movmmdk, collective); the block products accumulate on C's
// domain blocks (mi_mulmmd), taken back to atom blocks once (mi_movdmm).
// Each product gives the numbers of mi_mulmmo (screen 0) to the bit.
struct DomainPattern {
  std::vector<int32_t> cols, rs;
};
// The atoms grouped by domain (atoms[ds[d]] ..), each atom's offsets inside
// its domain and the domain offsets, for the columns, inner and rows; the
// offset arrays and domains are the caller's.
struct DomainFrame {
  std::vector<int32_t> ds, atoms, aco, dco, ain, din, aro, dro;
  const int32_t *co = nullptr, *inner = nullptr, *ro = nullptr, *domain = nullptr;
  int na = 0, nd = 0;
};
// C += alpha B A prepared: storage words, the local domain patterns of A, B
// and C, and the entries of A's (x) and B's (y) global domain patterns the
// stored C needs, with their holders.
struct DomainProduct {
  int wordA = 1, wordB = 1, wordC = 1;
  DomainPattern la, lb, lc;
  std::vector<int32_t> xcols, ycols, xholder, yholder, xrs, yrs;
};
// One gather: the X (role 0, from A's domain blocks) or Y (role 1, from B's)
// blocks product p needs.
struct DomainGather {
  const DomainProduct* p;
  int role;
  SparseBlockMatrix* from;
};

void mi_kdomain(DomainFrame* f, const int32_t* co, const int32_t* inner, const int32_t* ro, const int32_t* domain,
                int na, int nd);
// Collective.
void mi_kmulmmd(DomainProduct* p, const DomainFrame& f, const int32_t* acols, const int32_t* ars,
                const int32_t* bcols, const int32_t* brs, const int32_t* ccols, const int32_t* crs, int wordA,
                int wordB, int wordC);
// The atom blocks M of operand role (0 A, 1 B, 2 C) of p on its domain
// blocks, a new matrix over the local domain pattern; a null M gives zeros.
SparseBlockMatrix* mi_movmmd(const DomainProduct& p, const DomainFrame& f, double** M, const int32_t* cols,
                             const int32_t* rs, int role);
// to[m] = the blocks gather m asks for, new matrices in order (the first
// frees them all); with x, the exchange kept there for the repetitions of
// the same gathers (see mi_movmmk); collective.
void mi_movmmdk(SparseBlockMatrix** to, const DomainGather* gathers, int k, const DomainFrame& f,
                MoveExchange* x = nullptr);
// TC += alpha Y X on domain blocks (X, Y as mi_movmmdk gathers them for p).
void mi_mulmmd(const DomainProduct& p, const DomainFrame& f, SparseBlockMatrix* X, SparseBlockMatrix* Y,
               SparseBlockMatrix* TC, double alpha);
// The stored atom blocks of C taken from its domain blocks TC.
void mi_movdmm(const DomainProduct& p, const DomainFrame& f, SparseBlockMatrix* TC, double** C, const int32_t* ccols,
               const int32_t* crs);

}  // namespace qv
