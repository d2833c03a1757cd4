// Local forms of the singles-and-doubles methods: the services of the
// localised and projected orbital spaces.
#pragma once

// localC1no, local3oo1 and its family: the response of the Boys localisation
#include "correlation/sd/local/boys_response.hpp"
