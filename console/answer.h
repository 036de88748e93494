// The answer stage: runs the search and prints the filled grid row by row,
// or the failure line.
#pragma once

void printAnswer();
