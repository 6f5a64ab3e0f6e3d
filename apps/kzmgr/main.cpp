/*
 * Hands the whole command line and the exit code to Kzmgr::run().
 */
#include "kzmgr.h"

int main(int argc, char **argv)
{
    return Kzmgr::run(argc, argv);
}
