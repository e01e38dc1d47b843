#include "run_tavrolin.h"

int main(int argc, char *argv[])
{
    return runTavrolin(argc, argv);
}
