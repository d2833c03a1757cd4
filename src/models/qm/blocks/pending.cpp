// Entry points of the QM blocks that are not built yet: none at present.
#include "models/qm/blocks/blocks.hpp"
