#pragma once
// What the game frame asks of the play screen beside the t_game methods.

// The run clock of a limited-time map ran out this many hundredths this frame.
void runTimeRanOut(int hundredths);
