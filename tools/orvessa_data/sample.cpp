// orvessa-data sample DIR: the generated sample screens and cube bitmap as a
// complete data folder.
#include <cstdio>

#include "files/names.h"
#include "tools/orvessa_data/data_tool.h"
#include "tools/sample_data.h"

// The screens are named from their list. Also a section of the manual
// page: packaging/orvessa-data-man reads it by the layout written down
// beside IsHelpArgument (data_tool.h).
static std::string SampleHelp()
{
    return "usage: orvessa-data sample DIR\n"
           "\n" +
           FillLines("Writes a complete sample data folder into DIR (made when missing): the screens " +
                         ScreenNamesInWords() + " (" + ScreenFilesInWords("") +
                         ") and the cube bitmap vrq.bmp. Existing files of those names are replaced. Run "
                         "orvessa in the folder that holds DIR, named data.",
                     HELP_COLUMNS);
}

// Writes the sample folder through the generators the tests use too.
int RunSample(int argc, char** argv)
{
    if (argc == 1 && IsHelpArgument(argv[0])) {
        PrintOut(SampleHelp());
        return EXIT_DONE;
    }
    if (argc != 1 || argv[0][0] == '-') {
        ReportUsage("sample", argc == 1 ? std::string("unknown option '") + argv[0] + "'"
                                        : "sample takes one folder: orvessa-data sample DIR");
        return EXIT_USAGE;
    }
    if (!WriteSampleDataFolder(argv[0])) {
        ReportProblem(argv[0], "cannot write the sample data folder there");
        return EXIT_FAILED;
    }
    PrintOut(NoteForDataFolder(argv[0]));
    return EXIT_DONE;
}
