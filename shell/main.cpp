#include "shell/RUZUROZezud20.h"

int main(int argc, char **argv) { return ravor::WinMain(argc, argv); }
