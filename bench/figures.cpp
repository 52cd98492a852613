// The figures of the latency bench's rounds and their medians.
#include "bench/figures.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

// Values stay in the order added; the map's sorted keys give the printout its name order.
static std::map<std::string, std::vector<double>> figures;

void AddFigure(const std::string& name, double value)
{
    // A name's first value creates its list here.
    figures[name].push_back(value);
}

// Sorts its own copy, leaving the stored values untouched.
static double Median(std::vector<double> values)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    // With an even count, 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintFigureMedians()
{
    for (const auto& figure : figures) {
        printf("FIGURE %s %.2f\n", figure.first.c_str(), Median(figure.second));
    }
}
