// The diagnostic listing printed on every run: the words in search order
// with their indices, then the slots as read, then the grid's sizes.
#pragma once

void printListing();

// The grid's sizes as the listing's epilogue: a line holding one blank, the
// row count, the column count, another line holding one blank.
// Pre: Field has at least one column.
void printSizes();
