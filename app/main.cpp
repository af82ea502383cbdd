/*
 * Hands the process arguments to RunGame and returns its result as the exit status.
 */
#include "app/GameApp.h"

int main(int argc, char** argv) { return df::RunGame(argc, argv); }
