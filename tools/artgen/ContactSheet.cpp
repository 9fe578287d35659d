/*
 * Builds review pictures of animations from lists of ContactRow: makeContactSheet lays out every
 * frame of each row, enlarged, under its label and wraps long rows, while makeKindsSheet puts one
 * frame per row into a flowing grid. Both render frames to colour with renderSheet and then blend
 * each pixel onto the sky colour with over(), so the finished sheets are opaque. Labels are drawn
 * with a small built-in bitmap font at double size. makeGray works on a finished sheet from either
 * maker and turns it into grey levels in place.
 */
#include "tools/artgen/ContactSheet.h"

#include <algorithm>
#include <cctype>

namespace {

// Background of every sheet; transparent frame pixels end up exactly this colour after over().
const sf::Color SKY(24, 24, 56);
const sf::Color LABEL(244, 244, 244);
const sf::Color FRAME_EDGE(60, 60, 100);
// Each source pixel becomes an SMALL_SCALE by SMALL_SCALE block; scaleFor chooses between this and
// 1x.
const int SMALL_SCALE = 3;         // pixel art is judged at the size players see it
// Compared with the larger side of a frame: a 96x96 frame is still shown at 3x, a 97-pixel side
// drops to 1x.
const int LARGE_FRAME = 96;        // frames bigger than this are shown at 1x
const int GAP = 4;
// Each glyph bit becomes a 2x2 block, so one character advances (3+1)*2 = 8 pixels and a label
// line takes 5*2 + 4 = 14 pixels.
const int GLYPH_W = 3, GLYPH_H = 5, GLYPH_SCALE = 2;
// Wrap limit for makeContactSheet only: a row with more frames than fit is continued on further
// lines, never clipped.
const unsigned MAX_SHEET_WIDTH = 4096;

// A 3x5 pixel font: five rows of three bits per glyph, top row first.
const char* glyph(char c)
{
    // tolower makes upper and lower case share a glyph, and the unsigned char cast keeps tolower
    // defined for negative chars; any other character gets the all-zero pattern and prints as a
    // blank space.
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'a': return "010101111101101"; case 'b': return "110101110101110"; case 'c': return "011100100100011";
    case 'd': return "110101101101110"; case 'e': return "111100110100111"; case 'f': return "111100110100100";
    case 'g': return "011100101101011"; case 'h': return "101101111101101"; case 'i': return "111010010010111";
    case 'j': return "001001001101010"; case 'k': return "101101110101101"; case 'l': return "100100100100111";
    case 'm': return "101111111101101"; case 'n': return "110101101101101"; case 'o': return "010101101101010";
    case 'p': return "110101110100100"; case 'q': return "010101101110011"; case 'r': return "110101110101101";
    case 's': return "011100010001110"; case 't': return "111010010010010"; case 'u': return "101101101101111";
    case 'v': return "101101101101010"; case 'w': return "101101111111101"; case 'x': return "101101010101101";
    case 'y': return "101101010010010"; case 'z': return "111001010100111"; case '0': return "111101101101111";
    case '1': return "010110010010111"; case '2': return "110001010100111"; case '3': return "110001010001110";
    case '4': return "101101111001001"; case '5': return "111100110001110"; case '6': return "011100111101111";
    case '7': return "111001010010010"; case '8': return "111101111101111"; case '9': return "111101111001110";
    case '/': return "001001010100100"; case '_': return "000000000000111"; case '.': return "000000000000010";
    case ':': return "000010000010000"; case '-': return "000000111000000";
    default: return "000000000000000";
    }
}

// Draws at pen position (x, y), the top left of the first glyph; pixels that fall outside the
// image are skipped, so a label longer than the sheet is cut off instead of writing out of range.
void drawText(sf::Image& image, unsigned x, unsigned y, const std::string& text)
{
    for (char c : text) {
        const char* bits = glyph(c);
        for (int gy = 0; gy < GLYPH_H; ++gy)
            for (int gx = 0; gx < GLYPH_W; ++gx)
                if (bits[gy * GLYPH_W + gx] == '1')
                    for (int py = 0; py < GLYPH_SCALE; ++py)
                        for (int px = 0; px < GLYPH_SCALE; ++px) {
                            const unsigned ix = x + static_cast<unsigned>(gx * GLYPH_SCALE + px);
                            const unsigned iy = y + static_cast<unsigned>(gy * GLYPH_SCALE + py);
                            if (ix < image.getSize().x && iy < image.getSize().y)
                                image.setPixel(ix, iy, LABEL);
                        }
        // One empty glyph column between characters.
        x += (GLYPH_W + 1) * GLYPH_SCALE;
    }
}

