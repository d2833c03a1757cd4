// Local fitted-density methods, the pair-fit family and the sparse local methods: the entry points of the folder (none built yet).
#pragma once
