// Reaches the I/O header through another header only.
#include "reads_descriptor.h"