// Blends `top` onto `below` by top's alpha and returns an opaque colour; below's own alpha is
// ignored. Example: below red 24, top red 224 at alpha 128 gives a ≈ 0.502 and 24 + 200 * 0.502 ≈
// 124.
sf::Color over(sf::Color below, sf::Color top)
{
    const float a = top.a / 255.f;
    auto mix = [a](sf::Uint8 b, sf::Uint8 t) { return static_cast<sf::Uint8>(b + (t - b) * a); };
    return sf::Color(mix(below.r, top.r), mix(below.g, top.g), mix(below.b, top.b));
}

int scaleFor(const Frame& frame)
{
    return std::max(frame.width, frame.height) > LARGE_FRAME ? 1 : SMALL_SCALE;
}

}  // namespace

// Two passes over the rows with the same layout arithmetic: the first measures the sheet, the
// second draws into it, so any change to cell or line sizes must be made in both. Empty rows are
// skipped in both, and every frame of a row is laid out with the size and scale of its first
// frame.
sf::Image makeContactSheet(const std::vector<ContactRow>& rows, const Palette& palette)
{
    const int labelHeight = GLYPH_H * GLYPH_SCALE + GAP;
    // Height starts with the top margin; width starts at 1 and is raised to at least 400 when the
    // image is created.
    unsigned width = 1, height = GAP;
    for (const ContactRow& row : rows) {
        if (row.frames.empty())
            continue;
        const int s = scaleFor(row.frames[0]);
        // Rows wrap when they are wider than the sheet may be.
        const unsigned cell = static_cast<unsigned>(row.frames[0].width * s + GAP);
        // Example: a 32-pixel-wide frame at 3x gives cell 100, so (4096 - 4) / 100 = 40 frames per
        // line and 100 frames need 3 lines. max(1, ...) keeps a frame wider than the limit on a
        // line of its own instead of dividing by zero.
        const unsigned perLine = std::max(1u, (MAX_SHEET_WIDTH - GAP) / cell);
        const unsigned lines = static_cast<unsigned>((row.frames.size() + perLine - 1) / perLine);
        // A row shorter than one line is only as wide as its frames: 5 such cells give 4 + 500 =
        // 504 pixels.
        width = std::max(width, GAP + cell * std::min<unsigned>(perLine, static_cast<unsigned>(row.frames.size())));
        height += static_cast<unsigned>(labelHeight) + lines * static_cast<unsigned>(row.frames[0].height * s + GAP);
    }
    sf::Image sheet;
    sheet.create(std::max(width, 400u), height, SKY);

    unsigned y = GAP;
    for (const ContactRow& row : rows) {
        if (row.frames.empty())
            continue;
        drawText(sheet, GAP, y, row.label);
        y += static_cast<unsigned>(labelHeight);
        const int s = scaleFor(row.frames[0]);
        const unsigned cell = static_cast<unsigned>(row.frames[0].width * s + GAP);
        const unsigned perLine = std::max(1u, (MAX_SHEET_WIDTH - GAP) / cell);
        // All frames of the row side by side at 1x, frame i starting at x = i * fw, with each
        // frame's alpha already applied.
        const sf::Image strip = renderSheet(row.frames, palette, row.mapName);
        const int fw = row.frames[0].width, fh = row.frames[0].height;
        for (size_t i = 0; i < row.frames.size(); ++i) {
            const unsigned ox = GAP + static_cast<unsigned>(i % perLine) * cell;
            const unsigned oy = y + static_cast<unsigned>(i / perLine) * static_cast<unsigned>(fh * s + GAP);
            for (int fy = 0; fy < fh * s; ++fy)
                for (int fx = 0; fx < fw * s; ++fx) {
                    // Integer division by s enlarges by nearest neighbour: every source pixel
                    // covers an s by s block.
                    const sf::Color pixel = strip.getPixel(static_cast<unsigned>(static_cast<int>(i) * fw + fx / s),
                                                           static_cast<unsigned>(fy / s));
                    // A faint edge marks the frame and its centre row (the ground line of standing things).
                    const bool edge = fx == 0 || fy == 0 || fx == fw * s - 1 || fy == fh * s - 1;
                    // A dotted line, one enlarged pixel in four, on the source row fh/2, drawn
                    // only where the frame is transparent so it shows behind the picture but never
                    // over it; for fh = 32 and s = 3 it sits on rows 48 to 50 of the cell.
                    const bool groundRow = fy / s == fh / 2 && pixel.a == 0 && fx % 4 == 0;
                    sf::Color base = (edge || groundRow) ? FRAME_EDGE : SKY;
                    sheet.setPixel(ox + static_cast<unsigned>(fx), oy + static_cast<unsigned>(fy), over(base, pixel));
                }
        }
        // Same line count as the measuring pass, so y stays in step with the height computed
        // there.
        const unsigned lines = static_cast<unsigned>((row.frames.size() + perLine - 1) / perLine);
        y += lines * static_cast<unsigned>(fh * s + GAP);
    }
    return sheet;
}

