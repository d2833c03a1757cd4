// Pairwise exchanges between processes. A PairTraffic table (Nproc x
// Nproc int32, row-major; each process fills its own row, the master sums)
// becomes a PairSchedule (row p: the partners of p in order, then -1): the
// heaviest pairs first, in stages where no process is in two pairs. Each
// process walks its row; in the first half of an exchange the
// higher-numbered process sends, in the second the lower. Every row is the
// subsequence of one global order of pairs, so the walk cannot deadlock.
#pragma once

#include <cstdint>

namespace qv {

// The schedule from a summed traffic table; on the master only.
void mi_ppord(int32_t* schedule, const int32_t* traffic, int nproc);
// Holders of missing blocks, collective: answers[q] (run-coded: m, 0, then m
// pairs (row, entries so far), then the columns) lists the wanted entries
// not held here (directly or as (j, i)) that process q holds (likewise).
// All lists lie in one arena block starting at answers[0]; the caller frees
// it.
void mi_ippmms(int32_t** answers, const int32_t* wanted_cols, const int32_t* held_cols, const int32_t* wanted_rs,
               const int32_t* held_rs, int n);
// Run-coded list of a pattern, and its row starts back (n + 1).
void mi_run_code(int32_t* list, const int32_t* cols, const int32_t* rs, int n);
int mi_run_length(const int32_t* rs, int n);
void mi_run_starts(int32_t* rs, const int32_t* list, int n);

}  // namespace qv
