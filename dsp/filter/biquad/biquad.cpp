#include "dsp/filter/biquad/biquad.h"
