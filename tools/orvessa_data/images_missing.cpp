// import and export where the tool was built without the image libraries
// (the Windows build): they say so instead of doing nothing.
#include "tools/orvessa_data/data_tool.h"

// Says that this build cannot import.
int RunImport(int, char**)
{
    ReportProblem("import",
                  "this build of orvessa-data has no image libraries; use the Linux build to import");
    return EXIT_FAILED;
}

// Says that this build cannot export.
int RunExport(int, char**)
{
    ReportProblem("export",
                  "this build of orvessa-data has no image libraries; use the Linux build to export");
    return EXIT_FAILED;
}
