// A header that reaches a descriptor call: what the purity check must refuse.
#pragma once
#include <unistd.h>
