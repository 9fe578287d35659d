#pragma once
// Writes pictures and animations (sheet + timing file) into the runnable game folder.
#include "tools/uigen/Image.h"

#include <string>
#include <vector>

class Output {
public:
    explicit Output(std::string root) : root_(std::move(root)) {}
    // path relative to the game folder, with extension.
    void picture(const std::string& path, const Img& img) const;
    void text(const std::string& path, const std::string& body) const;
    // An animation of the picture set: NAME.png with the frames side by side and NAME.txt.
    void anim(const std::string& name, const std::vector<Img>& frames, const std::vector<float>& times,
              bool loop) const;
    // A variant sheet that takes its timing file from a sibling (name less its last two characters).
    void variantSheet(const std::string& name, const std::vector<Img>& frames) const;
    void timing(const std::string& stem, const std::vector<float>& times, bool loop) const;

private:
    std::string root_;
};

// Folder of the normal picture set below the game folder.
extern const char* const PICTURE_SET;