// Renders one chosen frame per row into its own opaque, enlarged picture with a short name, then
// flows those cells left to right, wrapping at 1200 pixels.
sf::Image makeKindsSheet(const std::vector<ContactRow>& rows, const Palette& palette)
{
    const int labelHeight = GLYPH_H * GLYPH_SCALE + GAP;
    const unsigned charWidth = (GLYPH_W + 1) * GLYPH_SCALE;
    struct Cell { std::string label; sf::Image picture; };
    std::vector<Cell> cells;
    for (const ContactRow& row : rows) {
        if (row.frames.empty())
            continue;
        // A one-shot (a sprout) is shown as it ends, a loop as it starts.
        const Frame& first = row.loop ? row.frames.front() : row.frames.back();
        const int s = scaleFor(first);
        // Renders only the chosen frame, so the strip is exactly one frame wide.
        const sf::Image strip = renderSheet({first}, palette, row.mapName);
        sf::Image picture;
        picture.create(static_cast<unsigned>(first.width * s), static_cast<unsigned>(first.height * s), SKY);
        for (unsigned y = 0; y < picture.getSize().y; ++y)
            for (unsigned x = 0; x < picture.getSize().x; ++x)
                picture.setPixel(x, y, over(SKY, strip.getPixel(x / static_cast<unsigned>(s), y / static_cast<unsigned>(s))));
        // The label's first word, then whatever follows its last '/': "plants/sprout grow" becomes
        // "sprout"; with no '/', rfind gives npos and npos + 1 is 0, so the whole word is kept.
        const std::string name = row.label.substr(0, row.label.find(' '));
        cells.push_back({name.substr(name.rfind('/') + 1), picture});
    }
    // Cells flow left to right; a line is as tall as its tallest cell.
    const unsigned maxWidth = 1200;
    // Top-left corner of each cell, filled in cell order and used when drawing.
    std::vector<std::pair<unsigned, unsigned>> at;
    unsigned x = GAP, y = GAP, lineHeight = 0, width = 1;
    for (const Cell& cell : cells) {
        // A cell is as wide as the wider of its picture and its label at 8 pixels per character.
        const unsigned w = std::max(cell.picture.getSize().x, static_cast<unsigned>(cell.label.size()) * charWidth);
        // Wraps only when the cell is not first on its line, so a cell wider than 1200 still gets
        // a line of its own.
        if (x > GAP && x + w > maxWidth) {
            x = GAP;
            y += lineHeight + GAP;
            lineHeight = 0;
        }
        at.emplace_back(x, y);
        // Leaves twice the gap between cells; `width` keeps the trailing gap of the widest line as
        // right margin.
        x += w + 2 * GAP;
        width = std::max(width, x);
        lineHeight = std::max(lineHeight, labelHeight + cell.picture.getSize().y);
    }
    sf::Image sheet;
    // The last line's height closes the sheet; with no cells this gives a 1 by 8 image of sky.
    sheet.create(width, y + lineHeight + GAP, SKY);
    for (size_t i = 0; i < cells.size(); ++i) {
        drawText(sheet, at[i].first, at[i].second, cells[i].label);
        // The picture sits directly under its label, below the label height.
        sheet.copy(cells[i].picture, at[i].first, at[i].second + static_cast<unsigned>(labelHeight));
    }
    return sheet;
}

// Converts in place with integer weights per thousand for red, green and blue, keeping alpha.
// Example: pure red 255 gives 255 * 299 / 1000 = 76; white gives exactly 255, so the result always
// fits a byte.
void makeGray(sf::Image& sheet)
{
    for (unsigned y = 0; y < sheet.getSize().y; ++y)
        for (unsigned x = 0; x < sheet.getSize().x; ++x) {
            const sf::Color c = sheet.getPixel(x, y);
            const auto level = static_cast<sf::Uint8>((299 * c.r + 587 * c.g + 114 * c.b) / 1000);
            sheet.setPixel(x, y, sf::Color(level, level, level, c.a));
        }
}
