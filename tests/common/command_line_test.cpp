// Reading a program's options: values in both forms, operands, "--", and the refusals
// that end a run with status 2 before it does anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program.hpp"

namespace mx {
namespace {

constexpr OptionSpec kKnown[] = {{"--lines", true}, {"--all"}};

CommandLine Parse(const std::vector<const char*>& args) {
    return ParseCommandLine(args, kKnown);
}

// The options as "name=value" texts, then the operands.
std::vector<std::string> Read(const std::vector<const char*>& args) {
    const CommandLine line = Parse(args);
    std::vector<std::string> out;
    for (const auto& o : line.options) out.push_back(std::string(o.name) + "=" + o.value);
    for (const auto& operand : line.operands) out.push_back(operand);
    return out;
}

TEST(ParseCommandLine, ReadsOptionsInOrderWithTheirValuesAndTheOperands) {
    const struct {
        std::vector<const char*> args;
        std::vector<std::string> read;
    } cases[] = {
        {{}, {}},
        {{"out"}, {"out"}},
        {{"--lines", "5", "out"}, {"--lines=5", "out"}},
        {{"out", "--lines=7"}, {"--lines=7", "out"}},
        {{"--lines=", "out"}, {"--lines=", "out"}},  // an empty value is the program's to judge
        {{"--lines", "--all", "out"}, {"--lines=--all", "out"}},  // the next argument is the value
        {{"--all", "--help", "--version", "-h"}, {"--all=", "--help=", "--version=", "-h="}},
        {{"-", "--", "--all", "-x"}, {"-", "--all", "-x"}},  // "-" is an operand; "--" ends options
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.args), c.read) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(ParseCommandLine, RefusesWhatItDoesNotKnowSayingWhy) {
    const struct {
        std::vector<const char*> args;
        const char* why;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"out", "-x"}, "unknown option -x"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"--line", "5"}, "unknown option --line"},  // no abbreviations
        {{"--all=yes"}, "--all takes no value"},
        {{"--help=me"}, "--help takes no value"},
        {{"out", "--lines"}, "--lines needs a value"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.args);
            ADD_FAILURE() << "accepted " << c.why;
        } catch (const CommandLineError& refused) {
            EXPECT_STREQ(refused.what(), c.why);
        }
    }
}

TEST(RefuseCommandLine, SaysWhyOnOneLineOfStderrAndGivesTwo) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(RefuseCommandLine("mx-web", "unknown option --bogus"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "mx-web: unknown option --bogus (see mx-web --help)\n");
}

}  // namespace
}  // namespace mx
