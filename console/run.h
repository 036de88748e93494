// The program's whole run from loading to the wait at the prompt, with the
// answer stage passed in: the program passes printAnswer, and a test can
// pass a stage that fails the way a search can.
#pragma once

// Loads the puzzle, prints the listing, the size lines and the answer stage's
// output, then the prompt, and waits for a non-blank character.  A bad
// input file, running out of memory in loading or in the answer stage, or
// standard output that cannot be written, gets one line on standard error,
// after loading's warnings; the prompt and the wait stay.  Once standard
// output has failed, the answer stage is not run.  After an answer, warnings are recalled on standard error
// in one line; the prompt goes to standard error too (with a line end) when
// standard output is not a terminal and standard input and standard error
// are.  Returns the exit status: 0, or 1 after such a line.
// Pre: nothing written to standard output yet.
int runProgram(void (*answerStage)());
