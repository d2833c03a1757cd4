// Sparse kernels of the QM model: the entry points of the folder.
#pragma once

// clang-format off
#include "models/qm/sparse/block_norms.hpp"        // mi_trm, mi_trm2, mi_elim, mi_amaxm, mi_vmaxm ...: global scalars
#include "models/qm/sparse/block_updates.hpp"      // mi_addm1, mi_sym1, mi_mulvm, mi_divvo, mi_dotnm ...: block-local
#include "models/qm/sparse/column_assembly.hpp"    // mi_amcr: target blocks from columns of source blocks
#include "models/qm/sparse/cross_pattern.hpp"      // mi_addmm2, mi_trmm2, mi_addmmj, mi_trmmj, mi_addmms, mi_trmms ...
#include "models/qm/sparse/domain_blocks.hpp"      // mi_movmmc: atom blocks to and from domain blocks
#include "models/qm/sparse/exchange_schedule.hpp"  // mi_ppord, mi_ippmms, run-coded lists: pairwise exchanges
#include "models/qm/sparse/pair_energy.hpp"          // qm_n1_E2mm: second-order pair energy of stored blocks
#include "models/qm/sparse/pattern_domains.hpp"    // mi_nrc, mi_kccrr, mi_krrcc, mi_kmcr, mi_imulmm, mi_kmz, mi_amz ...
#include "models/qm/sparse/pattern_ownership.hpp"  // mi_krrp, mi_p2m, mi_kmpp1, mi_kmnp, mi_kmmp, mi_kmp1, mi_ok ...
#include "models/qm/sparse/pattern_sets.hpp"       // mi_km2, mi_k0mm2, mi_k1mm2, mi_pkm2, mi_ku, mi_kvt ...: pattern sets
#include "models/qm/sparse/redistribution.hpp"     // mi_movmm2, mi_movmm, mi_movmmnsa, mi_movmoo, mi_ordm1a ...: copies
#include "models/qm/sparse/sparse_layout.hpp"      // SparseBlockMatrix, mi_ma0, mi_ma1, mi_ma, mi_ann, mi_a0n ...: layouts
#include "models/qm/sparse/sparse_snapshot.hpp"    // SparseSnapshot, sparse_snapshot, sparse_from_snapshot: a copy that outlives its matrix
#include "models/qm/sparse/sparse_moves.hpp"       // mi_movAnn, mi_movANN, mi_movA0n, mi_A0nn: dense <-> blocks
#include "models/qm/sparse/sparse_print.hpp"       // mi_print1, mi_print2, mi_ann_print, mi_n_print ...: printers
#include "models/qm/sparse/sparse_products.hpp"    // mi_mulmma, mi_mulmmo, mi_addmma, mi_addmmo, mi_movmma, mi_mulmm
// clang-format on
