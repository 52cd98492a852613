// orvessa_make_data DIR: writes a complete sample data folder into DIR.
#include <cstdio>

#include "tools/sample_data.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: orvessa_make_data DIR\n");
        return 2;
    }
    if (!WriteSampleDataFolder(argv[1])) {
        fprintf(stderr, "orvessa_make_data: cannot write the data folder %s\n", argv[1]);
        return 1;
    }
    return 0;
}
