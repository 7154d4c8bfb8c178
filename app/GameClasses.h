#pragma once

// Registers every controller of the game (the lobby's and the table's) with the class registry, so that
// layouts can name them. The application object calls it when it is made; programs that read the game's
// layouts without one (kelview, tests, benchmarks) call it first.
void registerGameClasses();
