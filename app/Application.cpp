#include "app/Application.h"

// Placeholder while the menus land; replaced by the real frame loop.
int runQuillbarrow(int, char**) { return 0; }
