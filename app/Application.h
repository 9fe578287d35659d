#pragma once
// The program entry: the tool flags, or the game's window and its frame loop.
int runQuillbarrow(int argc, char** argv);
