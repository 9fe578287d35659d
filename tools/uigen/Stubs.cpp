/*
 * Nursery and leaderboard drawers that draw nothing, so those groups write no files.
 */
#include "tools/uigen/Context.h"
void drawNursery(const Context&) {}
void drawLeaderboard(const Context&) {}
