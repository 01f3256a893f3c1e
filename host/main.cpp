/*
 * Entry point of the desktop host; it passes the arguments to run and returns its exit code.
 */
#include "run.h"

int main(int argc, char** argv) {
    return corvexa::host::run(argc, argv);
}
