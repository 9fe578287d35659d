#pragma once
// Small drawing helpers over sf::Image for the interface picture generator (no GL needed).
#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Image.hpp>

#include <vector>

using Img = sf::Image;

Img blank(int w, int h);
int width(const Img& img);
int height(const Img& img);
bool opaque(const Img& img, int x, int y);
void put(Img& img, int x, int y, sf::Color c);  // clipped
// Copies every visible pixel of src over dst with src's top left corner at (x, y).
void blit(Img& dst, const Img& src, int x, int y);
void fillRect(Img& img, int x, int y, int w, int h, sf::Color c);
void frameRect(Img& img, int x, int y, int w, int h, sf::Color c);
// A copy of img grown by the given margins (transparent).
Img padded(const Img& img, int left, int top, int right, int bottom);
// Colours every transparent pixel next to a visible one (4 neighbours, or 8 when `corners`).
void outline(Img& img, sf::Color c, bool corners = false);
// Puts a copy of the visible pixels, all in colour c, under the picture shifted by (dx, dy).
void dropShadow(Img& img, sf::Color c, int dx, int dy);
Img scaled(const Img& img, int factor);
Img flippedH(const Img& img);
// Every visible pixel of colour `from` becomes `to`.
void recolor(Img& img, sf::Color from, sf::Color to);
// Every visible pixel becomes c, keeping its alpha.
void tint(Img& img, sf::Color c);
// A copy shifted by (dx, dy) inside the same frame size.
Img shifted(const Img& img, int dx, int dy);
// Frames laid side by side, each centred in the largest frame size.
Img sheet(const std::vector<Img>& frames);
// The picture placed centred in a canvas of w by h.
Img centredIn(const Img& img, int w, int h);
// Filled ellipse centred at (cx, cy) with radii (rx, ry) in whole pixels.
void fillEllipse(Img& img, float cx, float cy, float rx, float ry, sf::Color c);
