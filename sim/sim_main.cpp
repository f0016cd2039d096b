#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("Usage: tempesta-sim [options]\nThe simulated unit (command protocol not built yet).");
            return 0;
        }
    std::fputs("tempesta-sim: the simulated unit does not speak the command protocol yet\n", stderr);
    return 1;
}
