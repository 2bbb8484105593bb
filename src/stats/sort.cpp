#include "stats/sort.h"
