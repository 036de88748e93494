// The diagnostic listing printed on every run: the words in search order
// with their indices, then the slots as read.
#pragma once

void printListing();
