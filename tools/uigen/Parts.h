#pragma once
// A picture part drawn alone, then outlined and laid onto a larger picture, so props and
// portraits built from simple shapes get the art's deep outline round every piece.
#include "tools/uigen/Colours.h"
#include "tools/uigen/Image.h"

struct Part {
    Img img;
    Part(int w, int h) : img(blank(w, h)) {}
    void layOn(Img& target) {
        outline(img, col::OUTLINE);
        blit(target, img, 0, 0);
    }
};
