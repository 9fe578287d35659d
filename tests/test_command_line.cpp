// The tool flags and the scripted input format.
#include "app/CommandLine.h"
#include "app/ScriptedInput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {
// Builds an argv the way a real main would receive it: a program name goes first, then a char*
// into each string's buffer. The vector is taken by value, so the pointers point into this call's
// own copy, which outlives the parseCommandLine call. On failure the result is empty and error
// holds the message.
std::optional<CommandLine> parse(std::vector<std::string> args, std::string& error)
{
    args.insert(args.begin(), "quillbarrow");
    std::vector<char*> argv;
    // std::string::data() gives a non-const char* (C++17), which is what argv needs; the strings
    // must not grow after this loop or the pointers would dangle.
    for (std::string& a : args)
        argv.push_back(a.data());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), error);
}
}

TEST(CommandLineFlags, GoodAndBadLines)
{
    std::string error;
    // An empty line is valid: the optional settings such as frames stay unset and offline stays
    // false.
    const auto plain = parse({}, error);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->frames);
    EXPECT_FALSE(plain->offline);

    // Each flag's value follows it as a separate argument; flags may come in any order.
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
    // No --bot was given, so the skill falls back to Default.
    EXPECT_EQ(tool->bot, BotSkill::Default);

    // --bot accepts only the lower-case names; "Novice" with a capital fails in the bad list
    // below.
    for (const auto& [name, skill] : {std::pair{"novice", BotSkill::Novice}, std::pair{"default", BotSkill::Default}}) {
        const auto simulated = parse({"--simulate", "5", "--bot", name, "--hard"}, error);
        ASSERT_TRUE(simulated) << name;
        EXPECT_EQ(simulated->bot, skill) << name;
        EXPECT_TRUE(simulated->hard);
    }

    // --window and --fullscreen exclude each other: the later one wins and the earlier is turned
    // off. Here the window is set and fullscreen is false; in the reverse order fullscreen is true
    // and window is empty.
    const auto windowed = parse({"--fullscreen", "--window", "1024x768"}, error);
    ASSERT_TRUE(windowed);
    EXPECT_EQ(windowed->window, std::make_pair(1024u, 768u));
    EXPECT_FALSE(windowed->fullscreen) << "the last of the two wins";
    const auto fullscreen = parse({"--window", "1024x768", "--fullscreen"}, error);
    ASSERT_TRUE(fullscreen);
    EXPECT_TRUE(fullscreen->fullscreen);
    EXPECT_FALSE(fullscreen->window);

    // Each line must be rejected with a message: an unknown flag, a missing value, a non-number, a
    // zero step, a negative seed, zero simulations, an unknown or wrongly cased bot, and
    // malformed, zero, negative, too small (100x100) or too wide (99999) window sizes.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--frames"}, {"--frames", "ten"}, {"--fixed-dt", "0"}, {"--seed", "-1"}, {"--simulate", "0"},
             {"--bot"}, {"--bot", "expert"}, {"--bot", "Novice"}, {"--window"}, {"--window", "1024"},
             {"--window", "1024x"}, {"--window", "1024x768x"}, {"--window", "0x0"}, {"--window", "100x100"},
             {"--window", "99999x768"}, {"--window", "-1x768"}}) {
        // Cleared first, so a message left over from the previous case cannot make this one pass.
        error.clear();
        EXPECT_FALSE(parse(bad, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(ScriptedInputFormat, EventsApplyByFrameThroughTheDeviceAnswers)
{
    // Frames apply by number, not by their order in the text: the frame-3 lines come after the
    // frame-4 line yet take effect at frame 3. Lines starting with # and \r\n line ends are
    // accepted.
    std::istringstream script("# intro\n"
                              "2 press Z\r\n"
                              "4 release Z\n"
                              "3 button start down\n"
                              "3 axis leftx -100\n"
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
    // Z is one of jump's keys, so once polled the latched press reads as a jump value of 1.
    state.poll(0.f);
    EXPECT_FLOAT_EQ(state.jump.value, 1.f);
    state.forgetTaps();  // as each frame of the game loop does
    // The button and axis lines make a pad show as connected. The script's axis range is scaled by
    // 100, so -100 reads as -1.
    input.apply(3, state);
    EXPECT_TRUE(state.joystickActivity);
    EXPECT_TRUE(state.devices.padConnected());
    EXPECT_TRUE(state.devices.buttonHeld(SDL_CONTROLLER_BUTTON_START));
    EXPECT_FLOAT_EQ(state.devices.axisPosition(SDL_CONTROLLER_AXIS_LEFTX), -1.f);
    state.forgetTaps();
    input.apply(4, state);
    state.poll(0.f);
    // The release at frame 4 shows as a change of -1 on jump, from held at 1 down to 0.
    EXPECT_FLOAT_EQ(state.jump.change, -1.f);
    EXPECT_TRUE(input.apply(5, state).close);
}

TEST(ScriptedInputFormat, BadLinesNameTheLine)
{
    for (const char* text : {"x press Z\n", "1 press Qq\n", "1 button 40 down\n", "1 button 21 down\n",
                             "1 button -1 down\n", "1 button 6x down\n", "1 button start held\n", "1 button select down\n",
                             "1 axis leftx 500\n", "1 axis X 50\n", "1 axis dpup 50\n", "1 jump\n", "1 press Z extra\n"}) {
        std::istringstream script(std::string("# ok\n") + text);
        ScriptedInput input;
        std::string error;
        EXPECT_FALSE(input.parse(script, error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

// Controller lines speak SDL's game-controller names and numbers.
TEST(ScriptedInputFormat, ButtonsAndAxesBySdlNameOrNumber)
{
    struct Case {
        const char* line;
        ScriptedInput::Event::Type type;
        int code;
        float value;
    };
    // Names match regardless of case (a, B), and numbers are SDL's enum values: 0 is A, 6 is
    // Start, 20 is Touchpad. Button events carry 0, while axis events keep the script's units
    // (100, -100) until they are applied.
    for (const Case c : {Case{"1 button a down", ScriptedInput::Event::ButtonDown, SDL_CONTROLLER_BUTTON_A, 0.f},
                         Case{"1 button 0 up", ScriptedInput::Event::ButtonUp, SDL_CONTROLLER_BUTTON_A, 0.f},
                         Case{"1 button B down", ScriptedInput::Event::ButtonDown, SDL_CONTROLLER_BUTTON_B, 0.f},
                         Case{"1 button 6 down", ScriptedInput::Event::ButtonDown, SDL_CONTROLLER_BUTTON_START, 0.f},
                         Case{"1 button dpleft down", ScriptedInput::Event::ButtonDown, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0.f},
                         Case{"1 button 20 down", ScriptedInput::Event::ButtonDown, SDL_CONTROLLER_BUTTON_TOUCHPAD, 0.f},
                         Case{"1 axis lefty 100", ScriptedInput::Event::Axis, SDL_CONTROLLER_AXIS_LEFTY, 100.f},
                         Case{"1 axis righttrigger -100", ScriptedInput::Event::Axis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -100.f}}) {
        // The line has no line end, so a last line without one is still read.
        std::istringstream script(c.line);
        ScriptedInput input;
        std::string error;
        ASSERT_TRUE(input.parse(script, error)) << c.line << ": " << error;
        ASSERT_EQ(input.events().size(), 1u);
        EXPECT_EQ(input.events()[0].type, c.type) << c.line;
        EXPECT_EQ(input.events()[0].code, c.code) << c.line;
        EXPECT_FLOAT_EQ(input.events()[0].value, c.value) << c.line;
    }
}
