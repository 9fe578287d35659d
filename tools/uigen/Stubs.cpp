#include "tools/uigen/Context.h"
void drawCombo(const Context&) {}
void drawVanity(const Context&) {}
void drawNursery(const Context&) {}
void drawLeaderboard(const Context&) {}
