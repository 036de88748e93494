// The live status line of a long search.  It appears on standard error only
// when that is a terminal and the search has run for more than a second,
// and it is erased before the answer is printed, so standard output and a
// redirected standard error never see it.
#pragma once

#include "solver/search_stats.h"

// Starts the clock for a new search.
void startProgress();
// Hook for SearchLimits::onProgress: redraws the line when it is due.
void showProgress(const SearchStats& stats);
// Erases the line if one was drawn.
void clearProgress();
