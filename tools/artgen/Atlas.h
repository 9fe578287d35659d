#pragma once
// Atlas pages: the frames of every sheet of a picture set, packed onto a few large pictures with
// an index of where each frame lies (assets/AtlasIndex.h), so the game makes a few textures and
// draws many objects from one of them.
#include <filesystem>

// The atlas pages are at most this many pixels on a side (every GL 2 driver takes 2048).
constexpr int ATLAS_PAGE_SIZE = 2048;

// Packs the sheets the picture manifest of `gameDir` lists below im/game/SET/ into
// im/atlas/SET-N.png and im/atlas/SET.index, one set after the other, replacing any atlas
// written before. A frame too large for a page stops it with one line naming the sheet.
bool packAtlases(const std::filesystem::path& gameDir, int pageSize = ATLAS_PAGE_SIZE);
