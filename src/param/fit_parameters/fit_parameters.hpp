// The fit-parameter records of the parametrisation (`FitParameter`,
// `ParameterRestraint`): the entry points of the folder (none built yet).
// Every family's binder fills them (`qm_ppar`, `mm0_ppar`, `im_ppar`,
// `mm_ppar`, `dm_ppar`, `bm_ppar`) and the parametrisation above the
// families reads them, so they sit below both.
#pragma once
