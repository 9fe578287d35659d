#include "tools/uigen/Context.h"
void drawVanity(const Context&) {}
void drawNursery(const Context&) {}
void drawLeaderboard(const Context&) {}
