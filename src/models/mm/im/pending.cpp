// Entry points of this folder that are not built yet: none is called today
// (the instances, poses and energy come with the parametrisation's IM task).
#include "models/mm/im/im.hpp"
