#pragma once
// The program entry and the one frame loop: start-up, the screens, and the three ways out.
class GameStuff;

int runQuillbarrow(int argc, char** argv);

// Quit from the title or the pause menu: save, shut the online service down, close the window
// and end the process with 0 (the session's destructor does not run).
[[noreturn]] void quitGame(GameStuff& game);
