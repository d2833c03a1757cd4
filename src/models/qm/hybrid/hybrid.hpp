// Hybrid forms of the QM model: the entry points of the folder (none built yet).
// The distributed second-order energy (`qm_n1_E2nBC`) solves its amplitudes
// with the virtual-occupied solver `qm_n1_Xvo` of the distributed SCF, which
// itself runs on this folder's block products: it goes above that solver
// (with the distributed drivers of models/qm/energy), not here.
#pragma once
