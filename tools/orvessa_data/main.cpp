// orvessa-data: the program's data folder from the command line. Picks the
// subcommand; each one parses and checks its own arguments.
#include <cstdio>
#include <cstring>

#include "orvessa_version.h"
#include "tools/orvessa_data/data_tool.h"
#include "tools/orvessa_data/quantiser_threads.h"

static const char TOOL_HELP[] =
    "usage: orvessa-data COMMAND [ARGUMENTS]\n"
    "\n"
    "Makes and inspects the files orvessa reads from its data folder.\n"
    "\n"
    "  sample DIR              write a complete sample data folder into DIR\n"
    "  import IMAGE BASE       turn a PNG, JPEG or BMP into the screen pair BASE.chk + BASE.cma\n"
    "  export BASE OUT.png     write the screen pair BASE.chk + BASE.cma as an indexed PNG\n"
    "  check DIR               say what orvessa, started in DIR, will make of DIR/data\n"
    "  --version               print the version and end\n"
    "\n"
    "'orvessa-data COMMAND --help' tells more of each. Exit status: 0 done,\n"
    "1 failed (or, for check, a folder orvessa cannot show as it is), 2 usage.\n";

// The first argument names the subcommand; the rest is its own.
int main(int argc, char** argv)
{
    if (argc < 2) {
        fputs(TOOL_HELP, stderr);
        return EXIT_USAGE;
    }
    const char* command = argv[1];
    if (IsHelpArgument(command)) {
        fputs(TOOL_HELP, stdout);
        return EXIT_DONE;
    }
    if (strcmp(command, "--version") == 0) {
        printf("orvessa-data %s\n", ORVESSA_VERSION);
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
    fprintf(stderr, "Try 'orvessa-data --help'.\n");
    return EXIT_USAGE;
}
