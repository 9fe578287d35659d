#pragma once
// Writing a player's file so that nothing is lost: a crash, a power cut or a full disk leaves
// either the old file or the new one, whole. Every file the game writes for the player (the save,
// settings, identities) goes through here.
#include <string>
#include <string_view>

// Writes `bytes` to a fresh temporary file beside `path`, flushes it to the disk, renames it over
// `path` and syncs the folder. The folder must exist. On failure the old file is untouched, the
// temporary file is gone and `error` says what failed, e.g. "No space left on device".
bool writeFileDurably(const std::string& path, std::string_view bytes, std::string& error);

// Moves a damaged file aside to "<path>.bad" (then ".bad.2", ...; an earlier one is never
// overwritten, each may still hold someone's progress). Returns the new name, or empty when the
// file could not be moved.
std::string setDamagedFileAside(const std::string& path);

// Removes temporary files that a crash during writeFileDurably(`path`) left behind. Only safe
// while no other process writes `path` (the game holds its save folder's lock).
void removeStaleTemporaries(const std::string& path);
