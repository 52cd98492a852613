// The command line's answers in-process: how many ignored arguments the
// line names and counts, and an answer that cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "tests/support/folders/temp_folder.h"

namespace {

// What AnswerCommandLine writes to one standard stream (1 or 2), and its status.
struct Answer {
    int status;
    std::string text;
};

Answer AnswerInto(int stream, const char* path, const std::vector<std::string>& arguments)
{
    fflush(stream == 1 ? stdout : stderr);
    int saved = dup(stream);
    int target = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(target, stream);
    close(target);
    Answer answer = {AnswerCommandLine(arguments), ""};
    fflush(stream == 1 ? stdout : stderr);
    dup2(saved, stream);
    close(saved);
    // A device such as /dev/full reads as zeros for ever: only files are read back.
    struct stat info;
    if (FILE* file = stat(path, &info) == 0 && S_ISREG(info.st_mode) ? fopen(path, "rb") : nullptr) {
        char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
            answer.text.append(chunk, got);
        }
        fclose(file);
    }
    return answer;
}

}  // namespace

// The first four ignored arguments are named, the rest counted.
TEST(CommandLine, IgnoredArgumentsAreNamedUpToFourAndTheRestCounted)
{
    TemporaryFolder folder;
    const std::string tail = " (orvessa takes none; orvessa --help tells more)\n";
    struct Row {
        std::vector<std::string> arguments;
        std::string line;
    } rows[] = {
        {{"a"}, "orvessa: ignoring the argument 'a'"},
        {{"a", "b", "c"}, "orvessa: ignoring the arguments 'a' 'b' 'c'"},
        {{"a", "b", "c", "d"}, "orvessa: ignoring the arguments 'a' 'b' 'c' 'd'"},
        {{"a", "b", "c", "d", "e"}, "orvessa: ignoring the arguments 'a' 'b' 'c' 'd' and 1 more"},
        {{"a", "b", "c", "d", "e", "f"}, "orvessa: ignoring the arguments 'a' 'b' 'c' 'd' and 2 more"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        Answer answer = AnswerInto(2, (folder.path + "/err").c_str(), row.arguments);
        EXPECT_EQ(answer.status, -1);
        EXPECT_EQ(answer.text, row.line + tail);
    }
}

// An answer the stream refuses (a full disk) fails, as for any tool.
TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithOne)
{
    for (const char* argument : {"--help", "--version"}) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(AnswerInto(1, "/dev/full", {argument}).status, 1);
    }
}
