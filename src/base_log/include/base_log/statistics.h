#pragma once
// All statistics accumulators and gates at once; a source that needs one family includes its header.

#include "base_log/debounced_flag.h"
#include "base_log/duration_statistics.h"
#include "base_log/error_state.h"
#include "base_log/interval_histogram.h"
#include "base_log/period_gate.h"
#include "base_log/value_statistics.h"
