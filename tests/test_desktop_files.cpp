// The files the build makes for the desktop: icons at every size, the launcher's window class and
// the manual page's options, each held to what the game really has.
#include "app/CommandLine.h"
#include "app/Display.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {
const std::filesystem::path DIST = QB_DIST_DIR;

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

TEST(DesktopFiles, IconsAtEverySizeAreSharpPixelArt)
{
    // Each size and the pixel of its drawing: the 16 px drawing at 1x and 3x, the 32 px window icon
    // at 1x to 8x. Scaled without smoothing, each drawn pixel is a square of one colour.
    const struct {
        unsigned size, cell;
    } sizes[] = {{16, 1}, {32, 1}, {48, 3}, {64, 2}, {128, 4}, {256, 8}};
    for (const auto& [size, cell] : sizes) {
        SCOPED_TRACE(size);
        const std::string side = std::to_string(size);
        const auto path = DIST / "icons/hicolor" / (side + "x" + side) / "apps" / (std::string(QB_APP_ID) + ".png");
        sf::Image icon;
        ASSERT_TRUE(icon.loadFromFile(path.string()));
        EXPECT_EQ(icon.getSize(), sf::Vector2u(size, size));
        for (unsigned y = 0; y < size; ++y)
            for (unsigned x = 0; x < size; ++x)
                ASSERT_EQ(icon.getPixel(x, y).toInteger(), icon.getPixel(x - x % cell, y - y % cell).toInteger())
                    << "blurred at " << x << "," << y;
    }
}

TEST(DesktopFiles, LauncherNamesTheGameAndItsWindowClass)
{
    const std::string entry = readText(DIST / (std::string(QB_APP_ID) + ".desktop"));
    // SFML names the window's class after the first window title; docks match it to this line.
    EXPECT_NE(entry.find("\nStartupWMClass=" + std::string(display::WINDOW_TITLE) + "\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=" + std::string(QB_APP_ID) + "\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=quillbarrow\n"), std::string::npos);
}

TEST(DesktopFiles, ManualPageListsEveryFlagAndTheVersion)
{
    // roff writes a flag's dashes as "\-".
    const std::string page = std::regex_replace(readText(DIST / "quillbarrow.6"), std::regex(R"(\\-)"), "-");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("Quillbarrow " QB_VERSION), std::string::npos);
    const std::string usage = usageText();
    const std::regex flag("--[a-z-]+");
    int flags = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), flag); it != std::sregex_iterator(); ++it, ++flags)
        EXPECT_TRUE(std::regex_search(page, std::regex(".B[IR]? " + it->str() + "\\b"))) << it->str() << " is missing";
    EXPECT_GT(flags, 10);
}
