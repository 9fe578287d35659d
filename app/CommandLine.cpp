/*
 * Turns argv into a CommandLine, one flag at a time. A flag that takes a value reads it from the
 * next argument through the `value` helper. Numbers must be whole, in range and without trailing
 * text. The first bad or unknown flag stops parsing with `error` filled. A flag given twice keeps
 * its last value, and --window and --fullscreen cancel each other. Flags that don't fit together
 * are not checked here.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
// The sides --window accepts, from 160 to 16384 pixels each.
constexpr unsigned MIN_WINDOW_SIDE = 160, MAX_WINDOW_SIDE = 16384;

// Succeeds only if the whole text is one base-10 number. "12x" fails because `end` stops at 'x';
// "" fails because `end` stays at `text`; an out-of-range value fails through ERANGE. `errno` is
// cleared first because strtol sets it only on error.
bool parseLong(const char* text, long& out)
{
    errno = 0;
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

// Follows the same whole-text rule as parseLong, for a float.
bool parseFloat(const char* text, float& out)
{
    errno = 0;
    char* end = nullptr;
    out = std::strtof(text, &end);
    return errno == 0 && end != text && *end == '\0';
}
}

const char* usageText()
{
    return "usage: quillbarrow [options]\n"
           "  (no options)          play the game\n"
           "  --frames N            run N frames, then leave as if the window was closed\n"
           "  --fixed-dt S          use S seconds as every frame time\n"
           "  --input FILE          scripted key and controller presses (see README)\n"
           "  --screenshot FILE     save a PNG of the window after the last frame\n"
           "  --offline             start without the online service\n"
           "  --window WxH          open a window of W x H pixels (kept as the window size)\n"
           "  --fullscreen          open fullscreen at the desktop's size (kept, too)\n"
           "  --seed S              fix every seed the game takes from the clock\n"
           "  --check-waves [FILE]  parse a wave file (default: the game's own) and list its waves\n"
           "  --achievements        list the unlocked achievements\n"
           "  --leaderboard         list the leaderboard of the online service in use\n"
           "  --friend-code         print your friend code on the leaderboard server\n"
           "  --add-friend CODE     add the player with that friend code to your friends\n"
           "  --name NAME           set your name on the leaderboard server\n"
           "  --export-identity FILE  write your online identity to FILE (keep it private)\n"
           "  --import-identity FILE  play as the identity in FILE from now on\n"
           "  --simulate N [--hard] play N runs headless with the playtest bot\n"
           "  --bot NAME            the simulation's bot: default, or novice (a newcomer's\n"
           "                        slower hands, loose jump timing, no drill)\n"
           "  --help                this text\n"
           "  --version             the game's version\n"
           "environment: QUILLBARROW_SERVER=URL uses that leaderboard server (or \"server\" in\n"
           "  settings.json); QUILLBARROW_DATA=DIR reads the content from DIR; installed, the save goes to\n"
           "  $XDG_DATA_HOME/quillbarrow and settings.json to $XDG_CONFIG_HOME/quillbarrow\n";
}

std::optional<CommandLine> parseCommandLine(int argc, char** argv, std::string& error)
{
    CommandLine line;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves `i` onto the value, so the loop doesn't read the value again as a flag. When the
        // value is missing it writes "<flag> needs <what>" and returns nullptr.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = arg + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--frames") {
            const char* v = value("a frame count");
            long n = 0;
            if (!v || !parseLong(v, n) || n < 0) {
                // Keeps the missing-value message from `value`; only a value that is present but
                // bad gets the range message.
                if (error.empty())
                    error = "--frames needs a frame count";
                return std::nullopt;
            }
            // Zero frames is accepted.
            line.frames = n;
        } else if (arg == "--fixed-dt") {
            const char* v = value("a frame time in seconds");
            float dt = 0.f;
            // The negated test also rejects NaN. The accepted range is above 0 and up to 1:
            // "0.016" passes, while "0" and "2" fail.
            if (!v || !parseFloat(v, dt) || !(dt > 0.f) || dt > 1.f) {
                if (error.empty())
                    error = "--fixed-dt needs a frame time between 0 and 1 seconds";
                return std::nullopt;
            }
            line.fixedDt = dt;
        } else if (arg == "--input") {
            const char* v = value("a file");
            if (!v)
                return std::nullopt;
            line.inputScript = v;
        } else if (arg == "--screenshot") {
            const char* v = value("a file");
            if (!v)
                return std::nullopt;
            line.screenshot = v;
        } else if (arg == "--window") {
            const char* v = value("a size such as 1920x1080");
            unsigned w = 0, h = 0;
            char tail = 0;
            // The trailing %c catches extra text. "1920x1080" yields 2 conversions, "1920x1080p"
            // yields 3 and "1920" yields 1, so only the first is accepted.
            if (!v || std::sscanf(v, "%ux%u%c", &w, &h, &tail) != 2 || w < MIN_WINDOW_SIDE || h < MIN_WINDOW_SIDE ||
                w > MAX_WINDOW_SIDE || h > MAX_WINDOW_SIDE) {
                if (error.empty())
                    error = "--window needs a size such as 1920x1080, each side from 160 to 16384";
                return std::nullopt;
            }
            // Whichever of --window and --fullscreen comes last wins.
            line.window = std::make_pair(w, h);
            line.fullscreen = false;
        } else if (arg == "--fullscreen") {
            line.fullscreen = true;
            line.window.reset();
        } else if (arg == "--seed") {
            const char* v = value("a number");
            long n = 0;
            // The range is checked on the long before it is narrowed to 32 bits.
            if (!v || !parseLong(v, n) || n < 0 || n > 0xffffffffL) {
                if (error.empty())
                    error = "--seed needs a number from 0 to 4294967295";
                return std::nullopt;
            }
            line.seed = static_cast<uint32_t>(n);
        } else if (arg == "--simulate") {
            const char* v = value("a run count");
            long n = 0;
            // Accepts 1 to 100000 runs.
            if (!v || !parseLong(v, n) || n < 1 || n > 100000) {
                if (error.empty())
                    error = "--simulate needs a run count from 1 to 100000";
                return std::nullopt;
            }
            line.simulate = static_cast<int>(n);
        } else if (arg == "--bot") {
            const char* v = value("a bot name");
            // A missing value and an unknown name both end here. This branch's message replaces
            // the one from `value`.
            const std::optional<BotSkill> skill = v ? botSkillNamed(v) : std::nullopt;
            if (!skill) {
                error = "--bot needs default or novice";
                return std::nullopt;
            }
            line.bot = *skill;
        } else if (arg == "--check-waves") {
            line.checkWaves = true;
            // The file is optional: the next argument is taken as the file only if it doesn't
            // start with '-'. So "--check-waves --hard" keeps the default path.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                line.wavesPath = argv[++i];
                line.wavesPathGiven = true;
            }
        } else if (arg == "--offline") {
            line.offline = true;
        } else if (arg == "--hard") {
            line.hard = true;
        } else if (arg == "--achievements") {
            line.listAchievements = true;
        } else if (arg == "--leaderboard") {
            line.listLeaderboard = true;
        } else if (arg == "--friend-code") {
            line.printFriendCode = true;
        } else if (arg == "--add-friend" || arg == "--name" || arg == "--export-identity" ||
                   arg == "--import-identity") {
            // These four flags share one branch; the flag picks the wording of the missing-value
            // message and the field it fills.
            const char* v = value(arg == "--add-friend" ? "a friend code" : arg == "--name" ? "a name" : "a file");
            if (!v)
                return std::nullopt;
            if (arg == "--add-friend")
                line.addFriend = v;
            else if (arg == "--name")
                line.name = v;
            else if (arg == "--export-identity")
                line.exportIdentity = v;
            else
                line.importIdentity = v;
        } else if (arg == "--help" || arg == "-h") {
            // -h is the only short form.
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else {
            // Anything unrecognised, including a stray value, stops parsing.
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // Mode flags such as --help or --simulate are acted on by the caller, not here.
    return line;
}
