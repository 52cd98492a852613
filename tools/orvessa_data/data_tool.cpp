// The messages every subcommand prints, in one form.
#include "tools/orvessa_data/data_tool.h"

#include <cstdio>
#include <cstring>

// One line on standard error, in the one form every message takes.
void ReportProblem(const std::string& subject, const std::string& text)
{
    if (subject.empty()) {
        fprintf(stderr, "orvessa-data: %s\n", text.c_str());
    } else {
        fprintf(stderr, "orvessa-data: %s: %s\n", subject.c_str(), text.c_str());
    }
}

// The usage problem, then where the subcommand's help is.
void ReportUsage(const char* subcommand, const std::string& text)
{
    ReportProblem("", text);
    fprintf(stderr, "Try 'orvessa-data %s --help'.\n", subcommand);
}

// Both spellings people type for help.
bool IsHelpArgument(const char* argument)
{
    return strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0;
}

// A comma before every third digit from the right.
std::string GroupDigits(unsigned long long value)
{
    std::string digits = std::to_string(value);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(size_t(at), ",");
    }
    return digits;
}
