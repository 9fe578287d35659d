#pragma once
// Scratch folders for the asset tests: write sheets, timing files and the picture manifest, and run
// with the folder as the working directory (the store reads paths relative to it).
#include "TestSupport.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/Context.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class AssetFolder : public ::testing::Test {
protected:
    AssetFolder()
    {
        // One GL context for the whole run: without it every texture opens and closes its own
        // X connection, and under Xvfb a burst of those sometimes fails to connect.
        static sf::Context keepDisplayOpen;
    }

    static void makeParent(const std::string& stem)
    {
        const auto parent = std::filesystem::path(stem).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent);
    }
    // A sheet whose column x has colour (x, 0, 0): frame cuts can be checked by their first pixel.
    static void writeSheet(const std::string& stem, unsigned width, unsigned height)
    {
        makeParent(stem);
        sf::Image image;
        image.create(width, height, sf::Color::Transparent);
        for (unsigned x = 0; x < width; ++x)
            for (unsigned y = 0; y < height; ++y)
                image.setPixel(x, y, sf::Color(static_cast<sf::Uint8>(x), 0, 0));
        ASSERT_TRUE(image.saveToFile(stem + ".png"));
    }
    static void writeTiming(const std::string& stem, const std::string& text)
    {
        makeParent(stem);
        std::ofstream(stem + ".txt", std::ios::binary) << text;
    }
    static void writeAnimation(const std::string& stem, const std::string& timing, unsigned width = 16,
                               unsigned height = 8)
    {
        writeTiming(stem, timing);
        writeSheet(stem, width, height);
    }
    // The picture manifest the store loads from: paths below the folder, one per line.
    static void writeManifest(const std::vector<std::string>& paths)
    {
        std::filesystem::create_directories("im");
        std::ofstream manifest("im/manifest.txt", std::ios::binary);
        manifest << "# pictures of this test\n";
        for (const std::string& path : paths)
            manifest << path << "\n";
    }

    ScratchFolder scratch{"qbassets"};
    const std::filesystem::path root = scratch.path;
    WorkingFolder inRoot{root};
};
