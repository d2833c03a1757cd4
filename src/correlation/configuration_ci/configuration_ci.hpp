// Configuration-list configuration interaction: the entry points of the folder (none built yet).
#pragma once
