// Residuals of the singles-and-doubles equations: the entry points of the folder (none built yet).
#pragma once
