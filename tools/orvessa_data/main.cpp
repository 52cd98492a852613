// orvessa-data: the program's data folder from the command line. Picks the
// subcommand; each one parses and checks its own arguments.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "orvessa_version.h"
#include "tools/orvessa_data/data_tool.h"
#ifdef _WIN32
#include "files/native_files.h"
#endif
#include "tools/orvessa_data/quantiser_threads.h"

// Also a section of the manual page: packaging/orvessa-data-man reads it by
// the layout written down beside IsHelpArgument (data_tool.h).
static const char TOOL_HELP[] =
    "usage: orvessa-data COMMAND [ARGUMENTS]\n"
    "\n"
    "Makes and inspects the files orvessa reads from its data folder.\n"
    "\n"
    "  sample DIR           write a complete sample data folder into DIR\n"
    "  import IMAGE BASE    turn a picture into the pair BASE.chk + BASE.cma\n"
    "  export BASE OUT.png  write the pair BASE.chk + BASE.cma as an indexed PNG\n"
    "  check DIR            say what orvessa, started in DIR, will make of DIR/data\n"
    "  --version            print the version and end\n"
    "\n"
    "'orvessa-data COMMAND --help' tells more of each. Exit status: 0 done,\n"
    "1 failed (or, for check, a folder orvessa cannot show as it is), 2 usage.\n";

// The first argument names the subcommand; the rest is its own.
static int RunCommand(int argc, char** argv)
{
    if (argc < 2) {
        PrintErr(TOOL_HELP);
        return EXIT_USAGE;
    }
    const char* command = argv[1];
    if (IsHelpArgument(command)) {
        PrintOut(TOOL_HELP);
        return EXIT_DONE;
    }
    if (strcmp(command, "--version") == 0) {
        PrintOut(std::string("orvessa-data ") + ORVESSA_VERSION + "\n");
        return EXIT_DONE;
    }
    if (strcmp(command, "sample") == 0) {
        return RunSample(argc - 2, argv + 2);
    }
    if (strcmp(command, "import") == 0) {
        LimitQuantiserThreads(argv);
        return RunImport(argc - 2, argv + 2);
    }
    if (strcmp(command, "export") == 0) {
        return RunExport(argc - 2, argv + 2);
    }
    if (strcmp(command, "check") == 0) {
        return RunCheck(argc - 2, argv + 2);
    }
    ReportProblem("", std::string("unknown command '") + command + "'");
    PrintErr("Try 'orvessa-data --help'.\n");
    return EXIT_USAGE;
}

// The command, failed when what it had to say could not be written.
static int RunDataTool(int argc, char** argv)
{
    int status = RunCommand(argc, argv);
    int error = 0;
    if (StandardOutputLost(&error)) {
        ReportProblem("", std::string("cannot write to standard output (") + strerror(error) + ")");
        if (status == EXIT_DONE) {
            status = EXIT_FAILED;
        }
    }
    return status;
}

#ifdef _WIN32
// Windows hands main its arguments in the ANSI code page, where a name in
// another script arrives as question marks; the wide entry point (linked
// with -municode) has them as typed, and they become UTF-8 once, here, for
// every part of the tool. The manifest's UTF-8 code page would do it only
// from Windows 10 1903 on; this works on every Windows the tool runs on.
int wmain(int argc, wchar_t** wideArguments)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(Utf8FromWide(wideArguments[i]));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);
    return RunDataTool(argc, argv.data());
}
#else
int main(int argc, char** argv)
{
    return RunDataTool(argc, argv);
}
#endif
