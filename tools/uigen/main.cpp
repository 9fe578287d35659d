// uigen: draws the menu, HUD and interface pictures and animations of Quillbarrow from the
// text sources in content/ui/ into the runnable game folder, one group per call, and lists the
// files it wrote (the build joins the lists of every generator into the picture manifest).
#include "tools/uigen/Colours.h"
#include "tools/uigen/Context.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

GridBook Context::book(const std::string& file) const {
    GridBook b;
    if (!loadGridBook(source + "/" + file, b)) std::exit(1);
    return b;
}

Img Context::grid(const GridBook& b, const std::string& name) const {
    auto it = b.grids.find(name);
    if (it == b.grids.end()) {
        std::cerr << "uigen: no grid named " << name << "\n";
        std::exit(1);
    }
    return gridImage(it->second, palette, name);
}

Img Context::label(const std::string& text, sf::Color fill) const {
    Img img = padded(font.render(text, fill), 1, 1, 1, 1);
    outline(img, col::OUTLINE, true);
    return img;
}

static bool writeList(const std::string& path, const std::vector<std::string>& files) {
    std::error_code ignored;  // a folder that cannot be made shows as the write failing
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    for (const std::string& file : files) out << file << "\n";
    if (!out) {
        std::cerr << "uigen: cannot write " << path << "\n";
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: uigen SOURCE_DIR GAME_DIR GROUP [LIST_FILE]\n";
        return 2;
    }
    Context ctx{argv[1], Output(argv[2]), {}, {}, {}};
    if (!loadPalette(ctx.source + "/palette.txt", ctx.palette)) return 1;
    if (!ctx.font.load(ctx.source + "/font.txt")) return 1;
    if (!loadGridBook(ctx.source + "/logofont.txt", ctx.logoFont)) return 1;

    const std::map<std::string, std::function<void(const Context&)>> groups = {
        {"buttons", drawButtons},   {"logo", drawLogo},       {"hud", drawHud},
        {"menuicons", drawMenuIcons}, {"combo", drawCombo},   {"vanity", drawVanity},
        {"nursery", drawNursery},   {"leaderboard", drawLeaderboard},
    };
    auto it = groups.find(argv[3]);
    if (it == groups.end()) {
        std::cerr << "uigen: unknown group " << argv[3] << "\n";
        return 2;
    }
    it->second(ctx);
    if (argc == 5 && !writeList(argv[4], ctx.out.written())) return 1;
    return 0;
}
