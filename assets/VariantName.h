#pragma once
// The naming rule of variant sheets, in one place for the game's loader and the content tools.
// Header-only, so the tools use it without linking the game.
//
// A name whose second-to-last character is '_' is a variant ("hud/hpcount_heal_b"): its sheet is
// NAME.png, but its timing file is the name without its last two characters ("hud/hpcount_heal")
// + ".txt", shared by every variant of that stem.
#include <string>

// The timing file that `name` reads, without extension.
inline std::string timingStemFor(const std::string& name)
{
    if (name.size() >= 2 && name[name.size() - 2] == '_')
        return name.substr(0, name.size() - 2);
    return name;
}
