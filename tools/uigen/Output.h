#pragma once
// Writes pictures and animations (sheet + timing file) into the runnable game folder, and keeps
// the list of what it wrote.
#include "tools/uigen/Image.h"

#include <map>
#include <string>
#include <vector>

class Output {
public:
    explicit Output(std::string root) : root_(std::move(root)) {}
    // path relative to the game folder, with extension.
    void picture(const std::string& path, const Img& img) const;
    // An animation of the picture set: NAME.png with the frames side by side, and its timing file.
    // Variants of one stem share that file, so they must agree on times and loop.
    void anim(const std::string& name, const std::vector<Img>& frames, const std::vector<float>& times,
              bool loop) const;
    // The game folder written into (the world's sprite sheets are read from it too).
    const std::string& root() const { return root_; }
    // Every file written, relative to the game folder, in the order first written.
    const std::vector<std::string>& written() const { return written_; }

private:
    void text(const std::string& path, const std::string& body) const;
    void remember(const std::string& path) const;

    std::string root_;
    // Bookkeeping of what has been written; the drawing code holds the output as const.
    mutable std::vector<std::string> written_;
    mutable std::map<std::string, std::string> timings_;  // timing file -> its text
};

// Folder of the normal picture set below the game folder.
extern const char* const PICTURE_SET;
