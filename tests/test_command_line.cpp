// The tool flags and the scripted input format.
#include "app/CommandLine.h"
#include "app/ScriptedInput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {
std::optional<CommandLine> parse(std::vector<std::string> args, std::string& error)
{
    args.insert(args.begin(), "quillbarrow");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), error);
}
}

TEST(CommandLineFlags, GoodAndBadLines)
{
    std::string error;
    const auto plain = parse({}, error);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->frames);
    EXPECT_FALSE(plain->offline);

    const auto tool = parse({"--frames", "120", "--fixed-dt", "0.0166", "--screenshot", "a.png", "--offline",
                             "--seed", "7", "--check-waves", "w.txt"},
                            error);
    ASSERT_TRUE(tool);
    EXPECT_EQ(*tool->frames, 120);
    EXPECT_FLOAT_EQ(*tool->fixedDt, 0.0166f);
    EXPECT_EQ(tool->screenshot, "a.png");
    EXPECT_TRUE(tool->offline);
    EXPECT_EQ(*tool->seed, 7u);
    EXPECT_TRUE(tool->checkWaves);
    EXPECT_EQ(tool->wavesPath, "w.txt");

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--frames"}, {"--frames", "ten"}, {"--fixed-dt", "0"}, {"--seed", "-1"}, {"--simulate", "0"}}) {
        error.clear();
        EXPECT_FALSE(parse(bad, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(ScriptedInputFormat, EventsApplyByFrameThroughTheDeviceAnswers)
{
    std::istringstream script("# intro\n"
                              "2 press Z\r\n"
                              "4 release Z\n"
                              "3 button 7 down\n"
                              "3 axis X -100\n"
                              "5 close\n");
    ScriptedInput input;
    std::string error;
    ASSERT_TRUE(input.parse(script, error)) << error;
    InputState state;
    state.devices = input.devices();
    EXPECT_FALSE(input.apply(1, state).close);
    EXPECT_FALSE(state.keyboardActivity);
    input.apply(2, state);
    EXPECT_TRUE(state.keyboardActivity);
    state.poll(0.f);
    EXPECT_FLOAT_EQ(state.jump.value, 1.f);
    state.forgetTaps();  // as each frame of the game loop does
    input.apply(3, state);
    EXPECT_TRUE(state.joystickActivity);
    EXPECT_TRUE(state.devices.buttonHeld(0, 7));
    EXPECT_FLOAT_EQ(state.devices.axisPosition(0, sf::Joystick::X), -100.f);
    state.forgetTaps();
    input.apply(4, state);
    state.poll(0.f);
    EXPECT_FLOAT_EQ(state.jump.change, -1.f);
    EXPECT_TRUE(input.apply(5, state).close);
}

TEST(ScriptedInputFormat, BadLinesNameTheLine)
{
    for (const char* text : {"x press Z\n", "1 press Qq\n", "1 button 40 down\n", "1 axis X 500\n", "1 jump\n",
                             "1 press Z extra\n"}) {
        std::istringstream script(std::string("# ok\n") + text);
        ScriptedInput input;
        std::string error;
        EXPECT_FALSE(input.parse(script, error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}
