// The CC02 family: the entry points of the folder (none built yet).
#pragma once
